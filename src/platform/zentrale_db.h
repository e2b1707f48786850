#pragma once
// The central store through Qt SQL: one code path for SQLite (QSQLITE) and
// PostgreSQL (QPSQL).
#include "store/zentrale_ort.h"

#include <QSqlDatabase>
#include <QString>
#include <stdexcept>

// German, never a password.
class ZentraleFehler : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// A new connection under `verbindungsname` (one per thread). Throws ZentraleFehler.
// PostgreSQL gets a connect timeout and a statement timeout unless the URL
// names its own, so a hanging server costs a bounded wait.
QSqlDatabase Zentrale_oeffnen(const Zentrale_Ort& ort, const QString& verbindungsname);

// Creates the tables wiegescheine, ereignisse, the indexes and the view hofliste when missing.
void Zentrale_schema_anlegen(QSqlDatabase& db);

// Closes the connection and forgets its name.
void Zentrale_schliessen(const QString& verbindungsname);

// The store's last error as one German line without a password.
QString Zentrale_fehlertext(const QString& text, const Zentrale_Ort& ort);
