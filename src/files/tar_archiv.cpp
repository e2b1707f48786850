/*
 * Writes a tar archive through a buffer and reads one back entry by entry, both in blocks of 512
 * bytes. On the writing side ordner and datei send a header through kopf, then any content and
 * padding; schreiben collects the bytes until leeren hands them to the descriptor, and
 * abschliessen must come last. On the reading side naechster checks a header and leaves the
 * content's length in rest_, which inhalt uses up, called by the user or through ueberspringen
 * before the next header. Failures leave as Tarfehler.
 */
#include "files/tar_archiv.h"
#include "files/fehlergrund.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kBlock = 512;

// Fills in digits from the right and stops when wert is used up, leaving the leading zeros: 0644
// in a field of 8 becomes 0000644 and a NUL.
void oktal(char* feld, std::size_t breite, std::uint64_t wert)
{
    // breite - 1 digits and a NUL, as ustar writes them.
    std::memset(feld, '0', breite - 1);
    feld[breite - 1] = '\0';
    for (std::size_t i = breite - 1; i-- > 0 && wert;) {
        feld[i] = static_cast<char>('0' + (wert & 7));
        wert >>= 3;
    }
}

// Accepts leading spaces, at least one octal digit, then nothing but spaces and NULs. A blank
// field gives false, so naechster reports damage instead of taking it for 0.
bool oktal_lesen(const char* feld, std::size_t breite, std::uint64_t& wert)
{
    std::size_t i = 0;
    while (i < breite && feld[i] == ' ')
        ++i;
    if (i == breite || feld[i] < '0' || feld[i] > '7')
        return false;
    wert = 0;
    for (; i < breite && feld[i] >= '0' && feld[i] <= '7'; ++i) {
        // Stops before the multiplication by 8 could push bits out of the 64-bit value.
        if (wert >> 60)
            return false;
        wert = wert * 8 + static_cast<std::uint64_t>(feld[i] - '0');
    }
    for (; i < breite; ++i)
        if (feld[i] != ' ' && feld[i] != '\0')
            return false;
    return true;
}

// The checksum field, bytes 148 to 155, counts as eight spaces whatever it holds, so kopf can call
// this before filling the field and naechster after. Bytes are added unsigned; signed ones over
// 127 would lower the sum.
unsigned pruefsumme(const char* b)
{
    unsigned s = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
        s += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(b[i]);
    return s;
}

// With 99 bytes at most, the name field of 100 keeps a closing NUL.
bool passt_in_ustar(const std::string& name)
{
    if (name.size() >= 100)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

std::string pax_satz(const std::string& schluessel, const std::string& wert)
{
    // "<length> key=value\n", where the length counts its own digits.
    const std::size_t ohne = 1 + schluessel.size() + 1 + wert.size() + 1;
    // The length is raised until it agrees with its own digit count. For the key path and a name
    // of 100 bytes ohne is 107: 108 and 109 fail, 110 fits as 3 + 107.
    std::size_t laenge = ohne + 1;
    while (std::to_string(laenge).size() + ohne != laenge)
        ++laenge;
    return std::to_string(laenge) + " " + schluessel + "=" + wert + "\n";
}

} // namespace

void Tarschreiber::schreiben(const char* daten, std::size_t laenge)
{
    // Tickets are small: one system call per megabyte, not three per file.
    constexpr std::size_t kPuffer = 1024 * 1024;
    puffer_.append(daten, laenge);
    // Counts bytes still in the buffer too; zuruecksetzen relies on this to tell what has already
    // gone to the descriptor.
    position_ += laenge;
    if (puffer_.size() >= kPuffer)
        leeren();
}

void Tarschreiber::leeren()
{
    const char* d = puffer_.data();
    std::size_t rest = puffer_.size();
    while (rest > 0) {
        const ssize_t n = ::write(fd_, d, rest);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk instead of being
            // tried forever.
            const int nr = n < 0 ? errno : ENOSPC;
            puffer_.clear();
            throw Tarfehler(Fehlergrund(nr));
        }
        d += n;
        rest -= static_cast<std::size_t>(n);
    }
    puffer_.clear();
}

void Tarschreiber::kopf(const std::string& name, char typ, std::uint64_t groesse, std::int64_t mtime)
{
    // The extra header's own name is short ASCII, so kopf calls itself only one level deep. The
    // record is padded like a file's content: 110 bytes get 402 zeros, 512 bytes none.
    if (!passt_in_ustar(name)) {
        const std::string pax = pax_satz("path", name);
        kopf("././@PaxHeader", 'x', pax.size(), mtime);
        schreiben(pax.data(), pax.size());
        const std::size_t fuellung = (kBlock - pax.size() % kBlock) % kBlock;
        const char null[kBlock] = {};
        schreiben(null, fuellung);
    }
    char b[kBlock] = {};
    // The ustar name holds as much as fits; the pax record before it is the real one.
    std::string kurz = name.substr(0, 99);
    for (char& c : kurz)
        if (c < 0x20 || c >= 0x7f)
            c = '_';
    std::memcpy(b, kurz.data(), kurz.size());
    oktal(b + 100, 8, typ == '5' ? 0755 : 0644);
    oktal(b + 108, 8, 0);
    oktal(b + 116, 8, 0);
    oktal(b + 124, 12, groesse);
    // The field holds no sign, so a time before 1970 is stored as 0.
    oktal(b + 136, 12, static_cast<std::uint64_t>(std::max<std::int64_t>(0, mtime)));
    b[156] = typ;
    std::memcpy(b + 257, "ustar", 6);
    std::memcpy(b + 263, "00", 2);
    // Must come after the other fields, since the sum covers them. Six digits and a NUL, then a
    // space, fill the eight bytes.
    oktal(b + 148, 7, pruefsumme(b));
    b[155] = ' ';
    schreiben(b, kBlock);
}

void Tarschreiber::ordner(const std::string& name, std::int64_t mtime)
{
    kopf(name + "/", '5', 0, mtime);
}

// The header with groesse goes out before the content, so exactly that many bytes must follow. A
// source that has grown is cut at groesse, because lesen is never asked for more than the rest;
// one that ends early throws with the entry half written, and the caller can go back with
// zuruecksetzen.
void Tarschreiber::datei(const std::string& name, std::uint64_t groesse, std::int64_t mtime,
                         const std::function<std::size_t(char*, std::size_t)>& lesen)
{
    kopf(name, '0', groesse, mtime);
    lesepuffer_.resize(64 * 1024);
    std::uint64_t rest = groesse;
    while (rest > 0) {
        const std::size_t n =
            lesen(lesepuffer_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(rest, lesepuffer_.size())));
        if (n == 0)
            throw Tarfehler("die Datei wurde beim Lesen kürzer");
        schreiben(lesepuffer_.data(), n);
        rest -= n;
    }
    const std::size_t fuellung = (kBlock - groesse % kBlock) % kBlock;
    const char null[kBlock] = {};
    schreiben(null, fuellung);
}

void Tarschreiber::datei(const std::string& name, const std::string& inhalt, std::int64_t mtime)
{
    std::size_t gelesen = 0;
    datei(name, inhalt.size(), mtime, [&](char* p, std::size_t platz) {
        const std::size_t n = std::min(platz, inhalt.size() - gelesen);
        std::memcpy(p, inhalt.data() + gelesen, n);
        gelesen += n;
        return n;
    });
}

void Tarschreiber::abschliessen()
{
    const char null[2 * kBlock] = {};
    schreiben(null, sizeof null);
    leeren();
}

// A position still in the buffer only shortens the buffer: with position_ 10240 and 4096 bytes
// buffered, 6144 are written, so going back to 7168 keeps 1024. An earlier one cuts the file
// itself, which needs a seekable descriptor whose archive starts at offset 0.
void Tarschreiber::zuruecksetzen(std::uint64_t stelle)
{
    const std::uint64_t geschrieben = position_ - puffer_.size();
    if (stelle >= geschrieben && stelle <= position_) {
        puffer_.resize(static_cast<std::size_t>(stelle - geschrieben));
        position_ = stelle;
        return;
    }
    puffer_.clear();
    // ftruncate leaves the file offset where it was; without the lseek the next write would leave
    // a gap of zeros.
    if (::ftruncate(fd_, static_cast<off_t>(stelle)) != 0 || ::lseek(fd_, static_cast<off_t>(stelle), SEEK_SET) < 0)
        throw Tarfehler(Fehlergrund(errno));
    position_ = stelle;
}

// Gives one whole block, refilling the buffer as needed. An end of file inside a block also gives
// false, so callers treat a partial block as a cut-off archive.
bool Tarleser::block(char* b)
{
    if (puffer_.empty())
        puffer_.resize(1024 * 1024);
    std::size_t gelesen = 0;
    while (gelesen < kBlock) {
        if (anfang_ == ende_) {
            const ssize_t n = ::read(fd_, puffer_.data(), puffer_.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw Tarfehler(std::string("das Archiv kann nicht gelesen werden: ") + Fehlergrund(errno));
            if (n == 0)
                return false;
            anfang_ = 0;
            ende_ = static_cast<std::size_t>(n);
        }
        const std::size_t n = std::min(kBlock - gelesen, ende_ - anfang_);
        std::memcpy(b + gelesen, puffer_.data() + anfang_, n);
        anfang_ += n;
        gelesen += n;
    }
    return true;
}

void Tarleser::ueberspringen()
{
    if (rest_ || fuellung_)
        inhalt([](const char*, std::size_t) {});
}

// Reads whole blocks but hands on only the content: 700 bytes arrive as 512 and 188, and the 324
// bytes of padding are consumed with the second block. A further call for the same entry delivers
// nothing.
void Tarleser::inhalt(const std::function<void(const char*, std::size_t)>& nehmen)
{
    char b[kBlock];
    while (rest_ > 0) {
        if (!block(b))
            throw Tarfehler("das Archiv ist abgeschnitten");
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(rest_, kBlock));
        nehmen(b, n);
        rest_ -= n;
    }
    fuellung_ = 0;
}

bool Tarleser::naechster(Tareintrag& e)
{
    ueberspringen();
    std::string pax_pfad;
    bool pax = false;
    for (;;) {
        char b[kBlock];
        if (!block(b))
            throw Tarfehler("das Archiv ist abgeschnitten (sein Ende fehlt)");
        // Tested before the checksum, because a block of zeros has no digit there and would count
        // as damage. One zero block alone is not a proper end.
        if (std::all_of(b, b + kBlock, [](char c) { return c == 0; })) {
            if (!block(b) || !std::all_of(b, b + kBlock, [](char c) { return c == 0; }))
                throw Tarfehler("das Archiv ist abgeschnitten (sein Ende fehlt)");
            if (pax)
                throw Tarfehler("das Archiv endet nach einem Zusatzkopf");
            return false;
        }
        std::uint64_t summe = 0, groesse = 0, mtime = 0;
        if (!oktal_lesen(b + 148, 8, summe) || summe != pruefsumme(b))
            throw Tarfehler("ein Kopf im Archiv ist beschädigt (Prüfsumme)");
        if (std::memcmp(b + 257, "ustar", 5) != 0)
            throw Tarfehler("ein Kopf im Archiv ist kein ustar-Kopf");
        if (!oktal_lesen(b + 124, 12, groesse) || !oktal_lesen(b + 136, 12, mtime))
            throw Tarfehler("ein Kopf im Archiv ist beschädigt (Größe oder Zeit)");
        const char typ = b[156];
        const std::string name(b, strnlen(b, 100));
        const std::string vorsatz(b + 345, strnlen(b + 345, 155));
        // Set before the type is looked at, since inhalt and ueberspringen below work from these
        // two.
        rest_ = groesse;
        fuellung_ = (kBlock - groesse % kBlock) % kBlock;
        if (typ == 'x') {
            if (groesse > 64 * 1024)
                throw Tarfehler("ein Zusatzkopf im Archiv ist zu groß");
            std::string text;
            inhalt([&](const char* d, std::size_t n) { text.append(d, n); });
            // "<length> key=value\n" records; only the path matters here.
            std::size_t i = 0;
            while (i < text.size()) {
                const std::size_t blank = text.find(' ', i);
                std::size_t laenge = 0;
                try {
                    laenge = blank == std::string::npos ? 0 : std::stoul(text.substr(i, blank - i));
                } catch (const std::exception&) {
                    laenge = 0;
                }
                // For "14 path=a.txt" and its newline, blank is 2 and the length 14, so byte 13
                // must be the newline and satz becomes the 10 characters "path=a.txt".
                if (laenge == 0 || i + laenge > text.size() || text[i + laenge - 1] != '\n')
                    throw Tarfehler("ein Zusatzkopf im Archiv ist beschädigt");
                const std::string satz = text.substr(blank + 1, i + laenge - 1 - blank - 1);
                if (satz.rfind("path=", 0) == 0)
                    pax_pfad = satz.substr(5);
                else if (satz.rfind("size=", 0) == 0)
                    throw Tarfehler("das Archiv enthält eine Datei, die zu groß ist");
                i += laenge;
            }
            pax = true;
            continue;
        }
        if (typ == 'g') {
            ueberspringen();
            continue;
        }
        // A NUL is the older mark for a regular file.
        if (typ != '0' && typ != '\0' && typ != '5')
            throw Tarfehler(std::string("das Archiv enthält einen Eintrag, der weder Datei noch Ordner ist (\"") +
                            (name.empty() ? std::string("?") : name) + "\")");
        // Without a pax header the prefix field goes in front: "a/b" and "c.txt" give "a/b/c.txt".
        e.name = pax ? pax_pfad : (vorsatz.empty() ? name : vorsatz + "/" + name);
        e.ordner = typ == '5';
        if (e.ordner) {
            while (!e.name.empty() && e.name.back() == '/')
                e.name.pop_back();
            // No data blocks are expected after a folder, whatever its size field says.
            rest_ = fuellung_ = 0;
        }
        e.groesse = e.ordner ? 0 : groesse;
        e.mtime = static_cast<std::int64_t>(mtime);
        return true;
    }
}
