#pragma once
// A gate as the program wires it, without windows: the station core on a
// working folder, the journal's flush thread, the delivery thread and the
// link to the other gates, all against the store `ort`. For the end-to-end
// runs and the benchmark of several gates.
#include "../scale/fake_serial_line.h"
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/random.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "setup/first_start.h"
#include "station/Ereignisbuch.h"
#include "station/station.h"
#include "station/torverbund.h"
#include "station/verwiegung.h"
#include "station/waagen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace tor_kern {

namespace fs = std::filesystem;

inline std::string zentrale_angabe()
{
    const char* z = std::getenv("WAAGE_ZENTRALE");
    return z ? z : "";
}

class Stumm : public Dialogs {
public:
    bool frage(const QString&) override { return true; }
    void bestaetigung(const QString&) override {}
    void hinweis(const QString& t) override { std::fprintf(stderr, "Hinweis: %s\n", t.toUtf8().constData()); }
    void fehler(const QString& t) override { std::fprintf(stderr, "Fehler: %s\n", t.toUtf8().constData()); }
    void hinweis_ohne_warten(const QString& t) override { hinweis(t); }
};

class Echtzeit : public Clock {
public:
    QDateTime jetzt() const override { return QDateTime::currentDateTime(); }
};

inline void warten(int ms)
{
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// A gate as the program wires it: station core, journal flush, delivery, the other gates.
struct Torkern {
    Stumm boxen;
    Echtzeit uhr;
    StandardZufall zufall{static_cast<std::uint64_t>(std::random_device{}())};
    FakeSerialLine leitung;
    std::unique_ptr<Station> st;

    // `zentrale`: a store URL as --zentrale takes it; by default WAAGE_ZENTRALE.
    Torkern(const fs::path& ordner, const std::string& station, const std::string& zentrale = zentrale_angabe())
    {
        if (Einrichtung_noetig(ordner))
            Daten_anlegen(ordner, {"Admin", "Start-123"}, zufall);
        Stationsumgebung u;
        u.basis = ordner;
        u.dialogs = &boxen;
        u.uhr = &uhr;
        u.zufall = &zufall;
        u.leitung = &leitung;
        u.station = station;
        u.zentrale = zentrale;
        u.zentrale_liefern = true;
        st = std::make_unique<Station>(u);
        st->starten();
        st->waagen().aktivieren('A');
        st->anmelden("Admin", "11111111");
    }
    void gewicht(double kg)
    {
        st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = kg;
        st->takt();
        st->takt();
    }
    void erst(const std::string& kennzeichen, double kg)
    {
        gewicht(kg);
        st->verwiegung().durchfuehren(true, {QString::fromStdString(kennzeichen)});
    }
    void zweit(const std::string& kennzeichen, double kg, const std::optional<Offener_Besuch>& fremd)
    {
        gewicht(kg);
        st->verwiegung().durchfuehren(false, {QString::fromStdString(kennzeichen)}, fremd);
        while (st->verwiegung().Wartet_auf_Zentrale())
            warten(10);
    }
};


} // namespace tor_kern
