#include "store/buero_speicher.h"

#include "store/spaltenwerte.h"
#include "store/zentrale_db.h"
#include "store/zentrale_schema.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <filesystem>
#include <algorithm>
#include <string_view>
#include <map>
#include <set>
#include <sqlite3.h>
#include <tuple>

std::atomic<int> Speicherquelle::naechste_{0};

namespace {

using spalte::text;

using spalte::zeit;

// "JJJJ-MM-TT" of a day; a day's times compare at or after it and before
// the next day, in either engine and either time spelling.
QString tag_anfang(Tag t)
{
    return QString::asprintf("%04d-%02d-%02d", t / 10000, t / 100 % 100, t % 100);
}

QString tag_danach(Tag t, bool pg)
{
    // SQLite compares the text: "10000-01-01" sorts before the year 9999's
    // days. "9999-12-32" sorts after every time of its last day.
    if (!pg && t >= 99991231)
        return QStringLiteral("9999-12-32");
    const QDate d(t / 10000, t / 100 % 100, t % 100);
    return d.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
}

// Case folding as one function on both engines: SQLite's own LIKE folds only
// ASCII, so "MÜLLER" would not find "Müller".
void falten_sqlite(sqlite3_context* kontext, int, sqlite3_value** werte)
{
    if (sqlite3_value_type(werte[0]) == SQLITE_NULL) {
        sqlite3_result_null(kontext);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(werte[0]));
    const QByteArray gefaltet = QString::fromUtf8(text, sqlite3_value_bytes(werte[0])).toCaseFolded().toUtf8();
    sqlite3_result_text(kontext, gefaltet.constData(), static_cast<int>(gefaltet.size()), SQLITE_TRANSIENT);
}

} // namespace

bool Buero_falten_anmelden(QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    return handle && sqlite3_create_function_v2(handle, "buero_falten", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                falten_sqlite, nullptr, nullptr, nullptr) == SQLITE_OK;
}

namespace {

// This thread's statement deadline: set by the source on each call, used by
// SQLite's progress handler (PostgreSQL keeps its own statement_timeout).
thread_local std::chrono::milliseconds t_frist{0};
thread_local std::chrono::steady_clock::time_point t_ende = std::chrono::steady_clock::time_point::max();

int fristhandler(void*)
{
    return std::chrono::steady_clock::now() > t_ende ? 1 : 0;
}

bool frist_anmelden(QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    if (!handle)
        return false;
    sqlite3_progress_handler(handle, 10000, fristhandler, nullptr);
    return true;
}

[[noreturn]] void fehler(const QSqlQuery& q)
{
    // A statement cancelled at its deadline: the store is busy, not gone
    // (57014 query_canceled on PostgreSQL, SQLITE_INTERRUPT on SQLite).
    const QString code = q.lastError().nativeErrorCode();
    if (code == QLatin1String("57014") || code == QLatin1String("9"))
        throw ZentraleUeberlastet("Die zentrale Datenbank hat die Abfrage nicht innerhalb ihrer Frist beantwortet.");
    // The driver's text names tables and columns, never the URL.
    throw Zentralefehler_aus(QStringLiteral("Abfrage der zentralen Datenbank fehlgeschlagen"), q.lastError(),
                             q.lastError().text());
}

void ausfuehren(QSqlQuery& q)
{
    t_ende = t_frist.count() > 0 ? std::chrono::steady_clock::now() + t_frist
                                 : std::chrono::steady_clock::time_point::max();
    if (!q.exec())
        fehler(q);
}

QSqlQuery vorbereiten(const QString& verbindung, const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(verbindung, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fehler(q);
    return q;
}

bool ist_pg(const QString& verbindung)
{
    return QSqlDatabase::database(verbindung, false).driverName() == QLatin1String("QPSQL");
}

// The last weighing of a ticket lies in [:a, :b): two index ranges. SQLite
// without statistics would walk every first weighing by the index on
// zweit_zeit for the second half; "+" keeps it on erst_zeit.
// A ticket belongs to the day of its last weighing: the expression the index
// "wiegescheine_zeitpunkt" is built on, so the period and the order read it.
const QString kZeitpunkt = QStringLiteral("COALESCE(zweit_zeit, erst_zeit)");

QString zeitraum_sql()
{
    return kZeitpunkt + QStringLiteral(" >= :a AND ") + kZeitpunkt + QStringLiteral(" < :b");
}

void zeitraum_binden(QSqlQuery& q, Tag von, Tag bis, bool pg)
{
    q.bindValue(QStringLiteral(":a"), tag_anfang(von));
    q.bindValue(QStringLiteral(":b"), tag_danach(bis, pg));
}

// `pg` false: the pattern folded as buero_falten folds the fields.
QString like_muster(const std::string& text, bool pg)
{
    QString r = QStringLiteral("%");
    const QString t = QString::fromStdString(text);
    for (const QChar c : pg ? t : t.toCaseFolded()) {
        if (c == u'%' || c == u'_' || c == u'\\')
            r += u'\\';
        r += c;
    }
    return r + u'%';
}

Scheinkopf kopf_lesen(const QSqlQuery& q)
{
    Scheinkopf k;
    k.id = q.value(0).toLongLong();
    k.station = text(q.value(1));
    k.datei = text(q.value(2));
    k.kennzeichen = text(q.value(3));
    k.halter = text(q.value(4));
    k.kunde = text(q.value(5));
    k.material = text(q.value(6));
    k.erst_zeit = zeit(q.value(7));
    k.zweit_zeit = zeit(q.value(8));
    k.erst_gewicht = q.value(9).toLongLong();
    k.zweit_gewicht = q.value(10).toLongLong();
    if (!q.value(11).isNull())
        k.netto = q.value(11).toLongLong();
    k.bediener = text(q.value(12));
    if (!q.value(15).isNull())
        k.storno = Stornoeintrag{k.station, k.datei, zeit(q.value(13)), text(q.value(14)), text(q.value(15)),
                                 text(q.value(16))};
    k.ersatz_fuer = text(q.value(17));
    if (!q.value(18).isNull())
        k.ersatz_id = q.value(18).toLongLong();
    k.eingang = text(q.value(19));
    if (!q.value(20).isNull()) {
        k.doppelt = true;
        k.sieger_station = text(q.value(20));
        k.sieger_datei = text(q.value(21));
    }
    k.zeitpunkt = text(q.value(22));
    return k;
}

// A ticket's void, the ticket it replaces and the id of its replacement, beside its columns.
// Named apart from the ticket's own columns, which ORDER BY refers to.
#define KONFLIKT_VON(spalte) "(SELECT k." spalte " FROM abschluss_konflikte k WHERE k.zweit_station = wiegescheine.station AND k.zweit_datei = wiegescheine.datei) AS doppelt_" spalte
#define STORNO_VON(spalte) "(SELECT s." spalte " FROM stornos s WHERE s.station = wiegescheine.station AND s.datei = wiegescheine.datei) AS storno_" spalte
const QString kKopfspalten = QStringLiteral(
    "id, station, datei, kennzeichen, halter, kunde, material, erst_zeit, zweit_zeit, erst_gewicht, zweit_gewicht, "
    "netto, bediener, " STORNO_VON("zeit") ", " STORNO_VON("bediener") ", " STORNO_VON("grund") ", "
    STORNO_VON("ersatz") ", "
    "(SELECT s.datei FROM stornos s WHERE s.station = wiegescheine.station AND s.ersatz = wiegescheine.datei) "
    "AS ersetzt, "
    "(SELECT z.id FROM stornos s JOIN wiegescheine z ON z.station = s.station AND z.datei = s.ersatz "
    "WHERE s.station = wiegescheine.station AND s.datei = wiegescheine.datei) AS ersatz_id, "
    // Where the visit came in when that was another station.
    "(SELECT a.erst_station FROM abschluesse a WHERE a.zweit_station = wiegescheine.station "
    "AND a.zweit_datei = wiegescheine.datei AND a.erst_station <> a.zweit_station) AS eingang, "
    // A close that lost to another station's close of the same visit.
    KONFLIKT_VON("sieger_station") ", " KONFLIKT_VON("sieger_datei") ", "
    // The key of a page, as the store holds it: given back unchanged.
    "CAST(COALESCE(zweit_zeit, erst_zeit) AS TEXT) AS zeitpunkt");
#undef STORNO_VON
#undef KONFLIKT_VON
constexpr int kKopfanzahl = 23;
// A close that lost: the visit was closed first at another station.
const QString kDoppelt = QStringLiteral(
    "EXISTS (SELECT 1 FROM abschluss_konflikte k WHERE k.zweit_station = wiegescheine.station "
    "AND k.zweit_datei = wiegescheine.datei)");
// A ticket that counts: no void of it, and not a close that lost.
const QString kGilt = QStringLiteral(
    "NOT EXISTS (SELECT 1 FROM stornos s WHERE s.station = wiegescheine.station AND s.datei = wiegescheine.datei) "
    "AND NOT ") + kDoppelt;

// The order of a ticket, its site, and whether the order takes its net.
const QString kAuftragsspalten = QStringLiteral(
    "(SELECT b.auftrag FROM auftrag_scheine b WHERE b.station = wiegescheine.station AND b.datei = wiegescheine.datei), "
    "(SELECT a.baustelle FROM auftrag_scheine b JOIN auftraege a ON a.nummer = b.auftrag "
    "WHERE b.station = wiegescheine.station AND b.datei = wiegescheine.datei), "
    "(SELECT b.art FROM auftrag_scheine b WHERE b.station = wiegescheine.station AND b.datei = wiegescheine.datei)");

void auftrag_lesen(const QSqlQuery& q, int ab, Gespeicherter_Schein& g)
{
    g.auftrag = text(q.value(ab));
    g.baustelle = text(q.value(ab + 1));
    g.bucht = text(q.value(ab + 2)) == "Buchung";
}

// A long read that is no page's (the yard's first load, the chains' first
// check): no statement deadline while it runs.
class Ohne_Frist {
public:
    explicit Ohne_Frist(const QString& verbindung) : verbindung_(verbindung), alt_(t_frist)
    {
        t_frist = std::chrono::milliseconds(0);
        if (ist_pg(verbindung_) && alt_.count() > 0)
            QSqlQuery(QSqlDatabase::database(verbindung_, false)).exec(QStringLiteral("SET statement_timeout = 0"));
    }
    ~Ohne_Frist()
    {
        t_frist = alt_;
        if (ist_pg(verbindung_) && alt_.count() > 0)
            QSqlQuery(QSqlDatabase::database(verbindung_, false))
                .exec(QStringLiteral("SET statement_timeout = %1").arg(alt_.count()));
    }
    Ohne_Frist(const Ohne_Frist&) = delete;
    Ohne_Frist& operator=(const Ohne_Frist&) = delete;

private:
    QString verbindung_;
    std::chrono::milliseconds alt_;
};

} // namespace

Speicherquelle::Speicherquelle(Zentrale_Ort ort, Kettenpruefer pruefer, std::chrono::milliseconds frist)
    : ort_(std::move(ort)), pruefer_(std::move(pruefer)), frist_(frist), nummer_(naechste_++)
{
}

QString Speicherquelle::verbindung()
{
    // One connection per thread and source; the server's pool has a fixed
    // number of threads, so their number is bounded.
    thread_local std::map<int, QString> verbindungen;
    t_frist = frist_;
    auto it = verbindungen.find(nummer_);
    if (it != verbindungen.end()) {
        QSqlDatabase db = QSqlDatabase::database(it->second, false);
        if (db.isOpen())
            return it->second;
        Zentrale_schliessen(it->second);
        verbindungen.erase(it);
    }
    const QString name = QStringLiteral("buero-%1-%2")
                             .arg(nummer_)
                             .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    // Opening SQLite would create a missing file: the office never makes one.
    std::error_code ec;
    if (!ort_.postgres && !std::filesystem::is_regular_file(ort_.sqlite_datei, ec))
        throw ZentraleFehler("Die zentrale Datenbank \"" + ort_.sqlite_datei.string() + "\" gibt es nicht.");
    schema_anheben();
    {
        QSqlDatabase db = Zentrale_oeffnen(ort_, name);
        QSqlQuery q(db);
        // The schema has every table, but an office role may not be allowed
        // to read them all. One that may not read the voids sees none: an
        // empty stand-in of this connection only, so the queries run.
        if (!q.exec(QStringLiteral("SELECT 1 FROM stornos WHERE 1 = 0")))
            q.exec(QStringLiteral("CREATE TEMPORARY TABLE stornos (station TEXT, datei TEXT, zeit TIMESTAMP, "
                                  "bediener TEXT, grund TEXT, ersatz TEXT)"));
        // The same for pictures: a role that may not read them shows tickets
        // without pictures.
        if (!q.exec(QStringLiteral("SELECT 1 FROM bilder WHERE 1 = 0")))
            q.exec(QStringLiteral("CREATE TEMPORARY TABLE bilder (id BIGINT, station TEXT, datei TEXT, schein TEXT, "
                                  "zeit TIMESTAMP, sha256 TEXT, jpeg BYTEA)"));
        // Nor closes of several gates.
        if (!q.exec(QStringLiteral("SELECT 1 FROM abschluesse WHERE 1 = 0")))
            q.exec(QStringLiteral("CREATE TEMPORARY TABLE abschluesse (id BIGINT, erst_station TEXT, erst_datei TEXT, "
                                  "zweit_station TEXT, zweit_datei TEXT, zeit TIMESTAMP)"));
        // Nor orders: tickets are shown without them.
        if (!q.exec(QStringLiteral("SELECT 1 FROM auftrag_scheine WHERE 1 = 0")))
            q.exec(QStringLiteral("CREATE TEMPORARY TABLE auftrag_scheine (station TEXT, datei TEXT, auftrag TEXT, "
                                  "art TEXT)"));
        if (!q.exec(QStringLiteral("SELECT 1 FROM auftraege WHERE 1 = 0")))
            q.exec(QStringLiteral("CREATE TEMPORARY TABLE auftraege (nummer TEXT, baustelle TEXT)"));
        if (!q.exec(QStringLiteral("SELECT 1 FROM abschluss_konflikte WHERE 1 = 0")))
            q.exec(QStringLiteral("CREATE TEMPORARY TABLE abschluss_konflikte (id BIGINT, erst_station TEXT, "
                                  "erst_datei TEXT, zweit_station TEXT, zweit_datei TEXT, sieger_station TEXT, "
                                  "sieger_datei TEXT, zeit TIMESTAMP)"));
        // The office only reads: the connection refuses every write.
        // A statement past the page's deadline is cancelled by the store
        // itself, so a page given up frees its connection.
        const bool ok = db.driverName() == QLatin1String("QPSQL")
                            ? q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))
                                  && q.exec(QStringLiteral("SET statement_timeout = %1").arg(frist_.count()))
                            : q.exec(QStringLiteral("PRAGMA query_only = ON")) && Buero_falten_anmelden(db)
                                  && frist_anmelden(db)
                                  // A small page cache per connection: the system caches the file
                                  // anyway, and eight connections would otherwise keep 2 MiB each.
                                  && q.exec(QStringLiteral("PRAGMA cache_size = -256"));
        if (!ok) {
            Zentrale_schliessen(name);
            throw ZentraleFehler("Die zentrale Datenbank lässt sich nicht schreibgeschützt öffnen.");
        }
    }
    verbindungen[nummer_] = name;
    return name;
}

void Speicherquelle::schema_anheben()
{
    // Once per source, on a connection of its own: the page connections are
    // read-only. A failure is tried again with the next page.
    std::lock_guard lock(schema_mutex_);
    if (schema_bereit_)
        return;
    const QString name = QStringLiteral("buero_schema-%1").arg(nummer_);
    try {
        QSqlDatabase db = Zentrale_oeffnen(ort_, name);
        Zentrale_schema_anlegen(db);
    } catch (...) {
        Zentrale_schliessen(name);
        throw;
    }
    Zentrale_schliessen(name);
    schema_bereit_ = true;
}

std::optional<std::string> Speicherquelle::benutzer_hash(const std::string& name)
{
    const QString name_der_verbindung = verbindung();
    {
        // No user table yet: nobody may log in. Looked up in the connection's
        // own search path, which tables() does not follow.
        const bool pg = QSqlDatabase::database(name_der_verbindung, false).driverName() == QLatin1String("QPSQL");
        QSqlQuery da = vorbereiten(name_der_verbindung,
                                   pg ? QStringLiteral("SELECT to_regclass('buero_benutzer') IS NOT NULL")
                                      : QStringLiteral("SELECT COUNT(*) > 0 FROM sqlite_master WHERE type = 'table' "
                                                       "AND name = 'buero_benutzer'"));
        ausfuehren(da);
        if (!da.next() || !da.value(0).toBool())
            return std::nullopt;
    }
    QSqlQuery q = vorbereiten(name_der_verbindung, QStringLiteral("SELECT hash FROM buero_benutzer WHERE name = :n"));
    q.bindValue(QStringLiteral(":n"), QString::fromStdString(name));
    ausfuehren(q);
    if (!q.next())
        return std::nullopt;
    return text(q.value(0));
}

std::vector<std::string> Speicherquelle::stationen()
{
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral(
        // Station by station along the (station, datei) index instead of a scan of every ticket.
        "WITH RECURSIVE s(st) AS (SELECT MIN(station) FROM wiegescheine UNION ALL "
        "SELECT (SELECT MIN(station) FROM wiegescheine WHERE station > s.st) FROM s WHERE s.st IS NOT NULL) "
        "SELECT st FROM s WHERE st IS NOT NULL"));
    ausfuehren(q);
    std::vector<std::string> r;
    while (q.next())
        r.push_back(text(q.value(0)));
    return r;
}

namespace {

// Tickets are taken in again from this many ids back: a gate's transaction
// may commit after a later id of another gate was seen. Taking a ticket in
// twice changes nothing, since a visit's second ticket always comes after
// its first.
constexpr long long kNachlese = 200;

} // namespace

void Speicherquelle::hof_laden(const QString& name)
{
    Hofstand& h = *hof_;
    QSqlQuery hoechste = vorbereiten(name, QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM wiegescheine"));
    ausfuehren(hoechste);
    const long long bis = hoechste.next() ? hoechste.value(0).toLongLong() : 0;
    QSqlQuery q = vorbereiten(name, QStringLiteral(
        "SELECT station, kennzeichen, halter, kunde, material, erst_zeit, erst_gewicht, datei FROM hofliste "
        // A file that is no ticket is stored without fields: no vehicle.
        "WHERE erst_zeit IS NOT NULL "
        // Nor one weighed out at another station (its ticket there delivered).
        "AND NOT EXISTS (SELECT 1 FROM abschluesse a JOIN wiegescheine z ON z.station = a.zweit_station "
        "AND z.datei = a.zweit_datei WHERE a.erst_station = hofliste.station AND a.erst_datei = hofliste.datei)"));
    ausfuehren(q);
    h.offen.clear();
    while (q.next()) {
        Hofeintrag e{text(q.value(0)), text(q.value(1)), text(q.value(2)), text(q.value(3)), text(q.value(4)),
                     zeit(q.value(5)), q.value(6).toLongLong()};
        h.offen[{e.station, e.kennzeichen, e.erst_zeit}][text(q.value(7))] = e;
    }
    // Tickets stored while the view was read are taken in by the next step.
    h.bis_id = bis;
    h.geladen = true;
}

void Speicherquelle::hof_nachfuehren(const QString& name)
{
    Hofstand& h = *hof_;
    QSqlQuery q = vorbereiten(name, QStringLiteral(
        "SELECT w.id, w.station, w.kennzeichen, w.halter, w.kunde, w.material, w.erst_zeit, w.erst_gewicht, w.datei, "
        "w.zweit_zeit, a.erst_station, a.erst_datei FROM wiegescheine w "
        // The visit a second ticket closed at another station than its own.
        "LEFT JOIN abschluesse a ON a.zweit_station = w.station AND a.zweit_datei = w.datei "
        "AND a.erst_station <> a.zweit_station "
        "WHERE w.id > :ab ORDER BY w.id"));
    q.bindValue(QStringLiteral(":ab"), std::max(0LL, h.bis_id - kNachlese));
    ausfuehren(q);
    long long hoechste = 0;
    while (q.next()) {
        hoechste = std::max(hoechste, q.value(0).toLongLong());
        Hofeintrag e{text(q.value(1)), text(q.value(2)), text(q.value(3)), text(q.value(4)), text(q.value(5)),
                     zeit(q.value(6)), q.value(7).toLongLong()};
        if (q.value(6).isNull())
            continue; // no ticket
        const auto schluessel = std::make_tuple(e.station, e.kennzeichen, e.erst_zeit);
        if (q.value(9).isNull()) {
            h.offen[schluessel][text(q.value(8))] = std::move(e);
        } else if (!q.value(10).isNull()) {
            // Weighed out elsewhere: that one visit of the first station leaves.
            const auto besuch = h.offen.find(std::make_tuple(text(q.value(10)), e.kennzeichen, e.erst_zeit));
            if (besuch != h.offen.end()) {
                besuch->second.erase(text(q.value(11)));
                if (besuch->second.empty())
                    h.offen.erase(besuch);
            }
        } else {
            h.offen.erase(schluessel);
        }
    }
    if (hoechste < h.bis_id) {
        // Tickets vanished (the store was replaced or cleaned): read the yard anew.
        hof_laden(name);
        return;
    }
    h.bis_id = std::max(h.bis_id, hoechste);
}

std::vector<Hofeintrag> Speicherquelle::hofliste()
{
    const QString name = verbindung();
    Hofstand& h = *hof_;
    std::lock_guard lock(h.mutex);
    if (!h.geladen) {
        const Ohne_Frist lang(name);
        hof_laden(name);
    }
    hof_nachfuehren(name);
    // A voided first weighing has left the yard; voids are few.
    std::set<std::pair<std::string, std::string>> storniert;
    QSqlQuery st = vorbereiten(name, QStringLiteral("SELECT station, datei FROM stornos"));
    ausfuehren(st);
    while (st.next())
        storniert.emplace(text(st.value(0)), text(st.value(1)));
    std::vector<Hofeintrag> r;
    for (const auto& [besuch, scheine] : h.offen)
        for (const auto& [datei, e] : scheine)
            if (!storniert.count({e.station, datei}))
                r.push_back(e);
    std::sort(r.begin(), r.end(), [](const Hofeintrag& a, const Hofeintrag& b) {
        return std::tie(a.station, a.erst_zeit, a.kennzeichen) < std::tie(b.station, b.erst_zeit, b.kennzeichen);
    });
    return r;
}

std::vector<Konflikteintrag> Speicherquelle::abschlusskonflikte()
{
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral(
        "SELECT zweit_station, zweit_datei, erst_station, erst_datei, sieger_station, sieger_datei, zeit "
        "FROM abschluss_konflikte ORDER BY zeit DESC, id DESC LIMIT 200"));
    ausfuehren(q);
    std::vector<Konflikteintrag> r;
    while (q.next())
        r.push_back({text(q.value(0)), text(q.value(1)), text(q.value(2)), text(q.value(3)), text(q.value(4)),
                     text(q.value(5)), zeit(q.value(6))});
    return r;
}

Suchergebnis Speicherquelle::suchen(const Suche& s)
{
    const QString name = verbindung();
    const bool pg = ist_pg(name);
    QString wo = zeitraum_sql();
    if (!s.station.empty())
        wo += QStringLiteral(" AND station = :station");
    // One text of the four fields, a line each: a quarter of the case
    // folding. No field holds a line break, so only a search text with one
    // could match across two fields; it gets the four comparisons. On
    // PostgreSQL the text is the expression of the trigram index the schema
    // makes where pg_trgm is at hand (zentrale_schema.h).
    const bool ein_text = !s.text.empty() && s.text.find('\n') == std::string::npos;
    if (ein_text)
        wo += pg ? QStringLiteral(" AND ") + QLatin1String(kSuchtextPg) + QStringLiteral(" ILIKE :t1 ESCAPE '\\'")
                 : QStringLiteral(" AND buero_falten(ifnull(kennzeichen, '') || char(10) || ifnull(halter, '') || char(10) "
                                  "|| ifnull(kunde, '') || char(10) || ifnull(material, '')) LIKE :t1 ESCAPE '\\'");
    else if (!s.text.empty())
        wo += pg ? QStringLiteral(" AND (kennzeichen ILIKE :t1 ESCAPE '\\' OR halter ILIKE :t2 ESCAPE '\\' OR kunde "
                                  "ILIKE :t3 ESCAPE '\\' OR material ILIKE :t4 ESCAPE '\\')")
                 : QStringLiteral(" AND (buero_falten(kennzeichen) LIKE :t1 ESCAPE '\\' OR buero_falten(halter) LIKE :t2 "
                                  "ESCAPE '\\' OR buero_falten(kunde) LIKE :t3 ESCAPE '\\' OR buero_falten(material) "
                                  "LIKE :t4 ESCAPE '\\')");
    const auto binden = [&](QSqlQuery& q) {
        zeitraum_binden(q, s.von, s.bis, pg);
        if (!s.station.empty())
            q.bindValue(QStringLiteral(":station"), QString::fromStdString(s.station));
        if (!s.text.empty())
            for (const char* t : {":t1", ":t2", ":t3", ":t4"})
                if (!ein_text || t == std::string_view(":t1"))
                    q.bindValue(QString::fromLatin1(t), like_muster(s.text, pg));
    };
    // The page comes first: the period index walked backwards from the key
    // of the page before (or forwards from the page after, then turned),
    // stopping after its rows; a deep page costs what the first does. Count
    // and sum follow in a query of their own; with a search text it stops
    // after kZaehlgrenze matches, so a frequent text over all years costs no
    // full count.
    Suchergebnis r;
    const bool rueck = s.schluessel && s.schluessel->rueckwaerts;
    QString seite_wo = wo;
    // A row value: both engines walk the index (time, id) from the key.
    if (s.schluessel)
        seite_wo += QStringLiteral(" AND (") + kZeitpunkt + (rueck ? QStringLiteral(", id) > (:kz, :ki) AND ")
                                                                 : QStringLiteral(", id) < (:kz, :ki) AND "))
                    + kZeitpunkt + (rueck ? QStringLiteral(" >= :kz2") : QStringLiteral(" <= :kz2"));
    const long long offset = s.schluessel ? 0 : (std::clamp(s.seite, 1LL, kSeitenOhneSchluessel) - 1) * kSeitengroesse;
    QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT ") + kKopfspalten + QStringLiteral(" FROM wiegescheine WHERE ")
                                        + seite_wo + QStringLiteral(" ORDER BY ") + kZeitpunkt
                                        + (rueck ? QStringLiteral(" ASC, id ASC") : QStringLiteral(" DESC, id DESC"))
                                        + QStringLiteral(" LIMIT %1 OFFSET %2").arg(kSeitengroesse + 1).arg(offset));
    binden(q);
    if (s.schluessel) {
        q.bindValue(QStringLiteral(":kz"), QString::fromStdString(s.schluessel->zeit));
        q.bindValue(QStringLiteral(":kz2"), QString::fromStdString(s.schluessel->zeit));
        q.bindValue(QStringLiteral(":ki"), s.schluessel->id);
    }
    ausfuehren(q);
    while (q.next())
        r.scheine.push_back(kopf_lesen(q));
    q.finish();
    const bool mehr = r.scheine.size() > static_cast<std::size_t>(kSeitengroesse);
    if (mehr)
        r.scheine.pop_back();
    if (rueck) {
        std::reverse(r.scheine.begin(), r.scheine.end());
        r.vorige = mehr;
        r.weitere = true;
    } else {
        r.weitere = mehr;
        r.vorige = s.schluessel.has_value() || offset > 0;
    }
    if (!s.schluessel && s.seite == 1 && !mehr) {
        // The whole period is on this page.
        r.anzahl = 0;
        r.netto = 0;
        for (const Scheinkopf& k : r.scheine)
            if (!k.storno && !k.doppelt) {
                ++r.anzahl;
                r.netto += k.netto.value_or(0);
            }
        return r;
    }
    // A count of the same list on the same tickets is taken again (the
    // next page of a long period); at most a few minutes old.
    const auto schluessel = std::make_tuple(s.von, s.bis, s.text, s.station);
    std::tuple<long long, long long, long long> stand;
    {
        QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT (SELECT MAX(id) FROM wiegescheine), "
                                                       "(SELECT MAX(id) FROM stornos), (SELECT MAX(id) FROM abschluss_konflikte)"));
        ausfuehren(q);
        if (q.next())
            stand = {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong()};
    }
    const auto jetzt = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(zaehl_mutex_);
        if (const auto it = gezaehlt_.find(schluessel);
            it != gezaehlt_.end() && it->second.stand == stand && jetzt - it->second.wann < std::chrono::minutes(5)) {
            r.anzahl = it->second.anzahl;
            r.netto = it->second.netto;
            r.begrenzt = it->second.begrenzt;
            return r;
        }
    }
    // Voided tickets stay on the page, struck through, but count in no sum.
    const bool begrenzen = !s.text.empty();
    QSqlQuery summe = vorbereiten(name, begrenzen ? QStringLiteral("SELECT COUNT(*), COALESCE(SUM(netto), 0) FROM (SELECT "
                                                                   "netto FROM wiegescheine WHERE ")
                                                        + wo + QStringLiteral(" AND ") + kGilt
                                                        + QStringLiteral(" LIMIT %1) t").arg(kZaehlgrenze + 1)
                                                  : QStringLiteral("SELECT COUNT(*), COALESCE(SUM(netto), 0) FROM "
                                                                   "wiegescheine WHERE ")
                                                        + wo + QStringLiteral(" AND ") + kGilt);
    binden(summe);
    ausfuehren(summe);
    if (summe.next()) {
        r.anzahl = summe.value(0).toLongLong();
        r.netto = summe.value(1).toLongLong();
    }
    if (begrenzen && r.anzahl > kZaehlgrenze) {
        r.anzahl = kZaehlgrenze;
        r.netto = 0;
        r.begrenzt = true;
    }
    std::lock_guard lock(zaehl_mutex_);
    if (gezaehlt_.size() >= 64)
        std::erase_if(gezaehlt_, [&](const auto& z) { return z.second.stand != stand || jetzt - z.second.wann >= std::chrono::minutes(1); });
    if (gezaehlt_.size() >= 64)
        gezaehlt_.clear();
    gezaehlt_[schluessel] = {r.anzahl, r.netto, r.begrenzt, stand, jetzt};
    return r;
}

std::optional<Schein> Speicherquelle::schein(long long id)
{
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral("SELECT ") + kKopfspalten
                                                + QStringLiteral(", inhalt FROM wiegescheine WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    ausfuehren(q);
    if (!q.next())
        return std::nullopt;
    Schein s{kopf_lesen(q), text(q.value(kKopfanzahl)), {}};
    QSqlQuery b = vorbereiten(verbindung(), QStringLiteral("SELECT b.id FROM bilder b JOIN wiegescheine w ON "
                                                         "b.station = w.station AND b.schein = w.datei "
                                                         "WHERE w.id = :id ORDER BY b.id"));
    b.bindValue(QStringLiteral(":id"), id);
    ausfuehren(b);
    while (b.next())
        s.bilder.push_back(b.value(0).toLongLong());
    QSqlQuery a = vorbereiten(verbindung(), QStringLiteral("SELECT b.auftrag, a.baustelle FROM auftrag_scheine b JOIN "
                                                         "wiegescheine w ON w.station = b.station AND w.datei = b.datei "
                                                         "LEFT JOIN auftraege a ON a.nummer = b.auftrag WHERE w.id = :id"));
    a.bindValue(QStringLiteral(":id"), id);
    ausfuehren(a);
    if (a.next()) {
        s.auftrag = text(a.value(0));
        s.baustelle = text(a.value(1));
    }
    return s;
}

std::optional<std::string> Speicherquelle::bild(long long id)
{
    QSqlQuery q = vorbereiten(verbindung(), QStringLiteral("SELECT jpeg FROM bilder WHERE id = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    ausfuehren(q);
    if (!q.next())
        return std::nullopt;
    const QByteArray jpeg = q.value(0).toByteArray();
    return std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
}

void Speicherquelle::scheine_fuer_ausfuhr(Tag von, Tag bis, const std::function<void(const Gespeicherter_Schein&)>& je)
{
    // Last weighing in the period, or a second weighing whose first one is:
    // every ticket with either weighing in the period, two index ranges.
    const QString name = verbindung();
    const bool pg = ist_pg(name);
    const QString storniert = QStringLiteral(
        "EXISTS (SELECT 1 FROM stornos s WHERE s.station = wiegescheine.station AND s.datei = wiegescheine.datei)");
    QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT station, datei, inhalt, CASE WHEN ") + storniert
                                        + QStringLiteral(" THEN 1 ELSE 0 END, CASE WHEN ") + kDoppelt
                                        + QStringLiteral(" THEN 1 ELSE 0 END, ") + kAuftragsspalten
                                        + QStringLiteral(" FROM wiegescheine WHERE (erst_zeit >= :a1 "
                                                         "AND erst_zeit < :b1) OR (zweit_zeit >= :a2 AND zweit_zeit < :b2)"));
    for (const char* a : {":a1", ":a2"})
        q.bindValue(QString::fromLatin1(a), tag_anfang(von));
    for (const char* b : {":b1", ":b2"})
        q.bindValue(QString::fromLatin1(b), tag_danach(bis, pg));
    ausfuehren(q);
    while (q.next())
    {
        Gespeicherter_Schein g{text(q.value(0)), text(q.value(1)), text(q.value(2))};
        g.storniert = q.value(3).toInt() != 0;
        g.doppelt = q.value(4).toInt() != 0;
        auftrag_lesen(q, 5, g);
        je(g);
    }
}

namespace {

// "JJJJ.MM.TT" as a ticket's name begins with it.
QString name_anfang(Tag t)
{
    return QString::asprintf("%04d.%02d.%02d", t / 10000, t / 100 % 100, t % 100);
}

QString name_danach(Tag t)
{
    if (t >= 99991231)
        return QStringLiteral("9999.12.32");
    const QDate d = QDate(t / 10000, t / 100 % 100, t % 100).addDays(1);
    return name_anfang(d.year() * 10000 + d.month() * 100 + d.day());
}

// Rows of an ordered read at a time: each batch is a short statement of its
// own, read whole before it is handed on, so a slow reader never holds a
// statement open past its deadline and memory holds one batch.
constexpr int kStapel = 500;

} // namespace

void Speicherquelle::scheine_fuer_ausfuhr_geordnet(Tag von, Tag bis, bool nur_zweite,
                                                   const std::function<void(const Gespeicherter_Schein&)>& je)
{
    const QString name = verbindung();
    const bool pg = ist_pg(name);
    // Byte order of the names on both engines, as the folder export sorts.
    const QString c = pg ? QStringLiteral(" COLLATE \"C\"") : QString();
    const QString zeitraum = QStringLiteral("((erst_zeit >= :a1 AND erst_zeit < :b1) OR (zweit_zeit >= :a2 AND zweit_zeit < :b2))");
    const auto zeitraum_binden_2 = [&](QSqlQuery& q) {
        for (const char* a : {":a1", ":a2"})
            q.bindValue(QString::fromLatin1(a), tag_anfang(von));
        for (const char* b : {":b1", ":b2"})
            q.bindValue(QString::fromLatin1(b), tag_danach(bis, pg));
    };
    const QString spalten = QStringLiteral("id, station, datei, inhalt, CASE WHEN EXISTS (SELECT 1 FROM stornos s "
                                           "WHERE s.station = wiegescheine.station AND s.datei = wiegescheine.datei) "
                                           "THEN 1 ELSE 0 END, zweit_zeit IS NOT NULL, CASE WHEN ")
                            + kDoppelt + QStringLiteral(" THEN 1 ELSE 0 END, ") + kAuftragsspalten
                            + QStringLiteral(" FROM wiegescheine WHERE ");
    const auto stapel_lesen = [&](QSqlQuery& q, std::vector<std::pair<long long, Gespeicherter_Schein>>& stapel) {
        ausfuehren(q);
        stapel.clear();
        while (q.next()) {
            Gespeicherter_Schein g{text(q.value(1)), text(q.value(2)), text(q.value(3))};
            g.storniert = q.value(4).toInt() != 0;
            g.zweit = q.value(5).toBool();
            g.doppelt = q.value(6).toInt() != 0;
            auftrag_lesen(q, 7, g);
            stapel.push_back({q.value(0).toLongLong(), std::move(g)});
        }
        q.finish();
    };
    std::vector<std::pair<long long, Gespeicherter_Schein>> stapel;
    if (nur_zweite) {
        // Any order: by id from the last one seen.
        long long ab = 0;
        for (;;) {
            QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT ") + spalten
                                                + QStringLiteral("id > :ab AND zweit_zeit IS NOT NULL AND ") + zeitraum
                                                + QStringLiteral(" ORDER BY id LIMIT %1").arg(kStapel));
            q.bindValue(QStringLiteral(":ab"), ab);
            zeitraum_binden_2(q);
            stapel_lesen(q, stapel);
            for (const auto& [id, g] : stapel) {
                ab = id;
                je(g);
            }
            if (stapel.size() < static_cast<std::size_t>(kStapel))
                return;
        }
    }
    // First the names that begin with a day of the period, along the index
    // on the name; a name there that is no valid day waits for the rest.
    std::vector<std::pair<std::string, std::string>> ohne_tag; // (name, station): few, files that are no tickets
    std::string nach_datei, nach_station;
    bool erster = true;
    for (;;) {
        QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT ") + spalten + QStringLiteral("datei") + c
                                            + QStringLiteral(" >= :na AND datei") + c + QStringLiteral(" < :nb AND ")
                                            + (erster ? QString()
                                                      : QStringLiteral("(datei") + c + QStringLiteral(", station") + c
                                                            + QStringLiteral(") > (:kd, :ks) AND "))
                                            + zeitraum + QStringLiteral(" ORDER BY datei") + c
                                            + QStringLiteral(", station") + c + QStringLiteral(" LIMIT %1").arg(kStapel));
        q.bindValue(QStringLiteral(":na"), name_anfang(von));
        q.bindValue(QStringLiteral(":nb"), name_danach(bis));
        if (!erster) {
            q.bindValue(QStringLiteral(":kd"), QString::fromStdString(nach_datei));
            q.bindValue(QStringLiteral(":ks"), QString::fromStdString(nach_station));
        }
        zeitraum_binden_2(q);
        stapel_lesen(q, stapel);
        erster = false;
        for (const auto& [id, g] : stapel) {
            nach_datei = g.datei;
            nach_station = g.station;
            if (Tag_aus_Dateiname(g.datei))
                je(g);
            else
                ohne_tag.emplace_back(g.datei, g.station);
        }
        if (stapel.size() < static_cast<std::size_t>(kStapel))
            break;
    }
    // Then the names of the period's tickets outside those days: only those
    // without a day count, the rest the folder export does not open.
    {
        QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT station, datei FROM wiegescheine WHERE (datei") + c
                                            + QStringLiteral(" < :na OR datei") + c + QStringLiteral(" >= :nb) AND ")
                                            + zeitraum);
        q.bindValue(QStringLiteral(":na"), name_anfang(von));
        q.bindValue(QStringLiteral(":nb"), name_danach(bis));
        zeitraum_binden_2(q);
        ausfuehren(q);
        while (q.next()) {
            const std::string datei = text(q.value(1));
            if (!Tag_aus_Dateiname(datei))
                ohne_tag.emplace_back(datei, text(q.value(0)));
        }
    }
    std::sort(ohne_tag.begin(), ohne_tag.end());
    for (const auto& [datei, station] : ohne_tag) {
        QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT ") + spalten
                                            + QStringLiteral("station = :s AND datei = :d"));
        q.bindValue(QStringLiteral(":s"), QString::fromStdString(station));
        q.bindValue(QStringLiteral(":d"), QString::fromStdString(datei));
        stapel_lesen(q, stapel);
        for (const auto& [id, g] : stapel)
            je(g);
    }
}

Journalauszug Speicherquelle::journal(Tag von, Tag bis, const std::string& station, long long seite)
{
    return journal_lesen(von, bis, station, (std::clamp(seite, 1LL, kSeitenOhneSchluessel) - 1) * kJournalseite, nullptr);
}

Journalauszug Speicherquelle::journal_ab(Tag von, Tag bis, const std::string& station, const Journalschluessel& nach)
{
    return journal_lesen(von, bis, station, 0, &nach);
}

Journalauszug Speicherquelle::journal_lesen(Tag von, Tag bis, const std::string& station, long long offset,
                                            const Journalschluessel* nach)
{
    const QString name = verbindung();
    Journalauszug r;
    const bool rueck = nach && nach->rueckwaerts;
    QString wo = QStringLiteral("zeit >= :a AND zeit < :b");
    if (!station.empty())
        wo += QStringLiteral(" AND station = :station");
    // From the key on by a row value along (station, nr): no OFFSET.
    if (nach)
        wo += rueck ? QStringLiteral(" AND (station, nr) < (:ks, :kn)") : QStringLiteral(" AND (station, nr) > (:ks, :kn)");
    QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT station, nr, zeit, bediener, art, text, pruefwert FROM ereignisse "
                                                   "WHERE ")
                                        + wo
                                        + (rueck ? QStringLiteral(" ORDER BY station DESC, nr DESC")
                                                 : QStringLiteral(" ORDER BY station, nr"))
                                        + QStringLiteral(" LIMIT %1 OFFSET %2").arg(kJournalseite + 1).arg(offset));
    q.bindValue(QStringLiteral(":a"), tag_anfang(von));
    q.bindValue(QStringLiteral(":b"), tag_danach(bis, ist_pg(name)));
    if (!station.empty())
        q.bindValue(QStringLiteral(":station"), QString::fromStdString(station));
    if (nach) {
        q.bindValue(QStringLiteral(":ks"), QString::fromStdString(nach->station));
        q.bindValue(QStringLiteral(":kn"), nach->nr);
    }
    ausfuehren(q);
    const auto lesen = [](const QSqlQuery& q) {
        return Ereignis{text(q.value(0)), q.value(1).toLongLong(), zeit(q.value(2)), text(q.value(3)),
                        text(q.value(4)), text(q.value(5)), text(q.value(6))};
    };
    while (q.next())
        r.ereignisse.push_back(lesen(q));
    q.finish();
    const bool mehr = static_cast<long long>(r.ereignisse.size()) > kJournalseite;
    if (mehr)
        r.ereignisse.pop_back();
    if (rueck) {
        std::reverse(r.ereignisse.begin(), r.ereignisse.end());
        r.vorige = mehr;
        r.weitere = true;
    } else {
        r.weitere = mehr;
        r.vorige = nach != nullptr || offset > 0;
    }

    // The chain of each station shown, over its whole journal. A page
    // spends at most a second on it; what is left the next page goes on with.
    r.ketten = ketten(name, station, std::chrono::milliseconds(1000));
    return r;
}

void Speicherquelle::ketten_vorpruefen()
{
    const QString name = verbindung();
    const Ohne_Frist lang(name);
    (void)ketten(name, {}, std::chrono::hours(24));
}

std::vector<Kettenstand> Speicherquelle::ketten(const QString& name, const std::string& station,
                                                std::chrono::milliseconds budget)
{
    const auto ende = std::chrono::steady_clock::now() + budget;
    const auto lesen = [](const QSqlQuery& q) {
        return Ereignis{text(q.value(0)), q.value(1).toLongLong(), zeit(q.value(2)), text(q.value(3)),
                        text(q.value(4)), text(q.value(5)), text(q.value(6))};
    };
    std::vector<std::string> stationen;
    {
        QSqlQuery s = vorbereiten(name, QStringLiteral(
            "WITH RECURSIVE s(st) AS (SELECT MIN(station) FROM ereignisse UNION ALL "
            "SELECT (SELECT MIN(station) FROM ereignisse WHERE station > s.st) FROM s WHERE s.st IS NOT NULL) "
            "SELECT st FROM s WHERE st IS NOT NULL"));
        ausfuehren(s);
        while (s.next())
            if (station.empty() || text(s.value(0)) == station)
                stationen.push_back(text(s.value(0)));
    }
    constexpr long long kStueck = 10000; // lines read at a time: a long journal stays small in memory
    std::vector<Kettenstand> r;
    for (const std::string& st : stationen) {
        Kettenstand k;
        k.station = st;
        {
            std::unique_lock lock(ketten_mutex_);
            // Another thread on it: wait for it within the budget, else show
            // how far the chain holds so far.
            ketten_cv_.wait_until(lock, ende, [&] { return !in_pruefung_.count(st); });
            if (const auto it = ketten_.find(st); it != ketten_.end())
                k = it->second;
            if (!in_pruefung_.insert(st).second) {
                k.vollstaendig = false;
                r.push_back(k);
                continue;
            }
        }
        struct Frei {
            Speicherquelle& s;
            const std::string& st;
            ~Frei()
            {
                {
                    std::lock_guard lock(s.ketten_mutex_);
                    s.in_pruefung_.erase(st);
                }
                s.ketten_cv_.notify_all();
            }
        } frei{*this, st};
        k.vollstaendig = false;
        while (k.in_ordnung) {
            if (std::chrono::steady_clock::now() >= ende)
                break;
            QSqlQuery weiter = vorbereiten(name, QStringLiteral("SELECT station, nr, zeit, bediener, art, text, pruefwert "
                                                                "FROM ereignisse WHERE station = :station AND nr > :nr "
                                                                "ORDER BY nr LIMIT %1").arg(kStueck));
            weiter.bindValue(QStringLiteral(":station"), QString::fromStdString(st));
            weiter.bindValue(QStringLiteral(":nr"), k.bis_nr);
            ausfuehren(weiter);
            std::vector<Ereignis> neue;
            while (weiter.next())
                neue.push_back(lesen(weiter));
            k = pruefer_(k, neue);
            k.vollstaendig = static_cast<long long>(neue.size()) < kStueck;
            // Only what holds is remembered: a gap may be a line still on its way.
            if (k.in_ordnung) {
                std::lock_guard lock(ketten_mutex_);
                ketten_[st] = k;
            }
            if (k.vollstaendig)
                break;
        }
        if (!k.in_ordnung)
            k.vollstaendig = true;
        r.push_back(k);
    }
    return r;
}

void Buerobenutzer_anlegen_oder_aendern(const Zentrale_Ort& ort, const std::string& name, const std::string& hash)
{
    const QString verbindung = QStringLiteral("buero-benutzer");
    try {
        QSqlDatabase db = Zentrale_oeffnen(ort, verbindung);
        Zentrale_schema_anlegen(db);
        // Update first, then insert: the same statements on both engines.
        QSqlQuery aendern(db);
        aendern.prepare(QStringLiteral("UPDATE buero_benutzer SET hash = :h, geaendert = :z WHERE name = :n"));
        aendern.bindValue(QStringLiteral(":h"), QString::fromStdString(hash));
        aendern.bindValue(QStringLiteral(":z"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        aendern.bindValue(QStringLiteral(":n"), QString::fromStdString(name));
        ausfuehren(aendern);
        if (aendern.numRowsAffected() == 0) {
            QSqlQuery neu(db);
            neu.prepare(QStringLiteral("INSERT INTO buero_benutzer (name, hash, geaendert) VALUES (:n, :h, :z)"));
            neu.bindValue(QStringLiteral(":n"), QString::fromStdString(name));
            neu.bindValue(QStringLiteral(":h"), QString::fromStdString(hash));
            neu.bindValue(QStringLiteral(":z"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            ausfuehren(neu);
        }
    } catch (...) {
        Zentrale_schliessen(verbindung);
        throw;
    }
    Zentrale_schliessen(verbindung);
}

std::vector<Ereignis> Speicherquelle::ereignisse_der_art(const std::string& art, const std::string& anfang)
{
    const QString name = verbindung();
    // The newest first under the bound, then turned back into the journal's order.
    QSqlQuery q = vorbereiten(name, QStringLiteral("SELECT station, nr, zeit, bediener, art, text, pruefwert FROM ereignisse "
                                                   "WHERE art = :art AND substr(text, 1, :n) = :anfang "
                                                   "ORDER BY zeit DESC, station DESC, nr DESC LIMIT %1")
                                        .arg(kEreignisseHoechstens));
    const QString a = QString::fromStdString(anfang);
    q.bindValue(QStringLiteral(":art"), QString::fromStdString(art));
    q.bindValue(QStringLiteral(":n"), static_cast<int>(a.size()));
    q.bindValue(QStringLiteral(":anfang"), a);
    ausfuehren(q);
    std::vector<Ereignis> r;
    while (q.next())
        r.push_back(Ereignis{text(q.value(0)), q.value(1).toLongLong(), zeit(q.value(2)), text(q.value(3)),
                             text(q.value(4)), text(q.value(5)), text(q.value(6))});
    q.finish();
    std::sort(r.begin(), r.end(), [](const Ereignis& x, const Ereignis& y) {
        return std::tie(x.station, x.nr) < std::tie(y.station, y.nr);
    });
    return r;
}
