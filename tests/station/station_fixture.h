#pragma once
// A station without a window in a fresh folder: fake boxes that record what
// they were asked, a fixed clock, a fake serial line, the journal read back.
#include "station/station.h"

#include "../scale/fake_serial_line.h"
#include "../temp_dir.h"
#include "base/data_paths.h"
#include "base/random.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "setup/first_start.h"
#include "station/Ereignisbuch.h"
#include "station/taraverwaltung.h"
#include "station/torverbund.h"
#include "station/tor.h"
#include "station/verwiegung.h"
#include "station/waagen.h"
#include "journal/journal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Boxen : public Dialogs {
public:
    std::vector<std::string> texte; // "art: text"
    bool frage(const QString& t) override { return merken("frage", t), true; }
    void bestaetigung(const QString& t) override { merken("bestaetigung", t); }
    void hinweis(const QString& t) override { merken("hinweis", t); }
    void fehler(const QString& t) override { merken("fehler", t); }
    void hinweis_ohne_warten(const QString& t) override { merken("hinweis ohne warten", t); }

private:
    void merken(const char* art, const QString& t) { texte.push_back(std::string(art) + ": " + t.toStdString()); }
};

class Uhr : public Clock {
public:
    QDateTime zeit{QDate(2026, 12, 14), QTime(13, 5, 42)};
    QDateTime jetzt() const override { return zeit; }
};

// Tests that wait for threads need an application object for their events;
// one for the whole run.
inline void Kernanwendung_sichern()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "station_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives to the end of the process
    }
}

class Stationstest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path basis = dir.pfad(); // the working folder, inside `dir`
    Boxen boxen;
    Uhr uhr;
    StandardZufall zufall;
    FakeSerialLine leitung;
    std::unique_ptr<Station> st;
    std::set<char> anzeige_gemeldet; // scales whose panel was reported since the last look
    int tor_gemeldet = 0;             // reports of the gate's devices

    void starten(const std::string& schnittstelle)
    {
        Daten_anlegen(basis, {"Admin", "Start-123"}, zufall);
        bauen(schnittstelle);
        st->anmelden("Admin", "11111111");
    }
    // The fakes of this fixture, as a station gets them.
    Stationsumgebung umgebung()
    {
        Stationsumgebung u;
        u.basis = basis;
        u.dialogs = &boxen;
        u.uhr = &uhr;
        u.zufall = &zufall;
        u.leitung = &leitung;
        u.journal_sichern = false; // the tests count the file layer's steps
        return u;
    }
    // A station on the folder as it is, as after a restart: nobody logged in.
    void bauen(const std::string& schnittstelle)
    {
        Stationsumgebung u = umgebung();
        u.schnittstelle = schnittstelle;
        st = std::make_unique<Station>(u);
        QObject::connect(&st->waagen(), &Waagen::Anzeige_geaendert, [this](char w, unsigned) { anzeige_gemeldet.insert(w); });
        QObject::connect(st.get(), &Station::Tor_geaendert, [this] { ++tor_gemeldet; });
        st->starten();
        st->waagen().aktivieren('A');
    }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            uhr.zeit = uhr.zeit.addMSecs(200);
            st->takt();
        }
    }
    void antwort(const std::string& nutzlast)
    {
        leitung.eingang += Antwort_Rahmen(nutzlast) + std::string(1, steuerzeichen::EOT);
        tick(2);
    }
    std::vector<Journalzeile> journal(const char* art)
    {
        std::vector<Journalzeile> r;
        for (const auto& roh : zeilen_lesen(basis / kJournalDatei))
            if (const auto z = Journalzeile_lesen(roh); z && z->art == art)
                r.push_back(*z);
        return r;
    }
    // A first weighing of the plate, through "wiegen".
    Waegeausgang wiegen(const char* kennzeichen)
    {
        return st->verwiegung().durchfuehren(true, {QString::fromLatin1(kennzeichen)});
    }
};
