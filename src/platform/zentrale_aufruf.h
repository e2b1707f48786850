#pragma once
// The store's functions of the command line, run without a window:
//   fahrzeugwaage --journal-pruefen [--arbeitsordner ORDNER]
//   fahrzeugwaage --abgleich [--zentrale URL] [--arbeitsordner ORDNER] [--station NAME]
#include <cstdio>
#include <optional>
#include <string>

namespace rueckgabe {
inline constexpr int journal_gebrochen = 1;   // --journal-pruefen found a broken line
inline constexpr int zentrale_fehlt = 5;      // --abgleich could not deliver everything
} // namespace rueckgabe

// Runs --journal-pruefen or --abgleich when the command line names one (and
// not --help or --version); nullopt leaves the command line to the others.
std::optional<int> Zentrale_Aufruf(int argc, char** argv, std::FILE* aus = stdout, std::FILE* fehler = stderr);

// The place of the store from --zentrale or WAAGE_ZENTRALE; warns on `fehler`
// when a password stands on the command line, where others can read it.
std::string Zentrale_Angabe(const std::optional<std::string>& option, std::FILE* fehler);
