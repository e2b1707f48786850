#pragma once
// The yard list "Daten/Hofliste.txt": a plate line and a detail line (a blank
// and the first-weighing line) for every vehicle inside. Every reader of the
// file goes through these functions, so the reading rules live in one place:
// lines are trimmed on the right only, a plate matches a line exactly, and
// when a plate stands in more than one record the last record wins.
#include "files/text_file.h"

#include <optional>
#include <string>

// The plate lines in file order, repeats included.
Zeilen Hofliste_Kennzeichen(const Zeilen& datei);

// The first-weighing line of the plate's last record, trimmed on both sides;
// empty when the plate line is the last line of the file; nothing when the
// plate is not inside.
std::optional<std::string> Hofliste_Erstwaegung(const Zeilen& datei, const std::string& kennzeichen);

// The file without every record of the plate (each matching plate line and
// the line after it); the other lines trimmed on the right, empty ones kept.
Zeilen Hofliste_ohne(const Zeilen& datei, const std::string& kennzeichen);

// The lines of the yard list window: the plate padded or cut to 15
// characters, then the detail line.
Zeilen Hofliste_Anzeige(const Zeilen& datei);

// The two lines a first weighing appends.
Zeilen Hofliste_Eintrag(const std::string& kennzeichen, const std::string& waegezeile);
