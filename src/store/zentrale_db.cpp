#include "store/zentrale_db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The wait for a server that does not answer, and for a statement that hangs.
constexpr int kVerbindenSekunden = 5;
constexpr int kAnweisungMillisekunden = 20000;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// A value in a libpq connection string, quoted as the driver quotes its own.
QString pg_wert(const std::string& wert)
{
    QString w = qs(wert);
    w.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    w.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + w + QLatin1Char('\'');
}

bool hat_tabelle(QSqlDatabase& db, const QString& name)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1 FROM %1 WHERE 1 = 0").arg(name));
}

void ausfuehren(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw ZentraleFehler("Die Tabellen der Zentrale können nicht angelegt werden: " +
                             q.lastError().text().simplified().toStdString());
}

// A ticket's day is that of its last weighing; the office reads periods and
// their order through this index.
const char* const kZeitpunktIndex =
    "wiegescheine_zeitpunkt ON wiegescheine ((COALESCE(zweit_zeit, erst_zeit)), id)";

// Stores made before the index existed get it from the first gate that may
// create it; a role that may only insert leaves it to the administrator.
void zeitpunkt_index_nachruesten(QSqlDatabase& db, bool pg)
{
    QSqlQuery q(db);
    const bool da = q.exec(pg ? QStringLiteral("SELECT to_regclass('wiegescheine_zeitpunkt') IS NOT NULL")
                              : QStringLiteral("SELECT COUNT(*) > 0 FROM sqlite_master WHERE type = 'index' "
                                               "AND name = 'wiegescheine_zeitpunkt'")) &&
                    q.next() && q.value(0).toBool();
    if (!da)
        QSqlQuery(db).exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(kZeitpunktIndex));
}

} // namespace

QString Zentrale_fehlertext(const QString& text, const Zentrale_Ort& ort)
{
    QString t = text.simplified();
    if (ort.postgres) {
        // libpq does not echo passwords, but a message may quote the URL.
        try {
            const Pg_Verbindung v = Pg_Url_zerlegen(ort.url);
            if (!v.passwort.empty())
                t.replace(qs(v.passwort), QStringLiteral("***"));
        } catch (const std::invalid_argument&) {
        }
        t.replace(qs(ort.url), qs(Url_ohne_Passwort(ort.url)));
    }
    return t;
}

QSqlDatabase Zentrale_oeffnen(const Zentrale_Ort& ort, const QString& verbindungsname)
{
    const QString treiber = ort.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(treiber))
        throw ZentraleFehler(ort.postgres ? "Der PostgreSQL-Treiber von Qt fehlt (Paket libqt6sql6-psql)."
                                          : "Der SQLite-Treiber von Qt fehlt (Paket libqt6sql6-sqlite).");
    if (QSqlDatabase::contains(verbindungsname))
        QSqlDatabase::removeDatabase(verbindungsname);
    QSqlDatabase db = QSqlDatabase::addDatabase(treiber, verbindungsname);
    if (ort.postgres) {
        Pg_Verbindung v;
        try {
            v = Pg_Url_zerlegen(ort.url);
        } catch (const std::invalid_argument& e) {
            throw ZentraleFehler(e.what());
        }
        db.setHostName(qs(v.host));
        db.setDatabaseName(qs(v.datenbank));
        db.setUserName(qs(v.benutzer));
        db.setPassword(qs(v.passwort));
        if (!v.port.empty())
            db.setPort(std::stoi(v.port));
        QStringList optionen;
        bool verbinden_gesetzt = false;
        bool optionen_gesetzt = false;
        for (auto [name, wert] : v.parameter) {
            // The driver turns ';' into the separator of the connection string.
            if (wert.find(';') != std::string::npos)
                throw ZentraleFehler("Die Adresse der Zentrale \"" + Url_ohne_Passwort(ort.url) +
                                     "\" hat einen Parameter mit \";\".");
            if (name == "connect_timeout")
                verbinden_gesetzt = true;
            if (name == "options") {
                optionen_gesetzt = true;
                if (wert.find("statement_timeout") == std::string::npos)
                    wert += " -c statement_timeout=" + std::to_string(kAnweisungMillisekunden);
            }
            optionen << qs(name) + QLatin1Char('=') + pg_wert(wert);
        }
        if (!verbinden_gesetzt)
            optionen << QStringLiteral("connect_timeout=%1").arg(kVerbindenSekunden);
        if (!optionen_gesetzt)
            optionen << QStringLiteral("options='-c statement_timeout=%1'").arg(kAnweisungMillisekunden);
        db.setConnectOptions(optionen.join(QLatin1Char(';')));
    } else {
        db.setDatabaseName(QString::fromStdString(ort.sqlite_datei.string()));
        // Another process (the office, an --abgleich) may hold the file for a moment.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        const QString grund = Zentrale_fehlertext(db.lastError().text(), ort);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(verbindungsname);
        throw ZentraleFehler("Die Zentrale kann nicht geöffnet werden: " + grund.toStdString());
    }
    if (!ort.postgres) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    return db;
}

void Zentrale_schliessen(const QString& verbindungsname)
{
    {
        QSqlDatabase db = QSqlDatabase::database(verbindungsname, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(verbindungsname);
}

QString Zeitparameter(const Zentrale_Ort& ort)
{
    return ort.postgres ? QStringLiteral("CAST(? AS TIMESTAMP)") : QStringLiteral("?");
}

Zentrale_Verbindung::Zentrale_Verbindung(Zentrale_Ort ort, QString verbindungsname)
    : ort_(std::move(ort)), verbindungsname_(std::move(verbindungsname))
{
}

Zentrale_Verbindung::~Zentrale_Verbindung()
{
    trennen();
}

void Zentrale_Verbindung::trennen()
{
    if (!db_)
        return;
    db_.reset(); // no handle of ours may outlive the name
    Zentrale_schliessen(verbindungsname_);
}

QSqlDatabase& Zentrale_Verbindung::db()
{
    if (!db_) {
        db_ = std::make_unique<QSqlDatabase>(Zentrale_oeffnen(ort_, verbindungsname_));
        try {
            Zentrale_schema_anlegen(*db_);
        } catch (...) {
            trennen();
            throw;
        }
    }
    return *db_;
}

void Zentrale_schema_anlegen(QSqlDatabase& db, Schemaumfang umfang)
{
    // Only what is missing is created, so a gate whose role may only insert
    // and select works against a store an administrator has set up.
    const bool pg = db.driverName() == QLatin1String("QPSQL");
    const QString id = pg ? QStringLiteral("id BIGSERIAL PRIMARY KEY")
                          : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
    for (int versuch = 0; versuch < 2; ++versuch) {
        try {
            if (!hat_tabelle(db, QStringLiteral("wiegescheine")))
                ausfuehren(db, QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS wiegescheine (%1, "
                    "station TEXT NOT NULL, datei TEXT NOT NULL, "
                    "kennzeichen TEXT, halter TEXT, kunde TEXT, material TEXT, zusatz TEXT, "
                    "erst_zeit TIMESTAMP, erst_gewicht BIGINT, erst_waage TEXT, erst_nummer TEXT, "
                    "zweit_zeit TIMESTAMP, zweit_gewicht BIGINT, zweit_waage TEXT, zweit_nummer TEXT, "
                    "netto BIGINT, bediener TEXT, betriebsart TEXT, inhalt TEXT NOT NULL, "
                    "UNIQUE (station, datei))").arg(id));
            if (!hat_tabelle(db, QStringLiteral("ereignisse")))
                ausfuehren(db, QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS ereignisse (%1, "
                    "station TEXT NOT NULL, nr BIGINT NOT NULL, zeit TIMESTAMP NOT NULL, "
                    "bediener TEXT, art TEXT NOT NULL, text TEXT, pruefwert TEXT NOT NULL, "
                    "UNIQUE (station, nr))").arg(id));
            if (!hat_tabelle(db, QStringLiteral("stornos"))) {
                ausfuehren(db, QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS stornos (%1, "
                    "station TEXT NOT NULL, datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
                    "bediener TEXT, grund TEXT NOT NULL, ersatz TEXT, "
                    "UNIQUE (station, datei))").arg(id));
                ausfuehren(db, QStringLiteral("CREATE INDEX IF NOT EXISTS stornos_ersatz ON stornos (station, ersatz)"));
            }
            // The camera's pictures of the weighings, by station and picture file.
            if (!hat_tabelle(db, QStringLiteral("bilder"))) {
                ausfuehren(db, QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS bilder (%1, "
                    "station TEXT NOT NULL, datei TEXT NOT NULL, schein TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
                    "sha256 TEXT NOT NULL, jpeg %2 NOT NULL, "
                    "UNIQUE (station, datei))").arg(id, pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
                ausfuehren(db, QStringLiteral("CREATE INDEX IF NOT EXISTS bilder_schein ON bilder (station, schein)"));
            }
            if (!hat_tabelle(db, QStringLiteral("hofliste"))) {
                for (const char* index : {
                         "wiegescheine_erst_zeit ON wiegescheine (erst_zeit)",
                         "wiegescheine_zweit_zeit ON wiegescheine (zweit_zeit)",
                         "wiegescheine_kennzeichen ON wiegescheine (kennzeichen)",
                         "wiegescheine_kunde ON wiegescheine (kunde)",
                         "wiegescheine_material ON wiegescheine (material)",
                         kZeitpunktIndex,
                         "ereignisse_zeit ON ereignisse (zeit)"})
                    ausfuehren(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(index));
                // A vehicle is inside while its first weighing has no second one
                // (the second ticket repeats the first weighing's plate and time).
                ausfuehren(db, QStringLiteral(
                    "CREATE VIEW hofliste AS "
                    "SELECT e.station, e.kennzeichen, e.halter, e.kunde, e.material, e.zusatz, "
                    "e.erst_zeit, e.erst_gewicht, e.erst_waage, e.erst_nummer, e.bediener, e.datei "
                    "FROM wiegescheine e WHERE e.erst_zeit IS NOT NULL AND e.zweit_zeit IS NULL AND NOT EXISTS ("
                    "SELECT 1 FROM wiegescheine z WHERE z.station = e.station "
                    "AND z.kennzeichen = e.kennzeichen AND z.erst_zeit = e.erst_zeit "
                    "AND z.zweit_zeit IS NOT NULL)"));
            }
            // Several gates: which station closed a visit. One row per visit,
            // so a visit is closed once in the whole plant.
            if (!hat_tabelle(db, QStringLiteral("abschluesse"))) {
                ausfuehren(db, QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS abschluesse (%1, "
                    "erst_station TEXT NOT NULL, erst_datei TEXT NOT NULL, "
                    "zweit_station TEXT NOT NULL, zweit_datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
                    "UNIQUE (erst_station, erst_datei))").arg(id));
                ausfuehren(db, QStringLiteral(
                    "CREATE INDEX IF NOT EXISTS abschluesse_zweit ON abschluesse (zweit_station, zweit_datei)"));
            }
            // A close made offline whose visit another station had closed meanwhile.
            if (!hat_tabelle(db, QStringLiteral("abschluss_konflikte")))
                ausfuehren(db, QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS abschluss_konflikte (%1, "
                    "erst_station TEXT NOT NULL, erst_datei TEXT NOT NULL, "
                    "zweit_station TEXT NOT NULL, zweit_datei TEXT NOT NULL, "
                    "sieger_station TEXT NOT NULL, sieger_datei TEXT NOT NULL, zeit TIMESTAMP NOT NULL, "
                    "UNIQUE (zweit_station, zweit_datei))").arg(id));
            zeitpunkt_index_nachruesten(db, pg);
            break;
        } catch (const ZentraleFehler&) {
            // Another gate may have created the same table a moment ago.
            if (versuch == 1)
                throw;
        }
    }
    if (umfang == Schemaumfang::Mit_Buerobenutzern) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS buero_benutzer (name TEXT PRIMARY KEY, hash TEXT NOT NULL, "
                                   "geaendert TIMESTAMP)")))
            throw ZentraleFehler("Abfrage der zentralen Datenbank fehlgeschlagen: " +
                                 q.lastError().text().toStdString());
    }
}
