/*
 * Turns an export order into a table on disk or on a stdio stream and reports the outcome as an
 * exit state. The table code hands over pieces of text; for a file they collect in a buffer that
 * is written out in blocks, for the stream they go straight to fwrite. Nothing counts as written
 * until the closing step has succeeded: fertig() for the file, fflush for the stream. Failures
 * travel as exceptions up to Export_ausfuehren, which turns them into one message and a return
 * value.
 */
#include "export/export_run.h"

#include "files/text_file.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The output file, written as the rows come. A regular file (or a new one)
// is written under a temporary name beside it and renamed at the end, so an
// export that fails half-way leaves the old file as it was; anything else
// (a pipe, /dev/stdout, a link) is written through directly.
class Ausgabedatei {
public:
    explicit Ausgabedatei(fs::path ziel) : ziel_(std::move(ziel)) {}
    // Cleans up after an export that did not reach the end of fertig(): the temporary file goes,
    // and text still in the buffer is dropped, not written. After a successful fertig() both
    // members are reset and nothing happens here.
    ~Ausgabedatei()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!teil_.empty())
            ::unlink(teil_.c_str());
    }
    Ausgabedatei(const Ausgabedatei&) = delete;
    Ausgabedatei& operator=(const Ausgabedatei&) = delete;

    void schreiben(std::string_view daten)
    {
        // The file is opened by the first piece, not by the constructor, so an export that fails
        // before any output leaves no trace at the target.
        if (fd_ < 0)
            oeffnen();
        puffer_ += daten;
        if (puffer_.size() >= 1 << 16)
            leeren();
    }

    void fertig()
    {
        // A table that produced no piece at all still gives an (empty) file.
        if (fd_ < 0)
            oeffnen();
        leeren();
        // The descriptor is taken out of the member first, so that the destructor cannot close it
        // a second time when one of the steps below throws.
        const int fd = fd_;
        fd_ = -1;
        // The data must be on the disk before the rename, or a crash could leave an incomplete
        // file under the final name. Pipes and devices may refuse fsync, so it is left out when
        // writing through. errno is saved because close can change it.
        if (!teil_.empty() && ::fsync(fd) != 0) {
            const int nr = errno;
            ::close(fd);
            throw DateiFehler(ziel_, "kann nicht geschrieben werden", nr);
        }
        if (::close(fd) != 0)
            throw DateiFehler(ziel_, "kann nicht geschrieben werden", errno);
        if (!teil_.empty()) {
            if (::rename(teil_.c_str(), ziel_.c_str()) != 0)
                throw DateiFehler(ziel_, "kann nicht geschrieben werden", errno);
            // From here the temporary name no longer exists; clearing it keeps the destructor from
            // unlinking it.
            teil_.clear();
        }
    }

private:
    void oeffnen()
    {
        struct stat st;
        // stat follows a link and lstat does not: a link to a regular file sets both `regulaer`
        // and `link`, a dangling link only `link`, and its target is then created by O_CREAT.
        const bool da = ::stat(ziel_.c_str(), &st) == 0;
        const bool regulaer = da && S_ISREG(st.st_mode);
        struct stat lst;
        const bool link = ::lstat(ziel_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        if ((da && !regulaer) || link) {
            // A device or pipe, or a link the user set up: written through.
            fd_ = ::open(ziel_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (regulaer ? O_TRUNC : 0) | (da ? 0 : O_CREAT),
                         0644);
        } else {
            fs::path teil = ziel_;
            teil += ".teil-" + std::to_string(::getpid());
            // O_EXCL refuses a file that already has this name. `teil_` is set only after success,
            // so the destructor removes no file that this object did not create.
            fd_ = ::open(teil.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd_ >= 0)
                teil_ = teil;
        }
        if (fd_ < 0)
            throw DateiFehler(ziel_, "kann nicht zum Schreiben geöffnet werden", errno);
    }

    void leeren()
    {
        std::size_t fertig = 0;
        // write may take only part of the buffer, so the loop goes on from what was taken. A
        // signal (EINTR) just repeats the call; a result of 0 is reported as a full disk, since
        // repeating it might never end.
        while (fertig < puffer_.size()) {
            const ssize_t n = ::write(fd_, puffer_.data() + fertig, puffer_.size() - fertig);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw DateiFehler(ziel_, "kann nicht geschrieben werden", n < 0 ? errno : ENOSPC);
            fertig += static_cast<std::size_t>(n);
        }
        puffer_.clear();
    }

    fs::path ziel_;
    fs::path teil_;
    int fd_ = -1;
    std::string puffer_;
};

// stdout failed: told once, at the end.
struct Ausgabefehler {};

} // namespace

Exportausgang Export_ausfuehren(const Exportauftrag& auftrag, std::FILE* aus, std::FILE* fehler)
{
    const fs::path& ordner = auftrag.arbeitsordner;
    const fs::path scheine = ordner / "Wiegescheine";
    if (!ordner_existiert(scheine)) {
        std::fprintf(fehler, "fahrzeugwaage: Ordner \"%s\" nicht gefunden: Ist \"%s\" der Arbeitsordner der Waage?\n",
                     pfad_anzeige(scheine).c_str(), pfad_anzeige(ordner).c_str());
        return Exportausgang::nicht_nutzbar;
    }
    const Exportart art = auftrag.art;
    const auto warnen = [fehler](const std::string& w) { std::fprintf(fehler, "fahrzeugwaage: %s\n", w.c_str()); };
    try {
        Exportergebnis ergebnis;
        if (auftrag.ausgabe) {
            // Lives inside the try block, so on an error its destructor has removed the temporary
            // file before the handler prints the message.
            Ausgabedatei datei{*auftrag.ausgabe};
            ergebnis = Wiegescheine_exportieren(scheine, auftrag.von, auftrag.bis, art,
                                                [&datei](std::string_view teil) { datei.schreiben(teil); }, warnen,
                                                auftrag.mit_stornierten, auftrag.mindestlast, auftrag.mit_auftraegen);
            datei.fertig();
        } else {
            ergebnis = Wiegescheine_exportieren(
                scheine, auftrag.von, auftrag.bis, art,
                [aus](std::string_view teil) {
                    if (std::fwrite(teil.data(), 1, teil.size(), aus) != teil.size())
                        throw Ausgabefehler{};
                },
                warnen, auftrag.mit_stornierten, auftrag.mindestlast, auftrag.mit_auftraegen);
            // fwrite may only have filled the stdio buffer; a full disk or a closed pipe can show
            // up as late as this flush.
            if (std::fflush(aus) != 0)
                throw Ausgabefehler{};
        }
        return ergebnis.warnungen == 0 ? Exportausgang::geschrieben : Exportausgang::mit_warnungen;
    } catch (const DateiFehler& f) {
        std::fprintf(fehler, "fahrzeugwaage: %s\n", f.what());
        return Exportausgang::nicht_nutzbar;
    } catch (const Ausgabefehler&) {
        std::fprintf(fehler, "fahrzeugwaage: Die Tabelle kann nicht ausgegeben werden.\n");
        return Exportausgang::nicht_nutzbar;
    } catch (const std::bad_alloc&) {
        std::fprintf(fehler, "fahrzeugwaage: Zu wenig Arbeitsspeicher f\xC3\xBCr die Tabelle.\n");
        return Exportausgang::nicht_nutzbar;
    }
}
