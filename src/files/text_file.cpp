#include "files/text_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string grund(int nr)
{
    switch (nr) {
    case ENOENT: return "Datei oder Ordner nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case ENOSPC: return "kein Speicherplatz mehr";
    case EROFS: return "Datenträger ist schreibgeschützt";
    case EISDIR: return "ist ein Ordner";
    case ENOTDIR: return "ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG: return "Name zu lang";
    case EIO: return "Ein-/Ausgabefehler";
    default: return "Fehler " + std::to_string(nr);
    }
}

std::string anzeige(const fs::path& p)
{
    return p.generic_string();
}

// Owns a POSIX descriptor so every path out of a writer closes it.
class Schreiber {
public:
    Schreiber(const fs::path& p, int flags) : pfad_(p)
    {
        fd_ = ::open(p.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
        if (fd_ < 0)
            throw DateiFehler(p, "kann nicht zum Schreiben geöffnet werden", errno);
    }
    ~Schreiber()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Schreiber(const Schreiber&) = delete;
    Schreiber& operator=(const Schreiber&) = delete;

    void schreiben(const std::string& daten)
    {
        std::size_t fertig = 0;
        while (fertig < daten.size()) {
            const ssize_t n = ::write(fd_, daten.data() + fertig, daten.size() - fertig);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw DateiFehler(pfad_, "kann nicht geschrieben werden", errno);
            }
            fertig += static_cast<std::size_t>(n);
        }
    }
    void abschliessen()
    {
        if (::fsync(fd_) != 0)
            throw DateiFehler(pfad_, "kann nicht auf den Datenträger geschrieben werden", errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            throw DateiFehler(pfad_, "kann nicht geschlossen werden", errno);
    }

private:
    fs::path pfad_;
    int fd_ = -1;
};

std::string als_text(const Zeilen& zeilen)
{
    std::string s;
    for (const auto& z : zeilen) {
        s += z;
        s += "\r\n";
    }
    return s;
}

} // namespace

DateiFehler::DateiFehler(const fs::path& datei, const std::string& was, int fehlernummer)
    : std::runtime_error("Datei \"" + anzeige(datei) + "\" " + was + ": " + grund(fehlernummer) + "."),
      datei_(datei)
{
}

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

bool ordner_anlegen(const fs::path& p)
{
    return ::mkdir(p.c_str(), 0755) == 0 || ordner_existiert(p);
}

Zeilen zeilen_trennen(const std::string& inhalt)
{
    Zeilen zeilen;
    std::size_t anfang = 0;
    while (anfang < inhalt.size()) {
        std::size_t lf = inhalt.find('\n', anfang);
        if (lf == std::string::npos) {
            zeilen.push_back(inhalt.substr(anfang));
            break;
        }
        std::size_t ende = lf;
        if (ende > anfang && inhalt[ende - 1] == '\r')
            --ende;
        zeilen.push_back(inhalt.substr(anfang, ende - anfang));
        anfang = lf + 1;
    }
    return zeilen;
}

std::string datei_lesen(const fs::path& p)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw DateiFehler(p, "kann nicht geöffnet werden", errno);
    std::string inhalt;
    char puffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, puffer, sizeof puffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int nr = errno;
            ::close(fd);
            throw DateiFehler(p, "kann nicht gelesen werden", nr);
        }
        if (n == 0)
            break;
        inhalt.append(puffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return inhalt;
}

Zeilen zeilen_lesen(const fs::path& p)
{
    return zeilen_trennen(datei_lesen(p));
}

void zeilen_schreiben(const fs::path& p, const Zeilen& zeilen)
{
    Schreiber s(p, O_CREAT | O_TRUNC);
    s.schreiben(als_text(zeilen));
    s.abschliessen();
}

void zeilen_anhaengen(const fs::path& p, const Zeilen& zeilen)
{
    Schreiber s(p, O_CREAT | O_APPEND);
    s.schreiben(als_text(zeilen));
    s.abschliessen();
}

fs::path alt_datei(const fs::path& p)
{
    fs::path r = p;
    r.replace_filename(p.stem().string() + "_alt" + p.extension().string());
    return r;
}

void sicher_ersetzen(const fs::path& quelle, const fs::path& ziel)
{
    const std::string inhalt = datei_lesen(quelle);
    fs::path temp = ziel;
    temp += ".neu";
    {
        Schreiber s(temp, O_CREAT | O_TRUNC);
        s.schreiben(inhalt);
        s.abschliessen();
    }
    if (::rename(temp.c_str(), ziel.c_str()) != 0) {
        const int nr = errno;
        ::unlink(temp.c_str());
        throw DateiFehler(ziel, "kann nicht ersetzt werden", nr);
    }
    // Make the rename itself durable.
    fs::path ordner = ziel.parent_path();
    const int dfd = ::open(ordner.empty() ? "." : ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void sicher_neu_schreiben(const fs::path& p, const Zeilen& zeilen)
{
    const fs::path alt = alt_datei(p);
    zeilen_schreiben(alt, zeilen);
    sicher_ersetzen(alt, p);
}
