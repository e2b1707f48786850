/*
 * Keeps the open orders usable at the scale whether or not the store answers. laden fills the list
 * from the local copy; starten sets up a worker thread with its own store connection and two
 * timers. Requests then go to that thread as queued calls and the answers come back the same way,
 * so the members need no lock as long as callers stay in the object's own thread. A list answer
 * also renews the copy on disk. Choosing, checking and booking work on the figures in memory and
 * do not wait for the store.
 */
#include "station/auftragsbuch.h"

#include "base/cp1252.h"
#include "base/text_lines.h"
#include "files/text_file.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "station/stationskontext.h"
#include "store/zentrale_db.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

// By number as QString compares, whatever order the store's collation gave: found by binary search.
void ordnen(std::vector<Auftrag>& liste)
{
    // Compares text, not numbers: "10" comes before "9". finden and Auftrag_erhalten search with
    // the same comparison, so the three must change together.
    std::sort(liste.begin(), liste.end(), [](const Auftrag& a, const Auftrag& b) { return a.nummer < b.nummer; });
}

std::string cp(const QString& s)
{
    return ohne_Steuerzeichen(utf8_nach_cp1252(s.toStdString()));
}

QString qs(const std::string& cp1252)
{
    return QString::fromStdString(cp1252_nach_utf8(cp1252));
}

std::string zahl(const std::optional<long long>& z)
{
    return z ? std::to_string(*z) : std::string();
}

bool zahl_lesen(const std::string& text, std::optional<long long>& z)
{
    // An empty field means "not set" and counts as read; a caller that needs a value must check
    // for it, as Auftragskopie_lesen does for gewogen.
    if (text.empty()) {
        z.reset();
        return true;
    }
    try {
        std::size_t ende = 0;
        z = std::stoll(text, &ende);
        // Trailing characters make the field invalid: "12x" stops at 2 of 3 characters and gives
        // false, though z already holds 12, so callers must go by the result.
        return ende == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

const QString kDatum = QStringLiteral("yyyy-MM-dd");
const QString kZeit = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

// ---------------------------------------------------------------- the copy

std::vector<std::string> Auftragskopie_zeilen(const std::vector<Auftrag>& liste, const QDateTime& stand)
{
    // One head line with the time, then one line of 13 fields per order. Auftragskopie_lesen picks
    // the fields by position, so a new or moved field has to change in both functions.
    std::vector<std::string> r;
    r.push_back("Stand\t" + stand.toString(kZeit).toStdString());
    const char t = '\t';
    for (const Auftrag& a : liste) {
        r.push_back(cp(a.nummer) + t + cp(a.richtung) + t + cp(a.kunde) + t + cp(a.material) + t + cp(a.halter) + t
                    + cp(a.baustelle) + t + zahl(a.menge_kg) + t + zahl(a.preis_cent) + t
                    + (a.mwst_prozent ? std::to_string(*a.mwst_prozent) : std::string()) + t
                    + a.gueltig_von.toString(kDatum).toStdString() + t + a.gueltig_bis.toString(kDatum).toStdString()
                    + t + cp(a.status) + t + std::to_string(a.gewogen_kg));
    }
    return r;
}

std::vector<Auftrag> Auftragskopie_lesen(const std::vector<std::string>& zeilen, QDateTime& stand)
{
    std::vector<Auftrag> r;
    stand = {};
    // Without the head line the result is empty and stand stays invalid, which laden takes as the
    // sign of a damaged copy.
    if (zeilen.empty() || zeilen[0].rfind("Stand\t", 0) != 0)
        return r;
    // "Stand" and the tab are 6 characters; the time begins after them.
    stand = QDateTime::fromString(QString::fromStdString(zeilen[0].substr(6)), kZeit);
    for (std::size_t i = 1; i < zeilen.size(); ++i) {
        const std::vector<std::string> f = Tabfelder(zeilen[i]);
        if (f.size() != 13 || f[0].empty())
            continue;
        Auftrag a;
        a.nummer = qs(f[0]);
        a.richtung = qs(f[1]);
        a.kunde = qs(f[2]);
        a.material = qs(f[3]);
        a.halter = qs(f[4]);
        a.baustelle = qs(f[5]);
        std::optional<long long> mwst, gewogen;
        // Quantity, price and VAT may be empty, the weighed amount may not: without it the open
        // quantity would be reckoned from a wrong figure. One bad number drops the whole line, not
        // the list.
        if (!zahl_lesen(f[6], a.menge_kg) || !zahl_lesen(f[7], a.preis_cent) || !zahl_lesen(f[8], mwst)
            || !zahl_lesen(f[12], gewogen) || !gewogen)
            continue;
        if (mwst)
            a.mwst_prozent = static_cast<int>(*mwst);
        a.gueltig_von = QDate::fromString(QString::fromStdString(f[9]), kDatum);
        a.gueltig_bis = QDate::fromString(QString::fromStdString(f[10]), kDatum);
        a.status = qs(f[11]);
        a.gewogen_kg = *gewogen;
        r.push_back(std::move(a));
    }
    return r;
}

// ---------------------------------------------------------------- the thread

// Lives in the thread; owns the connection. A failure is "not reachable".
class Auftragsleser : public QObject {
public:
    // The object's address in the connection name keeps two readers alive at the same time from
    // sharing one.
    Auftragsleser(const Zentrale_Ort& ort)
        : verbindung_(ort, QStringLiteral("auftraege_%1").arg(reinterpret_cast<quintptr>(this)))
    {
    }
    template <class F>
    bool versuchen(F&& f)
    {
        try {
            // db() is called here, in the worker thread, and not in the constructor, which runs in
            // the creating thread: a Qt SQL connection may be used only in the thread that opened
            // it. Being inside the try, a failure to connect counts like a failed query.
            f(verbindung_.db());
            return true;
        } catch (const std::exception&) {
            // The connection is given up after any failure, so the next request does not go on
            // with one that may be broken.
            verbindung_.trennen();
            return false;
        }
    }

private:
    Zentrale_Verbindung verbindung_;
};

Auftragsbuch::Auftragsbuch(const Stationskontext& k) : k_(k) {}

Auftragsbuch::~Auftragsbuch()
{
    // The timers are created together with the thread in starten, so without a thread there is
    // nothing to stop.
    if (!thread_)
        return;
    liste_takt_->stop();
    gewaehlt_takt_->stop();
    thread_->quit();
    // quit only takes effect once the running task returns to the event loop, hence the wait with
    // a limit. A QThread must not be deleted while it still runs.
    if (thread_->wait(kEndeWarteMs))
        delete thread_;
    else // stuck in a store call: the thread and its reader end with the process
        QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
}

void Auftragsbuch::laden()
{
    const auto datei = k_.datei(kAuftragskopieDatei);
    try {
        if (!datei_existiert(datei))
            return;
        QDateTime stand;
        auto liste = Auftragskopie_lesen(zeilen_lesen(datei), stand);
        if (!stand.isValid()) {
            k_.ereignis(ereignis::Auftragskopie_beschaedigt, "Daten\\Auftraege.txt ohne Stand: nicht verwendet");
            return;
        }
        // The file may have been written in another order, and finden would miss entries in an
        // unsorted list.
        ordnen(liste);
        // The members are set only after reading and checking have succeeded; an exception before
        // this leaves the earlier list and its time as they were.
        liste_ = std::move(liste);
        stand_ = stand;
    } catch (const std::exception& e) {
        k_.ereignis(ereignis::Auftragskopie_beschaedigt, utf8_nach_cp1252(e.what()));
    }
    emit geaendert();
}

void Auftragsbuch::starten(const Zentrale_Ort& ort)
{
    if (thread_)
        return;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("Auftraege"));
    // Created without a parent, because Qt does not move an object that has one to another thread.
    // It is freed through the finished signal connected below.
    leser_ = new Auftragsleser(ort);
    leser_->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, leser_, &QObject::deleteLater);
    thread_->start();
    liste_takt_ = new QTimer(this);
    liste_takt_->setInterval(kListeMs);
    connect(liste_takt_, &QTimer::timeout, this, &Auftragsbuch::Liste_abfragen);
    liste_takt_->start();
    gewaehlt_takt_ = new QTimer(this);
    gewaehlt_takt_->setInterval(kGewaehltMs);
    connect(gewaehlt_takt_, &QTimer::timeout, this, &Auftragsbuch::nachlesen);
    gewaehlt_takt_->start();
    // Asks at once; otherwise the first list would come only after kListeMs, 30 seconds.
    Liste_abfragen();
}

void Auftragsbuch::Liste_abfragen()
{
    // At most one list read is under way. If the store takes longer than the timer's interval,
    // further ticks are dropped instead of piling up in the worker's queue; Liste_erhalten clears
    // the flag, on failure too.
    if (!leser_ || liste_unterwegs_)
        return;
    liste_unterwegs_ = true;
    // The closure gets its own copies of the reader and clock pointers, so the worker reads no
    // member of this object while the window's thread changes them.
    Auftragsleser* l = leser_;
    QPointer<Auftragsbuch> selbst(this);
    Clock* uhr = k_.uhr;
    QMetaObject::invokeMethod(l, [l, selbst, uhr] {
        std::vector<Auftrag> liste;
        const bool ok = l->versuchen([&](QSqlDatabase& db) { liste = Auftraege_offen_lesen(db); });
        // Taken after the query, so it is the time at which the answer was there, not when it was
        // asked for.
        const QDateTime zeit = uhr->jetzt();
        if (!selbst)
            return;
        QMetaObject::invokeMethod(
            selbst.data(),
            [selbst, ok, liste = std::move(liste), zeit]() mutable {
                if (selbst)
                    selbst->Liste_erhalten(ok, std::move(liste), zeit);
            },
            Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void Auftragsbuch::Liste_erhalten(bool ok, std::vector<Auftrag> liste, QDateTime zeit)
{
    liste_unterwegs_ = false;
    erreichbar_ = ok;
    // On failure the list and its time stay as they are and only erreichbar_ tells that they are
    // old; the copy on disk is not touched either.
    if (ok) {
        ordnen(liste);
        liste_ = std::move(liste);
        stand_ = zeit;
        kopie_schreiben();
    }
    emit geaendert();
}

void Auftragsbuch::kopie_schreiben()
{
    // A copy that cannot be written leaves the old one: the next read tries again.
    try {
        zeilen_schreiben(k_.datei(kAuftragskopieDatei), Auftragskopie_zeilen(liste_, stand_));
    } catch (const std::exception&) {
    }
}

void Auftragsbuch::nachlesen()
{
    if (!leser_ || !gewaehlt_ || gewaehlt_unterwegs_)
        return;
    gewaehlt_unterwegs_ = true;
    Auftragsleser* l = leser_;
    QPointer<Auftragsbuch> selbst(this);
    Clock* uhr = k_.uhr;
    // The number travels with the request and comes back with the answer, because another order
    // may have been chosen by then.
    const QString nummer = gewaehlt_->nummer;
    QMetaObject::invokeMethod(l, [l, selbst, uhr, nummer] {
        std::optional<Auftrag> a;
        const bool ok = l->versuchen([&](QSqlDatabase& db) { a = Auftrag_lesen(db, nummer); });
        const QDateTime zeit = uhr->jetzt();
        if (!selbst)
            return;
        QMetaObject::invokeMethod(
            selbst.data(),
            [selbst, ok, nummer, a = std::move(a), zeit]() mutable {
                if (selbst)
                    selbst->Auftrag_erhalten(ok, nummer, std::move(a), zeit);
            },
            Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void Auftragsbuch::Auftrag_erhalten(bool ok, QString nummer, std::optional<Auftrag> a, QDateTime zeit)
{
    gewaehlt_unterwegs_ = false;
    erreichbar_ = ok;
    if (ok && a) {
        // The list entry is renewed too, so a later finden sees the same figures. An order missing
        // from the list is not inserted, which keeps the list to what the last whole read gave.
        auto it = std::lower_bound(liste_.begin(), liste_.end(), a->nummer,
                                   [](const Auftrag& x, const QString& n) { return x.nummer < n; });
        if (it != liste_.end() && it->nummer == a->nummer)
            *it = *a;
        // A late answer for an order chosen before must not overwrite the present choice.
        if (gewaehlt_ && gewaehlt_->nummer == nummer) {
            gewaehlt_ = std::move(a);
            gewaehlt_stand_ = zeit;
            gewaehlt_live_ = true;
        }
    } else if (gewaehlt_ && gewaehlt_->nummer == nummer) {
        // Reached when the store failed or no longer has the order. The last figures stay, but
        // offen_text then adds their time, in the second case even though the store is reachable.
        gewaehlt_live_ = false;
    }
    emit geaendert();
}

// ---------------------------------------------------------------- the order of the screen

const Auftrag* Auftragsbuch::finden(const QString& nummer) const
{
    const auto it = std::lower_bound(liste_.begin(), liste_.end(), nummer,
                                     [](const Auftrag& x, const QString& n) { return x.nummer < n; });
    // The pointer leads into liste_ and is good only until the list is replaced by the next read;
    // keep a copy for longer use, as waehlen does.
    return it != liste_.end() && it->nummer == nummer ? &*it : nullptr;
}

QString Auftragsbuch::waehlen(const QString& nummer)
{
    const QString nr = nummer.trimmed();
    if (nr.isEmpty()) {
        abwaehlen();
        return {};
    }
    const Auftrag* a = finden(nr);
    if (!a)
        return QStringLiteral("Auftrag „%1“ ist nicht bekannt (oder nicht offen).").arg(nr);
    // A refusal returns before gewaehlt_ is touched, so an order chosen earlier stays chosen.
    if (const QString grund = Auftrag_sperrgrund(*a, k_.uhr->jetzt().date()); !grund.isEmpty())
        return grund;
    gewaehlt_ = *a;
    // The figures come from the list and are as old as it; they count as live only when nachlesen
    // has brought an answer.
    gewaehlt_stand_ = stand_;
    gewaehlt_live_ = false;
    emit geaendert();
    // Does not wait. If a read for an earlier order is still under way this call does nothing, and
    // the timer asks for the new one within about two seconds.
    nachlesen();
    return {};
}

void Auftragsbuch::abwaehlen()
{
    if (!gewaehlt_)
        return;
    gewaehlt_.reset();
    emit geaendert();
}

QString Auftragsbuch::offen_text() const
{
    if (!gewaehlt_)
        return {};
    const auto offen = gewaehlt_->offen_kg();
    // Without an agreed quantity there is no remainder, so the weighed amount is shown. A
    // remainder of -500 kg is shown as exceeded by 500 kg, one of 0 as still open.
    QString t = !offen     ? QStringLiteral("offene Menge, gewogen: ") + Tonnen_text(gewaehlt_->gewogen_kg)
                : *offen < 0 ? QStringLiteral("überschritten um ") + Tonnen_text(-*offen)
                             : QStringLiteral("noch offen: ") + Tonnen_text(*offen);
    if (!gewaehlt_live_ || !erreichbar_)
        t += gewaehlt_stand_.isValid() ? QStringLiteral(" (Stand %1)").arg(gewaehlt_stand_.toString(QStringLiteral("HH:mm")))
                                       : QStringLiteral(" (Stand unbekannt)");
    return t;
}

Auftragspruefung Auftragsbuch::pruefen(bool erstwaegung, std::optional<long long> netto_kg) const
{
    Auftragspruefung p;
    if (!gewaehlt_) {
        if (k_.Einstellungen.auftrag_pflicht)
            p.grund = QStringLiteral("Bitte einen Auftrag wählen: an dieser Waage wird nur mit Auftrag gewogen.");
        return p;
    }
    // The direction shows at the second weighing: loaded out or loaded in.
    QString richtung;
    // The sign of the net gives the direction. At a first weighing, or with a net of 0, it stays
    // empty and no direction is passed to the check.
    if (!erstwaegung && netto_kg && *netto_kg != 0)
        richtung = *netto_kg > 0 ? auftrag::kAusgang : auftrag::kEingang;
    p.grund = Auftrag_sperrgrund(*gewaehlt_, k_.uhr->jetzt().date(), richtung);
    if (!p.grund.isEmpty() || !netto_kg)
        return p;
    // Exceeding the quantity is reported, not refused: grund stays empty. With 500 kg open and a
    // net of -1200, ueber_kg is 700. With the order already 300 kg over, a net of 1000 gives 1000,
    // not 1300, since the earlier excess does not belong to this weighing.
    if (const auto offen = gewaehlt_->offen_kg(); offen && std::llabs(*netto_kg) > *offen)
        p.ueber_kg = std::llabs(*netto_kg) - std::max(0LL, *offen);
    return p;
}

void Auftragsbuch::buchen(Auftragsbuchung b, long long netto_kg)
{
    b.offline = !erreichbar_;
    // Written before the figures change: should it throw, nothing has been counted that has no
    // line.
    Auftragsbuchung_anhaengen(k_.basis, b);
    if (!b.buchung)
        return;
    // Until the store's figure comes, the copy counts this net itself.
    const QString nr = qs(b.auftrag);
    // gewaehlt_ is a copy of the list entry, so the net has to be added in both places. The next
    // answer from the store replaces the sums.
    if (gewaehlt_ && gewaehlt_->nummer == nr)
        gewaehlt_->gewogen_kg += netto_kg;
    for (Auftrag& a : liste_)
        if (a.nummer == nr)
            a.gewogen_kg += netto_kg;
    emit geaendert();
}

std::optional<std::string> Auftragsbuch::Auftrag_der_Erstwaegung(const std::string& kennzeichen,
                                                                 const std::string& erst_zeit) const
{
    // Lines that cannot be read give the same answer as a visit without an order; the caller
    // cannot tell the two apart.
    try {
        const Auftragsbuchungen b = Auftragsbuchungen::lesen(k_.basis);
        if (const Auftragsbuchung* e = b.Erstwaegung(kennzeichen, erst_zeit))
            return e->auftrag;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}
