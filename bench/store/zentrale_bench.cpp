// The journal and the central store, side by side:
//   - the journal append as the window does it (flush in its own thread) and
//     with the flush inline, against the ticket write it follows,
//   - a weighing reaching a running PostgreSQL through the delivery thread,
//   - --abgleich of many tickets against PostgreSQL's own COPY of the same rows,
//   - the schema: the version read every connection makes, and the upgrade
//     that builds the search index over the tickets a store already holds.
// The PostgreSQL parts need WAAGE_TEST_PG (as for the tests) and skip without
// it. WAAGE_BENCH_SCHEINE sets the number of tickets (default 100000).
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "platform/journal_sicherer.h"
#include "tickets/auftragsbuchungen.h"
#include "store/zentrale_db.h"
#include "store/zentrale_lieferer.h"
#include "store/zentrale_lieferung.h"
#include "store/zentrale_schema.h"
#include "journal/journal.h"
#include "store/zentrale_ort.h"
#include "weighing/recording.h"
#include "../../tests/store/pg_test_ort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path neuer_ordner(const std::string& name)
{
    const auto p = fs::temp_directory_path() / ("waage-zbench-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p / pfad::Daten);
    fs::create_directories(p / pfad::Wiegescheine);
    return p;
}

Zeilen schein(int i)
{
    const std::string stempel = Waegestempel_bilden(1 + i % 28, 1 + i / 28 % 12, 2020 + i / 336 % 6, i / 60 % 24, i % 60);
    const std::string zweit = Waegestempel_bilden(1 + i % 28, 1 + i / 28 % 12, 2020 + i / 336 % 6, i / 60 % 24, (i + 7) % 60);
    return {"HH-AB " + std::to_string(i), "Spedition Nord GmbH", "Baustoffhandel Sued", "Kies 0/32", "",
            Waegezeile(stempel, "  12340 kg00041", 'A'), Waegezeile(zweit, "   4300 kg00042", 'B')};
}

std::string name_von(int i)
{
    return Wiegeschein_Name(Waegestempel_bilden(1 + i % 28, 1 + i / 28 % 12, 2020 + i / 336 % 6, i / 60 % 24, i % 60),
                            '2', "HH-AB " + std::to_string(i));
}

// ---------------------------------------------------------------- per recording

void BM_Wiegeschein_anlegen(benchmark::State& state)
{
    const auto ordner = neuer_ordner("schein");
    int i = 0;
    for (auto _ : state)
        Wiegeschein_anlegen(ordner / pfad::Wiegescheine / name_von(i), schein(i)), ++i;
    fs::remove_all(ordner);
}
BENCHMARK(BM_Wiegeschein_anlegen)->Unit(benchmark::kMicrosecond);

// As the window appends: the line written in one call, the flush left to the
// flushing thread (what the recording waits for is only the nudge).
void BM_Journal_anhaengen(benchmark::State& state)
{
    const auto ordner = neuer_ordner("journal");
    {
        Journal journal(ordner / kJournalDatei, "Tor 1", Sicherung::spaeter);
        Journal_Sicherer sicherer(ordner / kJournalDatei);
        int i = 0;
        for (auto _ : state) {
            const auto z = journal.schreiben("2026-12-14 13:05:00", "Müller", ereignis::Erstwiegung,
                                             Wiegeereignis_text(name_von(i), "HH-AB " + std::to_string(i), 'A', 12340,
                                                                "00041", true));
            sicherer.sichern(z.nr);
            ++i;
            // A weighing takes seconds; let each flush finish outside the timing.
            state.PauseTiming();
            QThread::msleep(5);
            state.ResumeTiming();
        }
    }
    fs::remove_all(ordner);
}
BENCHMARK(BM_Journal_anhaengen)->Iterations(200)->Unit(benchmark::kMicrosecond);

// The same with the flush in the recording, for comparison.
void BM_Journal_anhaengen_mit_Flush(benchmark::State& state)
{
    const auto ordner = neuer_ordner("journal");
    Journal journal(ordner / kJournalDatei, "Tor 1");
    int i = 0;
    for (auto _ : state)
        journal.schreiben("2026-12-14 13:05:00", "Müller", ereignis::Erstwiegung,
                          Wiegeereignis_text(name_von(i), "HH-AB " + std::to_string(i), 'A', 12340, "00041", true)),
            ++i;
    fs::remove_all(ordner);
}
BENCHMARK(BM_Journal_anhaengen_mit_Flush)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- to the store

// From the journal line on disk to the row visible in PostgreSQL, through the
// delivery thread as the window runs it; with argument 1 each weighing books
// onto an order, as a second weighing against one does (its order line
// written before the journal line, delivered in the ticket's transaction).
void BM_Wiegung_bis_PostgreSQL(benchmark::State& state)
{
    const bool mit_auftrag = state.range(0) == 1;
    const auto url = test_pg_url();
    if (!url) {
        state.SkipWithError("WAAGE_TEST_PG ist nicht gesetzt");
        return;
    }
    const auto ordner = neuer_ordner("latenz");
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = pg_schema_anlegen(*url, "bench_latenz");
    Journal journal(ordner / kJournalDatei, "Tor 1", Sicherung::spaeter);
    Journal_Sicherer sicherer(ordner / kJournalDatei);
    Zentrale_Anbindung anbindung(ort, ordner, "Tor 1", 0);
    QObject::connect(&sicherer, &Journal_Sicherer::gesichert, &anbindung,
                     [&anbindung](qlonglong bis) { anbindung.anstossen(bis); });
    QSqlDatabase blick = Zentrale_oeffnen(ort, QStringLiteral("bench_blick"));
    Zentrale_schema_anlegen(blick);
    if (mit_auftrag)
        QSqlQuery(blick).exec(QStringLiteral("INSERT INTO auftraege (nummer, richtung, kunde, material, menge_kg, status, "
                                             "angelegt, angelegt_von) VALUES ('A-1', 'Ausgang', 'Bau', 'Kies', 400000, "
                                             "'offen', '2026-12-14 08:00:00', 'bench')"));
    std::vector<double> zeiten;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer uhr;
        uhr.start();
        const auto pfad = Wiegeschein_anlegen(ordner / pfad::Wiegescheine / name_von(i), schein(i));
        if (mit_auftrag) {
            Auftragsbuchung b;
            b.schein = name_von(i);
            b.auftrag = "A-1";
            b.buchung = true;
            b.zeit = "2026-12-14 13:05:00";
            Auftragsbuchung_anhaengen(ordner, b);
        }
        const auto nr = journal.schreiben("2026-12-14 13:05:00", "Müller", ereignis::Zweitwiegung,
                                          Wiegeereignis_text(name_von(i), "HH-AB", 'B', 4300, "00042", true)).nr;
        sicherer.sichern(nr);
        QSqlQuery q(blick);
        q.prepare(mit_auftrag ? QStringLiteral("SELECT COUNT(*) FROM auftrag_scheine WHERE datei = ?")
                              : QStringLiteral("SELECT COUNT(*) FROM wiegescheine WHERE datei = ?"));
        while (true) {
            QCoreApplication::processEvents();
            q.addBindValue(QString::fromStdString(name_von(i)));
            if (q.exec() && q.next() && q.value(0).toLongLong() == 1)
                break;
            if (uhr.elapsed() > 30000) {
                state.SkipWithError("die Wägung kam nicht in 30 s an");
                return;
            }
            QThread::usleep(500);
        }
        const double s = uhr.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        zeiten.push_back(s);
        ++i;
    }
    std::sort(zeiten.begin(), zeiten.end());
    if (!zeiten.empty())
        state.counters["median_ms"] = zeiten[zeiten.size() / 2] * 1000;
    blick = QSqlDatabase();
    Zentrale_schliessen(QStringLiteral("bench_blick"));
    fs::remove_all(ordner);
}
BENCHMARK(BM_Wiegung_bis_PostgreSQL)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

int anzahl_scheine()
{
    const char* n = std::getenv("WAAGE_BENCH_SCHEINE");
    return n ? std::max(1, std::atoi(n)) : 100000;
}

// The folder of tickets, made once for both sides.
const fs::path& scheinordner()
{
    static const fs::path ordner = [] {
        const auto o = neuer_ordner("abgleich");
        // Plain writes: the set-up need not survive a crash, and a flush per
        // file would take longer than everything measured.
        for (int i = 0, n = anzahl_scheine(); i < n; ++i) {
            std::ofstream aus(o / pfad::Wiegescheine / name_von(i), std::ios::binary);
            for (const auto& zeile : schein(i))
                aus << zeile << "\r\n";
        }
        return o;
    }();
    return ordner;
}

void BM_Abgleich_PostgreSQL(benchmark::State& state)
{
    const auto url = test_pg_url();
    if (!url) {
        state.SkipWithError("WAAGE_TEST_PG ist nicht gesetzt");
        return;
    }
    const auto& ordner = scheinordner();
    for (auto _ : state) {
        state.PauseTiming();
        Zentrale_Ort ort;
        ort.postgres = true;
        ort.url = pg_schema_anlegen(*url, "bench_abgleich");
        state.ResumeTiming();
        Zentrale_Lieferung l(ort, ordner, "Tor 1", QStringLiteral("bench_abgleich"));
        if (l.scheine_abgleichen() != anzahl_scheine())
            state.SkipWithError("nicht alle Wiegescheine geliefert");
    }
    state.counters["scheine"] = anzahl_scheine();
}
BENCHMARK(BM_Abgleich_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

// PostgreSQL's own bulk load of the same rows (client-side COPY through psql),
// from a CSV file made beforehand.
void BM_COPY_PostgreSQL(benchmark::State& state)
{
    const auto url = test_pg_url();
    if (!url) {
        state.SkipWithError("WAAGE_TEST_PG ist nicht gesetzt");
        return;
    }
    const auto& ordner = scheinordner();
    const fs::path csv = ordner / "zeilen.csv";
    {
        std::ofstream aus(csv, std::ios::binary);
        auto feld = [](std::string s) {
            std::string q = "\"";
            for (char c : s)
                q += c == '"' ? std::string("\"\"") : std::string(1, c);
            return q + "\"";
        };
        for (int i = 0, n = anzahl_scheine(); i < n; ++i) {
            const Zeilen z = schein(i);
            std::string inhalt;
            for (const auto& zeile : z)
                inhalt += zeile + "\r\n";
            aus << "Tor 1," << feld(name_von(i)) << "," << feld(z[0]) << "," << feld(z[1]) << "," << feld(z[2]) << ","
                << feld(z[3]) << ",,2020-01-01 00:00:00,12340,A,00041,2020-01-01 00:07:00,4300,B,00042,8040,,,"
                << feld(cp1252_nach_utf8(inhalt)) << "\n";
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string schema_url = pg_schema_anlegen(*url, "bench_copy");
        {
            Zentrale_Ort ort;
            ort.postgres = true;
            ort.url = schema_url;
            QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("bench_copy"));
            Zentrale_schema_anlegen(db);
        }
        Zentrale_schliessen(QStringLiteral("bench_copy"));
        // The password goes through the environment, never the command line.
        const Pg_Verbindung v = Pg_Url_zerlegen(*url);
        ::setenv("PGPASSWORD", v.passwort.c_str(), 1);
        const std::string ziel = "host=" + v.host + (v.port.empty() ? "" : " port=" + v.port) + " user=" + v.benutzer +
                                 " dbname=" + v.datenbank;
        const std::string befehl =
            "psql -q -X '" + ziel + "' -c \"\\copy bench_copy.wiegescheine (station, datei, kennzeichen, halter, kunde, "
            "material, zusatz, erst_zeit, erst_gewicht, erst_waage, erst_nummer, zweit_zeit, zweit_gewicht, "
            "zweit_waage, zweit_nummer, netto, bediener, betriebsart, inhalt) FROM '" + csv.string() + "' CSV\"";
        state.ResumeTiming();
        if (std::system(befehl.c_str()) != 0)
            state.SkipWithError("COPY gescheitert");
    }
    state.counters["scheine"] = anzahl_scheine();
}
BENCHMARK(BM_COPY_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the schema

// What a connection pays before its first statement when the store is at
// this program's version: the version read, no lock, no write.
// Argument 0: SQLite, 1: PostgreSQL.
void BM_Schema_aktuell(benchmark::State& state)
{
    Zentrale_Ort ort;
    const auto ordner = neuer_ordner("schema");
    if (state.range(0)) {
        const auto url = test_pg_url();
        if (!url) {
            state.SkipWithError("WAAGE_TEST_PG ist nicht gesetzt");
            return;
        }
        ort.postgres = true;
        ort.url = pg_schema_anlegen(*url, "bench_schema");
    } else {
        ort.sqlite_datei = ordner / pfad::Daten / "Zentrale.sqlite";
    }
    {
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("bench_schema"));
        Zentrale_schema_anlegen(db);
        for (auto _ : state)
            Zentrale_schema_anlegen(db);
    }
    Zentrale_schliessen(QStringLiteral("bench_schema"));
    fs::remove_all(ordner);
}
BENCHMARK(BM_Schema_aktuell)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A store at version 1 with WAAGE_BENCH_SCHEINE tickets brought to this
// version: the trigram index is built over all of them in the migration's
// transaction, while the gates' inserts wait for it.
void BM_Suchindex_nachtraeglich_PostgreSQL(benchmark::State& state)
{
    const auto url = test_pg_url();
    if (!url) {
        state.SkipWithError("WAAGE_TEST_PG ist nicht gesetzt");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Zentrale_Ort ort;
        ort.postgres = true;
        ort.url = pg_schema_anlegen(*url, "bench_suchindex");
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("bench_suchindex"));
        Schema_anheben(db, Zentrale_schemaschritte().first(1));
        QSqlQuery q(db);
        // A million rows take longer than a statement of the programs may.
        const bool gefuellt =
            q.exec(QStringLiteral("SET statement_timeout = 0")) &&
            q.exec(QStringLiteral(
                "INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, erst_zeit, "
                "erst_gewicht, zweit_zeit, zweit_gewicht, netto, inhalt) "
                "SELECT 'Tor ' || (i % 3), 'schein ' || i, 'HH-AB ' || i, 'Spedition ' || (i % 500), "
                "'Kunde ' || (i % 2000), (ARRAY['Kies 0/32', 'Sand 0/2', 'Schotter', 'Erde', 'Bauschutt'])[1 + i % 5], "
                "TIMESTAMP '2020-01-01' + i * INTERVAL '3 minutes', 30000, "
                "TIMESTAMP '2020-01-01' + i * INTERVAL '3 minutes' + INTERVAL '20 minutes', 12000, 18000, 'x' "
                "FROM generate_series(1, %1) AS i").arg(anzahl_scheine())) &&
            q.exec(QStringLiteral("ANALYZE wiegescheine"));
        if (!gefuellt) {
            state.SkipWithError("Wiegescheine nicht angelegt");
            return;
        }
        state.ResumeTiming();
        Zentrale_schema_anlegen(db);
        state.PauseTiming();
        if (Schemaversion_lesen(db) != Zentrale_schemaversion())
            state.SkipWithError("nicht angehoben");
        q = QSqlQuery();
        db = QSqlDatabase();
        Zentrale_schliessen(QStringLiteral("bench_suchindex"));
        state.ResumeTiming();
    }
    state.counters["scheine"] = anzahl_scheine();
}
BENCHMARK(BM_Suchindex_nachtraeglich_PostgreSQL)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!test_pg_url())
        return 0;
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("waage-zbench-" + std::to_string(::getpid()) + "-abgleich"), ec);
    return 0;
}
