// Server time of the office pages against a filled central store: 100,000
// tickets in SQLite and, when WAAGE_TEST_PG names a database, 1,000,000 in
// PostgreSQL (kept in the schema buero_bench between runs).
#include "office/buero.h"
#include "office/kette.h"
#include "store/buero_speicher.h"
#include "store/zentrale_db.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlError>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Times whole page requests against filled ticket stores by calling the page handler directly,
// with no HTTP server between. For each store, main has bereitstellen refill it if the ticket
// count is off, build the handler and open a session; anmelden then registers the pages as
// benchmarks, and seite repeats one request with that session's cookie. The registered benchmarks
// keep plain pointers to the stores in main, so these must stay in place until the runs are over.
// Wall time stands still at an evening that matches the filled tickets, while the monotonic clock
// runs on.
class Benchuhr : public Uhr {
public:
    Zeitpunkt monoton() const override { return std::chrono::steady_clock::now(); }
    std::string lokal() const override { return "2026-12-14 18:30:00"; }
};

void ausfuehren(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql));
        std::exit(1);
    }
}

// A failed count gives -1, which matches no wanted number, so bereitstellen fills the store anew.
long long zeilen(QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Vehicle visits of two tickets each (the second repeats the first weighing),
// one every `minuten` back from the evening of 14.12.2026; the newest five
// visits are still inside.
void fuellen(QSqlDatabase& db, long long anzahl, int minuten, bool pg)
{
    // Integer division gives rows 2j-1 and 2j the same visit j: i = 11 and i = 12 both yield 6.
    // Plate, material and first weighing are computed from j, so both tickets agree on them.
    const QString j = QStringLiteral("((i + 1) / 2)");
    const QString erst = pg ? QStringLiteral("TIMESTAMP '2026-12-14 18:00:00' - %1 * INTERVAL '%2 minutes'").arg(j).arg(minuten)
                            : QStringLiteral("datetime('2026-12-14 18:00:00', '-' || (%1 * %2) || ' minutes')").arg(j).arg(minuten);
    const QString zweit = pg ? QStringLiteral("(%1) + INTERVAL '25 minutes'").arg(erst)
                             : QStringLiteral("datetime(%1, '+25 minutes')").arg(erst);
    // Only the even row of a visit older than the newest five gets a second weighing: i = 12 is
    // the first, and i = 10 (visit 5) stays open.
    const QString zweites = QStringLiteral("(i % 2 = 0 AND %1 > 5)").arg(j);
    const QString quelle = pg ? QStringLiteral("FROM generate_series(1, %1) AS n(i)").arg(anzahl)
                              : QStringLiteral("FROM n");
    const QString mit = pg ? QString()
                           : QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(anzahl);
    const QString verkettet = QStringLiteral("'HH-' || (%1 % 9000)").arg(j);
    // The seven strings go in with a single arg() call, which does not search inserted text for
    // markers again. The SQL modulo needs the blank after its %, or Qt would take it for a marker.
    const QString sql = QStringLiteral(
        "INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, erst_zeit, "
        "erst_gewicht, erst_waage, zweit_zeit, zweit_gewicht, zweit_waage, netto, bediener, betriebsart, inhalt) %1"
        "SELECT 'Tor ' || (%2 % 3 + 1), 'bench ' || i || '.txt', %3, 'Spedition ' || (%2 % 50), 'Kunde ' || (%2 % 200), "
        "CASE %2 % 4 WHEN 0 THEN 'Kies 0/32' WHEN 1 THEN 'Sand' WHEN 2 THEN 'Erde' ELSE 'Schotter' END, '', %4, 31000, 'A', "
        "CASE WHEN %5 THEN %6 END, CASE WHEN %5 THEN 11000 END, CASE WHEN %5 THEN 'B' END, "
        "CASE WHEN %5 THEN 20000 END, 'Bench', 'simuliert', 'inhalt ' || i %7")
                            .arg(mit, j, verkettet, erst, zweites, zweit, quelle);
    ausfuehren(db, sql);
    // Without this the planner would work from statistics taken before the bulk load.
    if (pg)
        ausfuehren(db, QStringLiteral("ANALYZE wiegescheine"));
}

struct Speicher {
    // Declared before buero, which is built on it, so that buero is destroyed first. Moving a
    // Speicher leaves both objects at their heap addresses.
    std::unique_ptr<Speicherquelle> quelle;
    std::unique_ptr<Buero> buero;
    std::string cookie;
};

Benchuhr uhr;

Speicher bereitstellen(const Zentrale_Ort& ort, long long anzahl, int minuten)
{
    {
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("fuellen"));
        Zentrale_schema_anlegen(db);
        // The count alone decides: a kept PostgreSQL schema with the right number of tickets is
        // reused as it is, even after a change to fuellen.
        if (zeilen(db) != anzahl) {
            std::fprintf(stderr, "filling %lld tickets ...\n", anzahl);
            ausfuehren(db, QStringLiteral("DELETE FROM wiegescheine"));
            fuellen(db, anzahl, minuten, ort.postgres);
        }
    }
    Zentrale_schliessen(QStringLiteral("fuellen"));
    Speicher s;
    s.quelle = std::make_unique<Speicherquelle>(ort, Journalkette_fortsetzen);
    s.buero = std::make_unique<Buero>(*s.quelle, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); });
    s.cookie = "sitzung=" + s.buero->sitzungen().anlegen("bench", uhr.monoton());
    // The yard is read from the view once per server start; measured apart.
    const auto t0 = std::chrono::steady_clock::now();
    s.quelle->hofliste();
    std::fprintf(stderr, "first read of the yard: %.0f ms\n",
                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    return s;
}

void seite(benchmark::State& state, Speicher* s, std::string pfad)
{
    const auto frage = pfad.find('?');
    // Without a '?', substr(0, npos) is the whole path and the query stays empty, as for "/".
    const Anfrage a{"GET", pfad.substr(0, frage), frage == std::string::npos ? "" : pfad.substr(frage + 1), "", s->cookie};
    for (auto _ : state) {
        const Antwort r = s->buero->bearbeiten(a);
        if (r.status != 200)
            state.SkipWithError(("status " + std::to_string(r.status)).c_str());
        benchmark::DoNotOptimize(r.koerper.data());
    }
}

void anmelden(const std::string& name, Speicher* s)
{
    const std::pair<const char*, const char*> seiten[] = {
        {"overview", "/"},
        {"search_day", "/wiegescheine?von=14.12.2026&bis=14.12.2026&suche=kies"},
        {"search_month_plate", "/wiegescheine?von=14.11.2026&bis=14.12.2026&suche=HH-12"},
        {"search_month_material", "/wiegescheine?von=14.11.2026&bis=14.12.2026&suche=kies"},
        {"search_month_page3", "/wiegescheine?von=14.11.2026&bis=14.12.2026&seite=3"},
        {"ticket", "/wiegeschein/1000"},
    };
    for (const auto& [art, pfad] : seiten)
        benchmark::RegisterBenchmark((name + "/" + art).c_str(), seite, s, std::string(pfad))
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string vorlage = (fs::temp_directory_path() / "office-bench-XXXXXX").string();
    if (!::mkdtemp(vorlage.data()))
        return 1;
    const fs::path ordner = vorlage;
    fs::create_directories(ordner / "Daten");
    Speicher sqlite = bereitstellen(Zentrale_Ort_bestimmen("", ordner), 100000, 20);
    anmelden("sqlite_100k", &sqlite);

    Speicher pg;
    if (const char* url = std::getenv("WAAGE_TEST_PG"); url && *url) {
        const std::string basis = url;
        {
            // The schema has to exist before the tables are made, because the next connection only
            // names it in its search_path.
            QSqlDatabase db = Zentrale_oeffnen(Zentrale_Ort_bestimmen(basis, ordner), QStringLiteral("schema"));
            ausfuehren(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS buero_bench"));
        }
        Zentrale_schliessen(QStringLiteral("schema"));
        // Decoded, the options read "-c search_path=buero_bench -c statement_timeout=600000",
        // which allows a statement ten minutes, enough room for the bulk insert.
        const std::string mit_schema = basis + (basis.find('?') == std::string::npos ? "?" : "&")
                                       + "options=-c%20search_path%3Dbuero_bench%20-c%20statement_timeout%3D600000";
        // 500,000 visits every 2 minutes cover the same 1,000,000 minutes, about 694 days, as
        // SQLite's 50,000 every 20, so a month's search spans ten times the tickets.
        pg = bereitstellen(Zentrale_Ort_bestimmen(mit_schema, ordner), 1000000, 2);
        anmelden("postgres_1m", &pg);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(ordner, ec);
    return 0;
}
