#pragma once
// Reading ticket files for the office exports: six lines for a first
// weighing, a seventh for the completed weighing. Texts stay Windows-1252.
#include "files/text_file.h"

#include <optional>
#include <string>

// A calendar day as yyyymmdd, so days compare as numbers.
using Tag = int;

bool Tag_gueltig(int jahr, int monat, int tag);

// One weighing line: stamp "dd.mm.yyyy hh:mm", the weight text, " (", the
// scale code, the weighing number, ")".
struct Waegung {
    Tag tag = 0;
    int minute_des_tages = 0;
    std::string datum;   // "dd.mm.yyyy"
    std::string zeit;    // "hh:mm"
    double gewicht_kg = 0;
    std::string waage;   // "A" or "B"
    std::string nummer;  // the terminal's weighing number, empty in simulation
};

struct Exportschein {
    std::string kennzeichen, halter, kunde, material, zusatz;
    Waegung erst;
    std::optional<Waegung> zweit;  // only in a completed weighing

    const Waegung& letzte() const { return zweit ? *zweit : erst; }
    // Absolute difference of the two weights, whole kg; 0 for a first weighing.
    long long netto_kg() const;
};

// nullopt when the line holds no valid stamp or no weight.
std::optional<Waegung> Waegezeile_lesen(const std::string& zeile);

struct Scheinergebnis {
    std::optional<Exportschein> schein;
    std::string fehler;  // why the lines are no ticket, when schein is empty
};
Scheinergebnis Exportschein_lesen(const Zeilen& zeilen);

// The day in a ticket file name ("2026.12.14 13-05 (1) AB-CD 123.txt");
// nullopt for a name that does not start like that.
std::optional<Tag> Tag_aus_Dateiname(const std::string& name);
