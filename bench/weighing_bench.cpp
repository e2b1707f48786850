// The file work behind "wiegen" and "prüfen": the register update with a full
// register and the yard list read with 500 vehicles inside.
#include "files/text_file.h"
#include "weighing/plate_register.h"
#include "weighing/yard_list.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

std::filesystem::path bench_ordner()
{
    const auto p = std::filesystem::temp_directory_path() / ("waage-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
}

Zeilen volles_register()
{
    Zeilen d;
    for (std::size_t i = 0; i < kRegisterSaetze; ++i) {
        d.push_back("HH-AB " + std::to_string(1000 + i));
        for (const char* w : {" Spedition Nord GmbH", " Baustoffhandel Sued", " Kies 0/32", " Fahrt von A nach B"})
            d.push_back(w);
        d.push_back(" -");
    }
    return d;
}

// Read the register, build the new content, write "_alt", replace: the whole
// update as "wiegen" runs it, on the disk.
void BM_Register_eintragen_voll(benchmark::State& state)
{
    const auto ordner = bench_ordner();
    const auto datei = ordner / "Kennzeichen.txt";
    zeilen_schreiben(datei, volles_register());
    const Registerwerte werte = {"Spedition Nord GmbH", "Kunde", "Sand", "Fahrt"};
    int n = 0;
    for (auto _ : state) {
        // A plate from the middle, so the old record has to be found and dropped.
        const std::string k = "HH-AB " + std::to_string(1000 + (n++ * 7) % kRegisterSaetze);
        sicher_neu_schreiben(datei, Register_eintragen(zeilen_lesen(datei), k, werte));
    }
    std::filesystem::remove_all(ordner);
}
BENCHMARK(BM_Register_eintragen_voll)->Unit(benchmark::kMillisecond);

void BM_Register_suchen_voll(benchmark::State& state)
{
    const auto ordner = bench_ordner();
    const auto datei = ordner / "Kennzeichen.txt";
    zeilen_schreiben(datei, volles_register());
    for (auto _ : state)
        benchmark::DoNotOptimize(Register_suchen(zeilen_lesen(datei), "HH-AB 2999"));
    std::filesystem::remove_all(ordner);
}
BENCHMARK(BM_Register_suchen_voll)->Unit(benchmark::kMicrosecond);

void BM_Hofliste_lesen_500(benchmark::State& state)
{
    const auto ordner = bench_ordner();
    const auto datei = ordner / "Hofliste.txt";
    Zeilen d;
    for (int i = 0; i < 500; ++i) {
        d.push_back("HH-AB " + std::to_string(1000 + i));
        d.push_back(" 14.12.2026 13:05     12340 kg (A)");
    }
    zeilen_schreiben(datei, d);
    for (auto _ : state) {
        const Zeilen z = zeilen_lesen(datei);
        benchmark::DoNotOptimize(Hofliste_Kennzeichen(z));
        benchmark::DoNotOptimize(Hofliste_Erstwaegung(z, "HH-AB 1499"));
        benchmark::DoNotOptimize(Hofliste_Anzeige(z));
    }
    std::filesystem::remove_all(ordner);
}
BENCHMARK(BM_Hofliste_lesen_500)->Unit(benchmark::kMicrosecond);

} // namespace
