// The office export over a year of tickets: 100,000 ticket files, half of
// them completed weighings, read in order and written as CSV rows.
#include "export/export.h"
#include "files/text_file.h"
#include "tickets/ticket_file.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr int kScheine = 100000;

// Written once per run; the first pass over it warms the page cache as a
// working office machine would have it.
const std::filesystem::path& jahresordner()
{
    static const std::filesystem::path ordner = [] {
        const auto p = std::filesystem::temp_directory_path() / ("waage-bench-export-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        for (int i = 0; i < kScheine; ++i) {
            const int tag = 1 + i % 28, monat = 1 + (i / 28) % 12;
            const std::string erst = Waegestempel_bilden(tag, monat, 2026, 6 + i % 12, i % 60);
            const std::string zweit = Waegestempel_bilden(tag, monat, 2026, 18 + i % 5, i % 60);
            const std::string kennzeichen = "HH-AB " + std::to_string(i);
            Zeilen z = {kennzeichen, "Spedition Nord GmbH", "Baustoffhandel S\xFC" "d", "Kies 0/32", "Fahrt 12",
                        Waegezeile(erst, "  14980 kg", 'A')};
            const bool fertig = i % 2 == 1;
            if (fertig)
                z.push_back(Waegezeile(zweit, "   9460 kg", 'B'));
            // Plain writes: the file layer's flush to disk per file would make
            // setting up 100,000 files take minutes.
            std::ofstream f(p / Wiegeschein_Name(fertig ? zweit : erst, fertig ? '2' : '1', kennzeichen),
                            std::ios::binary);
            for (const auto& zeile : z)
                f << zeile << "\r\n";
        }
        std::atexit([] { std::filesystem::remove_all(ordner); });
        return p;
    }();
    return ordner;
}

void BM_Export_100000(benchmark::State& state)
{
    const auto& ordner = jahresordner();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        Wiegescheine_exportieren(
            ordner, 20260101, 20261231, Exportart::Export, [&bytes](std::string_view teil) { bytes += teil.size(); },
            [](const std::string&) {});
    }
    state.counters["scheine"] = kScheine;
    state.counters["csv_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Export_100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Tagessummen_100000(benchmark::State& state)
{
    const auto& ordner = jahresordner();
    for (auto _ : state)
        benchmark::DoNotOptimize(Export_Text(ordner, 20260101, 20261231, Exportart::Tagessummen));
}
BENCHMARK(BM_Tagessummen_100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One day out of the year: the names select, only that day's files are opened.
void BM_Export_ein_Tag_von_100000(benchmark::State& state)
{
    const auto& ordner = jahresordner();
    for (auto _ : state)
        benchmark::DoNotOptimize(Export_Text(ordner, 20260614, 20260614, Exportart::Export));
}
BENCHMARK(BM_Export_ein_Tag_von_100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
