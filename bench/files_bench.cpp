// What crash safety costs per weighing: the all-or-nothing append to the yard
// list and a ticket that appears whole, also when its name is taken.
#include "files/text_file.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

std::filesystem::path ordner_anlegen_fuer(const char* name)
{
    const auto p = std::filesystem::temp_directory_path()
                   / ("waage-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
}

void BM_Hofliste_anhaengen(benchmark::State& state)
{
    const auto ordner = ordner_anlegen_fuer("anhaengen");
    const auto datei = ordner / "Hofliste.txt";
    zeilen_schreiben(datei, {});
    for (auto _ : state)
        zeilen_anhaengen(datei, {"HH-AB 1234", " 14.12.2026 13:05     12340 kg (A)"});
    std::filesystem::remove_all(ordner);
}
BENCHMARK(BM_Hofliste_anhaengen)->Unit(benchmark::kMillisecond);

const Zeilen kSchein = {"HH-AB 1234", "Spedition Nord GmbH", "Baustoffhandel Sued", "Kies 0/32",
                        "Fahrt von A nach B", "14.12.2026 13:05     12340 kg (A)"};

void BM_Wiegeschein_anlegen(benchmark::State& state)
{
    const auto ordner = ordner_anlegen_fuer("schein");
    int n = 0;
    for (auto _ : state)
        zeilen_anlegen_frei(ordner / ("2026.12.14 13-05 (1) HH-AB " + std::to_string(n++) + ".txt"), kSchein);
    std::filesystem::remove_all(ordner);
}
BENCHMARK(BM_Wiegeschein_anlegen)->Unit(benchmark::kMillisecond);

// The same name again and again: each ticket looks for the next free suffix.
void BM_Wiegeschein_anlegen_Name_vergeben(benchmark::State& state)
{
    const auto ordner = ordner_anlegen_fuer("vergeben");
    const auto name = ordner / "2026.12.14 13-05 (1) HH-AB 1234.txt";
    for (int i = 0; i < state.range(0); ++i)
        zeilen_anlegen_frei(name, kSchein);
    for (auto _ : state) {
        const auto p = zeilen_anlegen_frei(name, kSchein);
        state.PauseTiming();
        std::filesystem::remove(p);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(ordner);
}
BENCHMARK(BM_Wiegeschein_anlegen_Name_vergeben)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
