/*
 * Carries one station's journal lines, tickets, voids, pictures and order bookings from the
 * working folder into a SQLite or PostgreSQL store. journal_liefern queues new lines in wartend_,
 * drops those up to the highest number the store holds, and writes the rest in batches, each in
 * one Transaktion with the files it refers to. The three methods ending in _abgleichen leave that
 * queue alone and work from the files on disk. Rows travel as value lists in column order through
 * anweisungen and ausfuehren; pictures and order bookings have statements of their own. Inserts
 * skip rows already stored, so a run can be repeated after a failure.
 */
#include "store/zentrale_lieferung.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "journal/journal.h"
#include "store/auftraege.h"
#include "store/schein_felder.h"
#include "tickets/storno.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only for Windows-1252 text. A name already converted, such as datei_utf8, goes through
// QString::fromStdString instead; passing it here would encode its umlauts twice.
QString utf8(const std::string& cp1252)
{
    return QString::fromStdString(cp1252_nach_utf8(cp1252));
}

// Gives the name in UTF-8 whatever the system's code page, so that it compares equal to names read
// from the store and to converted journal names.
std::string u8_name(const fs::path& p)
{
    const std::u8string s = p.filename().u8string();
    return std::string(s.begin(), s.end());
}

// An empty field becomes NULL, so a query can tell "not given" by IS NULL alone.
QVariant text_oder_null(const std::string& cp1252)
{
    return cp1252.empty() ? QVariant() : QVariant(utf8(cp1252));
}

// Values are matched to these names by position only. A new column must be added at the same place
// here, in the type list and where the rows are built.
const QStringList kEreignisSpalten = {"station", "nr", "zeit", "bediener", "art", "text", "pruefwert"};
const QStringList kScheinSpalten = {"station", "datei", "kennzeichen", "halter", "kunde", "material", "zusatz",
                                    "erst_zeit", "erst_gewicht", "erst_waage", "erst_nummer", "zweit_zeit",
                                    "zweit_gewicht", "zweit_waage", "zweit_nummer", "netto", "bediener",
                                    "betriebsart", "inhalt"};
const QStringList kStornoSpalten = {"station", "datei", "zeit", "bediener", "grund", "ersatz"};
const QStringList kStornoTypen = {"text", "text", "timestamp", "text", "text", "text"};
// Their types, for the arrays PostgreSQL gets (see anweisungen).
const QStringList kEreignisTypen = {"text", "bigint", "timestamp", "text", "text", "text", "text"};
const QStringList kScheinTypen = {"text", "text", "text", "text", "text", "text", "text",
                                  "timestamp", "bigint", "text", "text", "timestamp",
                                  "bigint", "text", "text", "bigint", "text",
                                  "text", "text"};

// Holds references to the lists, not copies, so they must outlive it; the constants above do.
struct Tabelle {
    QString name;
    const QStringList& spalten;
    const QStringList& typen;
};

// Turns a driver error into the exception the callers catch. As it never returns, the code after a
// failed call can rely on the call having succeeded.
[[noreturn]] void scheitern(const QString& was, const QSqlError& fehler, const Zentrale_Ort& ort)
{
    throw Zentralefehler_aus(was, fehler, Zentrale_fehlertext(fehler.text(), ort));
}

// One value as an element of a PostgreSQL array literal.
void array_element(QString& ziel, const QVariant& wert)
{
    // Unquoted NULL is the null element of an array; a text that happens to read NULL is quoted
    // below and stays text.
    if (wert.isNull()) {
        ziel += QStringLiteral("NULL");
        return;
    }
    ziel += QLatin1Char('"');
    for (const QChar c : wert.toString()) {
        // Within the quotes only the quote and the backslash have a meaning, so each gets a
        // backslash in front; commas and braces need none.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            ziel += QLatin1Char('\\');
        ziel += c;
    }
    ziel += QLatin1Char('"');
}

// The values of one statement. SQLite gets a VALUES list with a parameter
// per field. PostgreSQL gets one array per column that the server unnests:
// a VALUES list of thousands of parameters cost it more to plan than to insert.
struct Anweisung {
    int zeilen = 0;
    QVariantList werte;
};

// Cuts the rows into statements: 2500 rows make ten of 250 for SQLite, or three of 1000, 1000 and
// 500 for PostgreSQL. It touches no database, which lets scheine_abgleichen run it in a second
// thread.
std::vector<Anweisung> anweisungen(bool pg, const Tabelle& t, const std::vector<QVariantList>& zeilen)
{
    std::vector<Anweisung> r;
    const std::size_t je = pg ? Zentrale_Lieferung::kZeilenJeAnweisungPg : Zentrale_Lieferung::kZeilenJeAnweisung;
    for (std::size_t anfang = 0; anfang < zeilen.size(); anfang += je) {
        const std::size_t ende = std::min(zeilen.size(), anfang + je);
        Anweisung a;
        a.zeilen = static_cast<int>(ende - anfang);
        // Rows are turned into columns: (A, 1) and (B, 2) become {"A","B"} and {"1","2"}. Numbers
        // are quoted too; the CAST in ausfuehren gives them their type back. Each row needs a
        // value for every column, or the arrays no longer line up.
        if (pg) {
            for (int spalte = 0; spalte < t.spalten.size(); ++spalte) {
                QString feld = QStringLiteral("{");
                for (std::size_t i = anfang; i < ende; ++i) {
                    if (i > anfang)
                        feld += QLatin1Char(',');
                    array_element(feld, zeilen[i].at(spalte));
                }
                feld += QLatin1Char('}');
                a.werte << feld;
            }
        } else {
            for (std::size_t i = anfang; i < ende; ++i)
                a.werte << zeilen[i];
        }
        r.push_back(std::move(a));
    }
    return r;
}

// Runs the statements; a row the store has already stays as it is.
long long ausfuehren(QSqlDatabase& db, const Zentrale_Ort& ort, const Tabelle& t, const std::vector<Anweisung>& liste)
{
    // One parameter per column, such as CAST(? AS bigint[]). The array arrives as text, and
    // without the cast unnest would not know its element type.
    QStringList felder;
    for (const QString& typ : t.typen)
        felder << QStringLiteral("CAST(? AS %1[])").arg(typ);
    const QString eine = QLatin1Char('(') + QStringList(t.spalten.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                         QLatin1Char(')');
    QSqlQuery q(db);
    int vorbereitet = -1;  // rows of the prepared statement
    long long neu = 0;
    for (const Anweisung& a : liste) {
        // The PostgreSQL text is the same for any number of rows, so it is prepared once. The
        // SQLite text has one bracket per row and is prepared again when the number changes: 600
        // rows run as 250, 250 and 100, with two preparations.
        if (ort.postgres ? vorbereitet < 0 : vorbereitet != a.zeilen) {
            q.prepare(ort.postgres
                          ? QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM unnest(%3) ON CONFLICT DO NOTHING")
                                .arg(t.name, t.spalten.join(QLatin1Char(',')), felder.join(QLatin1Char(',')))
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT DO NOTHING")
                                .arg(t.name, t.spalten.join(QLatin1Char(',')),
                                     QStringList(a.zeilen, eine).join(QLatin1Char(','))));
            vorbereitet = a.zeilen;
        }
        for (int i = 0; i < a.werte.size(); ++i)
            q.bindValue(i, a.werte.at(i));
        if (!q.exec())
            scheitern(QStringLiteral("Schreiben in \"%1\" abgelehnt").arg(t.name), q.lastError(), ort);
        // Rows skipped as already present are not counted. A driver that cannot tell the number
        // returns -1, which must not lower the sum.
        neu += std::max(0, q.numRowsAffected());
    }
    return neu;
}

long long einfuegen(QSqlDatabase& db, const Zentrale_Ort& ort, const Tabelle& t, const std::vector<QVariantList>& zeilen)
{
    return ausfuehren(db, ort, t, anweisungen(ort.postgres, t, zeilen));
}

// The row of a ticket file; without readable fields only its content.
QVariantList scheinzeile(const std::string& station, const std::string& datei_utf8, const std::string& inhalt,
                         const std::string& bediener, const std::string& betriebsart)
{
    // A ticket that cannot be parsed is still delivered: its fields stay NULL and the full text
    // goes into the last column.
    const auto f = Scheinfelder_lesen(zeilen_trennen(inhalt));
    QVariantList z;
    z << utf8(station) << QString::fromStdString(datei_utf8);
    if (f) {
        z << text_oder_null(f->kennzeichen) << text_oder_null(f->halter) << text_oder_null(f->kunde)
          << text_oder_null(f->material) << text_oder_null(f->zusatz);
        z << QString::fromStdString(f->erst.zeit) << QVariant(f->erst.gewicht_kg) << text_oder_null(f->erst.waage)
          << text_oder_null(f->erst.nummer);
        // Without a second weighing its four fields and the net weight are NULL, not 0, so an open
        // ticket cannot be taken for a load of nothing.
        if (f->zweit)
            z << QString::fromStdString(f->zweit->zeit) << QVariant(f->zweit->gewicht_kg)
              << text_oder_null(f->zweit->waage) << text_oder_null(f->zweit->nummer) << QVariant(f->netto_kg);
        else
            z << QVariant() << QVariant() << QVariant() << QVariant() << QVariant();
    } else {
        // Five master fields, four of the first weighing, four of the second and the net weight
        // make 14. The row must have 19 values on either path to fit kScheinSpalten.
        for (int i = 0; i < 14; ++i)
            z << QVariant();
    }
    z << text_oder_null(bediener) << text_oder_null(betriebsart) << utf8(inhalt);
    return z;
}

// A picture's row; nothing when the file is gone or is not the picture the
// journal line vouches for.
std::optional<QVariantList> bildzeile_aus(const fs::path& arbeitsordner, const std::string& station,
                                         const Journalzeile& z)
{
    const auto b = Bildereignis_lesen(z.text);
    if (!b)
        return std::nullopt;
    const std::string datei_utf8 = cp1252_nach_utf8(b->datei);
    std::string jpeg;
    try {
        jpeg = datei_lesen(arbeitsordner / pfad::Wiegescheine / fs::u8path(datei_utf8), kBildGrenze);
    } catch (const DateiFehler&) {
        return std::nullopt;
    }
    // The hash in the journal line decides: a file changed or exchanged since then is not
    // delivered under that line.
    if (Sha256_hex(jpeg) != b->sha256)
        return std::nullopt;
    // The picture belongs to the ticket of the same name: "a.jpg" gives "a.txt". This needs a name
    // with at least four characters.
    std::string schein = datei_utf8;
    schein.replace(schein.size() - 4, 4, ".txt");
    // The order is that of the INSERT in bilder_einfuegen. QByteArray copies the bytes, so the row
    // may outlive the local string.
    return QVariantList{utf8(station), QString::fromStdString(datei_utf8), QString::fromStdString(schein),
                        QString::fromStdString(z.zeit), QString::fromStdString(b->sha256),
                        QByteArray(jpeg.data(), static_cast<qsizetype>(jpeg.size()))};
}

// One row a statement: a picture is large, and PostgreSQL takes it as bytea.
void bilder_einfuegen(QSqlDatabase& db, const Zentrale_Ort& ort, const std::vector<QVariantList>& bilder)
{
    // Spares batches without pictures the preparation of a statement.
    if (bilder.empty())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO bilder (station, datei, schein, zeit, sha256, jpeg) "
                             "VALUES (?, ?, ?, %1, ?, ?) ON CONFLICT DO NOTHING")
                  .arg(Zeitparameter(ort)));
    for (const QVariantList& b : bilder) {
        for (int i = 0; i < b.size(); ++i)
            q.bindValue(i, b.at(i));
        if (!q.exec())
            scheitern(QStringLiteral("Schreiben in \"bilder\" abgelehnt"), q.lastError(), ort);
    }
}

// Removes this station's pictures taken before `vor`; one taken exactly then stays. Other
// stations' pictures are not touched.
void bilder_loeschen(QSqlDatabase& db, const Zentrale_Ort& ort, const QString& station, const QString& vor)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM bilder WHERE station = ? AND zeit < %1")
                  .arg(Zeitparameter(ort)));
    q.addBindValue(station);
    q.addBindValue(vor);
    if (!q.exec())
        scheitern(QStringLiteral("Löschen in \"bilder\" abgelehnt"), q.lastError(), ort);
}

// The order lines of delivered tickets, in the transaction of their tickets.
// An offline booking that takes its order over the agreed quantity is kept
// as a conflict for the office.
long long buchungen_einfuegen(QSqlDatabase& db, const Zentrale_Ort& ort, const QString& station,
                              const std::vector<Auftragsbuchung>& liste)
{
    long long neu = 0;
    if (liste.empty())
        return neu;
    QSqlQuery ein(db), summe(db), konflikt(db);
    ein.prepare(QStringLiteral("INSERT INTO auftrag_scheine (station, datei, auftrag, art, zeit, bediener, offline, "
                               "ueberschritten_kg) VALUES (?, ?, ?, ?, ") + Zeitparameter(ort)
                + QStringLiteral(", ?, ?, ?) ON CONFLICT DO NOTHING"));
    // Gives the agreed quantity and the net weight booked on the order so far. The weights come
    // from wiegescheine, so the tickets must be inserted before their order lines or they are
    // missing from the sum.
    summe.prepare(QStringLiteral("SELECT a.menge_kg, (SELECT COALESCE(SUM(w.netto), 0) FROM auftrag_scheine b JOIN "
                                 "wiegescheine w ON w.station = b.station AND w.datei = b.datei WHERE b.auftrag = "
                                 "a.nummer AND ") + QLatin1String(kBuchungZaehlt)
                  + QStringLiteral(") FROM auftraege a WHERE a.nummer = ?"));
    konflikt.prepare(QStringLiteral("INSERT INTO auftrag_konflikte (auftrag, station, datei, zeit, ueber_kg) VALUES "
                                    "(?, ?, ?, ") + Zeitparameter(ort) + QStringLiteral(", ?) ON CONFLICT DO NOTHING"));
    for (const Auftragsbuchung& b : liste) {
        const QString auftrag = utf8(b.auftrag), datei = utf8(b.schein);
        // The values are bound by position in the order of the INSERT; exec() sets the position
        // back, so each round starts again at the first placeholder.
        ein.addBindValue(station);
        ein.addBindValue(datei);
        ein.addBindValue(auftrag);
        ein.addBindValue(b.buchung ? auftrag::kBuchung : auftrag::kErstwaegung);
        ein.addBindValue(QString::fromStdString(b.zeit));
        ein.addBindValue(text_oder_null(b.bediener));
        ein.addBindValue(b.offline ? 1 : 0);
        ein.addBindValue(b.ueberschritten_kg > 0 ? QVariant(b.ueberschritten_kg) : QVariant());
        if (!ein.exec())
            scheitern(QStringLiteral("Schreiben in \"auftrag_scheine\" abgelehnt"), ein.lastError(), ort);
        // Already in the store. Skipping it here also means that a repeated delivery does not work
        // out the conflict a second time.
        if (ein.numRowsAffected() <= 0)
            continue;
        ++neu;
        // Only a full booking made offline can give a conflict here; a first weighing has no net
        // weight to add yet.
        if (!b.offline || !b.buchung)
            continue;
        summe.addBindValue(auftrag);
        if (!summe.exec())
            scheitern(QStringLiteral("Abfrage gescheitert"), summe.lastError(), ort);
        // An order unknown to the store, or one without an agreed quantity, cannot be exceeded.
        if (!summe.next() || summe.value(0).isNull())
            continue;
        // The booking just inserted is visible to this query. With 25000 kg agreed and 26200 kg
        // booked, 1200 kg go into the conflict; at exactly 25000 kg there is none.
        const long long ueber = summe.value(1).toLongLong() - summe.value(0).toLongLong();
        // Ends the open read before the same connection writes the conflict and before the query
        // is used again.
        summe.finish();
        if (ueber <= 0)
            continue;
        konflikt.addBindValue(auftrag);
        konflikt.addBindValue(station);
        konflikt.addBindValue(datei);
        konflikt.addBindValue(QString::fromStdString(b.zeit));
        konflikt.addBindValue(ueber);
        if (!konflikt.exec())
            scheitern(QStringLiteral("Schreiben in \"auftrag_konflikte\" abgelehnt"), konflikt.lastError(), ort);
    }
    return neu;
}

// Rolls back when it goes out of scope unconfirmed, so an exception from any insert leaves nothing
// of the batch behind.
struct Transaktion {
    explicit Transaktion(QSqlDatabase& d, const Zentrale_Ort& ort) : db(d)
    {
        if (!db.transaction())
            scheitern(QStringLiteral("Transaktion nicht möglich"), db.lastError(), ort);
    }
    void bestaetigen(const Zentrale_Ort& ort)
    {
        if (!db.commit())
            scheitern(QStringLiteral("Schreiben nicht bestätigt"), db.lastError(), ort);
        // Set only after a successful commit; if the commit fails, the destructor still rolls
        // back.
        offen = false;
    }
    ~Transaktion()
    {
        if (offen)
            db.rollback();
    }
    QSqlDatabase& db;
    bool offen = true;
};

} // namespace

// verbindung_ is built from ort_, not from the parameter, which has been moved from by then.
// Members are built in the order of their declaration, so ort_ must stay declared before
// verbindung_.
Zentrale_Lieferung::Zentrale_Lieferung(Zentrale_Ort ort, fs::path arbeitsordner, std::string station,
                                       QString verbindungsname)
    : ort_(std::move(ort)), arbeitsordner_(std::move(arbeitsordner)), station_(std::move(station)),
      verbindung_(ort_, std::move(verbindungsname))
{
}

Zentrale_Lieferung::~Zentrale_Lieferung() = default;

// The queue and the read positions stay, so after a reconnect nothing has to be read again.
void Zentrale_Lieferung::trennen()
{
    verbindung_.trennen();
}

QSqlDatabase& Zentrale_Lieferung::db()
{
    return verbindung_.db();
}

// SELECT 1 uses no table, so a missing right on one cannot make the store look gone. After a
// failed write it relies on Transaktion having rolled back already: PostgreSQL refuses queries in
// a failed transaction.
bool Zentrale_Lieferung::erreichbar()
{
    QSqlDatabase* db = verbindung_.offen();
    if (!db)
        return false;
    QSqlQuery q(*db);
    return q.exec(QStringLiteral("SELECT 1")) && q.next();
}

void Zentrale_Lieferung::journal_nachlesen()
{
    for (const std::string& roh : Journal_lesen_ab(arbeitsordner_ / kJournalDatei, gelesen_bis_))
        if (auto z = Journalzeile_lesen(roh))
            wartend_.push_back(std::move(*z));  // a damaged line cannot be delivered; --journal-pruefen names it
}

long long Zentrale_Lieferung::journal_liefern(long long bis, const std::function<void(long long)>& fortschritt)
{
    // File errors are passed on as ZentraleFehler, so a caller has one kind of exception to
    // handle.
    try {
        journal_nachlesen();
    } catch (const DateiFehler& e) {
        throw ZentraleFehler(e.what());
    }
    // After the journal: a ticket's order line is written before its journal line.
    buchungen_nachlesen();
    QSqlDatabase& d = db();
    QSqlQuery max(d);
    max.prepare(QStringLiteral("SELECT MAX(nr) FROM ereignisse WHERE station = ?"));
    max.addBindValue(utf8(station_));
    if (!max.exec() || !max.next())
        scheitern(QStringLiteral("Abfrage gescheitert"), max.lastError(), ort_);
    const long long im_lager = max.value(0).isNull() ? 0 : max.value(0).toLongLong();
    // Asked anew on each call, this also settles a commit that went through although its
    // confirmation was lost: those lines are dropped here instead of being sent again. It looks
    // only at the front and so needs the queue in rising order.
    while (!wartend_.empty() && wartend_.front().nr <= im_lager)
        wartend_.pop_front();

    long long geliefert = 0;
    // With 1200 open lines the batches are 500, 500 and 200, and `fortschritt` hears 700, 200 and
    // 0. Lines above `bis` stay queued and count as open.
    while (!wartend_.empty() && wartend_.front().nr <= bis) {
        std::vector<QVariantList> ereignisse, scheine, stornos, bilder;
        std::vector<QString> loeschen_vor; // this station's pictures before these times
        std::vector<Auftragsbuchung> auftraege;
        std::size_t n = 0;
        for (; n < wartend_.size() && n < static_cast<std::size_t>(kJournalzeilenJeTransaktion) &&
               wartend_[n].nr <= bis;
             ++n) {
            const Journalzeile& z = wartend_[n];
            // The event row comes first and without condition. The `continue` branches below only
            // leave out what hangs on the line; the line itself is delivered, or the numbers in
            // the store would have a gap.
            ereignisse.push_back({utf8(station_), QVariant(z.nr), QString::fromStdString(z.zeit),
                                  text_oder_null(z.bediener), utf8(z.art), text_oder_null(z.text),
                                  QString::fromStdString(z.pruefwert)});
            std::optional<std::string> name;
            std::string betriebsart;
            if (z.art == ereignis::Storno) {
                // The void itself; its replacement is a ticket like any other.
                const auto st = Stornoereignis_lesen(z.text);
                if (!st)
                    continue;
                stornos.push_back({utf8(station_), utf8(st->datei), QString::fromStdString(st->zeit),
                                   text_oder_null(z.bediener), utf8(st->grund), text_oder_null(st->ersatz)});
                if (st->ersatz.empty())
                    continue;
                // The void's text gives no operating mode, so betriebsart stays empty and is
                // stored as NULL for the replacement.
                name = st->ersatz;
            } else if (Scheinereignis(z.art)) {
                name = Scheindatei_aus_Ereignis(z.text);
                betriebsart = Betriebsart_aus_Ereignis(z.text);
            } else if (z.art == ereignis::Bild) {
                if (auto zeile = bildzeile_aus(arbeitsordner_, station_, z))
                    bilder.push_back(std::move(*zeile));
                continue;
            } else if (z.art == ereignis::Bilder_geloescht) {
                // The gate's pictures went after their days: the store's go with them.
                if (const auto tage = Bilder_geloescht_tage(z.text)) {
                    const QDateTime zeit = QDateTime::fromString(QString::fromStdString(z.zeit),
                                                                 QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    // A line from the 31st at 12:00 that names 30 days gives the 1st of that month
                    // at 12:00. An unreadable time deletes nothing.
                    if (zeit.isValid())
                        loeschen_vor.push_back(zeit.addDays(-*tage).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                }
                continue;
            }
            if (!name)
                continue;
            const std::string datei_utf8 = cp1252_nach_utf8(*name);
            const fs::path pfad = arbeitsordner_ / pfad::Wiegescheine / fs::u8path(datei_utf8);
            // The line counts as delivered even if its file cannot be read, and journal_liefern
            // does not come back to it. If the file is there later, scheine_abgleichen brings it,
            // since that compares names and not numbers.
            std::string inhalt;
            try {
                inhalt = datei_lesen(pfad);
            } catch (const DateiFehler&) {
                continue;  // gone from the gate: the event still tells its weighing
            }
            scheine.push_back(scheinzeile(station_, datei_utf8, inhalt, z.bediener, betriebsart));
            // Looked up by the Windows-1252 name as the journal has it, not by datei_utf8.
            if (const Auftragsbuchung* b = buchungen_.zu(*name))
                auftraege.push_back(*b);
        }
        // Lines and tickets are committed together, so the highest number in the store vouches for
        // both. The order lines go last because their conflict check adds up tickets of this same
        // batch.
        Transaktion t(d, ort_);
        geliefert += einfuegen(d, ort_, {QStringLiteral("ereignisse"), kEreignisSpalten, kEreignisTypen}, ereignisse);
        einfuegen(d, ort_, {QStringLiteral("wiegescheine"), kScheinSpalten, kScheinTypen}, scheine);
        einfuegen(d, ort_, {QStringLiteral("stornos"), kStornoSpalten, kStornoTypen}, stornos);
        bilder_einfuegen(d, ort_, bilder);
        buchungen_einfuegen(d, ort_, utf8(station_), auftraege);
        t.bestaetigen(ort_);
        // After the lines are safe: a role that may not delete keeps the
        // pictures, and the delivery goes on (the installer's guide names the grant).
        for (const QString& vor : loeschen_vor) {
            // Outside the transaction on purpose: on PostgreSQL one refused DELETE within it would
            // make the whole batch fail.
            try {
                bilder_loeschen(d, ort_, utf8(station_), vor);
            } catch (const ZentraleFehler&) {
            }
        }
        // Only after the commit. If anything above throws, the lines are still queued for the next
        // call.
        wartend_.erase(wartend_.begin(), wartend_.begin() + static_cast<std::ptrdiff_t>(n));
        if (fortschritt)
            fortschritt(offen());
    }
    return geliefert;
}

long long Zentrale_Lieferung::scheine_abgleichen()
{
    QSqlDatabase& d = db();
    std::set<std::string> vorhanden;
    {
        // The query lives only in this block, so its read has ended before the first write
        // transaction begins.
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT datei FROM wiegescheine WHERE station = ?"));
        q.addBindValue(utf8(station_));
        if (!q.exec())
            scheitern(QStringLiteral("Abfrage gescheitert"), q.lastError(), ort_);
        while (q.next())
            vorhanden.insert(q.value(0).toString().toStdString());
    }
    // Who weighed and how, from the journal where it still tells.
    std::map<std::string, std::pair<std::string, std::string>> herkunft;
    // The journal only adds operator and mode here. If it cannot be read, the tickets are
    // delivered with those two columns NULL. Where several lines name one ticket, the last one
    // counts.
    try {
        std::uint64_t ab = 0;
        for (const std::string& roh : Journal_lesen_ab(arbeitsordner_ / kJournalDatei, ab)) {
            const auto z = Journalzeile_lesen(roh);
            if (!z || !Scheinereignis(z->art))
                continue;
            if (const auto name = Scheindatei_aus_Ereignis(z->text))
                herkunft[cp1252_nach_utf8(*name)] = {z->bediener, Betriebsart_aus_Ereignis(z->text)};
        }
    } catch (const DateiFehler&) {
    }

    std::vector<std::string> fehlend;
    std::error_code ec;
    const fs::path ordner = arbeitsordner_ / pfad::Wiegescheine;
    // A folder that is missing or cannot be opened gives an empty loop and the result 0, not an
    // exception.
    for (fs::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
        const std::string name = u8_name(it->path());
        // is_regular_file follows links, so links need a check of their own to be left out. The
        // ending is compared exactly, and a file called just ".txt" is too short.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0 && it->is_regular_file(ec) &&
            !it->is_symlink(ec) && !vorhanden.count(name))
            fehlend.push_back(name);
    }
    // The folder lists its files in no fixed order; sorted, the batches are the same from run to
    // run.
    std::sort(fehlend.begin(), fehlend.end());

    constexpr std::size_t kScheineJeTransaktion = 1000;
    const Tabelle tabelle{QStringLiteral("wiegescheine"), kScheinSpalten, kScheinTypen};
    // Runs in another thread. It only reads the lists above, which no longer change, and keeps
    // away from the connection, which belongs to the calling thread.
    auto stapel_lesen = [&](std::size_t anfang) {
        std::vector<QVariantList> zeilen;
        for (std::size_t i = anfang; i < std::min(fehlend.size(), anfang + kScheineJeTransaktion); ++i) {
            std::string inhalt;
            try {
                inhalt = datei_lesen(ordner / fs::u8path(fehlend[i]));
            } catch (const DateiFehler&) {
                // Left out of this run only: the store still lacks the ticket, so the next run
                // tries it again.
                continue;
            }
            const auto h = herkunft.find(fehlend[i]);
            zeilen.push_back(scheinzeile(station_, fehlend[i], inhalt, h == herkunft.end() ? "" : h->second.first,
                                         h == herkunft.end() ? "" : h->second.second));
        }
        return anweisungen(ort_.postgres, tabelle, zeilen);
    };
    // The next batch is read and made ready while the store writes this one.
    long long neu = 0;
    // Declared after everything stapel_lesen refers to. If a write throws, the destructor of this
    // future waits for the running read before those variables are destroyed.
    std::future<std::vector<Anweisung>> naechster;
    if (!fehlend.empty())
        naechster = std::async(std::launch::async, stapel_lesen, 0);
    // With 2500 missing tickets, batch 0 is fetched and the read from 1000 started, then that from
    // 2000; 3000 is past the end, so the last round starts none. Each batch has its own commit,
    // and a failure loses only the current one.
    for (std::size_t anfang = 0; anfang < fehlend.size(); anfang += kScheineJeTransaktion) {
        const std::vector<Anweisung> stapel = naechster.get();
        if (anfang + kScheineJeTransaktion < fehlend.size())
            naechster = std::async(std::launch::async, stapel_lesen, anfang + kScheineJeTransaktion);
        Transaktion t(d, ort_);
        neu += ausfuehren(d, ort_, tabelle, stapel);
        t.bestaetigen(ort_);
    }
    return neu;
}

long long Zentrale_Lieferung::stornos_abgleichen(const std::function<void(const std::string&)>& warnung)
{
    Stornoliste liste;
    try {
        liste = Stornos_lesen(arbeitsordner_);
    } catch (const DateiFehler& e) {
        throw ZentraleFehler(e.what());
    }
    // Warnings go out before the store is contacted, so they are heard even if the delivery then
    // fails or there is nothing to deliver.
    if (warnung)
        for (const std::string& w : liste.warnungen())
            warnung(w);
    // The same columns as the void rows in journal_liefern, so a void delivered by either way
    // makes the same kind of row.
    std::vector<QVariantList> zeilen;
    for (const Storno& s : liste.eintraege())
        zeilen.push_back({utf8(station_), utf8(s.schein), QString::fromStdString(s.zeit), text_oder_null(s.bediener),
                          utf8(s.grund), text_oder_null(s.ersatz)});
    // Returns before db() is called, so an empty list needs no connection.
    if (zeilen.empty())
        return 0;
    QSqlDatabase& d = db();
    Transaktion t(d, ort_);
    const long long neu = einfuegen(d, ort_, {QStringLiteral("stornos"), kStornoSpalten, kStornoTypen}, zeilen);
    t.bestaetigen(ort_);
    return neu;
}

// Takes new bookings into buchungen_, where journal_liefern finds them by ticket name. A missing
// file is no error: the delivery goes on without order lines.
void Zentrale_Lieferung::buchungen_nachlesen()
{
    // The file only grows: what was read is not read again.
    const fs::path datei = arbeitsordner_ / kAuftragsbuchungenDatei;
    std::error_code ec;
    const auto groesse = fs::file_size(datei, ec);
    if (ec || groesse <= buchungen_gelesen_) {
        if (!ec && groesse < buchungen_gelesen_)
            buchungen_gelesen_ = 0; // replaced (a restore): read anew
        if (ec || groesse == buchungen_gelesen_)
            return;
    }
    std::ifstream f(datei, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(buchungen_gelesen_));
    std::string text(groesse - buchungen_gelesen_, '\0');
    f.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Keeps only the bytes that really arrived. If the file could not be opened, the text is
    // empty, no line end is found and the position stays where it was.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, f.gcount())));
    // Only whole lines: one being appended is read next time.
    const std::size_t ende = text.rfind('\n');
    if (ende == std::string::npos)
        return;
    // If 100 bytes were read before and the file has 150, with its last line end at byte 130, then
    // 30 bytes are taken and the position becomes 130; the other 20 wait for their line end.
    text.resize(ende + 1);
    buchungen_.aufnehmen(text);
    buchungen_gelesen_ += text.size();
}

// Reads the whole file afresh and leaves buchungen_ and its position alone. The tickets should be
// in the store beforehand: the conflict check runs only when a booking is first inserted, and a
// ticket not yet there adds nothing to its sum.
long long Zentrale_Lieferung::auftragsbuchungen_abgleichen()
{
    Auftragsbuchungen alle;
    try {
        alle = Auftragsbuchungen::lesen(arbeitsordner_);
    } catch (const DateiFehler& e) {
        throw ZentraleFehler(e.what());
    }
    std::vector<Auftragsbuchung> liste;
    for (const Auftragsbuchung& b : alle.alle())
        liste.push_back(b);
    if (liste.empty())
        return 0;
    QSqlDatabase& d = db();
    Transaktion t(d, ort_);
    const long long neu = buchungen_einfuegen(d, ort_, utf8(station_), liste);
    t.bestaetigen(ort_);
    return neu;
}
