#pragma once
// The central store through Qt SQL: one code path for SQLite (QSQLITE) and
// PostgreSQL (QPSQL).
#include "store/zentrale_fehler.h"
#include "store/zentrale_ort.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

// A new connection under `verbindungsname` (one per thread). Throws ZentraleFehler.
// PostgreSQL gets a connect timeout and a statement timeout unless the URL
// names its own, so a hanging server costs a bounded wait.
QSqlDatabase Zentrale_oeffnen(const Zentrale_Ort& ort, const QString& verbindungsname);

// Brings the store's schema to this program's version (zentrale_schema.h):
// creates what a fresh or older store lacks, all under one lock; a store
// already at this version is only read, so a role that may not create tables
// works against one an administrator has set up. A store newer than the
// program is refused and left as it is. Throws ZentraleFehler.
void Zentrale_schema_anlegen(QSqlDatabase& db);

// Closes the connection and forgets its name.
void Zentrale_schliessen(const QString& verbindungsname);

// The store's last error as one German line without a password.
QString Zentrale_fehlertext(const QString& text, const Zentrale_Ort& ort);

// The placeholder of a bound "yyyy-mm-dd hh:mm:ss" text compared with a
// TIMESTAMP column: PostgreSQL needs the cast, SQLite compares the text.
QString Zeitparameter(const Zentrale_Ort& ort);

// A connection of one thread, opened on first use with the schema brought to
// this program's version, and closed with its owner. After `trennen` the next use opens anew.
class Zentrale_Verbindung {
public:
    Zentrale_Verbindung(Zentrale_Ort ort, QString verbindungsname);
    ~Zentrale_Verbindung();
    Zentrale_Verbindung(const Zentrale_Verbindung&) = delete;
    Zentrale_Verbindung& operator=(const Zentrale_Verbindung&) = delete;

    // Throws ZentraleFehler; nothing stays open after a failure.
    QSqlDatabase& db();
    // Open now, without opening it.
    QSqlDatabase* offen() { return db_ && db_->isOpen() ? db_.get() : nullptr; }
    void trennen();

private:
    Zentrale_Ort ort_;
    QString verbindungsname_;
    std::unique_ptr<QSqlDatabase> db_;
};
