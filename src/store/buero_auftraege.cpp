/*
 * Keeps the office's orders in the central store: lists and shows them with their tickets, changes
 * and conflicts, and creates, changes and closes them. Each method fetches its thread's connection
 * by name from verbindung() and runs its statements through the small helpers below, which turn
 * every failed prepare or exec into an exception. Writes to an order follow one path: open a
 * Transaktion, read the order under lock, check its state, write the change log where needed, then
 * the order itself, and commit last. An exception anywhere on that path rolls everything back. The
 * rights of office users are read and set here too.
 */
#include "store/buero_auftraege.h"

#include "store/auftraege.h"
#include "store/buero_speicher.h"
#include "store/spaltenwerte.h"
#include "store/zentrale_db.h"
#include "store/zentrale_schema.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <map>

// Numbers the objects, so that the thread-local connection map in verbindung() can tell several of
// them apart. It is atomic because objects may be made on different threads.
std::atomic<int> Auftragsspeicher::naechste_{0};

namespace {

[[noreturn]] void fehler(const QSqlQuery& q)
{
    // The driver's text names tables and columns, never the URL.
    throw Zentralefehler_aus(QStringLiteral("Aufträge der zentralen Datenbank nicht nutzbar"), q.lastError(),
                             q.lastError().text().simplified());
}

// The false keeps Qt from opening a closed connection on its own; opening is left to verbindung().
// Results are forward-only, so callers read each row once, in order, and copy what they need.
QSqlQuery vorbereiten(const std::string& verbindung, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(verbindung), false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fehler(q);
    return q;
}

void ausfuehren(QSqlQuery& q)
{
    if (!q.exec())
        fehler(q);
}

// The two databases differ here in how a transaction begins, how a row is locked and how text is
// searched without regard to case; this test decides each of these.
bool ist_pg(const std::string& verbindung)
{
    return QSqlDatabase::database(QString::fromStdString(verbindung), false).driverName() == QLatin1String("QPSQL");
}

QString q_text(const std::string& s) { return QString::fromStdString(s); }

using spalte::text;

using spalte::zeit;

// A Tag is the number yyyymmdd, so 15 March 2024 becomes 2024 * 10000 + 3 * 100 + 15 = 20240315.
// NULL and unreadable text both give 0, which stands for no date.
Tag tag(const QVariant& v)
{
    if (v.isNull())
        return 0;
    const QDate d = v.typeId() == QMetaType::QDate ? v.toDate()
                                                    : QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? d.year() * 10000 + d.month() * 100 + d.day() : 0;
}

std::optional<long long> zahl(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<long long>(v.toLongLong());
}

// An empty value is bound as a NULL that still carries its type, so the driver knows what kind of
// parameter it sends. The overloads below do the same for their types.
QVariant wert(const std::optional<long long>& z)
{
    return z ? QVariant(static_cast<qlonglong>(*z)) : QVariant(QMetaType::fromType<qlonglong>());
}

QVariant wert(const std::optional<int>& z)
{
    return z ? QVariant(*z) : QVariant(QMetaType::fromType<int>());
}

// The way back from tag(): 20240315 / 10000 = 2024, 20240315 / 100 % 100 = 3, 20240315 % 100 = 15.
// A Tag of 0 is stored as NULL.
QVariant wert(Tag t)
{
    return t ? QVariant(QDate(t / 10000, t / 100 % 100, t % 100)) : QVariant(QMetaType::fromType<QDate>());
}

// Empty text is stored as NULL where the column may be empty.
QVariant wert_oder_null(const std::string& s)
{
    return s.empty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(q_text(s));
}

// The sum is computed per order when the row is read, so voiding a ticket changes it without
// touching the order. COALESCE makes an order without counting tickets show 0 instead of NULL. It
// needs the outer table to be named a.
QString gewogen_sql()
{
    return QStringLiteral("(SELECT COALESCE(SUM(w.netto), 0) FROM auftrag_scheine b JOIN wiegescheine w "
                          "ON w.station = b.station AND w.datei = b.datei WHERE b.auftrag = a.nummer AND ")
           + QLatin1String(kBuchungZaehlt) + QStringLiteral(")");
}

// The list ends in a comma on purpose: the statement must add one more column, which zeile_aus
// reads as the weighed kilograms. That is gewogen_sql() for display or a plain 0 where the sum is
// not needed.
const QString kZeilenspalten = QStringLiteral(
    "a.nummer, a.richtung, a.kunde, a.material, a.halter, a.baustelle, a.menge_kg, a.preis_cent, a.mwst_prozent, "
    "a.gueltig_von, a.gueltig_bis, a.status, a.angelegt, a.angelegt_von, a.geaendert, a.geaendert_von, ");

// Reads by position, so the order of kZeilenspalten and these indexes belong together; index 16 is
// the column the statement appended.
Auftragszeile zeile_aus(const QSqlQuery& q)
{
    Auftragszeile z;
    z.nummer = text(q.value(0));
    z.richtung = text(q.value(1));
    z.kunde = text(q.value(2));
    z.material = text(q.value(3));
    z.halter = text(q.value(4));
    z.baustelle = text(q.value(5));
    z.menge_kg = zahl(q.value(6));
    z.preis_cent = zahl(q.value(7));
    if (!q.value(8).isNull())
        z.mwst_prozent = q.value(8).toInt();
    z.gueltig_von = tag(q.value(9));
    z.gueltig_bis = tag(q.value(10));
    z.status = text(q.value(11));
    z.angelegt = zeit(q.value(12));
    z.angelegt_von = text(q.value(13));
    z.geaendert = zeit(q.value(14));
    z.geaendert_von = text(q.value(15));
    z.gewogen_kg = q.value(16).toLongLong();
    return z;
}

// `pg` false: the pattern folded as buero_falten folds the fields.
QString muster(const std::string& text, bool pg)
{
    QString r = QStringLiteral("%");
    const QString t = q_text(text);
    // The wildcards % and _ and the backslash itself are escaped, so that they are searched as
    // typed: "50%" becomes "%50\%%". The statement has to say ESCAPE '\' for this to work. Folding
    // is left out on PostgreSQL because ILIKE ignores case itself.
    for (const QChar c : pg ? t : t.toCaseFolded()) {
        if (c == u'%' || c == u'_' || c == u'\\')
            r += u'\\';
        r += c;
    }
    return r + u'%';
}

std::string tag_iso(Tag t)
{
    return t ? QDate(t / 10000, t / 100 % 100, t % 100).toString(Qt::ISODate).toStdString() : std::string();
}

std::string zahl_text(const std::optional<long long>& z) { return z ? std::to_string(*z) : std::string(); }

// The fields a change may touch, as the journal names them, with the value
// each side holds (the store's own units: kg, cents, ISO days).
std::vector<std::pair<const char*, std::string>> felder(const Auftragsdaten& d)
{
    // aendern compares two of these lists index by index, so the order must be the same for both
    // sides, which holds because both come from here. A new order field that is missing here would
    // change without a trace in the log. Unset values become empty text.
    return {{"richtung", d.richtung},
            {"kunde", d.kunde},
            {"material", d.material},
            {"halter", d.halter},
            {"baustelle", d.baustelle},
            {"menge_kg", zahl_text(d.menge_kg)},
            {"preis_cent", zahl_text(d.preis_cent)},
            {"mwst_prozent", d.mwst_prozent ? std::to_string(*d.mwst_prozent) : std::string()},
            {"gueltig_von", tag_iso(d.gueltig_von)},
            {"gueltig_bis", tag_iso(d.gueltig_bis)}};
}

// One transaction on the connection: BEGIN IMMEDIATE on SQLite, so a read
// before the write never has to upgrade its lock; rolled back unless done.
class Transaktion {
public:
    // If BEGIN fails, the constructor throws and the destructor does not run, so no ROLLBACK is
    // sent for a transaction that was never opened.
    explicit Transaktion(const std::string& verbindung) : verbindung_(verbindung)
    {
        QSqlQuery q(QSqlDatabase::database(q_text(verbindung_), false));
        if (!q.exec(ist_pg(verbindung_) ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
            fehler(q);
    }
    ~Transaktion()
    {
        // The result of ROLLBACK is not looked at: this often runs while an exception is on its
        // way out, and that first error is the one to report.
        if (!fertig_)
            QSqlQuery(QSqlDatabase::database(q_text(verbindung_), false)).exec(QStringLiteral("ROLLBACK"));
    }
    void festschreiben()
    {
        QSqlQuery q(QSqlDatabase::database(q_text(verbindung_), false));
        if (!q.exec(QStringLiteral("COMMIT")))
            fehler(q);
        // Set only after COMMIT succeeded, so a failed commit throws and the destructor still
        // rolls back.
        fertig_ = true;
    }
    // A copy would send a second ROLLBACK on the same connection when it goes out of scope.
    Transaktion(const Transaktion&) = delete;
    Transaktion& operator=(const Transaktion&) = delete;

private:
    std::string verbindung_;
    bool fertig_ = false;
};

// The order as it stands, its row locked until the transaction ends.
std::optional<Auftragszeile> gesperrt_lesen(const std::string& verbindung, const std::string& nummer)
{
    // Call it inside a Transaktion. PostgreSQL locks the row with FOR UPDATE; on SQLite, BEGIN
    // IMMEDIATE already holds the write lock. The weighed column is a plain 0, so gewogen_kg of
    // the result says nothing about the order. A number that does not exist locks nothing, which
    // is why anlegen still relies on the unique key.
    QSqlQuery q = vorbereiten(verbindung, QStringLiteral("SELECT ") + kZeilenspalten
                                              + QStringLiteral("0 FROM auftraege a WHERE a.nummer = ?")
                                              + (ist_pg(verbindung) ? QStringLiteral(" FOR UPDATE") : QString()));
    q.addBindValue(q_text(nummer));
    ausfuehren(q);
    if (!q.next())
        return std::nullopt;
    return zeile_aus(q);
}

// Any row naming the order counts, be it a first weighing, a booking or a voided ticket, since
// each of them already refers to the order as it was.
bool hat_scheine(const std::string& verbindung, const std::string& nummer)
{
    QSqlQuery q = vorbereiten(verbindung, QStringLiteral("SELECT 1 FROM auftrag_scheine WHERE auftrag = ? LIMIT 1"));
    q.addBindValue(q_text(nummer));
    ausfuehren(q);
    return q.next();
}

// Writes one row per changed field. It runs on the caller's connection, and so in the caller's
// transaction: the log entry and the change it describes are kept or dropped together. An empty
// old or new value is stored as NULL.
void journal(const std::string& verbindung, const Zentrale_Ort& ort, const std::string& nummer,
             const std::string& zeit, const std::string& benutzer, const char* feld, const std::string& alt,
             const std::string& neu)
{
    QSqlQuery q = vorbereiten(verbindung, QStringLiteral("INSERT INTO auftrag_aenderungen (auftrag, zeit, benutzer, "
                                                         "feld, alt, neu) VALUES (?, ")
                                              + Zeitparameter(ort) + QStringLiteral(", ?, ?, ?, ?)"));
    q.addBindValue(q_text(nummer));
    q.addBindValue(q_text(zeit));
    q.addBindValue(q_text(benutzer));
    q.addBindValue(QString::fromLatin1(feld));
    q.addBindValue(wert_oder_null(alt));
    q.addBindValue(wert_oder_null(neu));
    ausfuehren(q);
}

std::string auftrag_name(const std::string& nummer) { return "Auftrag „" + nummer + "“"; }

} // namespace

Auftragsspeicher::Auftragsspeicher(Zentrale_Ort ort) : ort_(std::move(ort)), nummer_(naechste_++)
{
}

// Returns the name of an open connection belonging to the calling thread, opening it on first use.
// Names are passed around instead of QSqlDatabase objects because Qt ties a connection to the
// thread that made it.
std::string Auftragsspeicher::verbindung()
{
    // One connection per thread and source, as the pages' own: the server's
    // pool has a fixed number of threads. Unlike those it may write.
    thread_local std::map<int, QString> verbindungen;
    // A connection found closed is given up and its entry removed, after which the code below
    // opens a new one under the same name.
    if (const auto it = verbindungen.find(nummer_); it != verbindungen.end()) {
        if (QSqlDatabase::database(it->second, false).isOpen())
            return it->second.toStdString();
        Zentrale_schliessen(it->second);
        verbindungen.erase(it);
    }
    // The object's number and the thread id together keep the name unique, as Qt's connection
    // names are shared by the whole process.
    const QString name = QStringLiteral("auftraege-%1-%2")
                             .arg(nummer_)
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    QSqlDatabase db = Zentrale_oeffnen(ort_, name);
    try {
        // The schema is set up once and not for every thread's connection. If that throws,
        // call_once does not count the attempt, and the next call tries again.
        std::call_once(schema_, [&db] { Zentrale_schema_anlegen(db); });
    } catch (...) {
        Zentrale_schliessen(name);
        throw;
    }
    Buero_falten_anmelden(db); // SQLite only; PostgreSQL searches with ILIKE
    // Entered last, so the map never names a connection whose setup failed.
    verbindungen[nummer_] = name;
    return name.toStdString();
}

// An unknown user and a user without rights both give an empty list. Parts are trimmed and empty
// ones skipped, so "a, ,b" yields "a" and "b", and a NULL column yields nothing.
std::vector<std::string> Auftragsspeicher::rechte(const std::string& benutzer)
{
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral("SELECT rechte FROM buero_benutzer WHERE name = ?"));
    q.addBindValue(q_text(benutzer));
    ausfuehren(q);
    std::vector<std::string> r;
    if (!q.next())
        return r;
    for (const QString& teil : q.value(0).toString().split(u','))
        if (const QString t = teil.trimmed(); !t.isEmpty())
            r.push_back(t.toStdString());
    return r;
}

Auftragsliste Auftragsspeicher::auftraege(const Auftragssuche& s)
{
    const std::string name = verbindung();
    const bool pg = ist_pg(name);
    // An always true start lets each filter be appended with AND, whether or not another came
    // before it. The values are collected in the order of their question marks and must be bound
    // in that order.
    QString wo = QStringLiteral("1 = 1");
    QVariantList werte;
    if (!s.status.empty()) {
        wo += QStringLiteral(" AND a.status = ?");
        werte << q_text(s.status);
    }
    if (!s.text.empty()) {
        QStringList teile;
        // The same pattern is bound once per column, four times in all, since each ILIKE or LIKE
        // has its own question mark. The names put into the SQL are these constants; the search
        // text is only ever bound.
        for (const char* spalte : {"a.nummer", "a.kunde", "a.material", "a.baustelle"}) {
            teile << (pg ? QString::fromLatin1(spalte) + QStringLiteral(" ILIKE ? ESCAPE '\\'")
                         : QStringLiteral("buero_falten(%1) LIKE ? ESCAPE '\\'").arg(QLatin1String(spalte)));
            werte << muster(s.text, pg);
        }
        wo += QStringLiteral(" AND (") + teile.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    }
    const bool rueck = s.vor.has_value();
    // Pages are found by the number at their edge, not by an offset, so an order added on an
    // earlier page does not shift the rows of this one.
    if (s.nach) {
        wo += QStringLiteral(" AND a.nummer > ?");
        werte << q_text(*s.nach);
    } else if (s.vor) {
        wo += QStringLiteral(" AND a.nummer < ?");
        werte << q_text(*s.vor);
    }
    // One row more than a page is read, just to learn whether anything follows in the direction of
    // reading. Going back sorts descending, because otherwise LIMIT would return the first orders
    // of all rather than those right before the key.
    QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT ") + kZeilenspalten + gewogen_sql()
                                        + QStringLiteral(" FROM auftraege a WHERE ") + wo
                                        + (rueck ? QStringLiteral(" ORDER BY a.nummer DESC")
                                                 : QStringLiteral(" ORDER BY a.nummer"))
                                        + QStringLiteral(" LIMIT %1").arg(kAuftragsseite + 1));
    for (const QVariant& w : werte)
        q.addBindValue(w);
    ausfuehren(q);
    Auftragsliste r;
    while (q.next())
        r.zeilen.push_back(zeile_aus(q));
    // The surplus row is the last one read, so it has to go before the list is reversed;
    // afterwards it would stand at the front.
    const bool mehr = static_cast<long long>(r.zeilen.size()) > kAuftragsseite;
    if (mehr)
        r.zeilen.pop_back();
    if (rueck) {
        std::reverse(r.zeilen.begin(), r.zeilen.end());
        r.vorige = mehr;
        // The reader came here from a later page, so rows after this one are taken as given and
        // only the other direction is measured.
        r.weitere = true;
    } else {
        r.weitere = mehr;
        r.vorige = s.nach.has_value();
    }
    return r;
}

std::optional<Auftragszeile> Auftragsspeicher::auftrag(const std::string& nummer)
{
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral("SELECT ") + kZeilenspalten + gewogen_sql()
                                                + QStringLiteral(" FROM auftraege a WHERE a.nummer = ?"));
    q.addBindValue(q_text(nummer));
    ausfuehren(q);
    if (!q.next())
        return std::nullopt;
    return zeile_aus(q);
}

std::vector<Auftragsschein> Auftragsspeicher::scheine(const std::string& nummer)
{
    // The LEFT JOIN keeps bookings whose ticket the store does not hold. For those, the NOT EXISTS
    // parts of kBuchungZaehlt compare with NULL and come out true, so w.id IS NOT NULL is needed
    // to keep them from being shown as counting.
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral(
        "SELECT b.station, b.datei, b.art, b.zeit, b.bediener, b.offline, b.ueberschritten_kg, w.id, w.kennzeichen, "
        "w.netto, CASE WHEN EXISTS (SELECT 1 FROM stornos s WHERE s.station = b.station AND s.datei = b.datei) "
        "THEN 1 ELSE 0 END, CASE WHEN EXISTS (SELECT 1 FROM abschluss_konflikte k WHERE k.zweit_station = b.station "
        "AND k.zweit_datei = b.datei) THEN 1 ELSE 0 END, CASE WHEN w.id IS NOT NULL AND ")
        + QLatin1String(kBuchungZaehlt)
        + QStringLiteral(" THEN 1 ELSE 0 END FROM auftrag_scheine b LEFT JOIN wiegescheine w ON w.station = b.station "
                         "AND w.datei = b.datei WHERE b.auftrag = ? ORDER BY b.zeit DESC, b.id DESC LIMIT 1000"));
    q.addBindValue(q_text(nummer));
    ausfuehren(q);
    std::vector<Auftragsschein> r;
    while (q.next()) {
        Auftragsschein s;
        s.station = text(q.value(0));
        s.datei = text(q.value(1));
        s.art = text(q.value(2));
        s.zeit = zeit(q.value(3));
        s.bediener = text(q.value(4));
        s.offline = q.value(5).toInt() != 0;
        s.ueberschritten_kg = zahl(q.value(6));
        // An id of 0 says that there is no stored ticket to open; netto then stays empty as well.
        s.id = q.value(7).isNull() ? 0 : q.value(7).toLongLong();
        s.kennzeichen = text(q.value(8));
        s.netto = zahl(q.value(9));
        s.storniert = q.value(10).toInt() != 0;
        s.doppelt = q.value(11).toInt() != 0;
        s.zaehlt = q.value(12).toInt() != 0;
        r.push_back(std::move(s));
    }
    return r;
}

std::vector<Auftragsaenderung> Auftragsspeicher::aenderungen(const std::string& nummer)
{
    // Fields changed together share one time, so the id settles their order, the latest written
    // first.
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral("SELECT zeit, benutzer, feld, alt, neu FROM auftrag_aenderungen "
                                                           "WHERE auftrag = ? ORDER BY zeit DESC, id DESC LIMIT 1000"));
    q.addBindValue(q_text(nummer));
    ausfuehren(q);
    std::vector<Auftragsaenderung> r;
    while (q.next())
        r.push_back({zeit(q.value(0)), text(q.value(1)), text(q.value(2)), text(q.value(3)), text(q.value(4))});
    return r;
}

std::vector<Auftragskonflikt> Auftragsspeicher::konflikte()
{
    // The ticket id stays empty when the store holds no such ticket; the conflict is listed all
    // the same.
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral(
        "SELECT k.auftrag, k.station, k.datei, k.zeit, k.ueber_kg, w.id FROM auftrag_konflikte k "
        "LEFT JOIN wiegescheine w ON w.station = k.station AND w.datei = k.datei "
        "ORDER BY k.zeit DESC, k.id DESC LIMIT 200"));
    ausfuehren(q);
    std::vector<Auftragskonflikt> r;
    while (q.next()) {
        Auftragskonflikt k{text(q.value(0)), text(q.value(1)), text(q.value(2)), zeit(q.value(3)),
                           q.value(4).toLongLong(), zahl(q.value(5))};
        r.push_back(std::move(k));
    }
    return r;
}

// Creates an order, which starts as open whatever the caller passes, with its change columns left
// NULL. Auftragsfehler is for what the user can correct, such as a number already taken; trouble
// with the store is thrown by fehler().
void Auftragsspeicher::anlegen(const Auftragsdaten& d, const std::string& benutzer, const std::string& zeit)
{
    const std::string name = verbindung();
    Transaktion t(name);
    if (gesperrt_lesen(name, d.nummer))
        throw Auftragsfehler("Die Auftragsnummer „" + d.nummer + "“ ist schon vergeben.");
    QSqlQuery q = vorbereiten(name, QStringLiteral(
        "INSERT INTO auftraege (nummer, richtung, kunde, material, halter, baustelle, menge_kg, preis_cent, "
        "mwst_prozent, gueltig_von, gueltig_bis, status, angelegt, angelegt_von) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ") + Zeitparameter(ort_) + QStringLiteral(", ?)"));
    // The values stand in the order of the column list above, and the time goes into the place
    // Zeitparameter provides. Adding a column means changing the list, the question marks and this
    // row together.
    for (const QVariant& w : {QVariant(q_text(d.nummer)), QVariant(q_text(d.richtung)), QVariant(q_text(d.kunde)),
                              QVariant(q_text(d.material)), wert_oder_null(d.halter), wert_oder_null(d.baustelle),
                              wert(d.menge_kg), wert(d.preis_cent), wert(d.mwst_prozent), wert(d.gueltig_von),
                              wert(d.gueltig_bis), QVariant(auftrag::kOffen), QVariant(q_text(zeit)),
                              QVariant(q_text(benutzer))})
        q.addBindValue(w);
    if (!q.exec()) {
        // Another office made the same number a moment before (the unique key).
        if (auftrag(d.nummer))
            throw Auftragsfehler("Die Auftragsnummer „" + d.nummer + "“ ist schon vergeben.");
        fehler(q);
    }
    t.festschreiben();
}

// Overwrites all fields of an open order with those in d, so the caller has to pass the complete
// order, not only what changed; an empty optional clears its column. The number only finds the
// order and cannot be changed here.
void Auftragsspeicher::aendern(const Auftragsdaten& d, const std::string& benutzer, const std::string& zeit)
{
    const std::string name = verbindung();
    Transaktion t(name);
    // Read under lock, so the old values logged below are those the update really replaces, even
    // when two offices save at once.
    const auto alt = gesperrt_lesen(name, d.nummer);
    if (!alt)
        throw Auftragsfehler(auftrag_name(d.nummer) + " gibt es nicht.");
    if (alt->status != auftrag::kOffen.toStdString())
        throw Auftragsfehler(auftrag_name(d.nummer) + " ist geschlossen und kann nicht mehr geändert werden.");
    // Once a ticket names the order, what changes is kept with who and when.
    if (hat_scheine(name, d.nummer)) {
        const auto vorher = felder(*alt);
        const auto nachher = felder(d);
        // Only fields that differ are logged: raising the quantity from 50000 to 60000 kg writes a
        // single row "menge_kg" with "50000" and "60000".
        for (std::size_t i = 0; i < vorher.size(); ++i)
            if (vorher[i].second != nachher[i].second)
                journal(name, ort_, d.nummer, zeit, benutzer, vorher[i].first, vorher[i].second, nachher[i].second);
    }
    // geaendert is set even when no field differs, and it also decides how long the gate's list
    // keeps an order after it is closed.
    QSqlQuery q = vorbereiten(name, QStringLiteral(
        "UPDATE auftraege SET richtung = ?, kunde = ?, material = ?, halter = ?, baustelle = ?, menge_kg = ?, "
        "preis_cent = ?, mwst_prozent = ?, gueltig_von = ?, gueltig_bis = ?, geaendert = ")
        + Zeitparameter(ort_) + QStringLiteral(", geaendert_von = ? WHERE nummer = ?"));
    for (const QVariant& w : {QVariant(q_text(d.richtung)), QVariant(q_text(d.kunde)), QVariant(q_text(d.material)),
                              wert_oder_null(d.halter), wert_oder_null(d.baustelle), wert(d.menge_kg),
                              wert(d.preis_cent), wert(d.mwst_prozent), wert(d.gueltig_von), wert(d.gueltig_bis),
                              QVariant(q_text(zeit)), QVariant(q_text(benutzer)), QVariant(q_text(d.nummer))})
        q.addBindValue(w);
    ausfuehren(q);
    t.festschreiben();
}

// Closes an order by hand, whether or not its quantity was reached. A second close is refused, so
// that the time and user of the first one stay.
void Auftragsspeicher::schliessen(const std::string& nummer, const std::string& benutzer, const std::string& zeit)
{
    const std::string name = verbindung();
    Transaktion t(name);
    const auto alt = gesperrt_lesen(name, nummer);
    if (!alt)
        throw Auftragsfehler(auftrag_name(nummer) + " gibt es nicht.");
    if (alt->status == auftrag::kGeschlossen.toStdString())
        throw Auftragsfehler(auftrag_name(nummer) + " ist bereits geschlossen.");
    // Logged only once a ticket names the order, as in aendern; without tickets, geaendert and
    // geaendert_von are the only record of the close.
    if (hat_scheine(name, nummer))
        journal(name, ort_, nummer, zeit, benutzer, "status", alt->status, auftrag::kGeschlossen.toStdString());
    // The new geaendert keeps the closed order in Auftraege_offen_lesen for another
    // kGeschlossenTage days, so the gate can still say why it refuses it.
    QSqlQuery q = vorbereiten(name, QStringLiteral("UPDATE auftraege SET status = ?, geaendert = ")
                                        + Zeitparameter(ort_) + QStringLiteral(", geaendert_von = ? WHERE nummer = ?"));
    q.addBindValue(auftrag::kGeschlossen);
    q.addBindValue(q_text(zeit));
    q.addBindValue(q_text(benutzer));
    q.addBindValue(q_text(nummer));
    ausfuehren(q);
    t.festschreiben();
}

// Replaces the user's whole list of rights and returns false when no such user exists. It works on
// a connection of its own, opened and closed within the call.
bool Buerobenutzer_rechte_setzen(const Zentrale_Ort& ort, const std::string& name, const std::vector<std::string>& rechte)
{
    const QString verbindung = QStringLiteral("buero-rechte");
    bool gefunden = false;
    try {
        // db and the query live inside the try block, so no handle to the connection is left when
        // it is closed, on success or on failure.
        QSqlDatabase db = Zentrale_oeffnen(ort, verbindung);
        Zentrale_schema_anlegen(db);
        QStringList liste;
        for (const auto& r : rechte)
            liste << q_text(r);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE buero_benutzer SET rechte = ? WHERE name = ?"));
        // Rights are joined with commas and rechte() splits at commas, so a right containing one
        // would come back as two. An empty list is stored as NULL and takes all rights away.
        q.addBindValue(liste.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(liste.join(u',')));
        q.addBindValue(q_text(name));
        if (!q.exec())
            fehler(q);
        // Rows matched by the name are counted even if their rights were already the same, so 0
        // means that the name is unknown.
        gefunden = q.numRowsAffected() > 0;
    } catch (...) {
        Zentrale_schliessen(verbindung);
        throw;
    }
    Zentrale_schliessen(verbindung);
    return gefunden;
}
