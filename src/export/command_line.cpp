/*
 * Runs the export functions from the command line: one scan decides whether the call is meant for
 * them, a second one reads the options, then dates and folder are checked before the export
 * starts. The rows arrive piece by piece through a callback and go either to stdout or to an
 * Ausgabedatei. Errors while writing travel as exceptions out of the callback and through the
 * export, and are turned into a message and an exit code at the end.
 */
#include "export/command_line.h"

#include "export/export.h"
#include "files/text_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The arguments as typed; dates are checked only after all of them are read. An empty funktion
// means that neither function has been seen yet, and a missing ausgabe means the table goes to the
// stream given by the caller.
struct Auftrag {
    std::string funktion;  // "export" or "tagessummen"
    std::string von, bis;
    std::optional<std::string> ausgabe;
    std::optional<std::string> arbeitsordner;
};

// Returns the exit code, so a caller can report and leave in one statement.
int falscher_aufruf(std::FILE* fehler, const std::string& text)
{
    std::fprintf(fehler, "fahrzeugwaage: %s\nHilfe: fahrzeugwaage --help\n", text.c_str());
    return rueckgabe::aufruf;
}

// "--name WERT" or "--name=WERT"; true when args[i] is that option.
bool option_mit_wert(const std::string& name, int argc, char** argv, int& i, std::optional<std::string>& wert,
                     std::string& fehler)
{
    const std::string a = argv[i];
    if (a == name) {
        if (i + 1 >= argc) {
            // The option was recognised, so the result is true although no value was found; the
            // caller has to look at fehler as well.
            fehler = "Option \"" + name + "\" braucht einen Wert";
            return true;
        }
        wert = argv[++i];
        return true;
    }
    if (a.rfind(name + "=", 0) == 0) {
        // "--ausgabe=" gives an empty value, which is not the same as no value; Export_Aufruf
        // refuses it later.
        wert = a.substr(name.size() + 1);
        return true;
    }
    return false;
}

// The output file, written as the rows come. A regular file (or a new one)
// is written under a temporary name beside it and renamed at the end, so an
// export that fails half-way leaves the old file as it was; anything else
// (a pipe, /dev/stdout, a link) is written through directly.
class Ausgabedatei {
public:
    explicit Ausgabedatei(fs::path ziel) : ziel_(std::move(ziel)) {}
    // After a successful fertig() both members are reset and nothing happens here. If an exception
    // ends the export earlier, this closes the file and removes the temporary one.
    ~Ausgabedatei()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!teil_.empty())
            ::unlink(teil_.c_str());
    }
    Ausgabedatei(const Ausgabedatei&) = delete;
    Ausgabedatei& operator=(const Ausgabedatei&) = delete;

    // The file is opened with the first data, so an export that fails before its first row does
    // not touch the target. Data is gathered up to 64 KiB before it is written.
    void schreiben(std::string_view daten)
    {
        if (fd_ < 0)
            oeffnen();
        puffer_ += daten;
        if (puffer_.size() >= 1 << 16)
            leeren();
    }

    // Has to be called after the last row, or the destructor throws the temporary file away. The
    // order matters: write out, sync, close, and only then rename, so the target name does not
    // point to unfinished data. It also opens the file if nothing was written.
    void fertig()
    {
        if (fd_ < 0)
            oeffnen();
        leeren();
        const int fd = fd_;
        // Cleared before closing, so the destructor does not close the same descriptor again when
        // an exception follows.
        fd_ = -1;
        if (!teil_.empty() && ::fsync(fd) != 0) {
            // close may overwrite errno, so the reason is kept first.
            const int nr = errno;
            ::close(fd);
            throw DateiFehler(ziel_, "kann nicht geschrieben werden", nr);
        }
        if (::close(fd) != 0)
            throw DateiFehler(ziel_, "kann nicht geschrieben werden", errno);
        if (!teil_.empty()) {
            if (::rename(teil_.c_str(), ziel_.c_str()) != 0)
                throw DateiFehler(ziel_, "kann nicht geschrieben werden", errno);
            teil_.clear();
        }
    }

private:
    void oeffnen()
    {
        // stat follows a link and describes its target, lstat describes the link itself; both are
        // needed to recognise a link to a regular file and one whose target does not exist yet.
        struct stat st;
        const bool da = ::stat(ziel_.c_str(), &st) == 0;
        const bool regulaer = da && S_ISREG(st.st_mode);
        struct stat lst;
        const bool link = ::lstat(ziel_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        if ((da && !regulaer) || link) {
            // A device or pipe, or a link the user set up: written through.
            fd_ = ::open(ziel_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (regulaer ? O_TRUNC : 0) | (da ? 0 : O_CREAT),
                         0644);
        } else {
            // Beside the target, because rename works only within one file system. The process
            // number keeps two running exports apart.
            fs::path teil = ziel_;
            teil += ".teil-" + std::to_string(::getpid());
            fd_ = ::open(teil.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            // Recorded only once the file was created here. O_EXCL fails on an existing name, and
            // the destructor must not delete a file that belongs to someone else.
            if (fd_ >= 0)
                teil_ = teil;
        }
        if (fd_ < 0)
            throw DateiFehler(ziel_, "kann nicht zum Schreiben geöffnet werden", errno);
    }

    void leeren()
    {
        std::size_t fertig = 0;
        while (fertig < puffer_.size()) {
            // write may take only part of the data, so the loop continues behind what was
            // accepted. An interrupted call is repeated, and a result of 0 is reported as a full
            // disk instead of looping forever.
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

fs::path Ordner_aus_Argument(const std::string& argument)
{
    if (argument != "~" && argument.rfind("~/", 0) != 0)
        return argument;
    std::string heim;
    if (const char* h = std::getenv("HOME"); h && *h)
        heim = h;
    else if (const passwd* pw = ::getpwuid(::getuid()))
        heim = pw->pw_dir;
    // "~/x" loses two characters and "~" one. The slash has to go, since joining a path with an
    // absolute one would drop the home folder.
    return fs::path(heim) / argument.substr(argument.size() > 1 ? 2 : 1);
}

std::optional<int> Export_Aufruf(int argc, char** argv, std::FILE* aus, std::FILE* fehler)
{
    bool gefragt = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Looked for in the whole line before anything is checked, so help and version win over an
        // export wherever they stand.
        if (a == "--help" || a == "-h" || a == "--version" || a == "-v")
            return std::nullopt;
        gefragt = gefragt || a == "--export" || a == "--tagessummen";
    }
    if (!gefragt)
        return std::nullopt;

    Auftrag auftrag;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string problem;
        if (a == "--export" || a == "--tagessummen") {
            if (!auftrag.funktion.empty())
                return falscher_aufruf(fehler, "\"--export\" und \"--tagessummen\" gehen nur einzeln");
            if (i + 2 >= argc)
                return falscher_aufruf(fehler, "Option \"" + a + "\" braucht zwei Daten: VON BIS");
            auftrag.funktion = a.substr(2);
            // The two dates are taken as they come, whatever they look like; Tag_lesen judges them
            // below.
            auftrag.von = argv[++i];
            auftrag.bis = argv[++i];
        } else if (option_mit_wert("--ausgabe", argc, argv, i, auftrag.ausgabe, problem)
                   || option_mit_wert("--arbeitsordner", argc, argv, i, auftrag.arbeitsordner, problem)) {
            if (!problem.empty())
                return falscher_aufruf(fehler, problem);
        } else if (a.rfind("-", 0) == 0) {
            return falscher_aufruf(fehler, "Option \"" + a + "\" passt nicht zu \"--" +
                                               (auftrag.funktion.empty() ? std::string("export") : auftrag.funktion) +
                                               "\"");
        } else {
            return falscher_aufruf(fehler, "unerwartetes Argument \"" + a + "\"");
        }
    }
    // If "--export" was only the value of another option, von and bis are still empty and are
    // refused here.
    const auto von = Tag_lesen(auftrag.von);
    const auto bis = Tag_lesen(auftrag.bis);
    for (const auto& [text, tag] : {std::pair{auftrag.von, von}, std::pair{auftrag.bis, bis}})
        if (!tag)
            return falscher_aufruf(fehler, "\"" + text + "\" ist kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT)");
    // A Tag is a number such as 20261214, so comparing numbers compares dates.
    if (*von > *bis)
        return falscher_aufruf(fehler, "VON (" + auftrag.von + ") liegt nach BIS (" + auftrag.bis + ")");
    if (auftrag.ausgabe && auftrag.ausgabe->empty())
        return falscher_aufruf(fehler, "Option \"--ausgabe\" braucht einen Dateinamen");

    const fs::path ordner = Ordner_aus_Argument(auftrag.arbeitsordner.value_or("."));
    const fs::path scheine = ordner / "Wiegescheine";
    if (!ordner_existiert(scheine)) {
        std::fprintf(fehler, "fahrzeugwaage: Ordner \"%s\" nicht gefunden: Ist \"%s\" der Arbeitsordner der Waage?\n",
                     pfad_anzeige(scheine).c_str(), pfad_anzeige(ordner).c_str());
        return rueckgabe::datei;
    }
    const Exportart art = auftrag.funktion == "export" ? Exportart::Export : Exportart::Tagessummen;
    const auto warnen = [fehler](const std::string& w) { std::fprintf(fehler, "fahrzeugwaage: %s\n", w.c_str()); };
    try {
        Exportergebnis ergebnis;
        if (auftrag.ausgabe) {
            // Lives inside the try block, so on an exception the temporary file is already gone
            // when the message is printed.
            Ausgabedatei datei{fs::path(*auftrag.ausgabe)};
            ergebnis = Wiegescheine_exportieren(scheine, *von, *bis, art,
                                                [&datei](std::string_view teil) { datei.schreiben(teil); }, warnen);
            datei.fertig();
        } else {
            ergebnis = Wiegescheine_exportieren(
                scheine, *von, *bis, art,
                [aus](std::string_view teil) {
                    if (std::fwrite(teil.data(), 1, teil.size(), aus) != teil.size())
                        throw Ausgabefehler{};
                },
                warnen);
            // stdio buffers, so a full disk or closed pipe may show only on this flush.
            if (std::fflush(aus) != 0)
                throw Ausgabefehler{};
        }
        return ergebnis.warnungen == 0 ? rueckgabe::ok : rueckgabe::uebersprungen;
    } catch (const DateiFehler& f) {
        std::fprintf(fehler, "fahrzeugwaage: %s\n", f.what());
        return rueckgabe::datei;
    } catch (const Ausgabefehler&) {
        std::fprintf(fehler, "fahrzeugwaage: Die Tabelle kann nicht ausgegeben werden.\n");
        return rueckgabe::datei;
    } catch (const std::bad_alloc&) {
        std::fprintf(fehler, "fahrzeugwaage: Zu wenig Arbeitsspeicher f\xC3\xBCr die Tabelle.\n");
        return rueckgabe::datei;
    }
}
