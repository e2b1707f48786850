// Lights, barrier and camera against the window's tick:
//  - the 200 ms tick of the main window, run by its own timer, while the I/O
//    module is gone (nobody at its port) or hangs (the simulated module
//    answering nothing) and the camera hangs (a port that takes the
//    connection and never answers), with a weighing's picture asked for
//    every second: the intervals between ticks and the tick's own work;
//  - the time from a stored weighing to the exit light and barrier switched
//    at the simulated module (waage-einaus), as the module reports its coils.
#include "gui/Programm.h"
#include "station/waagen.h"
#include "gui/Unit_Haupt.h"
#include "base/random.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "station/tor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct StilleDialoge : Dialogs {
    bool frage(const QString&) override { return true; }
    void bestaetigung(const QString&) override {}
    void hinweis(const QString&) override {}
    void fehler(const QString&) override {}
};

struct EchteUhr : Clock {
    QDateTime jetzt() const override { return QDateTime::currentDateTime(); }
};

// A port that takes connections into its backlog and never answers.
struct Stummer_Port {
    int fd = -1;
    int port = 0;
    Stummer_Port()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 64);
        socklen_t l = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
        port = ntohs(a.sin_port);
    }
    ~Stummer_Port() { ::close(fd); }
};

int freier_port()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The simulated module; its stdout read line by line.
struct Modul {
    QProcess p;
    int port = 0;
    Modul()
    {
        p.start(QStringLiteral(WAAGE_EINAUS), {QStringLiteral("--port"), QStringLiteral("0")});
        p.waitForReadyRead(5000);
        const QByteArray z = p.readLine().trimmed();
        port = z.mid(z.lastIndexOf(':') + 1).toInt();
    }
    ~Modul()
    {
        p.write("ende\n");
        if (!p.waitForFinished(2000))
            p.kill();
    }
};

std::filesystem::path ordner_mit(const std::string& ini)
{
    static int n = 0;
    const auto o = std::filesystem::temp_directory_path()
                   / ("waage-tor-bench-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::create_directories(o / "Daten");
    std::ofstream(o / "Daten/Einstellungen.ini") << ini;
    return o;
}

std::string einaus(int port)
{
    return "[EinAus]\nAdresse=127.0.0.1\nPort=" + std::to_string(port)
           + "\nEinfahrt_Rot=0\nEinfahrt_Gruen=1\nAusfahrt_Rot=2\nAusfahrt_Gruen=3\nSchranke=4\n"
             "A_Vorne_Frei=0\nA_Hinten_Frei=1\n";
}

Umgebung umgebung(const std::filesystem::path& o, Dialogs& d, Clock& uhr, Zufall& z)
{
    Umgebung u;
    u.basis = o;
    u.dialogs = &d;
    u.uhr = &uhr;
    u.zufall = &z;
    u.erstbediener = {"Admin", "Start-123"};
    return u;
}

// The tick under its own 200 ms timer for `ticks` ticks.
void tick_messen(benchmark::State& state, const std::string& ini, Modul* stumm)
{
    const auto o = ordner_mit(ini);
    StilleDialoge d;
    EchteUhr uhr;
    StandardZufall z;
    {
        Programm p(umgebung(o, d, uhr, z));
        if (stumm)
            stumm->p.write("stumm an\n");
        TForm_Haupt& h = *p.Form_Haupt;
        std::vector<double> abstand, arbeit;
        QElapsedTimer uhrwerk;
        uhrwerk.start();
        qint64 letzter = -1;
        int n = 0;
        const int ticks = static_cast<int>(state.range(0));
        QEventLoop schleife;
        QObject::connect(&h.Timer1, &QTimer::timeout, &h, [&] {
            const qint64 jetzt = uhrwerk.nsecsElapsed();
            if (letzter >= 0)
                abstand.push_back((jetzt - letzter) / 1e6);
            letzter = jetzt;
            // A weighing stored every second: its picture is asked for.
            if (++n % 5 == 0 && p.station->tor())
                p.station->tor()->Waegung_gespeichert(o / "Wiegescheine" / ("x" + std::to_string(n) + ".txt"), 'A');
            if (n >= ticks)
                schleife.quit();
        });
        // The tick's own work: from its start to the end of its handlers.
        QObject::connect(&h.Timer1, &QTimer::timeout, &h, [&] { arbeit.push_back((uhrwerk.nsecsElapsed() - letzter) / 1e6); },
                         Qt::QueuedConnection);
        for (auto _ : state) {
            h.Timer1.start();
            schleife.exec();
            h.Timer1.stop();
        }
        std::sort(abstand.begin(), abstand.end());
        double summe = 0;
        for (double a : abstand)
            summe += a;
        state.counters["abstand_mittel_ms"] = summe / static_cast<double>(abstand.size());
        state.counters["abstand_median_ms"] = abstand[abstand.size() / 2];
        state.counters["abstand_max_ms"] = abstand.back();
        state.counters["abstand_min_ms"] = abstand.front();
        state.counters["arbeit_max_ms"] = *std::max_element(arbeit.begin(), arbeit.end());
    }
    std::filesystem::remove_all(o);
}

void BM_Takt_Modul_weg_Kamera_haengt(benchmark::State& state)
{
    Stummer_Port kamera;
    tick_messen(state,
                einaus(freier_port()) + "[Kamera]\nA_Url=http://127.0.0.1:" + std::to_string(kamera.port)
                    + "/bild.jpg\nZeitlimit_ms=4000\n",
                nullptr);
}

void BM_Takt_Modul_haengt_Kamera_weg(benchmark::State& state)
{
    Modul modul;
    tick_messen(state,
                einaus(modul.port) + "[Kamera]\nA_Url=http://127.0.0.1:" + std::to_string(freier_port()) + "/bild.jpg\n",
                &modul);
}

void BM_Takt_ohne_Geraete(benchmark::State& state)
{
    tick_messen(state, "", nullptr);
}

// From the stored weighing to the module reporting exit green and barrier open.
void BM_Licht_nach_Speichern(benchmark::State& state)
{
    Modul modul;
    const auto o = ordner_mit(einaus(modul.port));
    StilleDialoge d;
    EchteUhr uhr;
    StandardZufall z;
    std::vector<double> zeiten;
    {
        Programm p(umgebung(o, d, uhr, z));
        Station& st = *p.station;
        st.waagen().aktivieren('A');
        auto warten_auf = [&](auto bedingung) {
            QElapsedTimer t;
            t.start();
            std::string zeile;
            while (t.elapsed() < 5000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                while (modul.p.canReadLine()) {
                    zeile = modul.p.readLine().trimmed().toStdString();
                    if (bedingung(zeile))
                        return true;
                }
                modul.p.waitForReadyRead(1);
            }
            return false;
        };
        // The module is there and the scale empty: entry green.
        warten_auf([](const std::string& z) { return z == "Spulen 01100000"; });
        for (auto _ : state) {
            for (int runde = 0; runde < 30; ++runde) {
                st.waagen().Stand.SimZiel = st.waagen().Stand.SimGewichtA = 18000;
                st.takt();
                warten_auf([](const std::string& z) { return z == "Spulen 10100000"; });
                QElapsedTimer t;
                t.start();
                st.tor()->Waegung_gespeichert(o / "Wiegescheine" / "x.txt", 'A');
                if (warten_auf([](const std::string& z) { return z == "Spulen 10011000"; }))
                    zeiten.push_back(t.nsecsElapsed() / 1e6);
                st.waagen().Stand.SimZiel = st.waagen().Stand.SimGewichtA = 0;
                st.takt();
                warten_auf([](const std::string& z) { return z == "Spulen 01100000"; });
            }
        }
    }
    std::filesystem::remove_all(o);
    std::sort(zeiten.begin(), zeiten.end());
    if (zeiten.empty()) {
        state.SkipWithError("the module never reported the exit open");
        return;
    }
    state.counters["median_ms"] = zeiten[zeiten.size() / 2];
    state.counters["max_ms"] = zeiten.back();
    state.counters["gemessen"] = static_cast<double>(zeiten.size());
}

} // namespace

BENCHMARK(BM_Takt_ohne_Geraete)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Takt_Modul_weg_Kamera_haengt)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Takt_Modul_haengt_Kamera_weg)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Licht_nach_Speichern)->Iterations(1)->Unit(benchmark::kMillisecond);
