#pragma once
// What the station's parts share: the working folder, the clock, the random
// generator, the boxes as the moment allows, the journal, who is logged in and
// the settings. The runtime owns it; each part holds a reference.
#include "operators/login_state.h"
#include "station/einstellungen.h"
#include "station/station_text.h"
#include "weighing/tara.h"

#include <filesystem>
#include <functional>
#include <string>

class Clock;
class Dialogs;
class Zufall;

struct Stationskontext {
    std::filesystem::path basis; // working folder holding "Daten" and "Wiegescheine"
    Clock* uhr = nullptr;
    Zufall* zufall = nullptr;
    // Inside the live poll no box waits.
    std::function<Dialogs&()> dialogs;
    mutable bool im_takt = false;
    // Journals one event (text in Windows-1252); false when the line could not be written.
    std::function<bool(const char* art, const std::string& text)> journal;
    Anmeldestand Anmeldung;              // Rechte, the operator
    Stationseinstellungen Einstellungen; // Daten/Einstellungen.ini, read at start

    std::filesystem::path datei(const char* relativ) const { return basis / relativ; }
    bool darf(Berechtigung b) const { return Anmeldung.darf(b); }
    bool ereignis(const char* art, const std::string& text = {}) const { return journal && journal(art, text); }
    template <class F>
    void geschuetzt(F&& handler) const
    {
        fehlergrenze(dialogs(), handler);
    }
    // Today as yyyymmdd, from the station's clock.
    Tag heute() const;
};
