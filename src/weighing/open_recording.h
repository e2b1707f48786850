#pragma once
// The weighing being recorded, "Daten/Waegung_offen.txt": written and flushed
// before the first file of a weighing changes, removed once its journal line
// stands. A start that finds it completes the weighing from its ticket (the
// ticket is the proof the terminal weighed it) or, when the ticket was never
// written, drops it; either way nothing stays half recorded.
#include "files/text_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pfad {
inline constexpr const char* Waegung_offen = "Daten/Waegung_offen.txt";
// The live store command that has gone to the terminal and is not answered
// yet: plate, stamp, scale and kind, one line separated by tabs. A start that
// finds it knows which vehicle a crash cut off.
inline constexpr const char* Wiegeauftrag_offen = "Daten/Wiegeauftrag_offen.txt";
}

struct Offene_Waegung {
    std::string schein;      // the ticket's name in "Wiegescheine", Windows-1252
    bool erstwaegung = true;
    bool einmal = false;     // a visit in one pass on a stored tare: no yard list
    std::string kennzeichen;
    std::string stempel;     // "dd.mm.yyyy hh:mm"
    std::string daten;       // weight text and the terminal's number
    char waage = 'A';
    bool live = false;
    std::string bediener;    // as the journal names the operator
    std::uintmax_t hofliste_vorher = 0; // bytes of the yard list before the weighing
    // A second weighing of a visit another station weighed in: its station and
    // first ticket (UTF-8 name in the store). The local yard list is not touched.
    std::string fremd_station;
    std::string fremd_schein;
};

// The file's lines, "name=value" each; control characters become blanks.
Zeilen Offene_Waegung_Zeilen(const Offene_Waegung& w);
// nullopt when a line is missing or holds no usable value.
std::optional<Offene_Waegung> Offene_Waegung_lesen(const Zeilen& zeilen);

struct Vollendung {
    bool schein_da = false;
    std::filesystem::path schein;
    Zeilen schein_zeilen;
    std::string zeile;       // this weighing's line as the ticket holds it
    bool geaendert = false;  // register or yard list had to be completed
};

// Completes the recording from its ticket, as far as it was not done: the
// plate register gets the ticket's details (when there is a register), a
// first weighing's vehicle goes into the yard list unless its record was
// appended already, a second weighing's visit leaves it. Without the ticket
// nothing is changed. Each step may run twice; the file itself stays.
Vollendung Waegung_vollenden(const std::filesystem::path& basis, const Offene_Waegung& w);
