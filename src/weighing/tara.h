#pragma once
// Stored vehicle tares, "Daten/Tara.txt": a vehicle that comes every day is
// weighed empty once, and later visits take that weighing as their other
// weighing, so the truck crosses the scale once. A tare comes from a real
// weighing only; it is never typed.
//
// One tare a line (Windows-1252, CR LF), fields separated by a tab:
//   plate  weighing line  operator
// The weighing line is the one a ticket holds (stamp, weight text, scale and
// terminal number), so a one-pass ticket can carry it as it stands.
#include "files/text_file.h"
#include "tickets/ticket_file.h"
#include "weighing/weighing_process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kTaraGueltigTageStandard = 30;

struct Tara {
    std::string kennzeichen;
    std::string zeile;    // the weighing line of the empty vehicle
    std::string bediener;
    Waegung waegung;      // the line read
};

// The file line of a tare; tabs and other control characters in a field become a blank.
std::string Tara_Dateizeile(const std::string& kennzeichen, const std::string& zeile, const std::string& bediener);
// nullopt for a line that is no tare (fields missing, no weighing line).
std::optional<Tara> Tara_lesen(const std::string& dateizeile);
// The readable tares in file order; other lines are skipped here but kept by the rewrites below.
std::vector<Tara> Taraliste(const Zeilen& datei);

// The file with the new tare of the plate: an earlier tare of the same plate goes.
Zeilen Tara_eintragen(const Zeilen& datei, const std::string& kennzeichen, const std::string& zeile,
                      const std::string& bediener);
// The file without the tare of the plate; the same lines when it has none.
Zeilen Tara_entfernen(const Zeilen& datei, const std::string& kennzeichen);

// A day `tage` days after `tag` (yyyymmdd), across months and years.
Tag Tag_plus(Tag tag, int tage);
// "dd.mm.yyyy".
std::string Tag_Text(Tag tag);
// The last day on which the tare is offered: the day it was taken counts as
// the first of `gueltig_tage`.
Tag Tara_gueltig_bis(const Tara& tara, int gueltig_tage);
bool Tara_gueltig(const Tara& tara, Tag heute, int gueltig_tage);
// The plate's tare when it is still valid on `heute`.
std::optional<Tara> Gueltige_Tara(const Zeilen& datei, const std::string& kennzeichen, Tag heute, int gueltig_tage);

// The register's lines; a missing file is an empty register.
Zeilen Tararegister_lesen(const std::filesystem::path& basis);
// Writes the register whole: the old file stays until the new one is complete.
void Tararegister_schreiben(const std::filesystem::path& basis, const Zeilen& datei);

// A visit completed in one pass: the stored tare is the first weighing (its
// line marked " PT"), this weighing the second; a second-weighing ticket is
// stored with the plate register update, and the yard list is not touched.
// Throws the file layer's error; nothing is left half written.
Waegeergebnis Einmalwaegung_festhalten(const std::filesystem::path& basis, const Waegeeingabe& e, const Tara& tara);
