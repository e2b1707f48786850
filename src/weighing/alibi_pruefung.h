#pragma once
// A ticket compared with the terminal's alibi memory: each of its weighings
// with the entry stored under its number (weight, scale, date and time,
// number). A weighing without a number (simulation) cannot be checked and
// never counts as agreeing.
#include "scale/alibi.h"
#include "tickets/ticket_file.h"

#include <functional>
#include <string>
#include <vector>

enum class Pruefstand { stimmt, weicht_ab, nicht_pruefbar, keine_antwort };

struct Waegungspruefung {
    std::string welche; // "Erstwägung", "Zweitwägung" (Windows-1252)
    Waegung schein;
    Alibiantwort speicher;
    Pruefstand stand = Pruefstand::nicht_pruefbar;
    std::string text;   // "stimmt überein", "weicht ab: ...", ...
};

struct Scheinpruefung {
    std::string schein; // the ticket's file name
    std::vector<Waegungspruefung> waegungen;
    Pruefstand stand = Pruefstand::nicht_pruefbar;
    std::string text;   // the ticket's result in one line
    bool stimmt() const { return stand == Pruefstand::stimmt; }
};

inline constexpr const char* kOhneAlibinummer = "ohne Alibinummer \x96 nicht pr\xFC" "fbar";

Waegungspruefung Waegung_vergleichen(const Waegung& w, const Alibiantwort& a);

// Asks `lesen` for every weighing with a number; a ticket agrees only when
// every weighing does. A ticket that is no ticket cannot be checked.
Scheinpruefung Schein_pruefen(const Wiegeschein& s, const std::function<Alibiantwort(const std::string& nummer)>& lesen);

// The journal's text of a check: the ticket, its result and its numbers.
std::string Pruefung_journaltext(const Scheinpruefung& p);
