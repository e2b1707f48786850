// One live tick of the main window with a full receive buffer: 4 KiB of
// weight frames (each one handled) or of bytes without any frame.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/random.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "scale/serial_line.h"
#include "scale/terminal_protocol.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Unlike a dialog on screen, nothing here waits or paints; errors are dropped too, so a failing
// tick leaves no message.
struct StilleDialoge : Dialogs {
    bool frage(const QString&) override { return true; }
    void bestaetigung(const QString&) override {}
    void hinweis(const QString&) override {}
    void fehler(const QString&) override {}
};

// Stands still until live_tick moves zeit on, which makes the ticks independent of how fast the
// loop really runs.
struct Uhr : Clock {
    QDateTime zeit{QDate(2026, 12, 14), QTime(13, 5, 42)};
    QDateTime jetzt() const override { return zeit; }
};

// Every read hands out a full block; its last byte changes from read to read.
struct VolleLeitung : SerialLine {
    std::string block;
    int n = 0;
    bool oeffnen(const std::string&) override { return true; }
    bool einstellen(int) override { return true; }
    bool senden(const std::string&) override { return true; }
    // Nothing is used up, so the line never runs dry. block must not be empty, as back() needs a
    // last byte. That byte alternates between 'a' and 'b', but a caller asking for less than the
    // whole block gets the same bytes each time.
    std::string lesen(std::size_t hoechstens) override
    {
        block.back() = static_cast<char>('a' + n++ % 2);
        return block.substr(0, hoechstens);
    }
    bool offen() const override { return true; }
    bool verloren() const override { return false; }
    void schliessen() override {}
};

void live_tick(benchmark::State& state, const std::string& block)
{
    const auto ordner = std::filesystem::temp_directory_path() / ("waage-live-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(ordner);
    StilleDialoge dialoge;
    Uhr uhr;
    StandardZufall zufall;
    VolleLeitung leitung;
    leitung.block = block;
    Umgebung u;
    u.basis = ordner;
    u.dialogs = &dialoge;
    u.uhr = &uhr;
    u.zufall = &zufall;
    u.leitung = &leitung;
    u.schnittstelle = "/dev/ttyBENCH";
    u.erstbediener = {"Admin", "Start-123"};
    {
        Programm p(std::move(u));
        // Ten untimed ticks with the clock standing still keep first-time work out of the
        // measurement.
        for (int i = 0; i < 10; ++i)
            p.Form_Haupt->Timer1Timer();
        for (auto _ : state) {
            uhr.zeit = uhr.zeit.addMSecs(200); // a send cycle every fifth tick
            p.Form_Haupt->Timer1Timer();
        }
        // Counts one whole block per tick, 4096 bytes in both benchmarks, however much of it the
        // tick asked for.
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
    }
    std::filesystem::remove_all(ordner);
}

std::string volle_rahmen()
{
    std::string b;
    // Two different frames take turns, beginning with the BB one. The loop overshoots 4096 and the
    // cut below may leave the last frame incomplete, as a full buffer can.
    for (int i = 0; b.size() < 4096; ++i)
        b += Antwort_Rahmen(i % 2 ? "AB0123455#" : "BB0078205");
    return b.substr(0, 4096);
}

void BM_Live_Tick_voller_Puffer_Rahmen(benchmark::State& state)
{
    live_tick(state, volle_rahmen());
}
void BM_Live_Tick_voller_Puffer_ohne_Rahmen(benchmark::State& state)
{
    // lesen() still swaps the last x for 'a' or 'b', so successive full blocks differ here too.
    live_tick(state, std::string(4096, 'x'));
}
BENCHMARK(BM_Live_Tick_voller_Puffer_Rahmen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Live_Tick_voller_Puffer_ohne_Rahmen)->Unit(benchmark::kMicrosecond);

} // namespace
