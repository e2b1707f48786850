/*
 * Keeps the book of which second ticket completes which first ticket when several stations share
 * one store. A visit is named by the station and file of its first ticket, and a row in
 * abschluesse is the claim on it. offene_besuche lists visits begun elsewhere, beanspruchen
 * settles who may complete one, and freigeben gives an unused claim back. nachtragen later enters
 * claims for second tickets that were stored without one and records those that lost. Statements
 * run through Abfrage, which turns failures into exceptions.
 */
#include "store/abschluesse.h"

#include "base/cp1252.h"
#include "base/text_lines.h"
#include "files/text_file.h"
#include "tickets/ticket_file.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QString utf8(const std::string& cp1252)
{
    return QString::fromStdString(cp1252_nach_utf8(cp1252));
}

std::string text(const QVariant& v)
{
    return utf8_nach_cp1252(v.toString().toStdString());
}

// File names stay in UTF-8 as the store has them, unlike the other texts, which become
// Windows-1252.
std::string name(const QVariant& v)
{
    return v.toString().toStdString();
}

// Tabs and line breaks count as control characters here. The cast matters: where char is signed,
// an umlaut such as 0xE4 would be negative and fail the test for being below 0x20.
bool ohne_steuerzeichen(const std::string& s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

} // namespace

// Accepts a plain file name only: one that is not empty, does not stand for a folder and contains
// neither kind of slash nor a control character.
bool Scheinname_sicher(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
           && name.find('\\') == std::string::npos && ohne_steuerzeichen(name);
}

// The connection is built from the member ort_, not from the parameter, which has already been
// moved from at that point.
Abschlussbuch::Abschlussbuch(Zentrale_Ort ort, std::string station, QString verbindungsname)
    : ort_(std::move(ort)), station_(std::move(station)), verbindung_(ort_, std::move(verbindungsname))
{
}

Abschlussbuch::~Abschlussbuch() = default;

void Abschlussbuch::trennen()
{
    verbindung_.trennen();
}

QSqlDatabase& Abschlussbuch::db()
{
    return verbindung_.db();
}

namespace {

// Prepares one statement, binds values with << in the order of the question marks and runs it with
// los(). The object must outlive the reading of the rows, because los() returns a reference to the
// query inside it.
class Abfrage {
public:
    Abfrage(QSqlDatabase& db, const Zentrale_Ort& ort, const QString& sql) : q_(db), ort_(ort)
    {
        if (!q_.prepare(sql))
            scheitern();
    }
    Abfrage& operator<<(const QVariant& v)
    {
        q_.addBindValue(v);
        return *this;
    }
    QSqlQuery& los()
    {
        if (!q_.exec())
            scheitern();
        return q_;
    }

private:
    [[noreturn]] void scheitern()
    {
        throw Zentralefehler_aus(QStringLiteral("Abfrage der Abschlüsse fehlgeschlagen"), q_.lastError(),
                                 Zentrale_fehlertext(q_.lastError().text(), ort_));
    }
    QSqlQuery q_;
    const Zentrale_Ort& ort_;
};

// The store's clock as the row's time: both engines write local time.
QString jetzt(const Zentrale_Ort& ort)
{
    // Gives SQL text to be spliced into a statement, not a value to bind. With the store's clock,
    // the claims of several stations can be compared by age even if the stations' own clocks
    // differ.
    return ort.postgres ? QStringLiteral("LOCALTIMESTAMP") : QStringLiteral("datetime('now', 'localtime')");
}

// A first ticket still open: no second ticket at its own station, not voided.
const char* const kOffen =
    "e.erst_zeit IS NOT NULL AND e.zweit_zeit IS NULL "
    "AND NOT EXISTS (SELECT 1 FROM stornos s WHERE s.station = e.station AND s.datei = e.datei) "
    "AND NOT EXISTS (SELECT 1 FROM wiegescheine z WHERE z.station = e.station AND z.kennzeichen = e.kennzeichen "
    "AND z.erst_zeit = e.erst_zeit AND z.zweit_zeit IS NOT NULL)";

} // namespace

// Lists visits begun at other stations that have no second ticket at their own station, are not
// cancelled and are not yet claimed, oldest first weighing first. Rows this station could not turn
// into a ticket are left out without a message.
std::vector<Offener_Besuch> Abschlussbuch::offene_besuche()
{
    Abfrage a(db(), ort_, QStringLiteral(
        "SELECT e.station, e.datei, e.kennzeichen, e.halter, e.kunde, e.material, e.zusatz, e.inhalt "
        "FROM wiegescheine e WHERE e.station <> ? AND %1 "
        "AND NOT EXISTS (SELECT 1 FROM abschluesse a WHERE a.erst_station = e.station AND a.erst_datei = e.datei) "
        "ORDER BY e.erst_zeit, e.id").arg(QLatin1String(kOffen)));
    a << utf8(station_);
    QSqlQuery& q = a.los();
    std::vector<Offener_Besuch> r;
    while (q.next()) {
        Offener_Besuch b{text(q.value(0)), name(q.value(1)), text(q.value(2)), text(q.value(3)),
                         text(q.value(4)), text(q.value(5)), text(q.value(6)), {}};
        const Zeilen zeilen = zeilen_trennen(text(q.value(7)));
        // The first weighing is the sixth line of the ticket, index 5, so a shorter text has none
        // to take over.
        if (zeilen.size() < 6 || b.kennzeichen.empty())
            continue; // not a first ticket the gate could complete
        b.erst_zeile = Trim_beide(zeilen[5]);
        // What another station stored goes into this station's ticket: only
        // a readable first weighing and texts that cannot split a line.
        if (!Waegezeile_lesen(b.erst_zeile) || !Scheinname_sicher(b.datei))
            continue;
        // A tab or line break in one of these fields would shift the lines of the ticket it is
        // copied into; one such field drops the whole visit.
        bool sauber = true;
        for (const std::string* t : {&b.station, &b.kennzeichen, &b.halter, &b.kunde, &b.material, &b.zusatz})
            sauber = sauber && ohne_steuerzeichen(*t);
        if (!sauber)
            continue;
        r.push_back(std::move(b));
    }
    return r;
}

// Reads who holds the claim on a visit. Without a row the default Anspruch goes back; beanspruchen
// goes on to claim only when the result is unbekannt.
Anspruch Abschlussbuch::halter(const std::string& erst_station, const std::string& erst_datei,
                               const std::string& zweit_datei)
{
    Abfrage a(db(), ort_, QStringLiteral(
        "SELECT zweit_station, zweit_datei FROM abschluesse WHERE erst_station = ? AND erst_datei = ?"));
    a << utf8(erst_station) << QString::fromStdString(erst_datei);
    QSqlQuery& q = a.los();
    Anspruch r;
    if (!q.next())
        return r;
    r.station = text(q.value(0));
    // Station and file must both match. If this station claimed the visit for one second ticket
    // and asks again with another file name, the answer is vergeben, with its own station as the
    // holder.
    r.ergebnis = r.station == station_ && name(q.value(1)) == zweit_datei ? Anspruch::gewonnen : Anspruch::vergeben;
    return r;
}

// Tries to win a visit for one second ticket: look for an existing claim, check that the visit is
// still open, insert, then read the holder. Repeating the call with the same file gives the same
// answer, so it can be retried after a lost connection.
Anspruch Abschlussbuch::beanspruchen(const std::string& erst_station, const std::string& erst_datei,
                                     const std::string& zweit_datei)
{
    // Claimed before: the answer stands, whatever happened since.
    if (Anspruch h = halter(erst_station, erst_datei, zweit_datei); h.ergebnis != Anspruch::unbekannt)
        return h;
    {
        Abfrage a(db(), ort_, QStringLiteral(
            "SELECT e.zweit_zeit IS NULL, "
            "EXISTS (SELECT 1 FROM stornos s WHERE s.station = e.station AND s.datei = e.datei), "
            "EXISTS (SELECT 1 FROM wiegescheine z WHERE z.station = e.station AND z.kennzeichen = e.kennzeichen "
            "AND z.erst_zeit = e.erst_zeit AND z.zweit_zeit IS NOT NULL) "
            "FROM wiegescheine e WHERE e.station = ? AND e.datei = ?"));
        a << utf8(erst_station) << QString::fromStdString(erst_datei);
        QSqlQuery& q = a.los();
        // The store does not have this ticket, or it already carries a second weighing. Neither
        // can be claimed, and the default Anspruch says so without naming a station.
        if (!q.next() || !q.value(0).toBool())
            return {};
        if (q.value(1).toBool())
            return {Anspruch::storniert, erst_station};
        // Its own station weighed it out and has not claimed it yet.
        if (q.value(2).toBool())
            return {Anspruch::vergeben, erst_station};
    }
    // Two stations can both pass the checks above at the same moment. The table keeps one row per
    // visit, and the later insert does nothing instead of failing.
    Abfrage a(db(), ort_, QStringLiteral(
        "INSERT INTO abschluesse (erst_station, erst_datei, zweit_station, zweit_datei, zeit) "
        "VALUES (?, ?, ?, ?, %1) ON CONFLICT DO NOTHING").arg(jetzt(ort_)));
    a << utf8(erst_station) << QString::fromStdString(erst_datei) << utf8(station_)
      << QString::fromStdString(zweit_datei);
    a.los();
    // The insert does not tell who won, so the row that is now there is read back; it may belong
    // to the other station.
    return halter(erst_station, erst_datei, zweit_datei);
}

// Claims a visit that began at this station. The caller knows plate and time of the first weighing
// but not its file, so the file is looked up first. Without a matching ticket in the store,
// nothing is claimed.
Anspruch Abschlussbuch::eigenen_beanspruchen(const std::string& kennzeichen, const std::string& erst_zeit,
                                             const std::string& zweit_datei)
{
    // The latest first ticket of that weighing; a voided one is no visit.
    Abfrage a(db(), ort_, QStringLiteral(
        "SELECT e.datei FROM wiegescheine e WHERE e.station = ? AND e.kennzeichen = ? "
        "AND e.erst_zeit = %1 AND e.zweit_zeit IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM stornos s WHERE s.station = e.station AND s.datei = e.datei) "
        "ORDER BY e.id DESC").arg(Zeitparameter(ort_)));
    a << utf8(station_) << utf8(kennzeichen) << QString::fromStdString(erst_zeit);
    QSqlQuery& q = a.los();
    if (!q.next())
        return {};
    const std::string erst_datei = name(q.value(0));
    return beanspruchen(station_, erst_datei, zweit_datei);
}

// Gives back the claim made for a second ticket, but only while that ticket is not in the store.
// Once it has been delivered, the claim stays and the call changes nothing.
void Abschlussbuch::freigeben(const std::string& zweit_datei)
{
    Abfrage a(db(), ort_, QStringLiteral(
        "DELETE FROM abschluesse WHERE zweit_station = ? AND zweit_datei = ? "
        "AND NOT EXISTS (SELECT 1 FROM wiegescheine z WHERE z.station = abschluesse.zweit_station "
        "AND z.datei = abschluesse.zweit_datei)"));
    a << utf8(station_) << QString::fromStdString(zweit_datei);
    a.los();
}

// Finds this station's claims older than `sekunden` whose second ticket has not reached the store.
// The age limit leaves out claims whose ticket may still be on its way.
std::vector<std::string> Abschlussbuch::unbelegte_ansprueche(int sekunden)
{
    Abfrage a(db(), ort_, QStringLiteral(
        "SELECT a.zweit_datei FROM abschluesse a WHERE a.zweit_station = ? AND a.zeit < %1 "
        "AND NOT EXISTS (SELECT 1 FROM wiegescheine z WHERE z.station = a.zweit_station AND z.datei = a.zweit_datei)")
        .arg(ort_.postgres ? QStringLiteral("LOCALTIMESTAMP - CAST(? AS INTERVAL)")
                           : QStringLiteral("datetime('now', 'localtime', ?)")));
    // The engines count in opposite directions: for 600, PostgreSQL subtracts the interval "600
    // seconds", while SQLite adds the modifier "-600 seconds".
    a << utf8(station_)
      << (ort_.postgres ? QStringLiteral("%1 seconds").arg(sekunden) : QStringLiteral("-%1 seconds").arg(sekunden));
    QSqlQuery& q = a.los();
    std::vector<std::string> r;
    while (q.next())
        if (Scheinname_sicher(name(q.value(0))))
            r.push_back(name(q.value(0)));
    return r;
}

// Finds this station's visits that another station completed. The join makes a claim appear only
// once its second ticket is in the store, and `ab` is the last ticket id already handled, so later
// calls return just the newer ones.
std::vector<Fremdabschluss> Abschlussbuch::fremd_geschlossen(long long ab)
{
    Abfrage a(db(), ort_, QStringLiteral(
        "SELECT z.id, a.erst_datei, a.zweit_station, a.zweit_datei FROM abschluesse a "
        "JOIN wiegescheine z ON z.station = a.zweit_station AND z.datei = a.zweit_datei "
        "WHERE a.erst_station = ? AND a.zweit_station <> a.erst_station AND z.id > ? ORDER BY z.id"));
    a << utf8(station_) << QVariant(ab);
    QSqlQuery& q = a.los();
    std::vector<Fremdabschluss> r;
    while (q.next()) {
        Fremdabschluss f{q.value(0).toLongLong(), name(q.value(1)), text(q.value(2)), name(q.value(3))};
        if (Scheinname_sicher(f.erst_datei))
            r.push_back(std::move(f));
    }
    return r;
}

// Works through this station's second tickets with ids above `ab` up to `bis`: it enters missing
// claims, then returns and records the tickets whose visit was already taken. The caller gets
// `bis` back as the start for the next call.
std::vector<Abschlusskonflikt> Abschlussbuch::nachtragen(long long ab, long long& bis)
{
    bis = ab;
    {
        Abfrage a(db(), ort_, QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM wiegescheine WHERE station = ?"));
        a << utf8(station_);
        QSqlQuery& q = a.los();
        // The upper end is fixed before the work, so both statements see the same range and later
        // tickets wait for the next call. With `ab` 40 and a highest id of 57, tickets 41 to 57
        // are handled; without tickets `bis` stays 40 and the range is empty.
        if (q.next())
            bis = std::max(ab, q.value(0).toLongLong());
    }
    // This station's second tickets (z) of its own visits (e) that no claim
    // names yet; `dazu` joins more to the visit.
    const auto eigene = [](const QString& dazu) {
        // Both statements that use this text must bind station, `ab` and `bis` in this order.
        return QStringLiteral(
                   "FROM wiegescheine z JOIN wiegescheine e ON e.station = z.station AND e.kennzeichen = z.kennzeichen "
                   "AND e.erst_zeit = z.erst_zeit AND e.zweit_zeit IS NULL %1 "
                   "WHERE z.station = ? AND z.zweit_zeit IS NOT NULL AND z.id > ? AND z.id <= ? "
                   "AND NOT EXISTS (SELECT 1 FROM abschluesse b WHERE b.zweit_station = z.station "
                   "AND b.zweit_datei = z.datei) ")
            .arg(dazu);
    };
    {
        // Must run before the search for conflicts: a ticket that gets its claim here drops out of
        // `eigene`, and what remains has lost its visit to another claim. That claim can also
        // belong to this station, when two second tickets share one first weighing.
        Abfrage a(db(), ort_, QStringLiteral(
            "INSERT INTO abschluesse (erst_station, erst_datei, zweit_station, zweit_datei, zeit) "
            "SELECT e.station, e.datei, z.station, z.datei, %1 ").arg(jetzt(ort_)) + eigene({}) +
            QStringLiteral("ON CONFLICT DO NOTHING"));
        a << utf8(station_) << QVariant(ab) << QVariant(bis);
        a.los();
    }
    std::vector<Abschlusskonflikt> r;
    {
        // The same tickets whose visit another claim holds.
        Abfrage a(db(), ort_,
                  QStringLiteral("SELECT e.datei, z.datei, c.zweit_station, c.zweit_datei ")
                      + eigene(QStringLiteral("JOIN abschluesse c ON c.erst_station = e.station "
                                              "AND c.erst_datei = e.datei"))
                      + QStringLiteral("AND NOT EXISTS (SELECT 1 FROM abschluss_konflikte k "
                                       "WHERE k.zweit_station = z.station AND k.zweit_datei = z.datei)"));
        a << utf8(station_) << QVariant(ab) << QVariant(bis);
        QSqlQuery& q = a.los();
        while (q.next())
            r.push_back({name(q.value(0)), name(q.value(1)), text(q.value(2)), name(q.value(3))});
    }
    // The recorded conflicts are what the query above excludes, so a repeated run over the same
    // range does not report them again.
    for (const Abschlusskonflikt& k : r) {
        Abfrage a(db(), ort_, QStringLiteral(
            "INSERT INTO abschluss_konflikte (erst_station, erst_datei, zweit_station, zweit_datei, "
            "sieger_station, sieger_datei, zeit) VALUES (?, ?, ?, ?, ?, ?, %1) ON CONFLICT DO NOTHING")
            .arg(jetzt(ort_)));
        a << utf8(station_) << QString::fromStdString(k.erst_datei) << utf8(station_)
          << QString::fromStdString(k.zweit_datei) << utf8(k.sieger_station) << QString::fromStdString(k.sieger_datei);
        a.los();
    }
    return r;
}
