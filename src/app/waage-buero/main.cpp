// The office server: German pages of the central store for a browser.
#include "app/exit_codes.h"
#include "app/option_table.h"
#include "office/auftrag_formular.h"
#include "office/buero.h"
#include "office/http/pdf.h"
#include "office/http/server.h"
#include "office/kette.h"
#include "office/speicherwache.h"
#include "station/einstellungen.h"
#include "operators/password_hash.h"
#include "store/buero_auftraege.h"
#include "store/buero_speicher.h"
#include "store/zentrale_ort.h"
#include "store/zentrale_sicherung.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace rc = rueckgabe::buero;

namespace {

// The marks are not 0, because 0 is the default of `waehlt` and stands for an option that asks for
// nothing by itself. main compares them for equality.
enum Funktion : unsigned { Hilfe = 1, Version = 2 };

// In the order of --help.
constexpr Option kOptionen[] = {
    {"--zentrale", "URL", 1,
     "PostgreSQL-Adresse (postgresql://...); ohne sie die\n"
     "SQLite-Datei Daten/Zentrale.sqlite des Arbeitsordners"},
    {"--arbeitsordner", "ORDNER", 1,
     "Arbeitsordner (für die SQLite-Datei), sonst der\n"
     "aktuelle Ordner"},
    {"--adresse", "ADRESSE", 1, "Adresse, auf der der Server hört (Vorgabe 127.0.0.1)"},
    {"--port", "N", 1, "Port (Vorgabe 8080)"},
    {"--hostnamen", "NAMEN", 1,
     "weitere Namen des Servers, durch Komma getrennt (z. B.\n"
     "waage.werk.local); Anfragen an andere Namen lehnt er ab"},
    {"--zertifikat", "DATEI", 1, "TLS-Zertifikat (PEM), nur zusammen mit --schluessel"},
    {"--schluessel", "DATEI", 1, "privater TLS-Schlüssel (PEM)"},
    {"--benutzer", "NAME", 1,
     "Büro-Benutzer anlegen oder sein Passwort ändern und enden;\n"
     "das Passwort wird zweimal ohne Anzeige abgefragt oder aus\n"
     "WAAGE_BUERO_PASSWORT gelesen"},
    {"--rechte", "RECHTE", 1,
     "nur mit --benutzer: die Rechte des Benutzers setzen, durch\n"
     "Komma getrennt (bekannt: \"Aufträge\" = Aufträge anlegen,\n"
     "ändern, schließen; leer: keine); ein vorhandener Benutzer\n"
     "behält sein Passwort"},
    {"--sicherung", "ZIEL", 1,
     "eine Kopie der SQLite-Zentrale in den Ordner ZIEL oder\n"
     "als Datei ZIEL schreiben (VACUUM INTO) und enden; auch\n"
     "während Waagen und Büro sie nutzen"},
    {"--help", "", 0, "diese Hilfe", Hilfe},
    {"--version", "", 0, "Version", Version},
};

constexpr const char* kKopf =
    "Aufruf: waage-buero [Optionen]\n"
    "\n"
    "Büro-Ansicht der zentralen Datenbank der Fahrzeugwaage im Browser: Fahrzeuge im\n"
    "Werk, Wiegescheine, Aufträge, Tagessummen, Journal. Ändert keine Wiegescheine\n"
    "und kein Journal; das Schema der Datenbank bringt es auf den Stand dieses\n"
    "Programms. Aufträge legen Benutzer mit dem Recht \"Aufträge\" an.\n"
    "\n"
    "Optionen:\n";

// The exit codes stand here as plain text, apart from the rc constants that the code returns. A
// change to one needs the same change to the other.
constexpr const char* kFuss =
    "\n"
    "Umgebung (wenn die Option fehlt):\n"
    "  WAAGE_ZENTRALE, WAAGE_BUERO_ARBEITSORDNER, WAAGE_BUERO_ADRESSE, WAAGE_BUERO_PORT,\n"
    "  WAAGE_BUERO_HOSTNAMEN,\n"
    "  WAAGE_BUERO_ZERTIFIKAT, WAAGE_BUERO_SCHLUESSEL, WAAGE_BUERO_PASSWORT\n"
    "\n"
    "Ein Passwort der Datenbank gehört nicht auf die Befehlszeile (sichtbar in \"ps\"):\n"
    "WAAGE_ZENTRALE oder ~/.pgpass nutzen.\n"
    "\n"
    "Rückgabewerte:\n"
    "  0  in Ordnung\n"
    "  2  falscher Aufruf\n"
    "  3  zentrale Datenbank nicht nutzbar\n"
    "  4  Adresse oder Port nicht nutzbar, TLS-Dateien nicht lesbar\n"
    "  5  (--sicherung) keine Kopie geschrieben\n";

// A head of up to 21 columns leaves the two blanks before column 23. "--arbeitsordner ORDNER" is
// wider and gets its text after two blanks instead.
constexpr std::size_t kSpalte = 23;

// Returns the exit code for a wrong call, so that a caller can report and leave in one statement.
int aufruffehler(const std::string& text)
{
    std::fprintf(stderr, "waage-buero: %s\nHilfe: waage-buero --help\n", text.c_str());
    return rc::aufruf;
}

// An unset variable and an empty one both give "", which lets the caller treat them alike. Where
// the difference matters, std::getenv is asked directly.
std::string umgebung(const char* name)
{
    const char* w = std::getenv(name);
    return w ? w : "";
}

// Reads a line from the terminal without showing it.
std::optional<std::string> verdeckt_lesen(const char* frage)
{
    // The question goes to stderr, which keeps stdout free for results, and is flushed because it
    // ends without a newline.
    std::fputs(frage, stderr);
    std::fflush(stderr);
    termios alt{};
    // tcgetattr fails when stdin is a pipe or a file. The line is then read as it comes, with no
    // echo to switch off or restore.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &alt) == 0;
    if (terminal) {
        // Works on a copy, so that `alt` can restore the terminal exactly. Just ECHO is cleared:
        // line editing such as backspace still works. TCSAFLUSH drops what was typed before the
        // question appeared.
        termios neu = alt;
        neu.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &neu);
    }
    std::string zeile;
    const bool gelesen = static_cast<bool>(std::getline(std::cin, zeile));
    // Restored before the result is looked at, so a failed read does not leave the shell without
    // echo either.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &alt);
        // The user's Enter was not echoed, so the line break is written here; otherwise the next
        // output would continue the question's line.
        std::fputs("\n", stderr);
    }
    // End of input without a line gives nullopt, which the caller can tell from an empty line.
    if (!gelesen)
        return std::nullopt;
    // Piped text with CRLF ends keeps its '\r' after getline. Left in, it would count as a control
    // character and the password would be refused.
    if (!zeile.empty() && zeile.back() == '\r')
        zeile.pop_back();
    return zeile;
}

// True for bytes below 0x20 and for DEL. The cast matters where char is signed: the bytes of "ü"
// would be negative there and pass for control characters.
bool steuerzeichen(const std::string& s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Creates a user or changes an existing one, and returns the program's exit code. With
// `rechte_text` it first tries to set just the rights; if there is no such user, it goes on to ask
// for a password and creates one. Without `rechte_text` the rights are not touched.
int benutzer_setzen(const Zentrale_Ort& ort, const std::string& name, const std::optional<std::string>& rechte_text)
{
    // The test for empty comes first because front() and back() need at least one character.
    if (name.empty() || name.size() > 64 || steuerzeichen(name) || name.front() == ' ' || name.back() == ' ')
        return aufruffehler("der Name muss 1 bis 64 Zeichen lang sein, ohne Steuerzeichen und ohne Leerzeichen am Rand");
    std::vector<std::string> rechte;
    if (rechte_text) {
        std::string fehler;
        // Success shows in `fehler` staying empty, not in the list: an empty list is a valid
        // result and means no rights.
        rechte = Rechte_lesen(*rechte_text, fehler);
        if (!fehler.empty())
            return aufruffehler(fehler);
        // An existing user only gets its rights: its password stays.
        try {
            // False means that nothing was changed because the user is missing. The function then
            // continues below, where the user is created before the rights are set a second time.
            if (Buerobenutzer_rechte_setzen(ort, name, rechte)) {
                std::printf("Rechte von \"%s\" gespeichert: %s\n", name.c_str(),
                            rechte.empty() ? "keine" : rechte_text->c_str());
                return rc::ok;
            }
        } catch (const std::exception& f) {
            std::fprintf(stderr, "waage-buero: %s\n", f.what());
            return rc::speicher;
        }
    }
    std::string passwort;
    // A variable that is set but empty counts as given: it fails the length check below instead of
    // starting the questions, so a script does not hang waiting for input.
    if (const char* w = std::getenv("WAAGE_BUERO_PASSWORT")) {
        passwort = w;
    } else {
        const auto eins = verdeckt_lesen(("Neues Passwort für \"" + name + "\": ").c_str());
        // The second question is skipped when the first read nothing.
        const auto zwei = eins ? verdeckt_lesen("Passwort wiederholen: ") : std::nullopt;
        if (!eins || !zwei)
            return aufruffehler("kein Passwort gelesen");
        if (*eins != *zwei)
            return aufruffehler("die beiden Passwörter stimmen nicht überein");
        passwort = *eins;
    }
    // Checked after both ways of getting the password, so the variable is held to the same limits
    // as typed input.
    if (passwort.size() < 8 || passwort.size() > 256 || steuerzeichen(passwort))
        return aufruffehler("das Passwort muss 8 bis 256 Zeichen lang sein, ohne Steuerzeichen");
    try {
        // The store call receives the hash, not the password. The rights come second because they
        // need an existing user.
        Buerobenutzer_anlegen_oder_aendern(ort, name, Passwort_hashen(passwort));
        if (rechte_text)
            Buerobenutzer_rechte_setzen(ort, name, rechte);
    } catch (const std::exception& f) {
        std::fprintf(stderr, "waage-buero: %s\n", f.what());
        return rc::speicher;
    }
    std::printf("Büro-Benutzer \"%s\" gespeichert.\n", name.c_str());
    return rc::ok;
}

// The names a request's Host may give: the address the server listens on,
// for loopback "localhost" and the loopback addresses, for every address
// (0.0.0.0, ::) each of this machine's, the machine's name, and those listed.
std::vector<std::string> Hostnamen(const std::string& hoer_adresse, const std::string& liste);

// A comparison of text, without name resolution. The prefix "127." covers the whole loopback
// block, for example 127.0.1.1. Besides the host names, main's warning about a missing TLS setup
// depends on it.
bool loopback(const std::string& adresse)
{
    return adresse == "localhost" || adresse == "::1" || adresse.rfind("127.", 0) == 0;
}

std::vector<std::string> Hostnamen(const std::string& hoer_adresse, const std::string& liste)
{
    // Lower-cases, trims blanks and then removes the brackets of an IPv6 address: " [::1] "
    // becomes "::1". Trimming has to come first, or the brackets would not be at the ends.
    const auto klein = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (!s.empty() && s.front() == ' ')
            s.erase(0, 1);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        if (s.size() > 1 && s.front() == '[' && s.back() == ']')
            s = s.substr(1, s.size() - 2);
        return s;
    };
    std::vector<std::string> r{klein(hoer_adresse)};
    // Listening on every address: each of this machine's is its own, the
    // loopback included. A name elsewhere (DNS rebinding) still is not.
    const bool alle = hoer_adresse.empty() || hoer_adresse == "0.0.0.0" || hoer_adresse == "::";
    if (loopback(hoer_adresse) || alle)
        for (const char* n : {"localhost", "127.0.0.1", "::1"})
            r.push_back(n);
    if (alle) {
        ifaddrs* liste_if = nullptr;
        if (::getifaddrs(&liste_if) == 0) {
            for (const ifaddrs* i = liste_if; i; i = i->ifa_next) {
                // Stays empty for an interface without an address or of another family, and such
                // an entry is then skipped. The list belongs to getifaddrs and is released after
                // the loop.
                char text[INET6_ADDRSTRLEN] = "";
                if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET)
                    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
                else if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET6)
                    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr, text, sizeof text);
                if (*text)
                    r.push_back(klein(text));
            }
            ::freeifaddrs(liste_if);
        }
    }
    // The machine's own name, as the office's PCs call it.
    char rechner[256] = "";
    // The last byte is withheld from gethostname and stays 0, since a truncated name need not be
    // terminated.
    if (::gethostname(rechner, sizeof rechner - 1) == 0 && *rechner) {
        const std::string n = klein(rechner);
        r.push_back(n);
        // A full name also gives its first part: "waage.werk.local" adds "waage". A dot in first
        // place would give an empty name, hence punkt > 0.
        if (const auto punkt = n.find('.'); punkt != std::string::npos && punkt > 0)
            r.push_back(n.substr(0, punkt));
    }
    std::size_t anfang = 0;
    // For "a, b" the first round takes "a" and moves to 2; the second finds no comma, takes " b"
    // up to the end at 4 and moves to 5, which ends the loop. Empty parts are dropped, so an empty
    // list adds nothing.
    while (anfang <= liste.size()) {
        const auto komma = std::min(liste.find(',', anfang), liste.size());
        if (const std::string n = klein(liste.substr(anfang, komma - anfang)); !n.empty())
            r.push_back(n);
        anfang = komma + 1;
    }
    return r;
}

} // namespace

// Reads the whole command line first, then does a one-time task (--benutzer before --sicherung)
// and returns, or else goes on to start the server. Once the background check of the chains runs,
// the function leaves through std::_Exit instead of returning.
int main(int argc, char** argv)
{
    // The keys are views, so they are taken from kOptionen, which lives as long as the program,
    // and not from the local `a`. A repeated option overwrites its earlier value: the last one
    // counts.
    std::map<std::string_view, std::string> werte;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const Option* o = Option_suchen(kOptionen, a);
        if (o && o->waehlt == Hilfe) {
            std::fputs((kKopf + Optionen_hilfe(kOptionen, kSpalte) + kFuss).c_str(), stdout);
            return rc::ok;
        }
        if (o && o->waehlt == Version) {
            std::printf("waage-buero %s\n", WAAGE_VERSION);
            return rc::ok;
        }
        if (!o)
            return a.rfind("--", 0) == 0 ? aufruffehler("unbekannte Option \"" + a.substr(2) + "\"")
                                         : aufruffehler("unerwartetes Argument \"" + a + "\"");
        // Past the two switches, each option is taken to have exactly one value; `anzahl` is not
        // consulted. A new switch therefore needs its own branch above. The next argument is taken
        // as it is, so "--port --help" stores "--help" as the port.
        if (i + 1 >= argc)
            return aufruffehler("Option \"" + a + "\" braucht einen Wert");
        werte[o->name] = argv[++i];
    }
    // The option, else the environment when set and not empty, else the default.
    const auto oder = [&werte](std::string_view option, const char* env, const char* vorgabe) {
        // An option given with an empty value is still given: it hides the environment and the
        // default.
        if (const auto it = werte.find(option); it != werte.end())
            return it->second;
        const std::string w = umgebung(env);
        return w.empty() ? std::string(vorgabe) : w;
    };
    // Used twice: to locate the store here, and further down to read the station's settings.
    const std::string ordner = oder("--arbeitsordner", "WAAGE_BUERO_ARBEITSORDNER", ".");
    Zentrale_Ort ort;
    try {
        ort = Zentrale_Ort_bestimmen(oder("--zentrale", "WAAGE_ZENTRALE", ""), fs::path(ordner));
    } catch (const std::exception& f) {
        return aufruffehler(f.what());
    }

    // Qt SQL's drivers and the PDF's fonts need the application object; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the session are no business of a server's log.
    qInstallMessageHandler([](QtMsgType art, const QMessageLogContext&, const QString& text) {
        if (art == QtCriticalMsg || art == QtFatalMsg)
            std::fprintf(stderr, "waage-buero: %s\n", text.toLocal8Bit().constData());
    });
    // Created after the platform and the message handler are set, because the constructor picks
    // the platform and may already write messages.
    QGuiApplication app(argc, argv);

    // A missing --rechte is passed as nullopt and keeps the rights, while an empty value is passed
    // as text and stands for no rights.
    if (const auto it = werte.find("--benutzer"); it != werte.end()) {
        const auto r = werte.find("--rechte");
        return benutzer_setzen(ort, it->second, r == werte.end() ? std::nullopt : std::optional(r->second));
    }
    if (werte.count("--rechte"))
        return aufruffehler("--rechte gehört zu --benutzer NAME");
    if (const auto it = werte.find("--sicherung"); it != werte.end()) {
        try {
            const fs::path datei = Zentrale_sichern(ort, fs::path(it->second));
            std::printf("Kopie der Zentrale geschrieben: %s\n", datei.string().c_str());
            return rc::ok;
        } catch (const ZentraleFehler& f) {
            std::fprintf(stderr, "waage-buero: %s\n", f.what());
            return rc::sicherung;
        }
    }

    const std::string hoer_adresse = oder("--adresse", "WAAGE_BUERO_ADRESSE", "127.0.0.1");
    const std::string port_text = oder("--port", "WAAGE_BUERO_PORT", "8080");
    int port_nr = 0;
    {
        char* ende = nullptr;
        // "8080x" leaves `ende` on the x and is refused. A number too large for long comes back as
        // LONG_MAX or LONG_MIN and fails the range check.
        const long p = std::strtol(port_text.c_str(), &ende, 10);
        if (port_text.empty() || *ende != '\0' || p < 1 || p > 65535)
            return aufruffehler("der Port muss eine Zahl von 1 bis 65535 sein, nicht \"" + port_text + "\"");
        port_nr = static_cast<int>(p);
    }
    const std::string zert = oder("--zertifikat", "WAAGE_BUERO_ZERTIFIKAT", "");
    const std::string schl = oder("--schluessel", "WAAGE_BUERO_SCHLUESSEL", "");
    // Both or neither: from here on, testing `zert` alone tells whether TLS is on.
    if (zert.empty() != schl.empty())
        return aufruffehler("--zertifikat und --schluessel gehören zusammen");
    const bool tls = !zert.empty();
    if (!loopback(hoer_adresse) && !tls)
        std::fprintf(stderr,
                     "waage-buero: Warnung: der Server hört auf \"%s\" ohne TLS; Passwörter und Daten gehen "
                     "unverschlüsselt durch das Netz. --zertifikat DATEI --schluessel DATEI schalten TLS ein.\n",
                     hoer_adresse.c_str());

    std::string grund;
    // Without a server, `grund` holds the reason. This happens before the store is first asked, so
    // a wrong certificate is reported without waiting for the database.
    const std::unique_ptr<Bueroserver> server = Bueroserver::erstellen(zert, schl, grund);
    if (!server) {
        std::fprintf(stderr, "waage-buero: %s\n", grund.c_str());
        return rc::netz;
    }

    // Static, so the lambda needs no capture and its copies share one lock. The lock keeps lines
    // from different threads from mixing.
    static std::mutex protokoll_mutex;
    const auto protokoll = [](const std::string& text) {
        std::lock_guard lock(protokoll_mutex);
        std::fprintf(stderr, "waage-buero: %s\n", text.c_str());
    };
    // Every store call of a page has a deadline: a hanging store gives 503,
    // and the store cancels a statement still running at that deadline.
    const Wachfristen fristen;
    // `quelle` wraps `speicher`, and both work with the same deadlines. The pages get `quelle`;
    // the check of the chains uses `speicher` directly.
    Speicherquelle speicher(ort, Journalkette_fortsetzen, fristen.laufen);
    Speicherwache quelle(speicher, fristen);
    // A trial call that puts a store out of reach into the log at the start. The server comes up
    // anyway, and its pages can work once the database answers.
    try {
        (void)quelle.stationen();
    } catch (const std::exception& f) {
        protokoll(std::string("Warnung: ") + f.what() + " Die Seiten melden das, bis die Datenbank antwortet.");
    }
    // The journal's chains are checked once from their start, beside the pages.
    std::thread([&speicher] {
        // An exception leaving a thread's function would end the whole program. The thread is
        // detached and refers to a local of main, so main must not return from here on.
        try {
            speicher.ketten_vorpruefen();
        } catch (const std::exception&) {
            // the pages report a store out of reach
        }
    }).detach();
    Systemuhr uhr;
    Pdfwerkstatt pdf;
    Bueroeinstellungen einstellungen;
    einstellungen.tls = tls;
    einstellungen.protokoll = protokoll;
    einstellungen.logo_png = Logo_png();
    // The minimum loads of the station whose folder is named (or the defaults).
    const Einstellungslesung stationseinstellungen = Einstellungen_lesen(fs::path(ordner));
    // Faults in the settings are logged and do not stop the start; the minimum loads are taken
    // over in either case.
    for (const QString& f : stationseinstellungen.fehler)
        protokoll("Warnung: " + f.toStdString());
    einstellungen.mindestlast = stationseinstellungen.werte.mindestlast;
    // Worked out once at the start: an address the machine gets later is not in the list until the
    // next start.
    einstellungen.hostnamen = Hostnamen(hoer_adresse, oder("--hostnamen", "WAAGE_BUERO_HOSTNAMEN", ""));
    // The function for the PDF refers to `pdf`, which therefore has to outlive `buero`.
    Buero buero(quelle, uhr, [&pdf](const Schein& s, const Mindestlasten& m) { return pdf.erzeugen(s, m); },
                einstellungen);
    // Orders use an object of their own on the same store, past `quelle`. It is attached before
    // the server runs, so requests find it in place.
    Auftragsspeicher auftraege(ort);
    buero.auftraege_anbinden(auftraege);

    server->anbinden(buero);
    // Binding is a step of its own before running, so that a port in use ends with an exit code
    // and without the line that announces the address.
    if (!server->binden(hoer_adresse, port_nr)) {
        std::fprintf(stderr, "waage-buero: kann nicht auf %s:%d hören (Adresse falsch oder Port belegt).\n",
                     hoer_adresse.c_str(), port_nr);
        // The chains' first check runs on `speicher`: a return would end it
        // under that thread (seen as a crash at exit on a busy store).
        std::fflush(nullptr);
        // _Exit runs no destructors, which keeps `speicher` alive for the thread, but it need not
        // flush the streams either; hence the fflush before it.
        std::_Exit(rc::netz);
    }
    server->laufen([&] {
        std::printf("waage-buero: %s://%s:%d/ (Datenbank: %s)\n", tls ? "https" : "http", hoer_adresse.c_str(), port_nr,
                    ort.postgres ? Url_ohne_Passwort(ort.url).c_str() : ort.sqlite_datei.string().c_str());
        // Into a pipe or a file stdout is buffered in blocks, and the line would not show while
        // the server runs.
        std::fflush(stdout);
    });
    // A store call may still hang on a stopped store (or the chains' first
    // check run): end without waiting for those threads.
    std::fflush(nullptr);
    std::_Exit(rc::ok);
}
