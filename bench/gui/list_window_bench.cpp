// The list window with 10,000 entries: loading the list into the shown window
// (as every activation does) and the whole "speichern" click with its reload.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/random.h"
#include "files/text_file.h"
#include "gui/Unit_Listen.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Questions are answered yes without a box, so a click on "speichern" cannot block on a modal
// dialog; errors show up on stderr.
class StilleDialoge : public Dialogs {
public:
    bool frage(const QString&) override { return true; }
    void bestaetigung(const QString&) override {}
    void hinweis(const QString&) override {}
    void fehler(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

// programm comes last because it holds on to the dialogs, clock and random source through the
// pointers in Umgebung.
struct Aufbau {
    fs::path ordner = fs::temp_directory_path() / ("waage-bench-fenster-" + std::to_string(::getpid()));
    StilleDialoge dialoge;
    SystemClock uhr;
    StandardZufall zufall;
    std::unique_ptr<Programm> programm;

    Aufbau()
    {
        fs::create_directories(ordner);
        Umgebung u;
        u.basis = ordner;
        u.dialogs = &dialoge;
        u.uhr = &uhr;
        u.zufall = &zufall;
        u.erstbediener = {"Admin", "Bench-123"};
        programm = std::make_unique<Programm>(std::move(u));
        Zeilen d;
        char puffer[64];
        // Five padded digits keep the names distinct, equally long and in numeric order when
        // sorted as text: i = 42 gives "Spedition 00042 Nord GmbH & Co. KG", 34 characters, well
        // within puffer.
        for (int i = 0; i < 10000; ++i) {
            std::snprintf(puffer, sizeof puffer, "Spedition %05d Nord GmbH & Co. KG", i);
            d.push_back(puffer);
        }
        // Must be on disk before fenster_zeigen, since activating the window loads the list.
        zeilen_schreiben(ordner / "Daten/Halter.txt", d);
        programm->Form_Haupt->Rechte = "11111111";
        fenster_zeigen(programm->Form_Halter);
        QApplication::processEvents();
    }
    ~Aufbau()
    {
        // Ends the program while its folder still exists; the member itself would be destroyed
        // only after remove_all.
        programm.reset();
        fs::remove_all(ordner);
    }
};

void BM_Fenster_Liste_laden_10000(benchmark::State& state)
{
    Aufbau a;
    auto& f = *a.programm->Form_Halter;
    for (auto _ : state) {
        f.Liste_laden();
        // Laid out and painted, as the operator sees it.
        QApplication::processEvents();
    }
    // Read back from the list box, so a load that failed shows in the results as a count other
    // than 10,000.
    state.counters["Eintraege"] = f.ui.ListBox_alle->count();
}
BENCHMARK(BM_Fenster_Liste_laden_10000)->Unit(benchmark::kMillisecond);

void BM_Fenster_speichern_10000(benchmark::State& state)
{
    Aufbau a;
    auto& f = *a.programm->Form_Halter;
    int n = 0;
    for (auto _ : state) {
        // The name alternates, 5001 on the first click, 5000 on the second, so no click saves the
        // same text as the one before it.
        f.ui.Edit_Zeile->setText(QStringLiteral("Spedition %1 Neu").arg(n++ % 2 ? 5000 : 5001));
        f.SpeedButton_SpeichClick();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_Fenster_speichern_10000)->Unit(benchmark::kMillisecond);

} // namespace
