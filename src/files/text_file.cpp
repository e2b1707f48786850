/*
 * Reads, replaces, appends to and creates files, and turns each reported failure into a
 * DateiFehler with a German reason. New content goes through Tempdatei: it is written and flushed
 * beside the target, then moved to its name, and the folder is flushed last, so the name never
 * shows half a file. Appending works on the file in place and cuts it back after an error. The
 * shared eingriff can stand in for the system calls that write, flush and remove.
 */
#include "files/text_file.h"
#include "files/fehlergrund.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One for the whole process. An empty member means the real system call; renames, folder flushes,
// datei_sichern and the clean-up after a failed append do not go through it.
Dateieingriff eingriff;

// Both constants shape the names Tempdatei makes and the test in ist_tempname, so leftovers are
// still recognised only if the two stay in step.
constexpr std::size_t kZufallsLaenge = 10;
constexpr const char* kTempEndung = ".tmp";

// The words end the sentence DateiFehler builds, after a colon. A number without words of its own
// is shown as it is: 22 gives "Fehler 22".
std::string grund(int nr)
{
    switch (nr) {
    case ENOENT: return "Datei oder Ordner nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENOSPC: return "kein Speicherplatz mehr";
    case EDQUOT: return "Speicherkontingent erschöpft";
    case EROFS: return "Datenträger ist schreibgeschützt";
    case EISDIR: return "ist ein Ordner";
    case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG: return "Name zu lang";
    case EIO: return "Ein-/Ausgabefehler";
    case ELOOP: return "ist eine Verknüpfung (symbolischer Link)";
    case EEXIST: return "existiert bereits";
    default: return "Fehler " + std::to_string(nr);
    }
}

std::string anzeige(const fs::path& p)
{
    return pfad_anzeige(p);
}

// A larger unit is used only when it divides evenly, so the figure is never rounded: 3145728 gives
// "3 MiB", 1536 gives "1536 Bytes".
std::string groesse_text(std::size_t bytes)
{
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " Bytes";
}

std::string art_text(mode_t m)
{
    if (S_ISDIR(m))
        return "ist ein Ordner";
    if (S_ISFIFO(m))
        return "ist eine Pipe (FIFO)";
    if (S_ISCHR(m) || S_ISBLK(m))
        return "ist ein Gerät";
    if (S_ISSOCK(m))
        return "ist ein Socket";
    return "ist keine gewöhnliche Datei";
}

ssize_t roh_schreiben(const fs::path& ziel, int fd, const char* daten, std::size_t laenge)
{
    return eingriff.schreiben ? eingriff.schreiben(ziel, fd, daten, laenge) : ::write(fd, daten, laenge);
}

int roh_sichern(const fs::path& ziel, int fd)
{
    return eingriff.sichern ? eingriff.sichern(ziel, fd) : ::fsync(fd);
}

// Writes everything or throws; short writes are continued.
void alles_schreiben(const fs::path& ziel, int fd, const std::string& daten)
{
    std::size_t fertig = 0;
    while (fertig < daten.size()) {
        const ssize_t n = roh_schreiben(ziel, fd, daten.data() + fertig, daten.size() - fertig);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno; it is reported as a full disk, which also
        // keeps the loop from running forever. Empty content makes no write call at all.
        if (n <= 0)
            throw DateiFehler(ziel, "kann nicht geschrieben werden", n < 0 ? errno : ENOSPC);
        fertig += static_cast<std::size_t>(n);
    }
}

void sichern(const fs::path& ziel, int fd)
{
    if (roh_sichern(ziel, fd) != 0)
        throw DateiFehler(ziel, "kann nicht auf den Datenträger geschrieben werden", errno);
}

// The result may point into puffer, so it is valid only while the caller's string lives unchanged.
// A bare file name has no folder part and means the current folder.
const char* ordnername(const fs::path& datei, std::string& puffer)
{
    puffer = datei.parent_path().string();
    return puffer.empty() ? "." : puffer.c_str();
}

// Makes a rename or link in the file's folder durable.
void ordner_sichern(const fs::path& datei)
{
    std::string puffer;
    const int dfd = ::open(ordnername(datei, puffer), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures are not reported: by now the file already stands under its new name.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// lstat looks at the link itself, so a link whose target is gone counts too. A name that does not
// exist gives false.
bool ist_link(const fs::path& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link at a name the layer writes is never followed nor replaced.
void link_ablehnen(const fs::path& p)
{
    if (ist_link(p))
        throw DateiFehler(p, "wird nicht beschrieben", ELOOP);
}

std::string zufallsname()
{
    static constexpr char zeichen[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char roh[kZufallsLaenge];
    if (::getrandom(roh, sizeof roh, 0) != static_cast<ssize_t>(sizeof roh)) {
        std::random_device rd;
        for (auto& b : roh)
            b = static_cast<unsigned char>(rd());
    }
    std::string s;
    // The characters are letters and digits only, as ist_tempname expects. The index leaves out
    // the closing NUL: byte 200 gives 200 % 62 = 14, an O.
    for (const unsigned char b : roh)
        s += zeichen[b % (sizeof zeichen - 1)];
    return s;
}

// ".<name>.<random>.tmp", as Tempdatei names its files.
bool ist_tempname(const std::string& n)
{
    const std::size_t e = std::string(kTempEndung).size();
    // The shortest name has 17 characters, such as ".a.AbCdEf1234.tmp": dot, one letter, dot, ten
    // random characters, ending. There z is 3 and the dot before it is at index 2.
    if (n.size() < 1 + 1 + kZufallsLaenge + e + 1 || n[0] != '.' || n.compare(n.size() - e, e, kTempEndung) != 0)
        return false;
    const std::size_t z = n.size() - e - kZufallsLaenge;
    if (n[z - 1] != '.')
        return false;
    for (std::size_t i = z; i < z + kZufallsLaenge; ++i)
        if (!std::isalnum(static_cast<unsigned char>(n[i])))
            return false;
    return true;
}

// A killed program leaves its temporary file behind. The first temporary
// file a run makes in a folder sweeps away those older than a minute, so a
// second program at work in the same folder keeps its own.
void reste_entfernen(const fs::path& ordner)
{
    static std::set<std::string> erledigt;
    // The folder is marked before the sweep, so it is swept once per run even if listing it fails.
    if (!erledigt.insert(fs::absolute(ordner).string()).second)
        return;
    std::error_code ec;
    const auto grenze = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (fs::directory_iterator it(ordner.empty() ? fs::path(".") : ordner, ec), ende; !ec && it != ende;
         it.increment(ec)) {
        const std::string n = it->path().filename().string();
        std::error_code ec2;
        // last_write_time returns the earliest possible time on an error, which would look old
        // enough; the test of ec2 at the end keeps such a file.
        if (ist_tempname(n) && it->is_regular_file(ec2) && !it->is_symlink(ec2)
            && fs::last_write_time(it->path(), ec2) < grenze && !ec2)
            ::unlink(it->path().c_str());
    }
}

// A temporary file beside `ziel`, created exclusively under an unpredictable
// name, so nothing planted in the folder can be written through. It is
// removed again unless it was moved to its name.
class Tempdatei {
public:
    explicit Tempdatei(const fs::path& ziel) : ziel_(ziel)
    {
        reste_entfernen(ziel.parent_path());
        std::string stamm = ziel.filename().string();
        // With its dots, random part and ending the name stays at 216 bytes, below the usual limit
        // of 255 for one name.
        if (stamm.size() > 200)
            stamm.resize(200);
        for (int versuch = 0; versuch < 100; ++versuch) {
            pfad_ = ziel.parent_path() / ("." + stamm + "." + zufallsname() + kTempEndung);
            // O_EXCL makes the open fail on any existing name, links included. Only that case is
            // worth another random name; any other error ends the loop at once.
            fd_ = ::open(pfad_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd_ >= 0)
                return;
            if (errno != EEXIST)
                break;
        }
        throw DateiFehler(ziel, "kann nicht zum Schreiben geöffnet werden", errno);
    }
    // The descriptor is still open only when fuellen did not get as far as closing it.
    ~Tempdatei()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!uebergeben_)
            ::unlink(pfad_.c_str());
    }
    Tempdatei(const Tempdatei&) = delete;
    Tempdatei& operator=(const Tempdatei&) = delete;

    // Writes the whole content, flushes it to disk and closes the file.
    void fuellen(const std::string& inhalt)
    {
        alles_schreiben(ziel_, fd_, inhalt);
        // Must come before the move to the final name; otherwise a power failure could leave that
        // name with missing content.
        sichern(ziel_, fd_);
        const int fd = fd_;
        // Cleared before close, so that the destructor does not close the same number again after
        // a failure, when it may already belong to another file.
        fd_ = -1;
        if (::close(fd) != 0)
            throw DateiFehler(ziel_, "kann nicht geschlossen werden", errno);
    }

    // Moves the file over `ziel` (replacing what is there).
    void ersetzen()
    {
        // Both names lie in the same folder, so rename swaps them in one step: a reader finds
        // either the old file or the new one, whole.
        if (::rename(pfad_.c_str(), ziel_.c_str()) != 0)
            throw DateiFehler(ziel_, "kann nicht ersetzt werden", errno);
        uebergeben_ = true;
        ordner_sichern(ziel_);
    }

    // Moves the file to `name` unless that name is taken; false then.
    bool hinlegen(const fs::path& name)
    {
        // A rename uses up the temporary name, so uebergeben_ is set. The hard link below leaves
        // both names in place; the flag then stays false and the destructor removes the temporary
        // one. After a false result the file is still there for a try under another name.
        if (::renameat2(AT_FDCWD, pfad_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            uebergeben_ = true;
        } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
            // File systems without the flag: a hard link never replaces either.
            if (::link(pfad_.c_str(), name.c_str()) != 0)
                return genommen(name);
        } else {
            return genommen(name);
        }
        ordner_sichern(name);
        return true;
    }

private:
    // Must be called straight after the failed call, as it reads errno. Only a taken name gives
    // false, and a link there throws instead, so callers never go on past a link.
    static bool genommen(const fs::path& name)
    {
        const int nr = errno;
        if (nr != EEXIST)
            throw DateiFehler(name, "kann nicht angelegt werden", nr);
        link_ablehnen(name);
        return false;
    }

    fs::path ziel_;
    fs::path pfad_;
    int fd_ = -1;
    bool uebergeben_ = false;
};

// The last line gets its line end too, and an empty list gives an empty text. zeilen_trennen
// returns the same lines as long as none contains a newline.
std::string als_text(const Zeilen& zeilen)
{
    std::string s;
    for (const auto& z : zeilen) {
        s += z;
        s += "\r\n";
    }
    return s;
}

// The result is a new file of mode 0644 less the umask; the mode of the old one is not carried
// over, and its other hard links keep the old content.
void inhalt_ersetzen(const fs::path& p, const std::string& inhalt)
{
    link_ablehnen(p);
    Tempdatei t(p);
    t.fuellen(inhalt);
    t.ersetzen();
}

// Reads a regular file of at most `grenze` bytes. The type is checked before
// the open, so a device is never opened (opening one can have effects of its
// own), and again on the open file, since the name may have changed in
// between; the open does not wait, so a FIFO cannot hang it.
std::string lesen(const fs::path& p, int flags, std::size_t grenze)
{
    struct stat st;
    const int vorher = (flags & O_NOFOLLOW) ? ::lstat(p.c_str(), &st) : ::stat(p.c_str(), &st);
    // With O_NOFOLLOW a link is let through here, and the open below then fails with ELOOP, which
    // gives the message about links. A failed stat is left to the open as well, which reports the
    // reason.
    if (vorher == 0 && !S_ISREG(st.st_mode) && !((flags & O_NOFOLLOW) && S_ISLNK(st.st_mode)))
        throw DateiFehler(p, "wird nicht gelesen", art_text(st.st_mode));
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags);
    if (fd < 0)
        throw DateiFehler(p, "kann nicht geöffnet werden", errno);
    // Closes the descriptor on every way out, the exceptions below included.
    struct Schliessen {
        int fd;
        ~Schliessen() { ::close(fd); }
    } schliessen{fd};
    if (::fstat(fd, &st) != 0)
        throw DateiFehler(p, "kann nicht gelesen werden", errno);
    if (!S_ISREG(st.st_mode))
        throw DateiFehler(p, "wird nicht gelesen", art_text(st.st_mode));
    const auto zu_gross = [&] {
        return DateiFehler(p, "wird nicht gelesen", "größer als " + groesse_text(grenze));
    };
    if (static_cast<std::uintmax_t>(st.st_size) > grenze)
        throw zu_gross();
    std::string inhalt;
    inhalt.reserve(static_cast<std::size_t>(st.st_size));
    char puffer[65536];
    // The content never exceeds grenze at the top of the loop, so rest is at least 1 and a read of
    // 0 bytes can only mean the end. With grenze 100 and 100 bytes read, one more byte is asked
    // for, and getting it throws.
    for (;;) {
        // One byte beyond the cap tells a file that grew while being read.
        const std::size_t rest = grenze + 1 - inhalt.size();
        const ssize_t n = ::read(fd, puffer, std::min(sizeof puffer, rest));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw DateiFehler(p, "kann nicht gelesen werden", errno);
        }
        if (n == 0)
            break;
        inhalt.append(puffer, static_cast<std::size_t>(n));
        if (inhalt.size() > grenze)
            throw zu_gross();
    }
    return inhalt;
}

} // namespace

std::string Fehlergrund(int fehlernummer)
{
    return grund(fehlernummer);
}

DateiFehler::DateiFehler(const fs::path& datei, const std::string& was, int fehlernummer)
    : DateiFehler(datei, was, grund(fehlernummer))
{
}

DateiFehler::DateiFehler(const fs::path& datei, const std::string& was, const std::string& grund)
    : std::runtime_error("Datei \"" + anzeige(datei) + "\" " + was + ": " + grund + "."), datei_(datei)
{
}

// Keeps a message on one line: control characters are written out, byte 27 as \x1B for example,
// while bytes above 127 pass unchanged, so UTF-8 names stay readable.
std::string pfad_anzeige(const fs::path& p)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string r;
    for (const char c : p.generic_string()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            r += "\\r";
        else if (c == '\t')
            r += "\\t";
        else if (u < 32 || u == 127)
            r += std::string("\\x") + hex[u >> 4] + hex[u & 15];
        else
            r += c;
    }
    return r;
}

// Follows links, so a link to a regular file counts. Any error, such as a folder that may not be
// searched, gives false.
bool datei_existiert(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool ordner_existiert(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A folder that already stands there counts as success. Only the last part of the path is made;
// its parent must exist.
bool ordner_anlegen(const fs::path& p)
{
    return ::mkdir(p.c_str(), 0755) == 0 || ordner_existiert(p);
}

// Accepts both kinds of line end, mixed as well. A newline at the very end starts no further line,
// so "a\r\nb\r\n" and "a\r\nb" both give two lines.
Zeilen zeilen_trennen(const std::string& inhalt)
{
    Zeilen zeilen;
    std::size_t anfang = 0;
    while (anfang < inhalt.size()) {
        std::size_t lf = inhalt.find('\n', anfang);
        // The unfinished last line is taken as it is, including a trailing carriage return.
        if (lf == std::string::npos) {
            zeilen.push_back(inhalt.substr(anfang));
            break;
        }
        std::size_t ende = lf;
        // The first test keeps the look back from leaving the line when it is empty.
        if (ende > anfang && inhalt[ende - 1] == '\r')
            --ende;
        zeilen.push_back(inhalt.substr(anfang, ende - anfang));
        anfang = lf + 1;
    }
    return zeilen;
}

std::string datei_lesen(const fs::path& p, std::size_t grenze)
{
    return lesen(p, 0, grenze);
}

Zeilen zeilen_lesen(const fs::path& p, std::size_t grenze)
{
    return zeilen_trennen(datei_lesen(p, grenze));
}

void zeilen_schreiben(const fs::path& p, const Zeilen& zeilen)
{
    inhalt_ersetzen(p, als_text(zeilen));
}

void bytes_schreiben(const fs::path& p, const std::string& inhalt)
{
    inhalt_ersetzen(p, inhalt);
}

// Opens an existing file first and creates one only if none is there. Read access is needed as
// well, because the last byte decides how the new lines are joined on.
void zeilen_anhaengen(const fs::path& p, const Zeilen& zeilen, Sicherung sicherung)
{
    bool angelegt = false;
    int fd = ::open(p.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes sure that angelegt is true only for a file this call made; the clean-up
        // below deletes the file on that ground. If another program creates it in between, the
        // call fails.
        fd = ::open(p.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        angelegt = fd >= 0;
    }
    if (fd < 0)
        throw DateiFehler(p, "kann nicht zum Schreiben geöffnet werden", errno);

    // Everything below either completes or restores the old size.
    struct stat st;
    off_t groesse = 0;
    try {
        if (::fstat(fd, &st) != 0)
            throw DateiFehler(p, "kann nicht gelesen werden", errno);
        if (!S_ISREG(st.st_mode))
            throw DateiFehler(p, "kann nicht zum Schreiben geöffnet werden", EISDIR);
        groesse = st.st_size;
        std::string daten;
        // Completes an unfinished last line, so that the first new line does not run into it:
        // after "abc" a full line end is put in front, after "abc\r" only the newline. With
        // nothing to append the file stays as it is.
        if (!zeilen.empty() && groesse > 0) {
            char letztes = '\n';
            if (::pread(fd, &letztes, 1, groesse - 1) != 1)
                throw DateiFehler(p, "kann nicht gelesen werden", errno);
            if (letztes == '\r')
                daten = "\n";
            else if (letztes != '\n')
                daten = "\r\n";
        }
        // One write call: a killed process leaves all of it or none.
        daten += als_text(zeilen);
        alles_schreiben(p, fd, daten);
        // Without this flush the lines may still be only in the system's memory; datei_sichern can
        // bring them to disk later.
        if (sicherung == Sicherung::sofort)
            sichern(p, fd);
    } catch (...) {
        if (angelegt) {
            ::unlink(p.c_str());
        } else if (::ftruncate(fd, groesse) == 0) {
            ::fsync(fd);
        }
        ::close(fd);
        // Passes on the first error; its message was built before the clean-up calls could change
        // errno.
        throw;
    }
    if (::close(fd) != 0)
        throw DateiFehler(p, "kann nicht geschlossen werden", errno);
}

// Flushes what was written earlier through other descriptors, so opening for reading is enough.
// O_NONBLOCK keeps the open from waiting on a FIFO, which is then refused as no regular file.
void datei_sichern(const fs::path& p)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw DateiFehler(p, "kann nicht auf den Datenträger geschrieben werden", errno);
    struct stat st;
    // Holds the reason until after close, which may overwrite errno.
    int fehler = 0;
    if (::fstat(fd, &st) != 0)
        fehler = errno;
    else if (!S_ISREG(st.st_mode))
        fehler = EINVAL;
    else if (::fdatasync(fd) != 0)
        fehler = errno;
    ::close(fd);
    if (fehler != 0)
        throw DateiFehler(p, "kann nicht auf den Datenträger geschrieben werden", fehler);
}

// The content is complete and on disk before the name is claimed, so of two programs creating the
// same file one gets true and the other false, and neither overwrites the other.
bool zeilen_neu_anlegen(const fs::path& p, const Zeilen& zeilen)
{
    Tempdatei t(p);
    t.fuellen(als_text(zeilen));
    if (t.hinlegen(p))
        return true;
    // false promises that a regular file has the name; a folder or anything else there throws.
    if (!datei_existiert(p))
        throw DateiFehler(p, "kann nicht angelegt werden", ordner_existiert(p) ? EISDIR : EEXIST);
    return false;
}

// Tries the wanted name first, then numbered ones: a.txt, a_2.txt, a_3.txt, up to a_9999.txt. Each
// try claims the name in the same step, and the content is written only once. The caller must use
// the returned path, which may differ from p.
fs::path zeilen_anlegen_frei(const fs::path& p, const Zeilen& zeilen)
{
    Tempdatei t(p);
    t.fuellen(als_text(zeilen));
    const std::string stamm = p.stem().string();
    const std::string endung = p.extension().string();
    fs::path name = p;
    for (int n = 2; n <= 10000; ++n) {
        if (t.hinlegen(name))
            return name;
        name = p.parent_path() / (stamm + "_" + std::to_string(n) + endung);
    }
    throw DateiFehler(p, "kann nicht angelegt werden", EEXIST);
}

// Uses the same numbering as zeilen_anlegen_frei but only looks: the name is not reserved and may
// be taken before the caller uses it.
fs::path freier_name(const fs::path& p)
{
    const std::string stamm = p.stem().string();
    const std::string endung = p.extension().string();
    fs::path name = p;
    struct stat st;
    for (int n = 2; n <= 10000; ++n) {
        // lstat also sees a link whose target is missing, which would otherwise pass for a free
        // name. Only ENOENT means free; any other failure says nothing about the name and throws.
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return name;
            throw DateiFehler(name, "kann nicht gelesen werden", errno);
        }
        link_ablehnen(name);
        name = p.parent_path() / (stamm + "_" + std::to_string(n) + endung);
    }
    throw DateiFehler(p, "kann nicht angelegt werden", EEXIST);
}

void datei_entfernen(const fs::path& p)
{
    const int r = eingriff.entfernen ? eingriff.entfernen(p) : ::unlink(p.c_str());
    if (r != 0 && errno != ENOENT)
        throw DateiFehler(p, "kann nicht entfernt werden", errno);
}

// Puts the suffix before the extension, in the same folder: "a/b.txt" gives "a/b_alt.txt".
fs::path alt_datei(const fs::path& p)
{
    fs::path r = p;
    r.replace_filename(p.stem().string() + "_alt" + p.extension().string());
    return r;
}

// The source is read completely before the target is touched, so a missing, oversized or linked
// source leaves the target as it was.
void sicher_ersetzen(const fs::path& quelle, const fs::path& ziel)
{
    inhalt_ersetzen(ziel, lesen(quelle, O_NOFOLLOW, kDatenGrenze));
}

// The "_alt" file comes first: if writing it fails, p is untouched, and if writing p fails, the
// new content already stands complete beside it.
void sicher_neu_schreiben(const fs::path& p, const Zeilen& zeilen)
{
    const std::string inhalt = als_text(zeilen);
    inhalt_ersetzen(alt_datei(p), inhalt);
    // The target gets the content the "_alt" file was given, not whatever
    // stands under that name by now.
    inhalt_ersetzen(p, inhalt);
}

// Hands back the former hooks, so the caller can restore them with a second call.
Dateieingriff dateieingriff_setzen(Dateieingriff neu)
{
    Dateieingriff alt = std::move(eingriff);
    eingriff = std::move(neu);
    return alt;
}
