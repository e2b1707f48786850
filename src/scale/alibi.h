#pragma once
// The terminal's alibi memory: every weighing it stored under its number can
// be asked for again. Terminals differ in the command and the reply's layout,
// so both are settings; the defaults are what waage-terminal speaks:
//   command "AL" + the five-digit number,
//   reply   "AL" + number (5) + weight text (10) + scale (1) + stamp (16),
//   or      "AK" + number when the memory does not hold it (any more).
#include "scale/serial_line.h"

#include <functional>
#include <string>
#include <string_view>

// Characters of the reply data (after the two-character reply code), from 1.
struct Alibifeld {
    int von = 0, bis = 0; // 0: the layout has no such field
    std::string aus(std::string_view daten) const;
};

struct Alibiformat {
    std::string lesebefehl = "AL{nr}"; // "{nr}" becomes the five-digit number
    std::string antwort = "AL";        // reply code of a stored weighing
    std::string antwort_fehlt = "AK";  // reply code of a number the memory does not hold
    Alibifeld nummer{1, 5}, gewicht{6, 15}, waage{16, 16}, stempel{17, 32};
};

// "12-20" or "16": a field's characters; false when it is none.
bool Alibifeld_lesen(std::string_view text, Alibifeld& f);

// A weighing as the memory holds it; texts as the terminal sent them.
struct Alibieintrag {
    std::string nummer, gewicht_text, waage, stempel;
    double gewicht_kg = 0;
};

struct Alibiantwort {
    enum Art { Eintrag, Fehlt, Keine_Antwort, Leitung };
    Art art = Keine_Antwort;
    Alibieintrag eintrag; // for Eintrag
    std::string text;     // for Leitung: why, in German
};

// The command for number `nummer` (one to five digits, padded to five).
std::string Alibi_Lesebefehl(const Alibiformat& f, const std::string& nummer);

// A reply payload: whether it answers the question for `nummer`, and how.
bool Alibiantwort_lesen(const Alibiformat& f, std::string_view nutzlast, const std::string& nummer, Alibiantwort& a);

// Asks the terminal on an open line for one weighing and waits at most
// `wartezeit_ms` for its answer; replies to other commands are passed over.
// Runs off the GUI thread or without a window: it sleeps while it waits.
// `warten` runs between two looks at the line (an event loop's turn); none: a short sleep.
Alibiantwort Alibi_abfragen(SerialLine& leitung, const Alibiformat& f, const std::string& nummer, int wartezeit_ms,
                            const std::function<void()>& warten = {});

// Five digits, leading zeros: "17" -> "00017"; blanks around are dropped.
std::string Alibinummer(std::string_view nummer);
