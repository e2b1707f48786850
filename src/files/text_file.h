#pragma once
// The file layer: line files in Windows-1252 with CR LF line ends.
// Every failure throws DateiFehler, whose German message names the file.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class DateiFehler : public std::runtime_error {
public:
    // `was` says what failed ("kann nicht gelesen werden"); the reason comes from errno.
    DateiFehler(const std::filesystem::path& datei, const std::string& was, int fehlernummer);
    const std::filesystem::path& datei() const { return datei_; }

private:
    std::filesystem::path datei_;
};

using Zeilen = std::vector<std::string>;

bool datei_existiert(const std::filesystem::path& p);
bool ordner_existiert(const std::filesystem::path& p);
// Returns false when the folder could not be created; the caller goes on and
// the first file written into it reports the failure.
bool ordner_anlegen(const std::filesystem::path& p);

// Splits at CR LF and at a lone LF; a last line without a line end counts,
// the line end after the last line does not start another line.
Zeilen zeilen_trennen(const std::string& inhalt);
std::string datei_lesen(const std::filesystem::path& p);
Zeilen zeilen_lesen(const std::filesystem::path& p);

// Creates or empties the file, writes every line with CR LF and flushes it to disk.
void zeilen_schreiben(const std::filesystem::path& p, const Zeilen& zeilen);
void zeilen_anhaengen(const std::filesystem::path& p, const Zeilen& zeilen);

// The "_alt" sibling: "Daten/Hofliste.txt" -> "Daten/Hofliste_alt.txt".
std::filesystem::path alt_datei(const std::filesystem::path& p);

// Replaces `ziel` by the complete, flushed file `quelle` atomically: copy to a
// temporary file in the target's folder, flush, rename over the target.
// `quelle` stays on disk.
void sicher_ersetzen(const std::filesystem::path& quelle, const std::filesystem::path& ziel);

// Writes the lines to the "_alt" sibling and then replaces the file with it.
void sicher_neu_schreiben(const std::filesystem::path& p, const Zeilen& zeilen);
