// The schema's numbered steps and version table, on SQLite and, with
// WAAGE_TEST_PG, on PostgreSQL.
#include "store/zentrale_schema.h"
#include "store/buero_speicher.h"
#include "store/zentrale_db.h"
#include "office/kette.h"
#include "pg_test_ort.h"
#include "../temp_dir.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <barrier>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace {

// The store as the program before the version table made it, statement for
// statement. `ohne` leaves objects out, as still older programs did.
void vorige_ausgabe_anlegen(QSqlDatabase& db, bool pg, const std::set<std::string>& ohne = {})
{
    // The key column is the one column whose type text depends on the engine in most tables here;
    // it fills %1 below. buero_benutzer has none, its name is the key.
    const QString id = pg ? QStringLiteral("id BIGSERIAL PRIMARY KEY") : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
    // Order counts: a table stands before its indexes, and hofliste after wiegescheine, which it
    // reads. The first half of a pair is the name that `ohne` is matched against. Whoever leaves
    // out a table must leave out its indexes too, or their CREATE INDEX fails for want of the
    // table.
    const std::pair<const char*, QString> ddl[] = {
        {"wiegescheine", QStringLiteral(
             "CREATE TABLE IF NOT EXISTS wiegescheine (%1, "
             "station TEXT NOT NULL, datei TEXT NOT NULL, "
             "kennzeichen TEXT, halter TEXT, kunde TEXT, material TEXT, zusatz TEXT, "
             "erst_zeit TIMESTAMP, erst_gewicht BIGINT, erst_waage TEXT, erst_nummer TEXT, "
             "zweit_zeit TIMESTAMP, zweit_gewicht BIGINT, zweit_waage TEXT, zweit_nummer TEXT, "
             "netto BIGINT, bediener TEXT, betriebsart TEXT, inhalt TEXT NOT NULL, "
             "UNIQUE (station, datei))").arg(id)},
        {"ereignisse", QStringLiteral(
             "CREATE TABLE IF NOT EXISTS ereignisse (%1, "
             "station TEXT NOT NULL, nr BIGINT NOT NULL, zeit TIMESTAMP NOT NULL, "
             "bediener TEXT, art TEXT NOT NULL, text TEXT, pruefwert TEXT NOT NULL, "
             "UNIQUE (station, nr))").arg(id)},
        {"stornos", QStringLiteral(
             "CREATE TABLE IF NOT EXISTS stornos (%1, "
             "station TEXT NOT NULL, datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
             "bediener TEXT, grund TEXT NOT NULL, ersatz TEXT, "
             "UNIQUE (station, datei))").arg(id)},
        {"stornos_ersatz", QStringLiteral("CREATE INDEX IF NOT EXISTS stornos_ersatz ON stornos (station, ersatz)")},
        {"bilder", QStringLiteral(
             "CREATE TABLE IF NOT EXISTS bilder (%1, "
             "station TEXT NOT NULL, datei TEXT NOT NULL, schein TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
             "sha256 TEXT NOT NULL, jpeg %2 NOT NULL, "
             "UNIQUE (station, datei))").arg(id, pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"))},
        {"bilder_schein", QStringLiteral("CREATE INDEX IF NOT EXISTS bilder_schein ON bilder (station, schein)")},
        {"wiegescheine_erst_zeit", QStringLiteral("CREATE INDEX IF NOT EXISTS wiegescheine_erst_zeit ON wiegescheine (erst_zeit)")},
        {"wiegescheine_zweit_zeit", QStringLiteral("CREATE INDEX IF NOT EXISTS wiegescheine_zweit_zeit ON wiegescheine (zweit_zeit)")},
        {"wiegescheine_kennzeichen", QStringLiteral("CREATE INDEX IF NOT EXISTS wiegescheine_kennzeichen ON wiegescheine (kennzeichen)")},
        {"wiegescheine_kunde", QStringLiteral("CREATE INDEX IF NOT EXISTS wiegescheine_kunde ON wiegescheine (kunde)")},
        {"wiegescheine_material", QStringLiteral("CREATE INDEX IF NOT EXISTS wiegescheine_material ON wiegescheine (material)")},
        {"wiegescheine_zeitpunkt", QStringLiteral(
             "CREATE INDEX IF NOT EXISTS wiegescheine_zeitpunkt ON wiegescheine ((COALESCE(zweit_zeit, erst_zeit)), id)")},
        {"ereignisse_zeit", QStringLiteral("CREATE INDEX IF NOT EXISTS ereignisse_zeit ON ereignisse (zeit)")},
        {"hofliste", QStringLiteral(
             "CREATE VIEW hofliste AS "
             "SELECT e.station, e.kennzeichen, e.halter, e.kunde, e.material, e.zusatz, "
             "e.erst_zeit, e.erst_gewicht, e.erst_waage, e.erst_nummer, e.bediener, e.datei "
             "FROM wiegescheine e WHERE e.erst_zeit IS NOT NULL AND e.zweit_zeit IS NULL AND NOT EXISTS ("
             "SELECT 1 FROM wiegescheine z WHERE z.station = e.station "
             "AND z.kennzeichen = e.kennzeichen AND z.erst_zeit = e.erst_zeit "
             "AND z.zweit_zeit IS NOT NULL)")},
        {"abschluesse", QStringLiteral(
             "CREATE TABLE IF NOT EXISTS abschluesse (%1, "
             "erst_station TEXT NOT NULL, erst_datei TEXT NOT NULL, "
             "zweit_station TEXT NOT NULL, zweit_datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
             "UNIQUE (erst_station, erst_datei))").arg(id)},
        {"abschluesse_zweit", QStringLiteral(
             "CREATE INDEX IF NOT EXISTS abschluesse_zweit ON abschluesse (zweit_station, zweit_datei)")},
        {"abschluss_konflikte", QStringLiteral(
             "CREATE TABLE IF NOT EXISTS abschluss_konflikte (%1, "
             "erst_station TEXT NOT NULL, erst_datei TEXT NOT NULL, "
             "zweit_station TEXT NOT NULL, zweit_datei TEXT NOT NULL, "
             "sieger_station TEXT NOT NULL, sieger_datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
             "UNIQUE (zweit_station, zweit_datei))").arg(id)},
        {"buero_benutzer", QStringLiteral(
             "CREATE TABLE IF NOT EXISTS buero_benutzer (name TEXT PRIMARY KEY, hash TEXT NOT NULL, "
             "geaendert TIMESTAMP)")},
    };
    for (const auto& [name, sql] : ddl) {
        if (ohne.count(name))
            continue;
        QSqlQuery q(db);
        // ASSERT leaves this helper alone, not the test that called it; the test runs on with the
        // failure recorded.
        ASSERT_TRUE(q.exec(sql)) << name << ": " << q.lastError().text().toStdString();
    }
    QSqlQuery q(db);
    // An open visit: erst_zeit is set and zweit_zeit stays NULL, so the row also shows in
    // hofliste. Later tests count on exactly one row in both places.
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO wiegescheine (station, datei, kennzeichen, erst_zeit, erst_gewicht, inhalt) "
                                      "VALUES ('Tor 1', 'a.txt', 'AB-C 1', '2026-12-14 13:05:00', 12340, 'x')")))
        << q.lastError().text().toStdString();
}

// Every table, view and index of the store with its definition.
std::map<std::string, std::string> objekte(QSqlDatabase& db, bool pg)
{
    // PostgreSQL keeps no CREATE text, so the definition is put together from the catalog: the
    // kind letter, then the index or view definition, or for a table its columns in order with
    // type, NOT NULL and default. The schema name is cut out of index definitions so that stores
    // in different schemas compare equal. Other kinds, such as the sequences behind BIGSERIAL,
    // give just their letter. SQLite hands back the text as it was written, so there even
    // different spacing counts as a difference; its automatic indexes have no text, hence the
    // COALESCE.
    QSqlQuery q(db);
    const bool ok = q.exec(pg ? QStringLiteral(
        "SELECT c.relname, c.relkind::text || ' ' || COALESCE(CASE c.relkind "
        "WHEN 'i' THEN replace(pg_get_indexdef(c.oid), current_schema() || '.', '') WHEN 'v' THEN pg_get_viewdef(c.oid) "
        "WHEN 'r' THEN (SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod) "
        "|| CASE WHEN a.attnotnull THEN ' not null' ELSE '' END "
        "|| COALESCE(' default ' || pg_get_expr(d.adbin, d.adrelid), ''), ', ' ORDER BY a.attnum) "
        "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped) END, '') "
        "FROM pg_class c WHERE c.relnamespace = current_schema()::regnamespace")
                                : QStringLiteral("SELECT name, type || ' ' || COALESCE(sql, '') FROM sqlite_master"));
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(ok) << q.lastError().text().toStdString();
    std::map<std::string, std::string> r;
    // The map sorts by name, so the order in which objects were created plays no part when two
    // stores are compared.
    while (q.next())
        r[q.value(0).toString().toStdString()] = q.value(1).toString().toStdString();
    return r;
}

// A table a later step gave more columns keeps the ones it had, in order:
// its definition then begins with the old one (less the closing bracket).
const std::set<std::string> kSpaeterErweitert = {"buero_benutzer"}; // step 4: the office's rights

// Names outside kSpaeterErweitert must match to the letter. For the others an old "CREATE TABLE t
// (a TEXT)" is cut to "CREATE TABLE t (a TEXT", and the new text must begin with that. The column
// list from PostgreSQL has no bracket around it and is then used whole.
bool gleich_oder_erweitert(const std::string& name, const std::string& neu, const std::string& alt)
{
    if (neu == alt || !kSpaeterErweitert.count(name))
        return neu == alt;
    const std::string anfang = !alt.empty() && alt.back() == ')' ? alt.substr(0, alt.size() - 1) : alt;
    // The comma proves that a further column follows. Without it a changed last type, say
    // TIMESTAMP grown to TIMESTAMPTZ, would pass as an extension.
    return neu.rfind(anfang, 0) == 0 && neu.size() > anfang.size() && neu[anfang.size()] == ',';
}

// First column of the first row. A failed query or one without rows is recorded as a failure of
// its own and yields 0, so an expected 0 cannot hide a broken statement.
long long zahl(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q.value(0).toLongLong();
}

// Turns a refusal into text that can be compared. When nothing is thrown the fixed text comes back
// and matches none of the expected messages. Exceptions of other types pass through and fail the
// test.
std::string fehlertext(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ZentraleFehler& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// Runs each TEST_P once per engine, false for SQLite and true for PostgreSQL. Every test gets a
// new fixture and with it a new empty store in `ort`; further stores come from neuer_speicher.
class Schema : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // pg and basis_url must be set before neuer_speicher is called at the end, since it picks
        // the engine by the one and builds the PostgreSQL url from the other.
        pg = GetParam();
        if (pg) {
            PG_ODER_UEBERSPRINGEN(url);
            basis_url = url;
        }
        ort = neuer_speicher("schema");
    }
    void TearDown() override
    {
        // Goes by the name prefix, so connections left by a test that broke off are closed as
        // well. A test of this fixture must therefore begin its connection names with "schema".
        // This runs before `ordner` is destroyed, so the SQLite files are closed when their folder
        // is deleted.
        for (const QString& name : QSqlDatabase::connectionNames())
            if (name.startsWith(QStringLiteral("schema")))
                Zentrale_schliessen(name);
    }

    // On SQLite the counter makes a new file at every call, even for a repeated name:
    // "schema1.sqlite", then "schema_alt2.sqlite". On PostgreSQL the name goes to test_pg_schema,
    // and the url it returns leads to the store.
    Zentrale_Ort neuer_speicher(const std::string& name)
    {
        Zentrale_Ort o;
        o.postgres = pg;
        if (pg)
            o.url = test_pg_schema(basis_url, name);
        else
            o.sqlite_datei = ordner / (name + std::to_string(++dateien) + ".sqlite");
        return o;
    }
    // Without `o` this opens the fixture's own store. A second name on the same store stands for a
    // second program.
    QSqlDatabase oeffnen(const QString& name = QStringLiteral("schema"), const Zentrale_Ort* o = nullptr)
    {
        return Zentrale_oeffnen(o ? *o : ort, name);
    }

    bool pg = false;
    // Stays empty on SQLite, where neuer_speicher does not look at it.
    std::string basis_url;
    TempDir ordner;
    int dateien = 0;
    Zentrale_Ort ort;
};

TEST_P(Schema, EinFrischerSpeicherBekommtAlleSchritteUndDenStandDerVorigenAusgabe)
{
    QSqlDatabase db = oeffnen();
    // A store without a version table reads as 0, which is how a fresh or old store is told from a
    // numbered one.
    EXPECT_EQ(Schemaversion_lesen(db), 0);
    Zentrale_schema_anlegen(db);
    const int n = Zentrale_schemaversion();
    // There must be at least one step beyond step 1, or the comparison with the old store would
    // say nothing about later steps.
    EXPECT_GE(n, 2);
    EXPECT_EQ(Schemaversion_lesen(db), n);
    // One row per step, so with the highest version at n the count must be n too.
    EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM schema_version")), n);
    // A hinweis is what a step leaves when it had to do without an optional part; NULL throughout
    // means that nothing was left out.
    EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM schema_version WHERE hinweis IS NOT NULL")), 0)
        << "pg_trgm is at hand on the test server";
    const auto frisch = objekte(db, pg);
    Zentrale_schema_anlegen(db); // a second time changes nothing
    EXPECT_EQ(objekte(db, pg), frisch);
    EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM schema_version")), n);

    // Step 1 is exactly what the program before the versions made.
    const Zentrale_Ort alt = neuer_speicher("schema_alt");
    QSqlDatabase vorher = oeffnen(QStringLiteral("schema_alt"), &alt);
    vorige_ausgabe_anlegen(vorher, pg);
    // Walks the old store's objects and looks them up in the fresh one, not the other way round:
    // the fresh store may hold more, such as schema_version and what later steps add.
    for (const auto& [name, definition] : objekte(vorher, pg)) {
        ASSERT_TRUE(frisch.count(name)) << name;
        EXPECT_TRUE(gleich_oder_erweitert(name, frisch.at(name), definition)) << name << ": " << frisch.at(name)
                                                                              << " / " << definition;
    }
    // The search index exists on PostgreSQL alone; SQLite must not get an object of that name.
    EXPECT_EQ(frisch.count("wiegescheine_suchtext"), pg ? 1u : 0u);
}

// Stores of the program before the versions, and of still older ones.
struct Vorstand {
    // Shown in the trace of a failure and also part of the connection name.
    const char* name;
    // Names as in the list of vorige_ausgabe_anlegen; a misspelt one would leave nothing out and
    // go unnoticed.
    std::set<std::string> ohne;
};
// A table is listed together with its indexes, because those cannot be created without it.
const Vorstand kVorstaende[] = {
    {"VorigeAusgabe", {}},
    {"OhneBuerobenutzer", {"buero_benutzer"}},
    {"OhneZeitpunktindex", {"wiegescheine_zeitpunkt"}},
    {"OhneMehrereTore", {"abschluesse", "abschluesse_zweit", "abschluss_konflikte"}},
    {"OhneStornosUndBilder", {"stornos", "stornos_ersatz", "bilder", "bilder_schein"}},
};

// Builds each older state by hand, raises it and compares it with a fresh store raised by the same
// steps. An old store must end up neither short of an object nor with one defined differently.
TEST_P(Schema, EinSpeicherFruehererAusgabenWirdUebernommenUndAngehoben)
{
    const Zentrale_Ort frisch_ort = neuer_speicher("schema_frisch");
    QSqlDatabase frisch = oeffnen(QStringLiteral("schema_frisch"), &frisch_ort);
    Zentrale_schema_anlegen(frisch);
    auto soll = objekte(frisch, pg);
    // The comparison leaves the version table out; that every raised store has one is checked by
    // the count that erase returns further down.
    soll.erase("schema_version");

    for (const Vorstand& v : kVorstaende) {
        SCOPED_TRACE(v.name);
        const Zentrale_Ort o = neuer_speicher("schema_vor");
        const QString name = QStringLiteral("schema_vor_") + QLatin1String(v.name);
        QSqlDatabase db = oeffnen(name, &o);
        vorige_ausgabe_anlegen(db, pg, v.ohne);
        const auto vorher = objekte(db, pg);
        Zentrale_schema_anlegen(db);
        EXPECT_EQ(Schemaversion_lesen(db), Zentrale_schemaversion());
        auto nachher = objekte(db, pg);
        // operator[] enters an empty definition for an object that has vanished, so the loss shows
        // here as a mismatch with empty text instead of an exception.
        for (const auto& [objekt, definition] : vorher)
            EXPECT_TRUE(gleich_oder_erweitert(objekt, nachher[objekt], definition))
                << objekt << " taken over unchanged: " << nachher[objekt] << " / " << definition;
        ASSERT_EQ(nachher.erase("schema_version"), 1u);
        // Compares whole maps, so objects the older program never made must have been added and
        // nothing foreign may be left.
        EXPECT_EQ(nachher, soll) << "the same schema as a fresh store";
        // The row written before the raise must still be there, and the view must still find it as
        // an open visit.
        EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM wiegescheine WHERE kennzeichen = 'AB-C 1'")), 1);
        EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM hofliste")), 1);
    }
}

// The store claims a version five above this program's; if the program knew 4, the store would say
// 9. Every way in must refuse with the same text and write nothing.
TEST_P(Schema, EinNeuererSpeicherWirdAbgelehntUndNichtVeraendert)
{
    {
        QSqlDatabase db = oeffnen();
        Zentrale_schema_anlegen(db);
        QSqlQuery q(db);
        // A newer program's store, which also dropped an index of step 1.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO schema_version (version, inhalt, zeit) VALUES (%1, 'später', "
                                          "'2027-01-01 00:00:00')")
                               .arg(Zentrale_schemaversion() + 5)));
        // This is the bait: a program that ran its CREATE INDEX IF NOT EXISTS before looking at
        // the version would bring the index back, and the comparison of objects at the end would
        // show it.
        ASSERT_TRUE(q.exec(QStringLiteral("DROP INDEX wiegescheine_kunde")));
    }
    QSqlDatabase db = oeffnen();
    const auto vorher = objekte(db, pg);
    const std::string erwartet = "Die Zentrale hat Schemaversion " + std::to_string(Zentrale_schemaversion() + 5) +
                                 ", dieses Programm kennt nur bis " + std::to_string(Zentrale_schemaversion()) +
                                 ". Bitte das Programm aktualisieren.";
    EXPECT_EQ(fehlertext([&] { Zentrale_schema_anlegen(db); }), erwartet);
    // A gate's connection and the office refuse it the same way.
    Zentrale_Verbindung tor(ort, QStringLiteral("schema_tor"));
    // The constructor stands outside the check because the connection is made on the first db().
    // After the refusal the object must not count as open.
    EXPECT_EQ(fehlertext([&] { tor.db(); }), erwartet);
    EXPECT_FALSE(tor.offen());
    Speicherquelle buero(ort, Journalkette_fortsetzen);
    // The office, too, meets the store at its first query and not when the source is constructed.
    EXPECT_EQ(fehlertext([&] { buero.stationen(); }), erwartet);
    EXPECT_EQ(objekte(db, pg), vorher);
    // The program's own steps plus the one row entered above; a refused program adds none.
    EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM schema_version")), Zentrale_schemaversion() + 1);
}

// Starting on a store that is up to date must not wait for a migration lock, or one busy program
// would hold up all the gates.
TEST_P(Schema, EinAktuellerSpeicherWirdNurGelesenOhneSperre)
{
    {
        QSqlDatabase db = oeffnen();
        Zentrale_schema_anlegen(db);
    }
    // Another program holds the lock a migration would wait for.
    QSqlDatabase halter = oeffnen(QStringLiteral("schema_halter"));
    // pg_advisory_lock belongs to the session and lasts until it is unlocked or the connection
    // ends, so `halter` must stay open throughout. On SQLite BEGIN IMMEDIATE keeps other writers
    // out but lets readers in.
    QSqlQuery sperre(halter);
    ASSERT_TRUE(pg ? sperre.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kSchemasperre))
                   : sperre.exec(QStringLiteral("BEGIN IMMEDIATE")))
        << sperre.lastError().text().toStdString();
    {
        // The lock is held in this same thread and cannot be released meanwhile. A check that
        // asked for it would hang on PostgreSQL and fail as busy on SQLite.
        Zentrale_Verbindung tor(ort, QStringLiteral("schema_tor"));
        EXPECT_NO_THROW(tor.db());
        QSqlQuery q(tor.db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")) && q.next());
    }
    EXPECT_TRUE(pg ? sperre.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kSchemasperre))
                   : sperre.exec(QStringLiteral("ROLLBACK")));
}

// Eight threads play eight programs that find the same store unready at the same moment. One has
// to do the work while the others wait and then find it done; none may report an error.
TEST_P(Schema, VieleProgrammeZugleichAmFrischenUndAmAltenSpeicherGelingenAlle)
{
    constexpr int kProgramme = 8;
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "voriger Stand" : "frisch");
        const Zentrale_Ort o = neuer_speicher("schema_zugleich");
        if (alt) {
            // The block drops the handle before the threads start, so the old store is complete
            // and nobody is writing to it.
            QSqlDatabase db = oeffnen(QStringLiteral("schema_zugleich_alt"), &o);
            vorige_ausgabe_anlegen(db, pg);
        }
        // Waits for exactly kProgramme arrivals. Each thread must arrive once, even if its
        // connection failed, or the rest would wait forever.
        std::barrier start(kProgramme);
        // One slot per thread, so they write without a lock; the slots are read after the join.
        std::vector<std::string> fehler(kProgramme);
        std::vector<std::thread> programme;
        for (int i = 0; i < kProgramme; ++i)
            programme.emplace_back([&, i] {
                // Qt allows a connection to be used only in the thread that created it, hence a
                // name per thread, opened and closed inside it.
                const QString name = QStringLiteral("schema_zugleich_%1").arg(i);
                // Optional, so that the handle outlives the try block and can be dropped at a
                // chosen point.
                std::optional<QSqlDatabase> db;
                try {
                    db = Zentrale_oeffnen(o, name);
                } catch (const std::exception& e) {
                    fehler[i] = e.what();
                }
                start.arrive_and_wait(); // all connected, then all at once
                try {
                    if (db)
                        Zentrale_schema_anlegen(*db);
                } catch (const std::exception& e) {
                    fehler[i] = e.what();
                }
                // The handle must go before the connection is closed; Qt complains about removing
                // a connection that is still in use.
                db.reset();
                Zentrale_schliessen(name);
            });
        for (auto& t : programme)
            t.join();
        for (int i = 0; i < kProgramme; ++i)
            EXPECT_EQ(fehler[i], "") << "program " << i;
        {
            QSqlDatabase db = oeffnen(QStringLiteral("schema_zugleich_pruefen"), &o);
            EXPECT_EQ(Schemaversion_lesen(db), Zentrale_schemaversion());
            // A step applied by two programs would show as an extra row here.
            EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM schema_version")), Zentrale_schemaversion());
            EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), alt ? 1 : 0);
        }
        // The second round uses this name again, so it is closed now and not left to TearDown, and
        // outside the block, when the handle is gone.
        Zentrale_schliessen(QStringLiteral("schema_zugleich_pruefen"));
    }
}

// Steps of a test's own, to watch the transaction around them.
void tabelle_a(Schemaarbeit& a) { a.sql(QStringLiteral("CREATE TABLE probe_a (x INTEGER)")); }
// {id} is valid SQL on neither engine, so this step works only because sql() replaces it first.
void tabelle_b(Schemaarbeit& a) { a.sql(QStringLiteral("CREATE TABLE probe_b ({id}, y TEXT)")); }
// Fails wherever tabelle_a has run before, in the same transaction or in an earlier one.
void kaputt(Schemaarbeit& a) { a.sql(QStringLiteral("CREATE TABLE probe_a (x INTEGER)")); }
// The optional part succeeds with its first statement and fails with its second, so there is
// something to undo. probe_c comes after it on purpose: PostgreSQL refuses further statements
// after an error until it is rolled back, so probe_c can only appear if the failed part was undone
// on its own.
void mit_entbehrlichem(Schemaarbeit& a)
{
    QString warum;
    if (!a.entbehrlich([](Schemaarbeit& t) {
            t.sql(QStringLiteral("CREATE TABLE probe_halb (x INTEGER)"));
            t.sql(QStringLiteral("SELECT * FROM gibt_es_nicht"));
        }, warum))
        a.hinweis(QStringLiteral("ohne probe_halb: ") + warum);
    a.sql(QStringLiteral("CREATE TABLE probe_c (x INTEGER)"));
}

// Raises one store with changing lists of steps: first a failure from nothing, then two good
// steps, then a failure from version 2, and last a third step that does without its optional part.
TEST_P(Schema, AlleOffenenSchritteGeltenZusammenOderKeiner)
{
    QSqlDatabase db = oeffnen();
    const Schemaschritt drei_mit_fehler[] = {{1, "a", tabelle_a}, {2, "b", tabelle_b}, {3, "kaputt", kaputt}};
    const std::string text = fehlertext([&] { Schema_anheben(db, drei_mit_fehler); });
    EXPECT_NE(text.find("Die Zentrale ohne Schemaversion kann nicht auf Schemaversion 3 gebracht werden (Schritt 3, kaputt): "),
              std::string::npos) << text;
    // The engine's own message must be passed on, here by the name of the table that exists
    // already.
    EXPECT_NE(text.find("probe_a"), std::string::npos) << text;
    EXPECT_NE(text.find("Es wurde nichts geändert."), std::string::npos) << text;
    EXPECT_TRUE(objekte(db, pg).empty()) << "neither a nor b nor the version table";

    const Schemaschritt zwei[] = {{1, "a", tabelle_a}, {2, "b", tabelle_b}};
    EXPECT_EQ(Schema_anheben(db, zwei).nachher, 2);
    // Steps 1 and 2 are on record now, so step 3 alone is open. It fails on the stored probe_a,
    // and the message names version 2 as the start.
    EXPECT_NE(fehlertext([&] { Schema_anheben(db, drei_mit_fehler); })
                  .find("Die Zentrale mit Schemaversion 2 kann nicht auf Schemaversion 3 gebracht werden"),
              std::string::npos);
    EXPECT_EQ(Schemaversion_lesen(db), 2);
    const Schemaschritt drei[] = {{1, "a", tabelle_a}, {2, "b", tabelle_b}, {3, "c", mit_entbehrlichem}};
    // Goes from 2 to 3 without repeating the first steps; their plain CREATE TABLE would fail a
    // second time.
    const Schemastand stand = Schema_anheben(db, drei);
    EXPECT_EQ(stand.vorher, 2);
    EXPECT_EQ(stand.nachher, 3);
    ASSERT_EQ(stand.hinweise.size(), 1);
    EXPECT_TRUE(stand.hinweise[0].contains(QStringLiteral("gibt_es_nicht"))) << stand.hinweise[0].toStdString();
    const auto da = objekte(db, pg);
    EXPECT_TRUE(da.count("probe_c"));
    EXPECT_FALSE(da.count("probe_halb")) << "the part done without is undone whole";
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT version, inhalt, hinweis FROM schema_version ORDER BY version")));
    std::vector<std::string> zeilen;
    while (q.next())
        zeilen.push_back(q.value(0).toString().toStdString() + " " + q.value(1).toString().toStdString() + " " +
                         (q.value(2).isNull() ? "-" : "Hinweis"));
    // The hint is stored with the step that gave it, and rows from the earlier raise stay as they
    // were.
    EXPECT_EQ(zeilen, (std::vector<std::string>{"1 a -", "2 b -", "3 c Hinweis"}));
}

// Gives the runs readable names, such as Engines/Schema.<test>/SQLite.
INSTANTIATE_TEST_SUITE_P(Engines, Schema, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

// ---------------------------------------------------------------- PostgreSQL only

TEST(SchemaPg, DerSuchindexTraegtDieSucheDesBueros)
{
    PG_ODER_UEBERSPRINGEN(url);
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = test_pg_schema(url, "suchindex");
    {
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("suchindex"));
        Zentrale_schema_anlegen(db);
        QSqlQuery q(db);
        // The table is empty, and the planner would sooner read it through than use an index. With
        // sequential scans discouraged it takes the index if the query can use it at all.
        ASSERT_TRUE(q.exec(QStringLiteral("SET enable_seqscan = off")));
        // PostgreSQL uses an index on an expression only if the query holds the same expression.
        // Should kSuchtextPg and the index of the schema drift apart, this plan no longer names
        // the index. The leading % also rules out an ordinary B-tree.
        ASSERT_TRUE(q.exec(QStringLiteral("EXPLAIN SELECT id FROM wiegescheine WHERE ") + QLatin1String(kSuchtextPg) +
                           QStringLiteral(" ILIKE '%kies%'")));
        QString plan;
        while (q.next())
            plan += q.value(0).toString() + QLatin1Char('\n');
        EXPECT_TRUE(plan.contains(QStringLiteral("wiegescheine_suchtext"))) << plan.toStdString();
    }
    // This test has no fixture to close its connection, and it does so after the block, when db
    // and q are gone.
    Zentrale_schliessen(QStringLiteral("suchindex"));
}

// The gate's role may read and insert, but create nothing.
class SchemaRolle : public ::testing::Test {
protected:
    void SetUp() override
    {
        PG_ODER_UEBERSPRINGEN(url);
        // Needs a second url besides the owner's; without it the tests are skipped, not failed.
        const char* rolle = std::getenv("WAAGE_TEST_PG_NUR_LESEN");
        if (!rolle)
            GTEST_SKIP() << "WAAGE_TEST_PG_NUR_LESEN ist nicht gesetzt";
        eigner.postgres = true;
        eigner.url = test_pg_schema(url, "rolle");
        // Takes what follows the last encoded "=" in the url, three characters long as %3D;
        // "search_path%3Drolle_1" would give "rolle_1". The url must therefore end with the schema
        // name.
        schema = eigner.url.substr(eigner.url.rfind("%3D") + 3);
        // The role's transactions are read-only by default; here it may write
        // what its rights allow, so only the missing right to create stops it.
        tor.postgres = true;
        // Decodes to " -c default_transaction_read_only=off" and so must follow directly on the
        // options value at the end of the url.
        tor.url = url_mit_suchpfad(rolle, schema) + "%20-c%20default_transaction_read_only%3Doff";
    }
    void TearDown() override
    {
        Zentrale_schliessen(QStringLiteral("eigner"));
        Zentrale_schliessen(QStringLiteral("rolle"));
    }
    // Call this after the tables exist: ON ALL TABLES and ON ALL SEQUENCES reach only what is
    // there at that moment. The sequences are needed because an INSERT draws its id from one.
    void erlauben(QSqlDatabase& db)
    {
        QSqlQuery q(db);
        for (const std::string& sql : {"GRANT USAGE ON SCHEMA " + schema + " TO waage_test_lesen",
                                       "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA " + schema + " TO waage_test_lesen",
                                       "GRANT USAGE ON ALL SEQUENCES IN SCHEMA " + schema + " TO waage_test_lesen"})
            ASSERT_TRUE(q.exec(QString::fromStdString(sql))) << q.lastError().text().toStdString();
    }

    // Both lead to the same schema, eigner with the right to create and tor without.
    Zentrale_Ort eigner, tor;
    std::string schema;
};

TEST_F(SchemaRolle, ArbeitetAmEingerichtetenSpeicher)
{
    QSqlDatabase db = Zentrale_oeffnen(eigner, QStringLiteral("eigner"));
    Zentrale_schema_anlegen(db);
    erlauben(db);
    Zentrale_Verbindung v(tor, QStringLiteral("rolle"));
    ASSERT_NO_THROW(v.db());
    QSqlQuery q(v.db());
    EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO ereignisse (station, nr, zeit, art, pruefwert) "
                                      "VALUES ('Tor 1', 1, '2026-12-14 13:05:00', 'Start', 'ab')")))
        << q.lastError().text().toStdString();
    // Checks the premise of both tests: with a role that could create tables, they would prove
    // nothing.
    EXPECT_FALSE(q.exec(QStringLiteral("CREATE TABLE probe (x INTEGER)"))) << "the role really may not create";
}

// The role finds no version table, tries to raise the store and is denied. The message must say
// what was attempted, what the server answered and who can help.
TEST_F(SchemaRolle, KannDenSpeicherDerVorigenAusgabeNichtAnhebenUndSagtWarum)
{
    QSqlDatabase db = Zentrale_oeffnen(eigner, QStringLiteral("eigner"));
    vorige_ausgabe_anlegen(db, true);
    erlauben(db);
    const auto vorher = objekte(db, true);
    Zentrale_Verbindung v(tor, QStringLiteral("rolle"));
    const std::string text = fehlertext([&] { v.db(); });
    EXPECT_NE(text.find("Die Zentrale ohne Schemaversion kann nicht auf Schemaversion " + std::to_string(Zentrale_schemaversion())),
              std::string::npos) << text;
    // The server's own words, so this expects a server that answers in English.
    EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
    EXPECT_NE(text.find("Ein Verwalter verbindet ein Programm dieser Version einmal mit einer Rolle, die Tabellen "
                        "anlegen darf"), std::string::npos) << text;
    EXPECT_EQ(objekte(db, true), vorher);
    // Once the owner has connected, the role goes on.
    Zentrale_schema_anlegen(db);
    // The same object that failed before tries again, so a refusal must not stick to the
    // connection.
    EXPECT_NO_THROW(v.db());
}

} // namespace
