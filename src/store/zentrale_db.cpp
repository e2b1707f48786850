/*
 * Opens and closes named Qt SQL connections to the store, on SQLite or PostgreSQL, and turns
 * failures into errors whose text has passwords masked. Zentrale_Verbindung holds one such
 * connection for its owner: the first use opens it and sets up the schema, and trennen or the
 * destructor gives it back. Qt ties a connection to the thread that opened it, so use and closing
 * belong in that same thread.
 */
#include "store/zentrale_db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The wait for a server that does not answer, and for a statement that hangs.
constexpr int kVerbindenSekunden = 5;
// PostgreSQL reads a statement_timeout without a unit as milliseconds.
constexpr int kAnweisungMillisekunden = 20000;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// A value in a libpq connection string, quoted as the driver quotes its own.
QString pg_wert(const std::string& wert)
{
    QString w = qs(wert);
    // Backslashes go first; otherwise the ones put before quotes would be doubled in turn. The
    // text a'b becomes 'a\'b'.
    w.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    w.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + w + QLatin1Char('\'');
}

} // namespace

QString Zentrale_fehlertext(const QString& text, const Zentrale_Ort& ort)
{
    QString t = text.simplified();
    if (ort.postgres) {
        // libpq does not echo passwords, but a message may quote the URL.
        try {
            const Pg_Verbindung v = Pg_Url_zerlegen(ort.url);
            // Replacing an empty text would put the stars between all the characters of the
            // message.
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
                                          : "Der SQLite-Treiber von Qt fehlt (Paket libqt6sql6-sqlite).",
                             ZentraleFehler::Art::fehler, "Treiber fehlt");
    if (QSqlDatabase::contains(verbindungsname))
        QSqlDatabase::removeDatabase(verbindungsname);
    QSqlDatabase db = QSqlDatabase::addDatabase(treiber, verbindungsname);
    if (ort.postgres) {
        Pg_Verbindung v;
        try {
            v = Pg_Url_zerlegen(ort.url);
        } catch (const std::invalid_argument& e) {
            throw ZentraleFehler(e.what(), ZentraleFehler::Art::fehler, "Adresse ungültig");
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
        // Each pair is a copy, so the timeout appended to `wert` below goes into the connect
        // options and leaves v.parameter as it was.
        for (auto [name, wert] : v.parameter) {
            // The driver turns ';' into the separator of the connection string.
            if (wert.find(';') != std::string::npos)
                throw ZentraleFehler("Die Adresse der Zentrale \"" + Url_ohne_Passwort(ort.url) +
                                     "\" hat einen Parameter mit \";\".");
            if (name == "connect_timeout")
                verbinden_gesetzt = true;
            if (name == "options") {
                optionen_gesetzt = true;
                // Options from the URL are kept and only completed: "-c search_path=x" becomes "-c
                // search_path=x -c statement_timeout=20000". A timeout named there stays as it is.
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
        const QSqlError fehler = db.lastError();
        const QString grund = Zentrale_fehlertext(fehler.text(), ort);
        // The error was copied above, so the handle can go. It must go before removeDatabase,
        // which warns of a connection still in use while a handle exists.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(verbindungsname);
        // Whatever the driver says, nothing was reached that could refuse a statement.
        const Zentralegrund g = Zentralegrund_bestimmen(true, fehler.nativeErrorCode(), fehler.text());
        throw ZentraleFehler("Die Zentrale kann nicht geöffnet werden: " + grund.toStdString(),
                             ZentraleFehler::Art::nicht_erreichbar, g.kurz);
    }
    if (!ort.postgres) {
        // WAL lets readers go on beside a writer; synchronous=FULL syncs the log at each commit,
        // so a commit outlasts a power cut.
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    return db;
}

void Zentrale_schliessen(const QString& verbindungsname)
{
    {
        // With false the lookup does not open a closed connection just to close it again. The
        // block ends the handle's life before the name is removed; an unknown name gives an
        // invalid handle and is passed over.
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
    // Makes a second call harmless, as when the destructor follows an explicit trennen.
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
            // Runs once per opening, not per call. If it throws, trennen empties db_ again, so the
            // next call starts from the beginning instead of handing out a connection whose schema
            // was not brought up to date.
            Zentrale_schema_anlegen(*db_);
        } catch (...) {
            trennen();
            throw;
        }
    }
    return *db_;
}
