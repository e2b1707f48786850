// The order field of the main window with 10,000 open orders: each
// keystroke typed into it, until the filtered list is shown and the window
// idle again, must fit in one frame (16 ms). The orders come from the
// gate's copy, as while the store is away.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/random.h"
#include "files/text_file.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "station/auftragsbuch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStringListModel>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Answers yes to each question at once, so no modal box can hold up the run. Errors go to stderr,
// apart from the results on stdout.
class StilleDialoge : public Dialogs {
public:
    bool frage(const QString&) override { return true; }
    void bestaetigung(const QString&) override {}
    void hinweis(const QString&) override {}
    void fehler(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

// Umgebung gets plain pointers to dialoge, uhr and zufall, so these are declared before programm:
// they exist when it is built and outlive it.
struct Aufbau {
    fs::path ordner = fs::temp_directory_path() / ("waage-bench-auftrag-" + std::to_string(::getpid()));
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
        std::vector<Auftrag> liste;
        const char* orte[] = {"Nord", "Sued", "Hafen", "Ring", "Bahnhof"};
        // The index spreads the words to search for: i = 7 becomes A-2027-00007 with customer 7
        // and site "Baustelle Hafen 7". Every fifth order is a Hafen one, 2,000 of the 10,000;
        // customers repeat after 700, site numbers after 97.
        for (int i = 0; i < 10000; ++i) {
            Auftrag a;
            a.nummer = QStringLiteral("A-2027-%1").arg(i, 5, 10, QLatin1Char('0'));
            a.kunde = QStringLiteral("Bauunternehmung %1 GmbH").arg(i % 700);
            a.material = QStringLiteral("Schotter 0/32");
            a.baustelle = QStringLiteral("Baustelle %1 %2").arg(QString::fromLatin1(orte[i % 5])).arg(i % 97);
            a.menge_kg = 400000;
            liste.push_back(std::move(a));
        }
        // Written when programm already exists, hence the explicit laden() afterwards; in the
        // reverse order these orders would not be there to load.
        zeilen_schreiben(ordner / kAuftragskopieDatei, Auftragskopie_zeilen(liste, QDateTime::currentDateTime()));
        programm->station->auftraege().laden();
        auto& h = *programm->Form_Haupt;
        h.show();
        h.Edit_Auftrag->setVisible(true);
        h.Edit_Auftrag->setEnabled(true);
        h.activateWindow();
        h.Edit_Auftrag->setFocus();
        QApplication::processEvents();
    }
    ~Aufbau()
    {
        // A destructor's body runs before the members go, so without this reset the folder would
        // be deleted under a living program.
        programm.reset();
        fs::remove_all(ordner);
    }
};

// sendEvent returns once the event is handled, so both events can live on the stack. The key code
// is 0 because the line edit inserts the event's text.
void tippen(QLineEdit* e, QChar c)
{
    QKeyEvent druck(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent los(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e, &druck);
    QApplication::sendEvent(e, &los);
}

// Typing "hafen 4" (customer/site words, as operators type them) from an
// empty field: the longest keystroke and the mean, each until the window is idle.
void BM_Auftrag_filtern_10000(benchmark::State& state)
{
    Aufbau a;
    QLineEdit* e = a.programm->Form_Haupt->Edit_Auftrag;
    const QString text = QStringLiteral("hafen 4");
    double laengster = 0, summe = 0;
    long long anschlaege = 0;
    int treffer = 0;
    for (auto _ : state) {
        e->clear();
        // Work queued by the clearing is done before the stopwatch starts. It still counts in the
        // time reported per iteration, which covers the clearing and seven keystrokes.
        QApplication::processEvents();
        for (const QChar c : text) {
            QElapsedTimer t;
            t.start();
            tippen(e, c);
            QApplication::processEvents();
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            laengster = std::max(laengster, ms);
            summe += ms;
            ++anschlaege;
        }
        treffer = a.programm->Form_Haupt->Auftragsliste->rowCount();
    }
    state.counters["Auftraege"] = 10000;
    state.counters["Treffer"] = treffer;
    state.counters["max_ms_je_Taste"] = laengster;
    // 20 iterations of 7 characters give 140 keystrokes to divide by; the 1 keeps the divisor from
    // being zero if the loop never ran.
    state.counters["mittel_ms_je_Taste"] = summe / static_cast<double>(std::max(1LL, anschlaege));
}
BENCHMARK(BM_Auftrag_filtern_10000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
