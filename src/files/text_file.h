#pragma once
// The file layer: line files in Windows-1252 with CR LF line ends.
// Every failure throws DateiFehler, whose German message names the file.
//
// Crash safety: a file that is written whole appears complete or not at all
// (temporary file in the same folder, flushed, then moved to its name); an
// append is all or nothing. The layer never writes through a symbolic link:
// a link at a name it writes ends the operation with DateiFehler.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

class DateiFehler : public std::runtime_error {
public:
    // `was` says what failed ("kann nicht gelesen werden"); the reason comes from errno.
    DateiFehler(const std::filesystem::path& datei, const std::string& was, int fehlernummer);
    // The same with the reason in words ("keine gewöhnliche Datei").
    DateiFehler(const std::filesystem::path& datei, const std::string& was, const std::string& grund);
    const std::filesystem::path& datei() const { return datei_; }

private:
    std::filesystem::path datei_;
};

using Zeilen = std::vector<std::string>;

// A path as messages show it: control characters (a line break in a file
// name, say) written as "\n", "\r", "\t" or "\xNN", so a message stays one line.
std::string pfad_anzeige(const std::filesystem::path& p);

// How much a reader takes from one file. A ticket has six or seven short
// lines; every other data file gets a generous cap.
inline constexpr std::size_t kScheinGrenze = 16 * 1024;
inline constexpr std::size_t kDatenGrenze = 64 * 1024 * 1024;

bool datei_existiert(const std::filesystem::path& p);
bool ordner_existiert(const std::filesystem::path& p);
// Returns false when the folder could not be created; the caller goes on and
// the first file written into it reports the failure.
bool ordner_anlegen(const std::filesystem::path& p);

// Splits at CR LF and at a lone LF; a last line without a line end counts,
// the line end after the last line does not start another line.
Zeilen zeilen_trennen(const std::string& inhalt);
// Reads a regular file whole. Anything else at the name (a FIFO, a device, a
// folder, also behind a link) is refused without waiting on it, and so is a
// file of more than `grenze` bytes: DateiFehler in both cases.
std::string datei_lesen(const std::filesystem::path& p, std::size_t grenze = kDatenGrenze);
Zeilen zeilen_lesen(const std::filesystem::path& p, std::size_t grenze = kDatenGrenze);

// Creates or replaces the file with these lines, each ended by CR LF. The
// file keeps its old content until the new one is complete on disk.
void zeilen_schreiben(const std::filesystem::path& p, const Zeilen& zeilen);

// The same for bytes as they are (a picture, say): complete or not at all.
void bytes_schreiben(const std::filesystem::path& p, const std::string& inhalt);

// Appends the lines, all or nothing: after a failure the file is byte for byte
// what it was. When the file does not end with a line end, its last line is
// ended first (CR LF; LF alone after a final CR), so every record starts on
// a line of its own. Creates a missing file. With Sicherung::spaeter the lines
// are written in one call but not flushed to the disk: a killed process keeps
// them, a power cut may not until datei_sichern has run.
enum class Sicherung { sofort, spaeter };
void zeilen_anhaengen(const std::filesystem::path& p, const Zeilen& zeilen, Sicherung sicherung = Sicherung::sofort);

// Flushes what was written to the regular file at `p` to the disk. Throws
// DateiFehler. Goes straight to the system, not through the seam below: it
// runs on other threads than the writes and changes no content.
void datei_sichern(const std::filesystem::path& p);

// Creates the file complete or not at all and never replaces anything: false
// when a file of that name exists already (it stays as it is). Anything else
// at the name (a link, a folder) throws.
bool zeilen_neu_anlegen(const std::filesystem::path& p, const Zeilen& zeilen);

// Like zeilen_neu_anlegen, but a taken name is never overwritten: the file
// then gets the first free name of "<stem>_2<ext>", "<stem>_3<ext>", ...
// Returns the path it was stored under.
std::filesystem::path zeilen_anlegen_frei(const std::filesystem::path& p, const Zeilen& zeilen);

// The name zeilen_anlegen_frei would store `p` under now: `p` itself, else
// the first free "<stem>_2<ext>", "<stem>_3<ext>", ... A link on the way
// ends it with DateiFehler, as zeilen_anlegen_frei does.
std::filesystem::path freier_name(const std::filesystem::path& p);

// Removes the file at `p` (a link itself, never what it points to); a
// missing file is no error. Throws DateiFehler.
void datei_entfernen(const std::filesystem::path& p);

// The "_alt" sibling: "Daten/Hofliste.txt" -> "Daten/Hofliste_alt.txt".
std::filesystem::path alt_datei(const std::filesystem::path& p);

// Replaces `ziel` by the complete file `quelle` atomically: copy to a
// temporary file in the target's folder, flush, rename over the target.
// `quelle` stays on disk; it is read without following a link.
void sicher_ersetzen(const std::filesystem::path& quelle, const std::filesystem::path& ziel);

// Writes the lines to the "_alt" sibling and then replaces the file with that
// content.
void sicher_neu_schreiben(const std::filesystem::path& p, const Zeilen& zeilen);

// Test seam: every write(2) and fsync(2) of the layer, and the unlink(2) of
// datei_entfernen, go through these functions, so a test can play a full
// disk, a failing device or a crash part-way.
// `ziel` is the file being produced (not the temporary name behind it).
struct Dateieingriff {
    std::function<ssize_t(const std::filesystem::path& ziel, int fd, const char* daten, std::size_t laenge)> schreiben;
    std::function<int(const std::filesystem::path& ziel, int fd)> sichern;
    std::function<int(const std::filesystem::path& ziel)> entfernen;
};
// Installs the seam (empty functions: the real calls) and returns the old one.
Dateieingriff dateieingriff_setzen(Dateieingriff eingriff);
