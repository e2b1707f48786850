// The archive's list with 100,000 ticket files in the folder, beside the bare
// listing of the same folder.
#include "gui/Unit_WSchein.h"
#include "tickets/ticket_file.h"

#include <QApplication>
#include <QListView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kScheine = 100'000;

// Made once for all runs of this program, removed at its end.
class Ticketordner {
public:
    Ticketordner() : pfad_(fs::temp_directory_path() / ("waage-bench-archiv-" + std::to_string(::getpid())))
    {
        fs::create_directories(pfad_);
        char name[96];
        for (int i = 0; i < kScheine; ++i) {
            // Ten a day over a few decades, each a few hundred bytes like a real ticket.
            const int tag = i / 10;
            std::snprintf(name, sizeof name, "%04d.%02d.%02d %02d-%02d (%d) HH-AB %d.txt", 2000 + tag / 336,
                          1 + tag / 28 % 12, 1 + tag % 28, 6 + i % 10, i % 60, 1 + i % 2, 100 + i % 9000);
            const int fd = ::open((pfad_ / name).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            static const char inhalt[] = "HH-AB 1\r\nNord\r\nSued\r\nKies\r\n\r\n01.01.2000 06:00      9800 kg (A)\r\n";
            if (fd < 0 || ::write(fd, inhalt, sizeof inhalt - 1) < 0)
                std::abort();
            ::close(fd);
        }
    }
    ~Ticketordner()
    {
        std::error_code ec;
        fs::remove_all(pfad_, ec);
    }
    const fs::path& pfad() const { return pfad_; }

private:
    fs::path pfad_;
};

const Ticketordner& ordner()
{
    static const Ticketordner o;
    return o;
}

// The bare listing: every name the folder delivers, nothing else.
void BM_Archiv_blosse_Auflistung(benchmark::State& state)
{
    const auto& p = ordner().pfad();
    for (auto _ : state) {
        DIR* d = ::opendir(p.c_str());
        std::size_t n = 0;
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != 0;
        ::closedir(d);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kScheine);
}
BENCHMARK(BM_Archiv_blosse_Auflistung)->Unit(benchmark::kMillisecond);

// The entries newest first as one string each, as a reader of the tickets gets them.
void BM_Archiv_Eintraege(benchmark::State& state)
{
    const auto& p = ordner().pfad();
    for (auto _ : state) {
        const auto eintraege = Wiegescheine_auflisten(p);
        if (eintraege.size() != kScheine)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(eintraege.data());
    }
    state.SetItemsProcessed(state.iterations() * kScheine);
}
BENCHMARK(BM_Archiv_Eintraege)->Unit(benchmark::kMillisecond);

// "aktualisieren" as a whole: the entries into the window's list box.
void BM_Archiv_Liste_fuellen(benchmark::State& state)
{
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "waage_bench";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv); // lives until the program ends
    }
    const auto& p = ordner().pfad();
    Wiegescheinliste eintraege;
    QListView liste;
    liste.setUniformItemSizes(true);
    liste.setModel(&eintraege);
    liste.resize(305, 329);
    liste.show();
    for (auto _ : state) {
        eintraege.setzen({});
        eintraege.setzen(Wiegescheine_namen(p));
        // The rows in sight get their text, as the list box paints them.
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(eintraege.index(i).data());
        if (eintraege.rowCount() != kScheine)
            state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * kScheine);
}
BENCHMARK(BM_Archiv_Liste_fuellen)->Unit(benchmark::kMillisecond);

} // namespace
