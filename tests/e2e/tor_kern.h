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
#include "platform/journal_sicherer.h"
#include "setup/first_start.h"
#include "station/Ereignisbuch.h"
#include "station/station.h"
#include "station/tore.h"
#include "store/zentrale_lieferer.h"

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

inline Zentrale_Ort ort()
{
    const char* z = std::getenv("WAAGE_ZENTRALE");
    return Zentrale_Ort_bestimmen(z ? z : "", ".");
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
    std::unique_ptr<Journal_Sicherer> sicherer;
    std::unique_ptr<Zentrale_Anbindung> anbindung;

    Torkern(const fs::path& ordner, const std::string& station, const Zentrale_Ort& zentrale = ort())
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
        st = std::make_unique<Station>(u);
        st->FormCreate();
        st->Waage_A_aktiv();
        st->Journal_oeffnen();
        Ereignisbuch* buch = st->ereignisbuch();
        sicherer = std::make_unique<Journal_Sicherer>(ordner / kJournalDatei);
        Journal_Sicherer* s = sicherer.get();
        QObject::connect(buch, &Ereignisbuch::geschrieben, s, [s](long long nr) { s->sichern(nr); });
        QObject::connect(s, &Journal_Sicherer::gesichert, buch, [this](qlonglong bis) {
            if (anbindung)
                anbindung->anstossen(bis);
        });
        st->Unterbrochenes_nachholen();
        anbindung = std::make_unique<Zentrale_Anbindung>(zentrale, ordner, station, buch->letzte_nr());
        st->Tore_starten(zentrale);
        st->anmelden("Admin", "11111111");
    }
    void gewicht(double kg)
    {
        st->SimZiel = st->SimGewichtA = kg;
        st->Timer1Timer();
        st->Timer1Timer();
    }
    void erst(const std::string& kennzeichen, double kg)
    {
        gewicht(kg);
        st->Grundstellung();
        st->Erstwaegung_waehlen();
        st->Feld_setzen(Station::Kennzeichen, QString::fromStdString(kennzeichen));
        st->Kennzeichen_pruefen(kennzeichen);
        st->Erstwaegung_zeigen(kennzeichen);
        if (!st->Waegung_zulaessig())
            return;
        st->Waegung_vorbereiten();
        st->Waegung_ausloesen(kennzeichen);
    }
    void zweit(const std::string& kennzeichen, double kg, const std::optional<Offener_Besuch>& fremd)
    {
        gewicht(kg);
        st->Grundstellung();
        st->Zweitwaegung_waehlen();
        st->Feld_setzen(Station::Kennzeichen, QString::fromStdString(kennzeichen));
        st->Kennzeichen_neu();
        st->Fremden_Besuch_waehlen(fremd);
        st->Kennzeichen_pruefen(kennzeichen);
        st->Erstwaegung_zeigen(kennzeichen);
        if (!st->Waegung_zulaessig())
            return;
        st->Waegung_vorbereiten();
        st->Waegung_ausloesen(kennzeichen);
        while (st->Wartet_auf_Zentrale())
            warten(10);
    }
};


} // namespace tor_kern
