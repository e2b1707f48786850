#include "export/command_line.h"

#include "export/export.h"
#include "files/text_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Auftrag {
    std::string funktion;  // "export" or "tagessummen"
    std::string von, bis;
    std::optional<std::string> ausgabe;
    std::optional<std::string> arbeitsordner;
};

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
            fehler = "Option \"" + name + "\" braucht einen Wert";
            return true;
        }
        wert = argv[++i];
        return true;
    }
    if (a.rfind(name + "=", 0) == 0) {
        wert = a.substr(name.size() + 1);
        return true;
    }
    return false;
}

void schreiben(const fs::path& p, const std::string& inhalt)
{
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw DateiFehler(p, "kann nicht zum Schreiben geöffnet werden", errno);
    std::size_t fertig = 0;
    while (fertig < inhalt.size()) {
        const ssize_t n = ::write(fd, inhalt.data() + fertig, inhalt.size() - fertig);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int nr = errno;
            ::close(fd);
            throw DateiFehler(p, "kann nicht geschrieben werden", nr);
        }
        fertig += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        throw DateiFehler(p, "kann nicht geschrieben werden", errno);
}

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
    return fs::path(heim) / argument.substr(argument.size() > 1 ? 2 : 1);
}

std::optional<int> Export_Aufruf(int argc, char** argv, std::FILE* aus, std::FILE* fehler)
{
    bool gefragt = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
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
    const auto von = Tag_lesen(auftrag.von);
    const auto bis = Tag_lesen(auftrag.bis);
    for (const auto& [text, tag] : {std::pair{auftrag.von, von}, std::pair{auftrag.bis, bis}})
        if (!tag)
            return falscher_aufruf(fehler, "\"" + text + "\" ist kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT)");
    if (*von > *bis)
        return falscher_aufruf(fehler, "VON (" + auftrag.von + ") liegt nach BIS (" + auftrag.bis + ")");
    if (auftrag.ausgabe && auftrag.ausgabe->empty())
        return falscher_aufruf(fehler, "Option \"--ausgabe\" braucht einen Dateinamen");

    const fs::path ordner = Ordner_aus_Argument(auftrag.arbeitsordner.value_or("."));
    const fs::path scheine = ordner / "Wiegescheine";
    if (!ordner_existiert(scheine)) {
        std::fprintf(fehler, "fahrzeugwaage: Ordner \"%s\" nicht gefunden: Ist \"%s\" der Arbeitsordner der Waage?\n",
                     scheine.generic_string().c_str(), ordner.generic_string().c_str());
        return rueckgabe::datei;
    }
    try {
        const Sammlung s = Wiegescheine_sammeln(scheine, *von, *bis);
        for (const auto& w : s.warnungen)
            std::fprintf(fehler, "fahrzeugwaage: %s\n", w.c_str());
        const std::string csv = auftrag.funktion == "export" ? Export_CSV(s.scheine) : Tagessummen_CSV(s.scheine);
        if (auftrag.ausgabe) {
            schreiben(*auftrag.ausgabe, csv);
        } else if (std::fwrite(csv.data(), 1, csv.size(), aus) != csv.size() || std::fflush(aus) != 0) {
            std::fprintf(fehler, "fahrzeugwaage: Die Tabelle kann nicht ausgegeben werden.\n");
            return rueckgabe::datei;
        }
        return s.warnungen.empty() ? rueckgabe::ok : rueckgabe::uebersprungen;
    } catch (const DateiFehler& f) {
        std::fprintf(fehler, "fahrzeugwaage: %s\n", f.what());
        return rueckgabe::datei;
    }
}
