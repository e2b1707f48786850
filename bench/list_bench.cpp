// "speichern" in a master-data list of 10,000 entries: read the file, put the
// entry in by its key, write "_alt" and replace the list, on the disk.
#include "files/text_file.h"
#include "lists/master_list.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

Zeilen zehntausend_eintraege()
{
    Zeilen d;
    char puffer[64];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(puffer, sizeof puffer, "Spedition %05d Nord GmbH & Co. KG", i);
        d.push_back(puffer);
    }
    return d;
}

void BM_Liste_speichern_10000(benchmark::State& state)
{
    const auto ordner =
        std::filesystem::temp_directory_path() / ("waage-bench-liste-" + std::to_string(::getpid()));
    std::filesystem::create_directories(ordner);
    const auto datei = ordner / "Halter.txt";
    zeilen_schreiben(datei, zehntausend_eintraege());
    // In the middle of the list: half the keys are built, half the lines copied.
    const std::string eintrag = "Spedition 05000 Nord GmbH & Co. KG";
    for (auto _ : state)
        sicher_neu_schreiben(datei, Liste_mit_Eintrag(zeilen_lesen(datei), eintrag));
    std::filesystem::remove_all(ordner);
}
BENCHMARK(BM_Liste_speichern_10000)->Unit(benchmark::kMillisecond);

// The rule alone, without the file work.
void BM_Liste_mit_Eintrag_10000(benchmark::State& state)
{
    const Zeilen d = zehntausend_eintraege();
    for (auto _ : state)
        benchmark::DoNotOptimize(Liste_mit_Eintrag(d, "Spedition 05000 Nord GmbH & Co. KG"));
}
BENCHMARK(BM_Liste_mit_Eintrag_10000)->Unit(benchmark::kMillisecond);

} // namespace
