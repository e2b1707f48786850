#pragma once
// The exports of the command line, made from the tickets of the store. The
// one place where the office meets the export rules.
#include "export/export.h"
#include "office/daten.h"

#include <string>
#include <vector>

// The tickets of the period as --export collects them from a folder: a
// ticket whose name carries a day outside the period is left out, the rest
// by the day of the last weighing, ordered by that weighing, then name.
Sammlung Scheine_aus_Speicher(Datenquelle& quelle, Tag von, Tag bis);

// One ticket's text as stored (UTF-8) into the export's ticket.
Scheinergebnis Exportschein_aus_Inhalt(const std::string& inhalt_utf8);

struct Tagessumme {
    Tag tag = 0;
    std::string datum, kunde, material; // UTF-8
    long long anzahl = 0, netto = 0;
};
// The rows of --tagessummen, in its order.
std::vector<Tagessumme> Tagessummen(const std::vector<Eintrag>& scheine);
