// The seal check that runs on every "anmelden", over a password file of many
// operators, and the scrambler on its own.
#include "base/random.h"
#include "files/text_file.h"
#include "operators/scrambler.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Times coding and decoding one line, and checking the seal of a whole password file. The seal
// benchmark writes and seals its file once, before the timed loop, so only the check on the
// finished file is measured. Its name carries the process id, which keeps parallel runs apart.
void BM_Zeile_kodieren_dekodieren(benchmark::State& state)
{
    StandardZufall zufall;
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    std::string aus;
    for (auto _ : state) {
        const std::string z = Zeile_kodieren(text, zufall);
        Zeile_dekodieren(z, aus);
        benchmark::DoNotOptimize(aus);
    }
}
BENCHMARK(BM_Zeile_kodieren_dekodieren)->Arg(8)->Arg(97);

void BM_Siegel_pruefen(benchmark::State& state)
{
    const auto datei = std::filesystem::temp_directory_path()
                       / ("waage-bench-" + std::to_string(::getpid()) + ".BDX");
    StandardZufall zufall;
    Zeilen zeilen;
    // Each operator takes three coded lines, for name, hash and the "01100001" field, so Arg(200)
    // checks a file with 600 of them.
    for (int i = 0; i < state.range(0); ++i) {
        zeilen.push_back(Zeile_kodieren("Bediener " + std::to_string(i), zufall));
        zeilen.push_back(Zeile_kodieren(std::string(97, '$'), zufall)); // an Argon2id hash string
        zeilen.push_back(Zeile_kodieren("01100001", zufall));
    }
    zeilen_schreiben(datei, zeilen);
    Datei_versiegeln(datei);
    for (auto _ : state)
        benchmark::DoNotOptimize(Siegel_pruefen(datei));
    std::filesystem::remove(datei);
}
BENCHMARK(BM_Siegel_pruefen)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace
