#pragma once
// The office exports over the folder "Wiegescheine": one row per ticket, and
// the daily totals per customer and material. They only read.
#include "export/ticket_reader.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// "dd.mm.yyyy" (also d.m.yyyy) or "yyyy-mm-dd"; nullopt for anything else or
// a day the calendar does not have.
std::optional<Tag> Tag_lesen(const std::string& text);

struct Eintrag {
    std::string datei;  // file name inside the folder, as the file system spells it
    Exportschein schein;
};

struct Sammlung {
    std::vector<Eintrag> scheine;       // ordered by the last weighing, then name
    std::vector<std::string> warnungen; // one per ticket that could not be read
};

// Every ticket in `ordner` whose last weighing falls on a day from `von` to
// `bis`. A ticket whose name carries a day outside the range is not opened.
// Throws DateiFehler when the folder cannot be listed.
Sammlung Wiegescheine_sammeln(const std::filesystem::path& ordner, Tag von, Tag bis);

std::string Export_CSV(const std::vector<Eintrag>& scheine);
// Per day of the second weighing, customer and material: completed weighings
// and the sum of their net weights.
std::string Tagessummen_CSV(const std::vector<Eintrag>& scheine);
