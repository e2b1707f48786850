#include "store/zentrale_schema.h"

#include "store/zentrale_db.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QtGlobal>
#include <iterator>
#include <utility>

namespace {

bool ist_pg(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// The server's own words where it gave some, without the driver's frame.
QString grund(const QSqlError& e)
{
    const QString server = e.databaseText().simplified();
    return server.isEmpty() ? e.text().simplified() : server;
}

[[noreturn]] void scheitern(const QString& text)
{
    throw ZentraleFehler(text.toStdString());
}

// The same with what the driver's error means.
[[noreturn]] void scheitern(const QString& text, const QSqlError& e)
{
    const Zentralegrund g = Zentralegrund_bestimmen(e);
    throw ZentraleFehler((text + grund(e)).toStdString(), g.art, g.kurz);
}

// A statement of a step the store refused, with the server's reason code.
class Schrittfehler : public ZentraleFehler {
public:
    explicit Schrittfehler(const QSqlError& e)
        : ZentraleFehler(grund(e).toStdString(), Zentralegrund_bestimmen(e).art, Zentralegrund_bestimmen(e).kurz),
          code(e.nativeErrorCode())
    {
    }
    // The role lacks a right, or its transactions are read-only.
    bool rechte() const { return code == QLatin1String("42501") || code == QLatin1String("25006"); }
    QString code;
};

// Read from the catalogue with the statement's own snapshot: a cached "not
// there" of this session may be older than a table another program has
// created meanwhile.
bool objekt_vorhanden(QSqlDatabase& db, bool pg, const QString& name)
{
    QSqlQuery q(db);
    q.prepare(pg ? QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                                  "ON n.oid = c.relnamespace WHERE c.relname = ? AND n.nspname = ANY (current_schemas(false))")
                 : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        scheitern(QStringLiteral("Das Schema der Zentrale ist nicht lesbar: "), q.lastError());
    return q.value(0).toLongLong() > 0;
}

int version_lesen(QSqlDatabase& db, bool pg)
{
    if (!objekt_vorhanden(db, pg, QStringLiteral("schema_version")))
        return 0;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_version")) || !q.next())
        scheitern(QStringLiteral("Die Schemaversion der Zentrale ist nicht lesbar: "), q.lastError());
    return q.value(0).toInt();
}

void nicht_neuer(int version, int bekannt)
{
    if (version > bekannt)
        scheitern(QStringLiteral("Die Zentrale hat Schemaversion %1, dieses Programm kennt nur bis %2. "
                                 "Bitte das Programm aktualisieren.")
                      .arg(version)
                      .arg(bekannt));
}

// The transaction of a migration with its lock; undone unless confirmed.
class Umstellung {
public:
    Umstellung(QSqlDatabase& db, bool pg) : db_(db)
    {
        // Qt's transaction() says a plain BEGIN: SQLite would take its
        // write lock only at the first write, after the version was read.
        // PostgreSQL reads the version afresh after the lock only in READ
        // COMMITTED, whatever the URL's default.
        QSqlQuery q(db_);
        if (!q.exec(pg ? QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED") : QStringLiteral("BEGIN IMMEDIATE")))
            sperre_scheitert(q);
        offen_ = true;
        if (pg) {
            q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
            q.addBindValue(kSchemasperre);
            if (!q.exec())
                sperre_scheitert(q);
        }
    }
    ~Umstellung()
    {
        if (offen_)
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
    }
    Umstellung(const Umstellung&) = delete;
    Umstellung& operator=(const Umstellung&) = delete;

    void bestaetigen()
    {
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("COMMIT")))
            scheitern(QStringLiteral("Die Umstellung des Schemas wurde nicht bestätigt: "), q.lastError());
        offen_ = false;
    }

private:
    [[noreturn]] void sperre_scheitert(const QSqlQuery& q)
    {
        const QSqlError fehler = q.lastError();
        if (offen_)
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
        offen_ = false;
        scheitern(QStringLiteral("Die Zentrale lässt sich für die Umstellung des Schemas nicht sperren "
                                 "(stellt ein anderes Programm sie gerade um?): "),
                  fehler);
    }

    QSqlDatabase& db_;
    bool offen_ = false;
};

// ---------------------------------------------------------------- the steps

// Step 1: the schema as programs before the version table created it. Each
// object is made only when missing, so such a store is taken over as it is,
// and one of a still older program gets what it lacks.
struct Objekt {
    const char* name;
    const char* sql;
};
constexpr Objekt kGrundschema[] = {
    {"wiegescheine",
     "CREATE TABLE IF NOT EXISTS wiegescheine ({id}, "
     "station TEXT NOT NULL, datei TEXT NOT NULL, "
     "kennzeichen TEXT, halter TEXT, kunde TEXT, material TEXT, zusatz TEXT, "
     "erst_zeit TIMESTAMP, erst_gewicht BIGINT, erst_waage TEXT, erst_nummer TEXT, "
     "zweit_zeit TIMESTAMP, zweit_gewicht BIGINT, zweit_waage TEXT, zweit_nummer TEXT, "
     "netto BIGINT, bediener TEXT, betriebsart TEXT, inhalt TEXT NOT NULL, "
     "UNIQUE (station, datei))"},
    {"ereignisse",
     "CREATE TABLE IF NOT EXISTS ereignisse ({id}, "
     "station TEXT NOT NULL, nr BIGINT NOT NULL, zeit TIMESTAMP NOT NULL, "
     "bediener TEXT, art TEXT NOT NULL, text TEXT, pruefwert TEXT NOT NULL, "
     "UNIQUE (station, nr))"},
    {"stornos",
     "CREATE TABLE IF NOT EXISTS stornos ({id}, "
     "station TEXT NOT NULL, datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
     "bediener TEXT, grund TEXT NOT NULL, ersatz TEXT, "
     "UNIQUE (station, datei))"},
    {"stornos_ersatz", "CREATE INDEX IF NOT EXISTS stornos_ersatz ON stornos (station, ersatz)"},
    // The camera's pictures of the weighings, by station and picture file.
    {"bilder",
     "CREATE TABLE IF NOT EXISTS bilder ({id}, "
     "station TEXT NOT NULL, datei TEXT NOT NULL, schein TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
     "sha256 TEXT NOT NULL, jpeg {bytes} NOT NULL, "
     "UNIQUE (station, datei))"},
    {"bilder_schein", "CREATE INDEX IF NOT EXISTS bilder_schein ON bilder (station, schein)"},
    {"wiegescheine_erst_zeit", "CREATE INDEX IF NOT EXISTS wiegescheine_erst_zeit ON wiegescheine (erst_zeit)"},
    {"wiegescheine_zweit_zeit", "CREATE INDEX IF NOT EXISTS wiegescheine_zweit_zeit ON wiegescheine (zweit_zeit)"},
    {"wiegescheine_kennzeichen", "CREATE INDEX IF NOT EXISTS wiegescheine_kennzeichen ON wiegescheine (kennzeichen)"},
    {"wiegescheine_kunde", "CREATE INDEX IF NOT EXISTS wiegescheine_kunde ON wiegescheine (kunde)"},
    {"wiegescheine_material", "CREATE INDEX IF NOT EXISTS wiegescheine_material ON wiegescheine (material)"},
    // A ticket's day is that of its last weighing; the office reads periods
    // and their order through this index.
    {"wiegescheine_zeitpunkt",
     "CREATE INDEX IF NOT EXISTS wiegescheine_zeitpunkt ON wiegescheine ((COALESCE(zweit_zeit, erst_zeit)), id)"},
    {"ereignisse_zeit", "CREATE INDEX IF NOT EXISTS ereignisse_zeit ON ereignisse (zeit)"},
    // A vehicle is inside while its first weighing has no second one (the
    // second ticket repeats the first weighing's plate and time).
    {"hofliste",
     "CREATE VIEW hofliste AS "
     "SELECT e.station, e.kennzeichen, e.halter, e.kunde, e.material, e.zusatz, "
     "e.erst_zeit, e.erst_gewicht, e.erst_waage, e.erst_nummer, e.bediener, e.datei "
     "FROM wiegescheine e WHERE e.erst_zeit IS NOT NULL AND e.zweit_zeit IS NULL AND NOT EXISTS ("
     "SELECT 1 FROM wiegescheine z WHERE z.station = e.station "
     "AND z.kennzeichen = e.kennzeichen AND z.erst_zeit = e.erst_zeit "
     "AND z.zweit_zeit IS NOT NULL)"},
    // Several gates: which station closed a visit. One row per visit, so a
    // visit is closed once in the whole plant.
    {"abschluesse",
     "CREATE TABLE IF NOT EXISTS abschluesse ({id}, "
     "erst_station TEXT NOT NULL, erst_datei TEXT NOT NULL, "
     "zweit_station TEXT NOT NULL, zweit_datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
     "UNIQUE (erst_station, erst_datei))"},
    {"abschluesse_zweit", "CREATE INDEX IF NOT EXISTS abschluesse_zweit ON abschluesse (zweit_station, zweit_datei)"},
    // A close made offline whose visit another station had closed meanwhile.
    {"abschluss_konflikte",
     "CREATE TABLE IF NOT EXISTS abschluss_konflikte ({id}, "
     "erst_station TEXT NOT NULL, erst_datei TEXT NOT NULL, "
     "zweit_station TEXT NOT NULL, zweit_datei TEXT NOT NULL, "
     "sieger_station TEXT NOT NULL, sieger_datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
     "UNIQUE (zweit_station, zweit_datei))"},
    // The office's users; only waage-buero --benutzer writes them.
    {"buero_benutzer",
     "CREATE TABLE IF NOT EXISTS buero_benutzer (name TEXT PRIMARY KEY, hash TEXT NOT NULL, geaendert TIMESTAMP)"},
};

void grundschema(Schemaarbeit& a)
{
    for (const Objekt& o : kGrundschema)
        if (!a.vorhanden(QLatin1String(o.name)))
            a.sql(QLatin1String(o.sql));
}

// Step 2: the trigram index of the office's search text on PostgreSQL. The
// extension pg_trgm belongs to the server, not to the store: where it is
// missing or the role may not create it, the store goes on without the
// index (the search works, only slower) and the version table says so.
// SQLite needs nothing: no index serves a LIKE '%...%' over a folded text.
void suchindex(Schemaarbeit& a)
{
    if (!a.pg() || a.vorhanden(QStringLiteral("wiegescheine_suchtext")))
        return;
    // The operator class where the extension lives, whatever the search path.
    const QString wo = QStringLiteral("SELECT quote_ident(n.nspname) FROM pg_catalog.pg_extension e JOIN "
                                      "pg_catalog.pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'pg_trgm'");
    QString schema = a.wert(wo);
    if (schema.isEmpty()) {
        QString warum;
        if (!a.entbehrlich([](Schemaarbeit& t) { t.sql(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")); },
                           warum)) {
            a.hinweis(QStringLiteral("Ohne Suchindex wiegescheine_suchtext: die Erweiterung pg_trgm lässt sich nicht "
                                     "anlegen (") +
                      warum +
                      QStringLiteral("). Die Suche des Büros geht auch so, über viele Jahre aber langsam. Nachholen "
                                     "(die Erweiterung als Eigentümer der Datenbank, den Index als Eigentümer der "
                                     "Tabellen): CREATE EXTENSION IF NOT EXISTS pg_trgm; CREATE INDEX "
                                     "wiegescheine_suchtext ON wiegescheine USING gin (") +
                      QLatin1String(kSuchtextPg) + QStringLiteral(" gin_trgm_ops);"));
            return;
        }
        schema = a.wert(wo);
    }
    a.sql(QStringLiteral("CREATE INDEX wiegescheine_suchtext ON wiegescheine USING gin (") + QLatin1String(kSuchtextPg) +
          QLatin1Char(' ') + schema + QStringLiteral(".gin_trgm_ops)"));
}

// Step 3: the office pages by key and reads long exports in the order of
// the names: a ticket's name (byte order on PostgreSQL too) and a station's
// journal by time, so one day of one station is a short range.
void bueroindizes(Schemaarbeit& a)
{
    const QString c = a.pg() ? QStringLiteral(" COLLATE \"C\"") : QString();
    if (!a.vorhanden(QStringLiteral("wiegescheine_name")))
        a.sql(QStringLiteral("CREATE INDEX wiegescheine_name ON wiegescheine (datei") + c + QStringLiteral(", station") + c
              + QStringLiteral(")"));
    if (!a.vorhanden(QStringLiteral("ereignisse_station_zeit")))
        a.sql(QStringLiteral("CREATE INDEX ereignisse_station_zeit ON ereignisse (station, zeit)"));
}

// Step 4: orders. An order is named by its number, which never changes; a
// ticket weighed against one has a row in auftrag_scheine (its first weighing
// and its booking), so what an order has weighed is always the sum over its
// tickets that count, and two gates booking at once both count. Quantities
// are kg and prices cents per t, so nothing is rounded in the store.
void auftraege(Schemaarbeit& a)
{
    // Each object only when missing: a store whose version table was lost
    // runs every step again.
    const std::pair<const char*, const char*> objekte[] = {
        {"auftraege",
         "CREATE TABLE auftraege ({id}, nummer TEXT NOT NULL UNIQUE, richtung TEXT NOT NULL, "
         "kunde TEXT NOT NULL, material TEXT NOT NULL, halter TEXT, baustelle TEXT, "
         "menge_kg BIGINT, preis_cent BIGINT, mwst_prozent INTEGER, gueltig_von DATE, gueltig_bis DATE, "
         "status TEXT NOT NULL, angelegt TIMESTAMP NOT NULL, angelegt_von TEXT NOT NULL, "
         "geaendert TIMESTAMP, geaendert_von TEXT)"},
        {"auftraege_status", "CREATE INDEX auftraege_status ON auftraege (status, nummer)"},
        {"auftrag_scheine",
         "CREATE TABLE auftrag_scheine ({id}, station TEXT NOT NULL, datei TEXT NOT NULL, auftrag TEXT NOT NULL, "
         "art TEXT NOT NULL, zeit TIMESTAMP NOT NULL, bediener TEXT, offline INTEGER NOT NULL DEFAULT 0, "
         "ueberschritten_kg BIGINT, UNIQUE (station, datei))"},
        {"auftrag_scheine_auftrag", "CREATE INDEX auftrag_scheine_auftrag ON auftrag_scheine (auftrag, art)"},
        // Changes of an order after its first weighing: who, when, old and new.
        {"auftrag_aenderungen",
         "CREATE TABLE auftrag_aenderungen ({id}, auftrag TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
         "benutzer TEXT NOT NULL, feld TEXT NOT NULL, alt TEXT, neu TEXT)"},
        {"auftrag_aenderungen_auftrag",
         "CREATE INDEX auftrag_aenderungen_auftrag ON auftrag_aenderungen (auftrag, zeit)"},
        // A booking made offline that took its order over the agreed quantity.
        {"auftrag_konflikte",
         "CREATE TABLE auftrag_konflikte ({id}, auftrag TEXT NOT NULL, station TEXT NOT NULL, datei TEXT NOT NULL, "
         "zeit TIMESTAMP NOT NULL, ueber_kg BIGINT NOT NULL, UNIQUE (station, datei))"},
    };
    for (const auto& [name, sql] : objekte)
        if (!a.vorhanden(QLatin1String(name)))
            a.sql(QLatin1String(sql));
    // The office's rights per user, one word each, comma-separated.
    const QString spalte = a.pg() ? QStringLiteral("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = "
                                                   "current_schema() AND table_name = 'buero_benutzer' AND column_name = 'rechte'")
                                  : QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('buero_benutzer') WHERE name = 'rechte'");
    if (a.wert(spalte) == QLatin1String("0"))
        a.sql(QStringLiteral("ALTER TABLE buero_benutzer ADD COLUMN rechte TEXT"));
}

// A new step: a function above and one line below with the next number.
// A step a released program has applied is never changed; a change of the
// schema is always a new step.
constexpr Schemaschritt kSchritte[] = {
    {1, "Wiegescheine, Journal, Stornos, Bilder, Hofliste, Abschlüsse, Büro-Benutzer", grundschema},
    {2, "Suchindex wiegescheine_suchtext (PostgreSQL mit pg_trgm)", suchindex},
    {3, "Indizes des Büros: Wiegescheine nach Name, Journal nach Station und Zeit", bueroindizes},
    {4, "Aufträge, ihre Wiegescheine, Änderungen und Konflikte; Rechte der Büro-Benutzer", auftraege},
};

constexpr bool lueckenlos()
{
    for (std::size_t i = 0; i < std::size(kSchritte); ++i)
        if (kSchritte[i].version != static_cast<int>(i) + 1)
            return false;
    return true;
}
static_assert(lueckenlos(), "the steps are numbered 1, 2, 3, ... in order");

} // namespace

void Schemaarbeit::sql(const QString& anweisung)
{
    QString s = anweisung;
    s.replace(QStringLiteral("{id}"), pg_ ? QStringLiteral("id BIGSERIAL PRIMARY KEY")
                                          : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT"));
    s.replace(QStringLiteral("{bytes}"), pg_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
    QSqlQuery q(db_);
    if (!q.exec(s))
        throw Schrittfehler(q.lastError());
}

QString Schemaarbeit::wert(const QString& abfrage)
{
    QSqlQuery q(db_);
    if (!q.exec(abfrage))
        throw Schrittfehler(q.lastError());
    return q.next() ? q.value(0).toString() : QString();
}

bool Schemaarbeit::vorhanden(const QString& name)
{
    return objekt_vorhanden(db_, pg_, name);
}

bool Schemaarbeit::entbehrlich(const std::function<void(Schemaarbeit&)>& teil, QString& warum)
{
    const QString name = QStringLiteral("entbehrlich_%1").arg(++sicherungen_);
    sql(QStringLiteral("SAVEPOINT ") + name);
    try {
        teil(*this);
    } catch (const ZentraleFehler& e) {
        warum = QString::fromStdString(e.what());
        sql(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
        sql(QStringLiteral("RELEASE SAVEPOINT ") + name);
        return false;
    }
    sql(QStringLiteral("RELEASE SAVEPOINT ") + name);
    return true;
}

QStringList Schemaarbeit::hinweise_nehmen()
{
    return std::exchange(hinweise_, {});
}

std::span<const Schemaschritt> Zentrale_schemaschritte()
{
    return kSchritte;
}

int Zentrale_schemaversion()
{
    return kSchritte[std::size(kSchritte) - 1].version;
}

int Schemaversion_lesen(QSqlDatabase& db)
{
    return version_lesen(db, ist_pg(db));
}

Schemastand Schema_anheben(QSqlDatabase& db, std::span<const Schemaschritt> schritte)
{
    const bool pg = ist_pg(db);
    const int ziel = schritte.empty() ? 0 : schritte.back().version;
    Schemastand stand;
    // Read without a lock first: a store at this version is not written to,
    // so a role that may only read and insert works against it.
    stand.vorher = stand.nachher = version_lesen(db, pg);
    nicht_neuer(stand.vorher, ziel);
    if (stand.vorher == ziel)
        return stand;

    Umstellung umstellung(db, pg);
    // Another program may have done it while this one waited for the lock.
    stand.vorher = stand.nachher = version_lesen(db, pg);
    nicht_neuer(stand.vorher, ziel);
    if (stand.vorher == ziel) {
        umstellung.bestaetigen();
        return stand;
    }
    Schemaarbeit arbeit(db, pg);
    int schritt = 0;
    const char* inhalt = "Versionstabelle";
    try {
        if (pg) {
            // Building an index over years of tickets may take minutes, and
            // cancelling it would only start it over; waiting for a table
            // another session holds is still bounded.
            arbeit.sql(QStringLiteral("SET LOCAL statement_timeout = 0"));
            arbeit.sql(QStringLiteral("SET LOCAL lock_timeout = '60s'"));
        }
        if (!arbeit.vorhanden(QStringLiteral("schema_version"))) {
            arbeit.sql(QStringLiteral("CREATE TABLE schema_version (version INTEGER PRIMARY KEY, inhalt TEXT NOT NULL, "
                                      "zeit TIMESTAMP NOT NULL, hinweis TEXT)"));
            // Every role that reaches the store must read its version.
            if (pg)
                arbeit.sql(QStringLiteral("GRANT SELECT ON schema_version TO PUBLIC"));
        }
        for (const Schemaschritt& s : schritte) {
            if (s.version <= stand.vorher)
                continue;
            schritt = s.version;
            inhalt = s.inhalt;
            s.anwenden(arbeit);
            const QStringList hinweise = arbeit.hinweise_nehmen();
            QSqlQuery q(db);
            q.prepare(pg ? QStringLiteral("INSERT INTO schema_version (version, inhalt, zeit, hinweis) "
                                          "VALUES (?, ?, CAST(? AS TIMESTAMP), ?)")
                         : QStringLiteral("INSERT INTO schema_version (version, inhalt, zeit, hinweis) VALUES (?, ?, ?, ?)"));
            q.addBindValue(s.version);
            q.addBindValue(QString::fromUtf8(s.inhalt));
            q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            q.addBindValue(hinweise.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(hinweise.join(u'\n')));
            if (!q.exec())
                throw Schrittfehler(q.lastError());
            stand.hinweise << hinweise;
        }
        umstellung.bestaetigen();
    } catch (const ZentraleFehler& e) {
        QString text = QStringLiteral("Die Zentrale %1 kann nicht auf Schemaversion %2 gebracht werden (%3%4): %5. "
                                      "Es wurde nichts geändert.")
                           .arg(stand.vorher ? QStringLiteral("mit Schemaversion %1").arg(stand.vorher)
                                             : QStringLiteral("ohne Schemaversion"))
                           .arg(ziel)
                           .arg(schritt ? QStringLiteral("Schritt %1, ").arg(schritt) : QString())
                           .arg(QString::fromUtf8(inhalt))
                           .arg(QString::fromStdString(e.what()));
        if (const auto* f = dynamic_cast<const Schrittfehler*>(&e); f && f->rechte())
            text += QStringLiteral(" Ein Verwalter verbindet ein Programm dieser Version einmal mit einer Rolle, die "
                                   "Tabellen anlegen darf (etwa der Eigentümerin der Datenbank); danach genügen die "
                                   "Rechte zum Lesen und Einfügen.");
        throw ZentraleFehler(text.toStdString(), e.art(), e.kurz());
    }
    stand.nachher = ziel;
    return stand;
}

void Zentrale_schema_anlegen(QSqlDatabase& db)
{
    for (const QString& h : Schema_anheben(db, Zentrale_schemaschritte()).hinweise)
        qWarning("Zentrale: %s", qPrintable(h));
}
