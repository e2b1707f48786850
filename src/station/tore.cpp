/*
 * Keeps the station informed, through a shared store, about open visits and about closes made by
 * other stations, without making its own thread wait. A timer calls `abfragen`, the store calls
 * run in `Tore_Arbeiter` on a second thread, and the results return as a queued call to
 * `ergebnis`, which updates the state and emits the signals. `beanspruchen` takes the same way but
 * gives up after a time limit. The members of `Tore` are read and changed in its own thread; the
 * worker gets copies.
 */
#include "station/tore.h"

#include "base/cp1252.h"
#include "weighing/open_recording.h"
#include "files/text_file.h"
#include "base/data_paths.h"

#include <QPointer>
#include <algorithm>
#include <QThread>
#include <QTimer>
#include <memory>

namespace fs = std::filesystem;

// Lives in the thread; owns the connection. Every store call is caught here:
// a failure means "not reachable" and the connection is opened anew.
class Tore_Arbeiter : public QObject {
public:
    // The object's address in the connection name keeps workers that exist at the same time apart.
    Tore_Arbeiter(const Zentrale_Ort& ort, fs::path basis, std::string station)
        : buch_(ort, std::move(station), QStringLiteral("tore_%1").arg(reinterpret_cast<quintptr>(this))),
          basis_(std::move(basis))
    {
    }

    template <class F>
    bool versuchen(F&& f)
    {
        try {
            f();
            return true;
        } catch (const std::exception&) {
            buch_.trennen();
            return false;
        }
    }

    // A claim whose ticket neither stands in the folder nor is being written.
    bool verwaist(const std::string& zweit_datei) const
    {
        if (datei_existiert(basis_ / pfad::Wiegescheine / fs::u8path(zweit_datei)))
            return false;
        const auto offen = basis_ / pfad::Waegung_offen;
        try {
            // In doubt the claim stays: a record of the open weighing that cannot be read or
            // understood counts as a ticket being written. Its name is Windows-1252 and is
            // converted to match the store's UTF-8 name.
            if (datei_existiert(offen))
                if (const auto w = Offene_Waegung_lesen(zeilen_lesen(offen));
                    !w || cp1252_nach_utf8(w->schein) == zweit_datei)
                    return false;
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    Abschlussbuch buch_;
    fs::path basis_;
};

Tore::Tore(const Zentrale_Ort& ort, const fs::path& basis, const std::string& station, QObject* eltern)
    : QObject(eltern)
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("Tore"));
    // Created without a parent, since Qt does not move an object with a parent to another thread.
    // It is deleted through the thread's finished signal, as it belongs to that thread from then
    // on.
    arbeiter_ = new Tore_Arbeiter(ort, basis, station);
    arbeiter_->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, arbeiter_, &QObject::deleteLater);
    thread_->start();
    takt_ = new QTimer(this);
    takt_->setInterval(kAbfrageMs);
    connect(takt_, &QTimer::timeout, this, &Tore::abfragen);
    takt_->start();
    abfragen();
}

Tore::~Tore()
{
    takt_->stop();
    thread_->quit();
    // `quit` takes effect once the running store call returns, so the wait is limited to keep a
    // hanging store from blocking the exit.
    if (thread_->wait(kEndeWarteMs)) {
        delete thread_;
    } else {
        // Stuck in a store call: the thread and its worker end with the process.
        QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    }
}

void Tore::erreichbar_setzen(bool e)
{
    // The first answer is news either way: the window shows what it knows.
    if (e == erreichbar_ && bekannt_)
        return;
    bekannt_ = true;
    erreichbar_ = e;
    emit Erreichbarkeit_geaendert(e);
}

void Tore::abfragen()
{
    // One query at a time: while the store is slow, timer ticks pass without queueing more work.
    if (unterwegs_)
        return;
    unterwegs_ = true;
    // The last `kNachlese` ids are asked for again, so a close that appears late with a lower id
    // is still found. With 500 reached and a margin of 100 the query starts from 400;
    // `fremd_gesehen_` filters out the repeats.
    const long long fremd_ab = std::max(0LL, fremd_ab_ - kNachlese), nachtrag_ab = nachtrag_ab_;
    Tore_Arbeiter* a = arbeiter_;
    QPointer<Tore> selbst(this);
    const int frist = verwaist_sekunden_;
    QMetaObject::invokeMethod(a, [a, selbst, fremd_ab, nachtrag_ab, frist] {
        std::vector<Offener_Besuch> besuche;
        std::vector<Fremdabschluss> fremd;
        std::vector<Abschlusskonflikt> konflikte;
        std::vector<std::string> frei;
        // Starts at the old position, so it stays put if the store does not move it on.
        long long bis = nachtrag_ab;
        const bool ok = a->versuchen([&] {
            // A close made while the store was away is claimed first: the
            // other stations then see it closed.
            konflikte = a->buch_.nachtragen(nachtrag_ab, bis);
            for (const std::string& d : a->buch_.unbelegte_ansprueche(frist))
                if (a->verwaist(d)) {
                    a->buch_.freigeben(d);
                    frei.push_back(d);
                }
            fremd = a->buch_.fremd_geschlossen(fremd_ab);
            besuche = a->buch_.offene_besuche();
        });
        if (!selbst)
            return; // the station has gone: nobody to tell
        QMetaObject::invokeMethod(
            selbst.data(),
            [selbst, ok, besuche = std::move(besuche), fremd = std::move(fremd), konflikte = std::move(konflikte), bis,
             frei = std::move(frei)]() mutable {
                if (selbst)
                    selbst->ergebnis(ok, std::move(besuche), std::move(fremd), std::move(konflikte), bis,
                                     std::move(frei));
            },
            Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void Tore::ergebnis(bool erreicht, std::vector<Offener_Besuch> besuche, std::vector<Fremdabschluss> fremd,
                    std::vector<Abschlusskonflikt> konflikte, long long bis_nachtrag, std::vector<std::string> frei)
{
    // Cleared before the result is looked at; otherwise one failed query would stop all later
    // ones.
    unterwegs_ = false;
    erreichbar_setzen(erreicht);
    // The positions stay as they were, so the next query asks from the same place again. The
    // visits last known are kept as well.
    if (!erreicht)
        return;
    for (const std::string& d : frei)
        emit freigegeben(d);
    nachtrag_ab_ = bis_nachtrag;
    if (!konflikte.empty())
        emit Konflikte(konflikte);
    std::vector<Fremdabschluss> neu;
    for (Fremdabschluss& f : fremd)
        if (fremd_gesehen_.insert(f.id).second)
            neu.push_back(std::move(f));
    if (!neu.empty()) {
        // Takes the last entry as the highest id, which relies on the store returning them in
        // ascending order. The maximum keeps a late, lower id from moving the position back.
        fremd_ab_ = std::max(fremd_ab_, neu.back().id);
        emit fremd_geschlossen(neu);
    }
    // Ids below the margin will not be asked for again and can be forgotten: with 500 and 100, 399
    // goes and 400 stays.
    fremd_gesehen_.erase(fremd_gesehen_.begin(), fremd_gesehen_.lower_bound(fremd_ab_ - kNachlese));
    besuche_ = std::move(besuche);
    emit Besuche_geaendert();
}

void Tore::beanspruchen(const Abschlussauftrag& auftrag,
                        std::function<void(const Anspruch&, bool erreicht)> antwort)
{
    // One answer only: the store's or the time-out's, whichever comes first.
    auto beantwortet = std::make_shared<bool>(false);
    QPointer<Tore> selbst(this);
    QTimer::singleShot(kAnspruchMs, this, [this, beantwortet, antwort] {
        if (*beantwortet)
            return;
        *beantwortet = true;
        erreichbar_setzen(false);
        // Here false means that no answer came in time. The claim may still reach the store
        // afterwards; its late reply is dropped by the flag.
        antwort({}, false);
    });
    Tore_Arbeiter* a = arbeiter_;
    QMetaObject::invokeMethod(a, [a, selbst, auftrag, beantwortet, antwort = std::move(antwort)] {
        Anspruch r;
        const bool ok = a->versuchen([&] {
            // An empty first station means the first weighing was made here, and it is found by
            // plate and time; otherwise station and file name identify it.
            r = auftrag.erst_station.empty()
                    ? a->buch_.eigenen_beanspruchen(auftrag.kennzeichen, auftrag.erst_zeit, auftrag.zweit_datei)
                    : a->buch_.beanspruchen(auftrag.erst_station, auftrag.erst_datei, auftrag.zweit_datei);
        });
        if (!selbst)
            return; // the station has gone: nobody to tell
        QMetaObject::invokeMethod(
            selbst.data(),
            [selbst, ok, r, beantwortet, antwort] {
                // Tested again because the time-out may have answered while this call was waiting
                // in the queue.
                if (!selbst || *beantwortet)
                    return;
                *beantwortet = true;
                selbst->erreichbar_setzen(ok);
                antwort(r, ok);
            },
            Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}
