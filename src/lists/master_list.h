#pragma once
// The rules of the master-data lists (hauliers/holders, customers, materials)
// as functions from the old lines of a list file to its new lines.
#include "files/text_file.h"

#include <filesystem>
#include <string>

// A master-data list holds some thousand short entries; a file beyond these
// bounds is no list and is refused before any window shows it.
inline constexpr std::size_t kListenGrenze = 4 * 1024 * 1024;
inline constexpr std::size_t kListenZeileGrenze = 4096;

// Reads a list file: a regular file of at most kListenGrenze bytes whose
// lines have at most kListenZeileGrenze bytes. Anything else throws
// DateiFehler naming the file.
Zeilen Listendatei_lesen(const std::filesystem::path& datei);

// The entries to show, in file order: every line trimmed, empty lines kept.
Zeilen Liste_einlesen(const Zeilen& datei);

// Puts `eintrag` in before the first line whose sort key is not lower than
// its own; when that line is exactly equal to it, the entry replaces it.
// Empty lines are dropped; the entry goes last when every key is lower.
Zeilen Liste_mit_Eintrag(const Zeilen& datei, const std::string& eintrag);

// Drops every line that, trimmed, is exactly equal to `eintrag`; empty lines stay.
Zeilen Liste_ohne_Eintrag(const Zeilen& datei, const std::string& eintrag);

// The text of the edit field as it goes into the list: trimmed and without
// control characters, so it stays one line.
std::string Listeneintrag(const std::string& edit_text);

// "übernehmen" is offered for an edit text that, trimmed, begins above blank.
bool uebernehmbar(const std::string& edit_text);
