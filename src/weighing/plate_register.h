#pragma once
// The plate register "Daten/Kennzeichen.txt": for every plate weighed, the
// haulier, customer, material and extra text of its last weighing, newest
// first. A record is six lines: the plate, a blank and each of the four
// values ("?" when empty), and " -".
#include "files/text_file.h"

#include <array>
#include <optional>
#include <string>

// Haulier/holder, customer, material, extra text.
using Registerwerte = std::array<std::string, 4>;

// Records the register keeps: the newest plus the most recently weighed others.
constexpr std::size_t kRegisterSaetze = 2000;

// The values of the first record of the plate, each trimmed on both sides;
// lines missing at the end read as empty.
std::optional<Registerwerte> Register_suchen(const Zeilen& datei, const std::string& kennzeichen);

// The register after a weighing of the plate: its new record on top, its old
// record dropped, the other records behind it in their order, each kept or
// dropped whole, at most `saetze` records in all.
Zeilen Register_eintragen(const Zeilen& datei, const std::string& kennzeichen, const Registerwerte& werte,
                          std::size_t saetze = kRegisterSaetze);
