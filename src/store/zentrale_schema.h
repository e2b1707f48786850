#pragma once
// The central store's schema as numbered steps with a version table
// (schema_version, one row per step applied). A program brings the store up
// to the newest step it knows: every pending step in one transaction under
// one lock, so gates and office servers starting together never race; a
// store newer than the program is refused and left as it is. Whatever later
// steps add, schema_version keeps its column `version`: every older program
// reads MAX(version) to know it must refuse.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

// The lock every program takes before it reads the version to change it
// (pg_advisory_xact_lock; SQLite takes its write lock with BEGIN IMMEDIATE).
inline constexpr qint64 kSchemasperre = 0x5761616765536368; // "WaageSch"

// The four fields the office searches as one text, a line each. The office
// compares its search text with this expression; the trigram index
// wiegescheine_suchtext is built on it, so both must stay the same text.
inline constexpr const char* kSuchtextPg =
    "(COALESCE(kennzeichen, '') || E'\\n' || COALESCE(halter, '') || E'\\n' || COALESCE(kunde, '') || E'\\n' || "
    "COALESCE(material, ''))";

// What a step works with: the connection inside the migration's transaction.
class Schemaarbeit {
public:
    Schemaarbeit(QSqlDatabase& db, bool pg) : db_(db), pg_(pg) {}
    bool pg() const { return pg_; }
    // Runs one statement. "{id}" becomes the engine's key column, "{bytes}"
    // its byte type. Throws ZentraleFehler with the driver's text.
    void sql(const QString& anweisung);
    // The first column of the first row, or an empty text.
    QString wert(const QString& abfrage);
    // Whether a table, view or index of that name is where the store's
    // queries find it (read from the catalogue, not from a cache).
    bool vorhanden(const QString& name);
    // Runs `teil` as a part the store can do without: when it fails, only
    // the part is undone and `false` returned; the caller notes why.
    bool entbehrlich(const std::function<void(Schemaarbeit&)>& teil, QString& grund);
    // A note for the step's row in the version table and the program's log.
    void hinweis(const QString& text) { hinweise_ << text; }
    QStringList hinweise_nehmen();

private:
    QSqlDatabase& db_;
    bool pg_;
    QStringList hinweise_;
    int sicherungen_ = 0;
};

struct Schemaschritt {
    int version;          // 1, 2, 3, ... in order
    const char* inhalt;   // what the step brings, for the version table
    void (*anwenden)(Schemaarbeit&);
};

// The steps this program knows, oldest first.
std::span<const Schemaschritt> Zentrale_schemaschritte();
// The newest version this program knows.
int Zentrale_schemaversion();

// The store's version: 0 when it has no version table (empty, or made by a
// program before the versions). Throws ZentraleFehler.
int Schemaversion_lesen(QSqlDatabase& db);

struct Schemastand {
    int vorher = 0;
    int nachher = 0;
    QStringList hinweise; // parts a step did without, and why
};

// Brings the store to the last of `schritte`. When it already has that
// version nothing is written and no lock is taken. Throws ZentraleFehler when
// the store is newer or a step fails; then nothing has changed.
Schemastand Schema_anheben(QSqlDatabase& db, std::span<const Schemaschritt> schritte);
