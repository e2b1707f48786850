#pragma once
// Stores for the tests: a fresh SQLite file, or a schema of its own in the
// PostgreSQL that WAAGE_TEST_PG names, so tests in parallel never meet.
#include "store/zentrale_db.h"
#include "store/zentrale_schema.h"

#include <QSqlQuery>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

inline std::optional<std::string> test_pg_url()
{
    const char* url = std::getenv("WAAGE_TEST_PG");
    if (!url || !*url)
        return std::nullopt;
    return std::string(url);
}

inline std::string url_mit_suchpfad(const std::string& url, const std::string& schema)
{
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-c%20search_path%3D" + schema;
}

// Creates the schema `schema` (dropping an old one of that name) and returns
// a URL whose connections work inside it.
inline std::string pg_schema_anlegen(const std::string& basis_url, const std::string& schema)
{
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = basis_url;
    {
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("schema_anlegen"));
        QSqlQuery q(db);
        // The schema's steps put pg_trgm where the store's tables are when
        // the database lacks it; here that would be a test's schema, whose
        // DROP ... CASCADE took the other tests' search indexes with it. So
        // it goes into public once, under the lock the steps take.
        q.exec(QStringLiteral("BEGIN"));
        q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kSchemasperre));
        q.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm SCHEMA public"));
        q.exec(QStringLiteral("COMMIT"));
        q.exec(QString::fromStdString("DROP SCHEMA IF EXISTS " + schema + " CASCADE"));
        q.exec(QString::fromStdString("CREATE SCHEMA " + schema));
    }
    Zentrale_schliessen(QStringLiteral("schema_anlegen"));
    return url_mit_suchpfad(basis_url, schema);
}

// The same with a name of its own for each call of this process.
inline std::string test_pg_schema(const std::string& basis_url, const std::string& name)
{
    static std::atomic<int> zaehler{0};
    return pg_schema_anlegen(basis_url,
                             "t_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(zaehler++));
}

#define PG_ODER_UEBERSPRINGEN(url)                                                               \
    const auto url##_opt = test_pg_url();                                                        \
    if (!url##_opt)                                                                              \
        GTEST_SKIP() << "WAAGE_TEST_PG ist nicht gesetzt (tools/test.sh startet PostgreSQL als root)"; \
    const std::string url = *url##_opt
