#pragma once
// The office functions of the command line, run before any window exists:
//   fahrzeugwaage --export VON BIS [--ausgabe DATEI] [--arbeitsordner ORDNER]
//   fahrzeugwaage --tagessummen VON BIS [--ausgabe DATEI] [--arbeitsordner ORDNER]
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

// Exit codes of the program (also told by --help).
namespace rueckgabe {
inline constexpr int ok = 0;
inline constexpr int uebersprungen = 1;  // table written, some tickets skipped
inline constexpr int aufruf = 2;         // wrong command line
inline constexpr int datei = 3;          // folder or output file not usable
inline constexpr int laeuft_schon = 4;   // the program already runs in this folder
} // namespace rueckgabe

// Runs --export or --tagessummen when the command line names one (and not
// --help or --version); nullopt leaves the command line to the normal start.
std::optional<int> Export_Aufruf(int argc, char** argv, std::FILE* aus = stdout, std::FILE* fehler = stderr);

// A folder named on the command line; "~" and "~/..." mean the home folder,
// since a desktop entry's command gets no shell that would expand them.
std::filesystem::path Ordner_aus_Argument(const std::string& argument);
