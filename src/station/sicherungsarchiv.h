#pragma once
// The backup of a gate: one tar archive of "Daten" and "Wiegescheine"
// (pictures included) with a list of contents at its end, and its check and
// restore. The list names each file's SHA-256 and size, the station, the
// journal's last number and check value and the program's version, and ends
// with the SHA-256 of itself.
//
// The files are taken between two weighings, also while the program runs in
// the folder: the tickets first, then the small files of "Daten", and the
// whole is taken only when, at its end, no weighing or void is open and no
// file has changed since it was read; otherwise "Daten" is read again. The
// archive is written under a temporary name, flushed and then renamed: a
// name without the temporary mark is a complete archive.
//
// The central store's SQLite file is not part of it: the store is backed up
// on its own (waage-buero --sicherung) and refilled by --abgleich.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class Sicherungsfehler : public std::runtime_error {
public:
    enum class Art {
        ziel,    // the archive could not be written (target, disk, the folder)
        archiv,  // the archive is damaged, incomplete, not consistent or another station's
        ordner,  // the folder to restore into is not empty or not usable
    };
    Sicherungsfehler(Art art, const std::string& text) : std::runtime_error(text), art_(art) {}
    Art art() const { return art_; }

private:
    Art art_;
};

inline constexpr const char* kSicherungsinhalt = "Sicherungsinhalt.txt";

struct Sicherungsangaben {
    std::string station;  // UTF-8
    std::string version;  // of the program
    std::string zeit;     // "yyyy-mm-dd hh:mm:ss"
    long long journal_nr = 0;
    std::string journal_pruefwert;
    long long dateien = 0;
    std::uint64_t bytes = 0;  // of the files' contents
};

struct Sicherungsbericht {
    std::filesystem::path archiv;
    Sicherungsangaben angaben;
    int durchgaenge = 1;  // how often "Daten" had to be read
    std::vector<std::string> warnungen;  // German: what was left out and why
};

// Writes the archive of `basis` into the folder `ziel` (named
// "Sicherung_<station>_<yyyy-mm-dd_hhmmss>.tar") or, when `ziel` is no
// folder, under that name. `zeit` as in the list. `abbrechen`, when set,
// ends the work early (Sicherungsfehler). Throws Sicherungsfehler.
Sicherungsbericht Sicherung_schreiben(const std::filesystem::path& basis, const std::filesystem::path& ziel,
                                      const std::string& station, const std::string& version, const std::string& zeit,
                                      const std::atomic<bool>* abbrechen = nullptr);

// The file name of an archive of `station` at `zeit`; and whether a name is
// one of this station's (for keeping only the newest).
std::string Sicherung_dateiname(const std::string& station, const std::string& zeit);
bool Ist_Sicherung_von(const std::string& dateiname, const std::string& station);

// Reads the whole archive: every file against its SHA-256 and size in the
// list, the list against its own SHA-256, the journal's chain and its last
// line against the list. Throws Sicherungsfehler (Art::archiv).
Sicherungsangaben Sicherung_pruefen(const std::filesystem::path& archiv);

// Restores into `ordner`, which must be empty or not yet exist; refuses an
// archive of another station than `station` (UTF-8). Everything is checked
// as by Sicherung_pruefen before "Daten" and "Wiegescheine" appear in the
// folder; on any fault nothing of the archive stays there and nothing is
// written outside it. Throws Sicherungsfehler.
Sicherungsangaben Sicherung_wiederherstellen(const std::filesystem::path& archiv, const std::filesystem::path& ordner,
                                              const std::string& station);

// Removes the oldest archives of `station` in `ziel` beyond the newest
// `behalten`. Returns the names removed.
std::vector<std::string> Alte_Sicherungen_entfernen(const std::filesystem::path& ziel, const std::string& station,
                                                    int behalten);
