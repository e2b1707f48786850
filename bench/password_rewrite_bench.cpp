// A rewrite of the password file (new operator first, the others scrambled
// anew) and the Argon2id hash that each stored password costs.
#include "base/random.h"
#include "operators/password_file.h"
#include "operators/password_hash.h"
#include "operators/scrambler.h"

#include <benchmark/benchmark.h>

namespace {

Zeilen datei_mit(int bediener)
{
    StandardZufall zufall;
    Zeilen zeilen;
    for (int i = 0; i < bediener; ++i) {
        zeilen.push_back(Zeile_kodieren("Bediener " + std::to_string(i), zufall));
        zeilen.push_back(Zeile_kodieren(std::string(97, '$'), zufall)); // an Argon2id hash string
        zeilen.push_back(Zeile_kodieren("01100001", zufall));
    }
    zeilen.push_back(Siegel_berechnen(zeilen.data(), zeilen.size()));
    return zeilen;
}

void BM_Datei_mit_neuem_Bediener(benchmark::State& state)
{
    const Zeilen alt = datei_mit(static_cast<int>(state.range(0)));
    StandardZufall zufall;
    const Bedienersatz neu{"Bediener 3", std::string(97, '#'), "11111111"};
    for (auto _ : state)
        benchmark::DoNotOptimize(Datei_mit_neuem_Bediener(alt, neu, zufall));
}
BENCHMARK(BM_Datei_mit_neuem_Bediener)->Arg(10)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_Passwort_hashen(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Passwort_hashen("Tor-7 offen"));
}
BENCHMARK(BM_Passwort_hashen)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
