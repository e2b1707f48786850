/*
 * Writes, checks, restores and prunes tar backups of the folders "Daten" and "Wiegescheine". A
 * backup streams the files into a temporary tar while hashing them, repeats passes until nothing
 * has changed meanwhile, appends a list of all hashes as the last entry and only then takes its
 * final name. Checking and restoring share one reader, which compares the contents with that list
 * and verifies the journal's chain; a restore unpacks into a subfolder and moves the result into
 * place after the checks. Writer and reader rely on the same list format, name coding and entry
 * order, so they have to change together.
 */
#include "station/sicherungsarchiv.h"

#include "base/data_paths.h"
#include "files/instance_lock.h"
#include "files/tar_archiv.h"
#include "files/fehlergrund.h"
#include "files/text_file.h"
#include "journal/journal.h"
#include "weighing/open_recording.h"
#include "weighing/voiding.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sodium.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Art = Sicherungsfehler::Art;

namespace {

// First line of the list. The reader compares it character for character, so changing it makes the
// program refuse archives written before.
constexpr const char* kKopfzeile = "Fahrzeugwaage-Sicherung 1";
// Ending of an archive still being written; `durchgehen` refuses a file whose name ends in it.
constexpr const char* kTeilEndung = ".teil";
// How long a backup waits for a quiet moment between two weighings.
constexpr auto kGeduld = std::chrono::seconds(60);

// What a file or folder looked like at one moment. Device and inode reveal a file replaced under
// the same name, size and times one rewritten in place. ctime is compared too because programs can
// set mtime to any value they like.
struct Stand {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t groesse = 0;
    std::int64_t mtime_ns = 0, ctime_ns = 0;
    bool ordner = false;
    std::int64_t zeit_s = 0; // for the archive's entry
    // A folder's times change with every file added; its files tell what changed.
    bool operator==(const Stand& o) const
    {
        return ordner ? o.ordner && dev == o.dev && ino == o.ino
                      : !o.ordner && dev == o.dev && ino == o.ino && groesse == o.groesse && mtime_ns == o.mtime_ns &&
                            ctime_ns == o.ctime_ns;
    }
};

// Seconds and nanoseconds go into one 64-bit number: 1700000000 s and 5 ns give
// 1700000000000000005, well below the limit of about 9.2e18.
Stand stand_aus(const struct stat& s)
{
    return {s.st_dev, s.st_ino, s.st_size, std::int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec,
            std::int64_t(s.st_ctim.tv_sec) * 1000000000 + s.st_ctim.tv_nsec, S_ISDIR(s.st_mode), s.st_mtim.tv_sec};
}

// A running hash: construct it, call `dazu` for each block in order, then `ende` once. `ende`
// finishes the state, so each new attempt at a file needs a new object.
struct Sha256 {
    crypto_hash_sha256_state s;
    Sha256()
    {
        // sodium_init returns 1 when the library was initialised before, so calling it for each
        // hash is fine and only a negative result is a failure.
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium nicht nutzbar");
        crypto_hash_sha256_init(&s);
    }
    void dazu(const char* d, std::size_t n) { crypto_hash_sha256_update(&s, reinterpret_cast<const unsigned char*>(d), n); }
    std::string ende()
    {
        unsigned char h[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&s, h);
        // Two hex digits per byte and the closing null: 2 * 32 + 1 = 65 characters.
        char text[2 * crypto_hash_sha256_BYTES + 1];
        sodium_bin2hex(text, sizeof text, h, sizeof h);
        return text;
    }
};

// Names in the archive and in its list are UTF-8 with '/' between the parts, whatever the path
// looks like in memory. `pfad_aus` is the way back.
std::string u8(const fs::path& p)
{
    const std::u8string s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

fs::path pfad_aus(const std::string& name)
{
    return fs::path(std::u8string(name.begin(), name.end()));
}

// A name in the list: '%' and control characters as %XX, so one file is one line.
std::string name_kodieren(const std::string& n)
{
    // "a%b" becomes "a%25b" and a line feed becomes "%0A". The '%' itself has to be coded, or a
    // name that really contains "%0A" would decode to something else. Bytes from 0x80 up, as in
    // UTF-8 umlauts, pass unchanged.
    std::string r;
    for (const unsigned char c : n) {
        if (c < 0x20 || c == 0x7f || c == '%') {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            r += b;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

// Undoes `name_kodieren`. A '%' without two hex digits behind it gives nullopt, so a caller can
// tell a damaged name from a good one.
std::optional<std::string> name_dekodieren(const std::string& n)
{
    std::string r;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (n[i] != '%') {
            r += n[i];
            continue;
        }
        // The digits are checked beforehand because stoi would throw on other text and would
        // accept a sign, as in "+1".
        if (i + 2 >= n.size() || !std::isxdigit(static_cast<unsigned char>(n[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(n[i + 2])))
            return std::nullopt;
        r += static_cast<char>(std::stoi(n.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return r;
}

// The central store's SQLite file and its companions go their own way.
bool ausgelassen(const std::string& rel)
{
    // Compared as a prefix, so "Daten/Zentrale.sqlite-wal" and "Daten/Zentrale.sqlite-shm" are
    // left out as well.
    return rel.rfind("Daten/Zentrale.sqlite", 0) == 0;
}

// Every folder and regular file under "Daten" and "Wiegescheine", by name.
std::map<std::string, Stand> erfassen(const fs::path& basis, std::vector<std::string>* warnungen)
{
    std::map<std::string, Stand> r;
    for (const char* oben : {pfad::Daten, pfad::Wiegescheine}) {
        // Folders still to be read, kept on a stack instead of recursing. The order of reading
        // does not matter: the map sorts by name, and since "Daten" sorts before "Daten/x", a
        // folder reaches the archive before its contents.
        std::vector<std::string> offen{oben};
        while (!offen.empty()) {
            const std::string ordner = offen.back();
            offen.pop_back();
            struct stat s {};
            if (::lstat((basis / pfad_aus(ordner)).c_str(), &s) != 0 || !S_ISDIR(s.st_mode))
                continue;
            r[ordner] = stand_aus(s);
            std::error_code ec;
            for (fs::directory_iterator it(basis / pfad_aus(ordner), ec), ende; !ec && it != ende; it.increment(ec)) {
                const std::string rel = ordner + "/" + u8(it->path().filename());
                if (ausgelassen(rel))
                    continue;
                // lstat looks at a link itself, not at its target, so a symbolic link is neither
                // followed nor stored and ends in the warning below.
                if (::lstat(it->path().c_str(), &s) != 0)
                    continue;  // gone meanwhile; the check at the end sees it
                if (S_ISDIR(s.st_mode))
                    offen.push_back(rel);
                else if (S_ISREG(s.st_mode))
                    r[rel] = stand_aus(s);
                else if (warnungen)
                    warnungen->push_back("\"" + rel + "\" ist keine gewöhnliche Datei und bleibt außen vor.");
            }
        }
    }
    return r;
}

struct Eintrag {
    std::string name, sha;
    std::uint64_t groesse = 0;
};

// Quiet means that neither the file of an open weighing nor that of a running void exists. While
// one of them does, the files in "Daten" may be halfway through a change that belongs together.
bool ruhig(const fs::path& basis)
{
    return !datei_existiert(basis / pfad::Waegung_offen) && !datei_existiert(basis / kStornoLaufend);
}

// Feeds files into the tar writer and records each one for the list. It keeps references to the
// base path and the writer, so both have to outlive it.
class Schreibarbeit {
public:
    Schreibarbeit(const fs::path& basis, Tarschreiber& tar, const std::atomic<bool>* abbrechen)
        : basis_(basis), tar_(tar), abbrechen_(abbrechen)
    {
    }

    // Takes one file whole: its state before and after the read must agree,
    // else it is read again. False when it is gone or never held still.
    bool datei(const std::string& rel, Stand& gesehen, std::vector<Eintrag>& liste, std::string* kopie)
    {
        // At most 20 attempts with 5 ms between them, so a file that keeps changing costs about a
        // tenth of a second of waiting before the caller hears of it.
        for (int versuch = 0; versuch < 20; ++versuch) {
            pruefen_abbruch();
            // O_NOFOLLOW makes the open fail if the name has become a symbolic link since the
            // folder was listed.
            const int fd = ::open((basis_ / pfad_aus(rel)).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return false;
            struct stat vor {}, nach {};
            if (::fstat(fd, &vor) != 0 || !S_ISREG(vor.st_mode)) {
                ::close(fd);
                return false;
            }
            // Where this entry starts in the tar. A failed attempt is cut back to here, otherwise
            // half an entry would stay in front of the next one.
            const std::uint64_t anfang = tar_.position();
            Sha256 h;
            if (kopie)
                kopie->clear();
            bool ganz = true;
            try {
                // In a tar the header with the size comes before the data, so the size is fixed
                // from `vor` before reading starts. The callback delivers the bytes, hashes them
                // on the way and returns 0 at the end of the file.
                tar_.datei(rel, static_cast<std::uint64_t>(vor.st_size), vor.st_mtim.tv_sec, [&](char* p, std::size_t platz) {
                    for (;;) {
                        const ssize_t n = ::read(fd, p, platz);
                        if (n < 0 && errno == EINTR)
                            continue;
                        if (n < 0)
                            throw DateiFehler(basis_ / pfad_aus(rel), "kann nicht gelesen werden", errno);
                        h.dazu(p, static_cast<std::size_t>(n));
                        if (kopie)
                            kopie->append(p, static_cast<std::size_t>(n));
                        return static_cast<std::size_t>(n);
                    }
                });
            } catch (const Tarfehler& e) {
                // A file that shrank while being read is worth another attempt; other tar errors
                // are passed on. The two are told apart by the message text alone, so this string
                // has to stay identical to the one the tar writer throws.
                if (std::strcmp(e.what(), "die Datei wurde beim Lesen kürzer") != 0) {
                    ::close(fd);
                    throw;
                }
                ganz = false;
            }
            char mehr;
            // Accepts the attempt only if the state is the same before and after and one more read
            // yields nothing. A file that grew would otherwise be stored cut off at its old size.
            ganz = ganz && ::fstat(fd, &nach) == 0 && stand_aus(vor) == stand_aus(nach) && ::read(fd, &mehr, 1) == 0;
            ::close(fd);
            if (ganz) {
                gesehen = stand_aus(vor);
                // Only a completed attempt enters the list, which keeps the list in step with the
                // entries in the tar.
                liste.push_back({rel, h.ende(), static_cast<std::uint64_t>(vor.st_size)});
                return true;
            }
            tar_.zuruecksetzen(anfang);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void pruefen_abbruch() const
    {
        // A null pointer means that the backup cannot be cancelled. The flag is looked at before
        // each attempt at a file and in each round of the waiting loop, not in the middle of a
        // file.
        if (abbrechen_ && abbrechen_->load())
            throw Sicherungsfehler(Art::ziel, "Die Sicherung wurde abgebrochen.");
    }

private:
    const fs::path& basis_;
    Tarschreiber& tar_;
    const std::atomic<bool>* abbrechen_;
};

// Letters, digits and '-' stay, other bytes become '_': "Tor 2" gives "Tor_2". An empty result is
// replaced so that the file name keeps its three parts.
std::string zeichen_fuer_namen(const std::string& station)
{
    std::string r;
    for (const unsigned char c : station)
        r += (std::isalnum(c) || c == '-') ? static_cast<char>(c) : '_';
    return r.empty() ? "Station" : r;
}

// Plain text with one fact per line. The checksum line covers every byte before it and so has to
// stay last; the "Ende" line carries the number of files, which lets the reader notice missing or
// doubled entries.
std::string inhaltsliste(const Sicherungsangaben& a, const std::vector<Eintrag>& liste)
{
    std::ostringstream s;
    s << kKopfzeile << "\n"
      << "Programm " << a.version << "\n"
      << "Station " << name_kodieren(a.station) << "\n"
      << "Zeit " << a.zeit << "\n"
      << "Journal " << a.journal_nr << " " << a.journal_pruefwert << "\n";
    // The name stands last in its line because it may contain blanks, which hash and size cannot.
    for (const Eintrag& e : liste)
        s << "Datei " << e.sha << " " << e.groesse << " " << name_kodieren(e.name) << "\n";
    s << "Ende " << liste.size() << "\n";
    std::string text = s.str();
    return text + "Pruefsumme " + Sha256_hex(text) + "\n";
}

// The journal's last line: its number and check value (0 and zeros when empty).
void journalende(const std::string& inhalt, long long& nr, std::string& pruefwert)
{
    nr = 0;
    pruefwert = kErsterVorgaenger;
    const Zeilen z = zeilen_trennen(inhalt);
    // Goes back over empty lines to the last written one and looks at that one alone. If it cannot
    // be parsed, the start values stay, as for an empty journal.
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        if (it->empty())
            continue;
        if (const auto j = Journalzeile_lesen(*it)) {
            nr = j->nr;
            pruefwert = j->pruefwert;
        }
        return;
    }
}

// Flushing the folder makes a new or renamed entry in it last through a power cut; an fsync on the
// file covers its contents, not its name.
void ordner_sichern(const fs::path& ordner)
{
    const int fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Station "Tor 2" at "2026-03-01 02:00:00" gives "Sicherung_Tor_2_2026-03-01_020000.tar". Because
// the year comes first and the width is fixed, sorting by name is sorting by time, which
// `Alte_Sicherungen_entfernen` relies on.
std::string Sicherung_dateiname(const std::string& station, const std::string& zeit)
{
    std::string z = zeit;  // "yyyy-mm-dd hh:mm:ss" -> "yyyy-mm-dd_hhmmss"
    z.erase(std::remove(z.begin(), z.end(), ':'), z.end());
    std::replace(z.begin(), z.end(), ' ', '_');
    return "Sicherung_" + zeichen_fuer_namen(station) + "_" + z + ".tar";
}

// 21 is 17 characters of time plus 4 of ".tar". The exact length keeps apart stations whose names
// begin alike: asked for station "Tor", "Sicherung_Tor_2_2026-03-01_020000.tar" is two characters
// too long and does not count.
bool Ist_Sicherung_von(const std::string& dateiname, const std::string& station)
{
    const std::string anfang = "Sicherung_" + zeichen_fuer_namen(station) + "_";
    // yyyy-mm-dd_hhmmss.tar after the station's part, nothing else
    return dateiname.size() == anfang.size() + 21 && dateiname.rfind(anfang, 0) == 0 &&
           dateiname.compare(dateiname.size() - 4, 4, ".tar") == 0;
}

// Two nested loops do the copying. The outer one takes the tickets without waiting, the inner one
// adds "Daten" and newer tickets at a quiet moment. A change to a ticket already taken restarts
// the outer loop; other changes repeat only the inner one, so the bulk of the files need not be
// read again.
Sicherungsbericht Sicherung_schreiben(const fs::path& basis, const fs::path& ziel, const std::string& station,
                                      const std::string& version, const std::string& zeit,
                                      const std::atomic<bool>* abbrechen)
{
    if (!ordner_existiert(basis / pfad::Daten))
        throw Sicherungsfehler(Art::ziel, "Im Arbeitsordner \"" + pfad_anzeige(basis) +
                                              "\" gibt es keinen Ordner \"Daten\": nichts zu sichern.");
    Sicherungsbericht bericht;
    std::error_code ec;
    // `ziel` may be a folder, in which case the name is made from station and time, or the path of
    // the archive itself.
    bericht.archiv = fs::is_directory(ziel, ec) ? ziel / Sicherung_dateiname(station, zeit) : ziel;
    // Lies in the same folder as the final archive, so the rename at the end stays within one file
    // system and happens in one step.
    const fs::path teil = bericht.archiv.parent_path() / ("." + u8(bericht.archiv.filename()) + kTeilEndung);
    if (fs::exists(fs::symlink_status(bericht.archiv, ec)))
        throw Sicherungsfehler(Art::ziel, "Das Archiv \"" + pfad_anzeige(bericht.archiv) + "\" gibt es schon.");

    // The program not running here: the folder stays ours until the end.
    Instanzsperre sperre;
    // With the lock held, no running program can be in the middle of a weighing, so the quiet
    // check is skipped. Otherwise a file of an open weighing left by a crash would hold up the
    // backup until the deadline.
    const bool allein = sperre.sperren(basis) == Instanzsperre::Ergebnis::gesperrt;

    // The archive holds the operators' password hashes: for its owner only.
    const int fd = ::open(teil.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Sicherungsfehler(Art::ziel, "Das Archiv \"" + pfad_anzeige(teil) + "\" kann nicht angelegt werden: " +
                                              Fehlergrund(errno) + ".");
    const auto aufgeben = [&](const std::string& text) {
        ::close(fd);
        ::unlink(teil.c_str());
        throw Sicherungsfehler(Art::ziel, text);
    };
    try {
        Tarschreiber tar(fd);
        Schreibarbeit arbeit(basis, tar, abbrechen);
        std::vector<Eintrag> liste;
        std::map<std::string, Stand> gesehen;
        std::string journal;
        // Set once before both loops, so that restarts do not extend the wait.
        const auto frist = std::chrono::steady_clock::now() + kGeduld;
        for (int durchgang = 1;; ++durchgang) {
            // The tickets and pictures first: many, and written once.
            tar.zuruecksetzen(0);
            liste.clear();
            gesehen.clear();
            auto stand = erfassen(basis, &bericht.warnungen);
            for (auto& [rel, s] : stand) {
                if (rel.rfind(pfad::Wiegescheine, 0) != 0)
                    continue;
                if (s.ordner) {
                    tar.ordner(rel, s.zeit_s);
                    gesehen[rel] = s;
                } else if (arbeit.datei(rel, s, liste, nullptr)) {
                    // Reached only when the ticket was taken whole. One that failed stays out of
                    // `gesehen`, so the inner loop meets it as new and tries it again.
                    gesehen[rel] = s;
                }
            }
            // Marks the end of the ticket part. Each inner pass trims the list back to this length
            // and the seen states back to this copy before it adds "Daten" again.
            const std::size_t scheine = liste.size();
            const std::map<std::string, Stand> scheine_gesehen = gesehen;
            // Then "Daten" and what came since, at a moment between two
            // weighings, until nothing has changed meanwhile.
            bool neu_anfangen = false;
            for (;;) {
                arbeit.pruefen_abbruch();
                if (std::chrono::steady_clock::now() > frist)
                    aufgeben("Die Daten kamen eine Minute lang nicht zur Ruhe (eine Wägung oder ein Storno blieb offen); "
                             "keine Sicherung geschrieben.");
                // While a weighing or a void is open, looks again every 10 ms until the deadline
                // ends the wait.
                if (!allein && !ruhig(basis)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                const std::uint64_t anfang = tar.position();
                liste.resize(scheine);
                gesehen = scheine_gesehen;
                stand = erfassen(basis, &bericht.warnungen);
                bool ganz = true;
                for (const auto& [rel, s] : scheine_gesehen)
                    neu_anfangen = neu_anfangen || !stand.count(rel);  // a ticket went since: start over
                for (auto& [rel, s] : stand) {
                    const auto alt = scheine_gesehen.find(rel);
                    if (alt != scheine_gesehen.end()) {
                        if (!(alt->second == s))
                            neu_anfangen = true;  // a ticket changed since (a void): start over
                        continue;
                    }
                    if (s.ordner) {
                        tar.ordner(rel, s.zeit_s);
                        gesehen[rel] = s;
                        continue;
                    }
                    // The journal's text is kept as well, so that the list quotes the end of the
                    // very copy that was archived and not of the live file, which may have grown
                    // since.
                    if (!arbeit.datei(rel, s, liste, rel == kJournalDatei ? &journal : nullptr)) {
                        ganz = false;
                        break;
                    }
                    gesehen[rel] = s;
                }
                if (neu_anfangen)
                    break;
                // If the journal is gone in this pass, the text from an earlier pass must not end
                // up in the list.
                if (!stand.count(kJournalDatei))
                    journal.clear();
                // The final test of the pass: still quiet, and a fresh look at both folders
                // matches entry by entry what was read. A file added, removed or rewritten
                // meanwhile makes the two maps differ, while a folder's changed time alone does
                // not.
                ganz = ganz && (allein || ruhig(basis)) && erfassen(basis, nullptr) == gesehen;
                if (ganz)
                    break;
                // Only "Daten" and the newer tickets are thrown away and read again; the tickets
                // from the outer loop stay in the tar.
                tar.zuruecksetzen(anfang);
                bericht.durchgaenge = durchgang + 1;
            }
            if (neu_anfangen) {
                bericht.durchgaenge = durchgang + 1;
                continue;
            }
            break;
        }
        Sicherungsangaben& a = bericht.angaben;
        a.station = station;
        a.version = version;
        a.zeit = zeit;
        journalende(journal, a.journal_nr, a.journal_pruefwert);
        a.dateien = static_cast<long long>(liste.size());
        for (const Eintrag& e : liste)
            a.bytes += e.groesse;
        // The list can only be written last, because it needs the hash of each file. The reader
        // counts on this and refuses an archive in which anything follows the list.
        tar.datei(kSicherungsinhalt, inhaltsliste(a, liste), std::time(nullptr));
        tar.abschliessen();
        // The contents have to be on disk before the rename; otherwise a power cut could leave the
        // final name on an incomplete archive.
        if (::fsync(fd) != 0)
            aufgeben("Das Archiv \"" + pfad_anzeige(teil) + "\" kann nicht gesichert werden: " + Fehlergrund(errno) + ".");
    } catch (const Tarfehler& e) {
        aufgeben("Das Archiv \"" + pfad_anzeige(teil) + "\" kann nicht geschrieben werden: " + e.what() + ".");
    } catch (const DateiFehler& e) {
        aufgeben(e.what());
    } catch (const Sicherungsfehler& e) {
        aufgeben(e.what());
    }
    // close can still report a late write error, for instance on a network file system, so its
    // result decides whether the archive counts as written.
    if (::close(fd) != 0) {
        ::unlink(teil.c_str());
        throw Sicherungsfehler(Art::ziel, "Das Archiv \"" + pfad_anzeige(teil) + "\" kann nicht geschlossen werden: " +
                                              Fehlergrund(errno) + ".");
    }
    // Never over an archive that appeared meanwhile.
    if (fs::exists(fs::symlink_status(bericht.archiv, ec)) || ::rename(teil.c_str(), bericht.archiv.c_str()) != 0) {
        const int nr = errno;
        ::unlink(teil.c_str());
        throw Sicherungsfehler(Art::ziel, "Das Archiv \"" + pfad_anzeige(bericht.archiv) +
                                              "\" kann nicht unter seinen Namen gestellt werden: " + Fehlergrund(nr) + ".");
    }
    ordner_sichern(bericht.archiv.parent_path());
    return bericht;
}

namespace {

// Accepts relative names whose first part is one of the two backed-up folders. "Daten/a.txt"
// passes; "/Daten/a.txt", "Daten/../x", "Daten//x" and "Programm/x" do not.
bool sicherer_name(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos || name.front() == '/')
        return false;
    std::size_t anfang = 0;
    bool erster = true;
    for (;;) {
        const std::size_t ende = name.find('/', anfang);
        const std::string teil = name.substr(anfang, ende == std::string::npos ? std::string::npos : ende - anfang);
        if (teil.empty() || teil == "." || teil == "..")
            return false;
        if (erster && teil != pfad::Daten && teil != pfad::Wiegescheine)
            return false;
        erster = false;
        if (ende == std::string::npos)
            return true;
        anfang = ende + 1;
    }
}

[[noreturn]] void unbrauchbar(const fs::path& archiv, const std::string& grund)
{
    throw Sicherungsfehler(Art::archiv, "Das Archiv \"" + pfad_anzeige(archiv) + "\" ist unbrauchbar: " + grund + ".");
}

// Reads the archive once: each file's SHA-256 and size, the list at its end
// and the journal. With `ziel`, each file and folder is also written there.
Sicherungsangaben durchgehen(const fs::path& archiv, const fs::path* ziel)
{
    const std::string name = u8(archiv.filename());
    if (name.size() > std::strlen(kTeilEndung) &&
        name.compare(name.size() - std::strlen(kTeilEndung), std::string::npos, kTeilEndung) == 0)
        unbrauchbar(archiv, "es steht noch unter seinem vorläufigen Namen, seine Sicherung wurde nicht fertig");
    const int fd = ::open(archiv.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Sicherungsfehler(Art::archiv, "Das Archiv \"" + pfad_anzeige(archiv) + "\" kann nicht geöffnet werden: " +
                                                Fehlergrund(errno) + ".");
    // Closes the archive on every way out of the function, including the exceptions thrown below.
    struct Schliessen {
        int fd;
        ~Schliessen() { ::close(fd); }
    } schliessen{fd};

    std::map<std::string, Eintrag> gelesen;
    std::string liste, journal;
    bool liste_da = false;
    try {
        Tarleser leser(fd);
        Tareintrag e;
        while (leser.naechster(e)) {
            if (liste_da)
                unbrauchbar(archiv, "nach dem Inhaltsverzeichnis folgt noch \"" + e.name + "\"");
            if (e.name == kSicherungsinhalt && !e.ordner) {
                // The list is gathered in memory as a whole, so its size is limited to 512 MiB
                // before the first byte is read.
                if (e.groesse > 512u * 1024 * 1024)
                    unbrauchbar(archiv, "das Inhaltsverzeichnis ist zu groß");
                leser.inhalt([&](const char* d, std::size_t n) { liste.append(d, n); });
                liste_da = true;
                continue;
            }
            // Checked before a path is built from the name, because with a target the name decides
            // where the file is written.
            if (!sicherer_name(e.name))
                unbrauchbar(archiv, "der Eintrag \"" + e.name +
                                        "\" läge außerhalb von \"Daten\" und \"Wiegescheine\"; nichts davon wird geschrieben");
            if (gelesen.count(e.name))
                unbrauchbar(archiv, "\"" + e.name + "\" steht zweimal darin");
            // The journal is gathered in memory too, since its chain can only be checked after the
            // loop.
            if (e.name == kJournalDatei && e.groesse > kDatenGrenze)
                unbrauchbar(archiv, "sein Journal ist größer, als das Programm eines liest");
            const fs::path pfad = ziel ? *ziel / pfad_aus(e.name) : fs::path();
            if (e.ordner) {
                if (ziel) {
                    std::error_code ec;
                    fs::create_directories(pfad, ec);
                    if (ec)
                        throw Sicherungsfehler(Art::ordner, "Der Ordner \"" + pfad_anzeige(pfad) +
                                                                "\" kann nicht angelegt werden: " + Fehlergrund(ec.value()) + ".");
                }
                // Folders are created but not noted in `gelesen`: the list names files only, and
                // the comparison below would report them as unlisted.
                continue;
            }
            int aus = -1;
            if (ziel) {
                std::error_code ec;
                // Creates the parents here as well, so a file does not depend on a folder entry
                // having come before it.
                fs::create_directories(pfad.parent_path(), ec);
                // O_EXCL makes the open fail if the name exists already, so unpacking does not
                // overwrite a file.
                aus = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (aus < 0)
                    throw Sicherungsfehler(Art::ordner, "Die Datei \"" + pfad_anzeige(pfad) +
                                                            "\" kann nicht angelegt werden: " + Fehlergrund(errno) + ".");
            }
            Sha256 h;
            const bool ist_journal = e.name == kJournalDatei;
            try {
                leser.inhalt([&](const char* d, std::size_t n) {
                    // Hash and journal copy come first, because the write loop below moves `d`
                    // forward and counts `n` down to 0.
                    h.dazu(d, n);
                    if (ist_journal)
                        journal.append(d, n);
                    // write may take fewer bytes than offered, so the loop goes on with the rest.
                    // When the archive is only checked, `aus` is -1 and the loop does not run.
                    while (aus >= 0 && n > 0) {
                        const ssize_t w = ::write(aus, d, n);
                        if (w < 0 && errno == EINTR)
                            continue;
                        if (w <= 0)
                            throw Sicherungsfehler(Art::ordner, "Die Datei \"" + pfad_anzeige(pfad) +
                                                                    "\" kann nicht geschrieben werden: " +
                                                                    Fehlergrund(w < 0 ? errno : ENOSPC) + ".");
                        d += w;
                        n -= static_cast<std::size_t>(w);
                    }
                });
            } catch (...) {
                // Only the descriptor is released here. The half-written file disappears when
                // `Sicherung_wiederherstellen` clears its subfolder.
                if (aus >= 0)
                    ::close(aus);
                throw;
            }
            if (aus >= 0) {
                // Puts back the time stored in the archive, in whole seconds. It is set after the
                // last write, which would otherwise change the modification time again.
                const struct timespec zeiten[2] = {{e.mtime, 0}, {e.mtime, 0}};
                ::futimens(aus, zeiten);
                ::close(aus);
            }
            gelesen[e.name] = {e.name, h.ende(), e.groesse};
        }
    } catch (const Tarfehler& f) {
        unbrauchbar(archiv, f.what());
    }
    if (!liste_da)
        unbrauchbar(archiv, "das Inhaltsverzeichnis fehlt (das Archiv ist unvollständig)");

    // The list: its own SHA-256 first, then line by line.
    const std::size_t p = liste.rfind("Pruefsumme ");
    // The checksum has to start a line of its own, and the whole remaining text has to equal the
    // expected line, so additional text behind it is refused too.
    if (p == std::string::npos || (p > 0 && liste[p - 1] != '\n') ||
        liste.substr(p) != "Pruefsumme " + Sha256_hex(liste.substr(0, p)) + "\n")
        unbrauchbar(archiv, "das Inhaltsverzeichnis passt nicht zu seiner Prüfsumme");
    std::istringstream zeilen(liste.substr(0, p));
    std::string zeile;
    Sicherungsangaben a;
    std::map<std::string, Eintrag> verzeichnet;
    bool kopf = false, ende = false;
    while (std::getline(zeilen, zeile)) {
        // The first word says what the line means, the rest is its value. A line with an unknown
        // word is passed over without an error.
        const std::string wort = zeile.substr(0, zeile.find(' '));
        const std::string rest = zeile.size() > wort.size() ? zeile.substr(wort.size() + 1) : "";
        if (zeile == kKopfzeile) {
            kopf = true;
        } else if (wort == "Programm") {
            a.version = rest;
        } else if (wort == "Station") {
            a.station = name_dekodieren(rest).value_or(rest);
        } else if (wort == "Zeit") {
            a.zeit = rest;
        } else if (wort == "Journal") {
            std::istringstream j(rest);
            j >> a.journal_nr >> a.journal_pruefwert;
        } else if (wort == "Datei") {
            std::istringstream d(rest);
            Eintrag e;
            d >> e.sha >> e.groesse;
            std::string name;
            // After the size, getline returns the separating blank together with the name. Exactly
            // one blank is cut off below, so a name that itself begins with a blank survives.
            std::getline(d, name);
            const auto n = name_dekodieren(name.empty() ? name : name.substr(1));
            if (!n)
                unbrauchbar(archiv, "das Inhaltsverzeichnis hat eine unlesbare Zeile");
            e.name = *n;
            verzeichnet[e.name] = e;
        } else if (wort == "Ende") {
            // Compares with the number of distinct names read so far. If two of three lines name
            // the same file, the map holds 2 and "Ende 3" does not match; file lines after the
            // "Ende" line are not counted either.
            ende = rest == std::to_string(verzeichnet.size());
        }
    }
    if (!kopf || !ende)
        unbrauchbar(archiv, "das Inhaltsverzeichnis ist unvollständig oder von anderer Art");
    // The comparison runs both ways: each listed file has to be in the archive with the same size
    // and hash, and then each file in the archive has to be listed.
    for (const auto& [name, e] : verzeichnet) {
        const auto it = gelesen.find(name);
        if (it == gelesen.end())
            unbrauchbar(archiv, "\"" + name + "\" steht im Inhaltsverzeichnis, fehlt aber");
        if (it->second.groesse != e.groesse || it->second.sha != e.sha)
            unbrauchbar(archiv, "\"" + name + "\" ist nicht die Datei, die das Inhaltsverzeichnis nennt (SHA-256 "
                                              "oder Größe weichen ab)");
    }
    for (const auto& [name, e] : gelesen)
        if (!verzeichnet.count(name))
            unbrauchbar(archiv, "\"" + name + "\" fehlt im Inhaltsverzeichnis");
    // The journal: its chain, and its end as the list names it.
    const Journalpruefung kette = Journal_pruefen(zeilen_trennen(journal));
    if (!kette.in_ordnung)
        unbrauchbar(archiv, "die Kette des Journals bricht in Zeile " + std::to_string(kette.kaputte_zeile) + " (" +
                                kette.grund + ")");
    // The writer took number and check value from the end of the archived journal with the same
    // function, so both sides have to agree. Without a journal both give 0 and the start value.
    long long nr = 0;
    std::string pruefwert;
    journalende(journal, nr, pruefwert);
    if (nr != a.journal_nr || pruefwert != a.journal_pruefwert)
        unbrauchbar(archiv, "das Journal endet nicht mit der Nummer und dem Prüfwert, die das Inhaltsverzeichnis nennt");
    a.dateien = static_cast<long long>(verzeichnet.size());
    for (const auto& [name, e] : verzeichnet)
        a.bytes += e.groesse;
    return a;
}

bool leerer_ordner(const fs::path& p)
{
    // symlink_status looks at the link itself, so a symbolic link to an empty folder is refused as
    // well.
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec)) && fs::directory_iterator(p, ec) == fs::directory_iterator();
}

} // namespace

Sicherungsangaben Sicherung_pruefen(const fs::path& archiv)
{
    return durchgehen(archiv, nullptr);
}

Sicherungsangaben Sicherung_wiederherstellen(const fs::path& archiv, const fs::path& ordner, const std::string& station)
{
    std::error_code ec;
    // Remembered so that a failed restore removes the folder only if it was created here; an empty
    // folder that was there before stays.
    const bool angelegt = !fs::exists(fs::symlink_status(ordner, ec));
    if (angelegt) {
        if (!fs::create_directory(ordner, ec) || ec)
            throw Sicherungsfehler(Art::ordner, "Der Ordner \"" + pfad_anzeige(ordner) + "\" kann nicht angelegt werden" +
                                                    (ec ? ": " + Fehlergrund(ec.value()) : std::string()) + ".");
    } else if (!leerer_ordner(ordner)) {
        throw Sicherungsfehler(Art::ordner, "Der Ordner \"" + pfad_anzeige(ordner) +
                                                "\" ist nicht leer (oder kein Ordner): wiederhergestellt wird nur in "
                                                "einen leeren Ordner.");
    }
    // Everything is unpacked into this subfolder first. Data that has not passed the checks thus
    // does not appear under the final names, and lying inside the target lets the move be a plain
    // rename.
    const fs::path zwischen = ordner / ".wiederherstellung";
    const auto aufraeumen = [&] {
        fs::remove_all(zwischen, ec);
        if (angelegt)
            fs::remove(ordner, ec);
    };
    try {
        if (!fs::create_directory(zwischen, ec) || ec)
            throw Sicherungsfehler(Art::ordner, "Im Ordner \"" + pfad_anzeige(ordner) + "\" kann nichts angelegt werden.");
        Sicherungsangaben a = durchgehen(archiv, &zwischen);
        // The station is known only once the list at the end of the archive has been read, so the
        // files are already unpacked by now. The exception leads to the cleanup below, which
        // removes them again.
        if (a.station != station)
            throw Sicherungsfehler(Art::archiv, "Das Archiv \"" + pfad_anzeige(archiv) + "\" ist von Station \"" +
                                                    a.station + "\", nicht von \"" + station +
                                                    "\". Ersetzt dieser Rechner jene Station, mit --station \"" +
                                                    a.station + "\" wiederherstellen.");
        // syncfs flushes the whole file system that holds the unpacked files, one call instead of
        // an fsync per file, before the folders receive their final names.
        const int wurzel = ::open(zwischen.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (wurzel >= 0) {
            ::syncfs(wurzel);
            ::close(wurzel);
        }
        // An archive that lacks one of the two folders still yields both, the missing one empty.
        // "Daten" has to be moved first: the cleanup takes a "Wiegescheine" still in the subfolder
        // as the sign that "Daten" may have been moved already.
        for (const char* oben : {pfad::Daten, pfad::Wiegescheine}) {
            if (!fs::exists(zwischen / oben))
                fs::create_directory(zwischen / oben, ec);
            fs::rename(zwischen / oben, ordner / oben, ec);
            if (ec)
                throw Sicherungsfehler(Art::ordner, "\"" + std::string(oben) + "\" kann nicht nach \"" +
                                                        pfad_anzeige(ordner) + "\" gestellt werden: " + Fehlergrund(ec.value()) + ".");
        }
        fs::remove(zwischen, ec);
        ordner_sichern(ordner);
        return a;
    } catch (...) {
        // What came out of the archive goes again; Daten may already stand when
        // the second rename failed.
        if (fs::exists(zwischen / pfad::Wiegescheine, ec))
            fs::remove_all(ordner / pfad::Daten, ec);
        aufraeumen();
        throw;
    }
}

std::vector<std::string> Alte_Sicherungen_entfernen(const fs::path& ziel, const std::string& station, int behalten)
{
    std::vector<std::string> namen;
    std::error_code ec;
    // Files whose names do not fit the pattern for this station are left alone, as are folders
    // that happen to fit it.
    for (fs::directory_iterator it(ziel, ec), ende; !ec && it != ende; it.increment(ec))
        if (Ist_Sicherung_von(u8(it->path().filename()), station) && it->is_regular_file(ec))
            namen.push_back(u8(it->path().filename()));
    std::sort(namen.begin(), namen.end());  // the time in the name sorts them
    std::vector<std::string> weg;
    // Runs from the oldest name up. With 10 archives and `behalten` at 7, i takes the values 0, 1
    // and 2, and the newest 7 remain. A `behalten` of 0 or less still keeps one. A file that
    // cannot be removed is missing from the returned names.
    for (std::size_t i = 0; i + static_cast<std::size_t>(std::max(behalten, 1)) < namen.size(); ++i)
        if (fs::remove(ziel / pfad_aus(namen[i]), ec))
            weg.push_back(namen[i]);
    return weg;
}
