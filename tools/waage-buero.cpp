// The office server: German pages of the central store for a browser.
#include "base/cp1252.h"
#include "office/buero.h"
#include "operators/password_hash.h"
#include "store/zentrale_ort.h"
#include "office/kette.h"
#include "platform/logo.h"
#include "platform/printer_qt.h"
#include "waage-buero-speicher.h"

#include <QBuffer>
#include <QDateTime>
#include <QGuiApplication>
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

namespace rc {
// These values are also listed in the help text below, and scripts may depend on them; change both
// together.
constexpr int ok = 0;
constexpr int aufruf = 2;
constexpr int speicher = 3;
constexpr int netz = 4;
} // namespace rc

constexpr const char* kHilfe =
    "Aufruf: waage-buero [Optionen]\n"
    "\n"
    "Büro-Ansicht der zentralen Datenbank der Fahrzeugwaage im Browser: Fahrzeuge im\n"
    "Werk, Wiegescheine, Tagessummen, Journal. Liest die Datenbank nur.\n"
    "\n"
    "Optionen:\n"
    "  --zentrale URL       PostgreSQL-Adresse (postgresql://...); ohne sie die\n"
    "                       SQLite-Datei Daten/Zentrale.sqlite des Arbeitsordners\n"
    "  --arbeitsordner ORDNER  Arbeitsordner (für die SQLite-Datei), sonst der\n"
    "                       aktuelle Ordner\n"
    "  --adresse ADRESSE    Adresse, auf der der Server hört (Vorgabe 127.0.0.1)\n"
    "  --port N             Port (Vorgabe 8080)\n"
    "  --zertifikat DATEI   TLS-Zertifikat (PEM), nur zusammen mit --schluessel\n"
    "  --schluessel DATEI   privater TLS-Schlüssel (PEM)\n"
    "  --benutzer NAME      Büro-Benutzer anlegen oder sein Passwort ändern und enden;\n"
    "                       das Passwort wird zweimal ohne Anzeige abgefragt oder aus\n"
    "                       WAAGE_BUERO_PASSWORT gelesen\n"
    "  --help               diese Hilfe\n"
    "  --version            Version\n"
    "\n"
    "Umgebung (wenn die Option fehlt):\n"
    "  WAAGE_ZENTRALE, WAAGE_BUERO_ARBEITSORDNER, WAAGE_BUERO_ADRESSE, WAAGE_BUERO_PORT,\n"
    "  WAAGE_BUERO_ZERTIFIKAT, WAAGE_BUERO_SCHLUESSEL, WAAGE_BUERO_PASSWORT\n"
    "\n"
    "Ein Passwort der Datenbank gehört nicht auf die Befehlszeile (sichtbar in \"ps\"):\n"
    "WAAGE_ZENTRALE oder ~/.pgpass nutzen.\n"
    "\n"
    "Rückgabewerte:\n"
    "  0  in Ordnung\n"
    "  2  falscher Aufruf\n"
    "  3  zentrale Datenbank nicht nutzbar\n"
    "  4  Adresse oder Port nicht nutzbar, TLS-Dateien nicht lesbar\n";

// Returns the exit code, so callers can report and leave in one statement.
int aufruffehler(const std::string& text)
{
    std::fprintf(stderr, "waage-buero: %s\nHilfe: waage-buero --help\n", text.c_str());
    return rc::aufruf;
}

// An unset variable and an empty one both give "", since building a string from a null pointer is
// not allowed.
std::string umgebung(const char* name)
{
    const char* w = std::getenv(name);
    return w ? w : "";
}

// Reads a line from the terminal without showing it.
std::optional<std::string> verdeckt_lesen(const char* frage)
{
    // The question goes to stderr, so it stays visible when stdout is redirected.
    std::fputs(frage, stderr);
    std::fflush(stderr);
    termios alt{};
    // Fails when the input is a pipe or a file. The line is then read as it comes, with no echo to
    // switch off.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &alt) == 0;
    if (terminal) {
        termios neu = alt;
        neu.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &neu);
    }
    std::string zeile;
    const bool gelesen = static_cast<bool>(std::getline(std::cin, zeile));
    // The old settings return before the result is looked at, so the echo is back after a failed
    // read too. The line break is written by hand because the user's Enter was not shown.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &alt);
        std::fputs("\n", stderr);
    }
    // End of input is no value, which differs from an empty line.
    if (!gelesen)
        return std::nullopt;
    // Piped text with CRLF line ends would otherwise leave the CR in the password, where the
    // control character check refuses it.
    if (!zeile.empty() && zeile.back() == '\r')
        zeile.pop_back();
    return zeile;
}

// The cast matters: where char is signed, the UTF-8 byte 0xC3 would be -61 and count as a control
// character. As 195 it passes, so umlauts are allowed.
bool steuerzeichen(const std::string& s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

int benutzer_setzen(const Zentrale_Ort& ort, const std::string& name)
{
    // The test for an empty name must come first, since front() and back() need at least one
    // character.
    if (name.empty() || name.size() > 64 || steuerzeichen(name) || name.front() == ' ' || name.back() == ' ')
        return aufruffehler("der Name muss 1 bis 64 Zeichen lang sein, ohne Steuerzeichen und ohne Leerzeichen am Rand");
    std::string passwort;
    // A variable that is set, even to nothing, suppresses the questions. An empty value then fails
    // the length check below instead of waiting for input in a script.
    if (const char* w = std::getenv("WAAGE_BUERO_PASSWORT")) {
        passwort = w;
    } else {
        const auto eins = verdeckt_lesen(("Neues Passwort für \"" + name + "\": ").c_str());
        // The second question is asked only if the first got an answer; at the end of input there
        // is nothing more to read.
        const auto zwei = eins ? verdeckt_lesen("Passwort wiederholen: ") : std::nullopt;
        if (!eins || !zwei)
            return aufruffehler("kein Passwort gelesen");
        if (*eins != *zwei)
            return aufruffehler("die beiden Passwörter stimmen nicht überein");
        passwort = *eins;
    }
    // Stands after both branches, so a password from the environment meets the same rules as a
    // typed one.
    if (passwort.size() < 8 || passwort.size() > 256 || steuerzeichen(passwort))
        return aufruffehler("das Passwort muss 8 bis 256 Zeichen lang sein, ohne Steuerzeichen");
    try {
        // Only the hash goes to the store, never the password itself.
        Buerobenutzer_anlegen_oder_aendern(ort, name, Passwort_hashen(passwort));
    } catch (const std::exception& f) {
        std::fprintf(stderr, "waage-buero: %s\n", f.what());
        return rc::speicher;
    }
    std::printf("Büro-Benutzer \"%s\" gespeichert.\n", name.c_str());
    return rc::ok;
}

// Compares the text alone and resolves no names. The answer decides only whether main warns about
// missing TLS, not where the server listens.
bool loopback(const std::string& adresse)
{
    return adresse == "localhost" || adresse == "::1" || adresse.rfind("127.", 0) == 0;
}

// The PDF of the command line (--pdf), made in memory from the stored text.
class Pdfwerkstatt {
public:
    std::string erzeugen(const Schein& schein)
    {
        // The store's texts are UTF-8, while the ticket code works on CP1252, so file name and
        // content are converted before parsing.
        const Wiegeschein w = Wiegeschein_aus_Text(utf8_nach_cp1252(schein.kopf.datei), utf8_nach_cp1252(schein.inhalt));
        const std::string bediener = schein.kopf.bediener.empty() ? "?" : utf8_nach_cp1252(schein.kopf.bediener);
        // Qt's painting of one document at a time; the page is small.
        std::lock_guard lock(mutex_);
        const QByteArray pdf = Wiegeschein_pdf(w, bediener, QDateTime::currentDateTime());
        return pdf.toStdString();
    }

private:
    // Guards the painting against the server's worker threads, which all share the one object in
    // main.
    std::mutex mutex_;
};

// A signal handler takes no context of its own, so it finds the server here. The pointer does not
// own it; main does, and sets it only while the server can be stopped.
httplib::Server* laufender_server = nullptr;

// Stopping makes listen_after_bind return in main, which then ends normally with code 0.
void beenden(int)
{
    if (laufender_server)
        laufender_server->stop();
}

} // namespace

// The order counts: options first, then the store's location, then Qt, which both the user command
// and the server need. Everything about the network follows after --benutzer has left.
int main(int argc, char** argv)
{
    // An optional keeps "not given" apart from "given but empty": an empty value on the command
    // line still beats the environment.
    std::optional<std::string> zentrale, arbeitsordner, adresse, port, zertifikat, schluessel, benutzer;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kHilfe, stdout);
            return rc::ok;
        }
        if (a == "--version") {
            std::printf("waage-buero %s\n", WAAGE_VERSION);
            return rc::ok;
        }
        // A new option with a value needs only an entry here and its variable above.
        const std::pair<const char*, std::optional<std::string>*> mit_wert[] = {
            {"--zentrale", &zentrale},       {"--arbeitsordner", &arbeitsordner}, {"--adresse", &adresse},
            {"--port", &port},               {"--zertifikat", &zertifikat},       {"--schluessel", &schluessel},
            {"--benutzer", &benutzer}};
        bool bekannt = false;
        for (const auto& [name, ziel] : mit_wert) {
            if (a == name) {
                if (i + 1 >= argc)
                    return aufruffehler(std::string("Option \"") + name + "\" braucht einen Wert");
                *ziel = argv[++i];
                bekannt = true;
            }
        }
        if (!bekannt)
            return a.rfind("--", 0) == 0 ? aufruffehler("unbekannte Option \"" + a.substr(2) + "\"")
                                         : aufruffehler("unerwartetes Argument \"" + a + "\"");
    }
    // The option wins, then a non-empty variable, then the default. With WAAGE_BUERO_PORT set to
    // "" the port is 8080, but --port "" stays empty and is refused.
    const auto oder = [](const std::optional<std::string>& o, const char* env, const char* vorgabe) {
        if (o)
            return *o;
        const std::string w = umgebung(env);
        return w.empty() ? std::string(vorgabe) : w;
    };
    const std::string ordner = oder(arbeitsordner, "WAAGE_BUERO_ARBEITSORDNER", ".");
    Zentrale_Ort ort;
    try {
        ort = Zentrale_Ort_bestimmen(oder(zentrale, "WAAGE_ZENTRALE", ""), fs::path(ordner));
    } catch (const std::exception& f) {
        // A location that cannot be determined counts as a wrong call (2), not as a store failure
        // (3).
        return aufruffehler(f.what());
    }

    // Qt SQL's drivers and the PDF's fonts need the application object; no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the session are no business of a server's log.
    qInstallMessageHandler([](QtMsgType art, const QMessageLogContext&, const QString& text) {
        if (art == QtCriticalMsg || art == QtFatalMsg)
            std::fprintf(stderr, "waage-buero: %s\n", text.toLocal8Bit().constData());
    });
    // The constructor picks the platform plugin, so the variable must be set before it; on a
    // server without a display it could fail otherwise. The message handler is in place early to
    // filter the start-up notes as well.
    QGuiApplication app(argc, argv);

    // Leaves before port and certificate are examined, so a bad network setting does not prevent
    // setting a password.
    if (benutzer)
        return benutzer_setzen(ort, *benutzer);

    const std::string hoer_adresse = oder(adresse, "WAAGE_BUERO_ADRESSE", "127.0.0.1");
    const std::string port_text = oder(port, "WAAGE_BUERO_PORT", "8080");
    int port_nr = 0;
    {
        char* ende = nullptr;
        const long p = std::strtol(port_text.c_str(), &ende, 10);
        // The end pointer must reach the end of the text, so "80x" fails. An empty text also ends
        // there and needs its own test. A number too large for long comes back as its limit and
        // fails the range check.
        if (port_text.empty() || *ende != '\0' || p < 1 || p > 65535)
            return aufruffehler("der Port muss eine Zahl von 1 bis 65535 sein, nicht \"" + port_text + "\"");
        port_nr = static_cast<int>(p);
    }
    const std::string zert = oder(zertifikat, "WAAGE_BUERO_ZERTIFIKAT", "");
    const std::string schl = oder(schluessel, "WAAGE_BUERO_SCHLUESSEL", "");
    // True when exactly one of the two is given. From here on the certificate alone tells whether
    // TLS is on.
    if (zert.empty() != schl.empty())
        return aufruffehler("--zertifikat und --schluessel gehören zusammen");
    const bool tls = !zert.empty();
    // Only a warning: the server starts all the same.
    if (!loopback(hoer_adresse) && !tls)
        std::fprintf(stderr,
                     "waage-buero: Warnung: der Server hört auf \"%s\" ohne TLS; Passwörter und Daten gehen "
                     "unverschlüsselt durch das Netz. --zertifikat DATEI --schluessel DATEI schalten TLS ein.\n",
                     hoer_adresse.c_str());

    std::unique_ptr<httplib::Server> server;
    if (tls) {
        // Opening each file first lets the message name the one that cannot be read; is_valid
        // below can only say that something about the pair is wrong.
        for (const auto& datei : {zert, schl}) {
            std::ifstream probe(datei);
            if (!probe) {
                std::fprintf(stderr, "waage-buero: TLS-Datei \"%s\" ist nicht lesbar.\n", datei.c_str());
                return rc::netz;
            }
        }
        auto ssl = std::make_unique<httplib::SSLServer>(zert.c_str(), schl.c_str());
        if (!ssl->is_valid()) {
            std::fprintf(stderr, "waage-buero: Zertifikat oder Schlüssel ungültig.\n");
            return rc::netz;
        }
        server = std::move(ssl);
    } else {
        server = std::make_unique<httplib::Server>();
    }

    // Static, so the lambda needs no capture and its copies in the settings share one lock.
    // Workers log at the same time, and lines must not mix.
    static std::mutex protokoll_mutex;
    const auto protokoll = [](const std::string& text) {
        std::lock_guard lock(protokoll_mutex);
        std::fprintf(stderr, "waage-buero: %s\n", text.c_str());
    };
    Speicherquelle quelle(ort, Journalkette_pruefen);
    // A trial query at the start. A store that does not answer gives a warning and no exit, so the
    // server can be started before the database.
    try {
        (void)quelle.stationen();
    } catch (const std::exception& f) {
        protokoll(std::string("Warnung: ") + f.what() + " Die Seiten melden das, bis die Datenbank antwortet.");
    }
    Systemuhr uhr;
    Pdfwerkstatt pdf;
    Bueroeinstellungen einstellungen;
    einstellungen.tls = tls;
    einstellungen.protokoll = protokoll;
    {
        // The logo is turned into PNG bytes once, in memory, instead of for each request.
        QByteArray png;
        QBuffer puffer(&png);
        puffer.open(QIODevice::WriteOnly);
        Waagenlogo().toImage().save(&puffer, "PNG");
        einstellungen.logo_png = png.toStdString();
    }
    // The lambda holds a reference to pdf, which must therefore outlive buero; declared earlier,
    // it is destroyed later.
    Buero buero(quelle, uhr, [&pdf](const Schein& s) { return pdf.erzeugen(s); }, einstellungen);

    // A fixed pool: many browsers queue instead of adding threads and connections.
    server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a
    // second server start on the same port and take half the browsers.
    server->set_socket_options([](int sock) {
        int ja = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
    });
    // Limits a request body to 65536 bytes; the library refuses larger ones before the handler
    // sees them.
    server->set_payload_max_length(64 * 1024);
    // A worker serves a connection for a few requests only, so 50 browsers take turns.
    server->set_keep_alive_max_count(5);
    // In seconds: an idle connection frees its worker after 2, a stalled transfer after 10. With
    // eight workers, longer waits would hold up the others.
    server->set_keep_alive_timeout(2);
    server->set_read_timeout(10);
    server->set_write_timeout(10);
    // Translates between the library's types and those of the office pages, which so need not know
    // the HTTP library. It runs on several workers at once, all using the same buero.
    const auto bearbeiten = [&buero](const httplib::Request& req, httplib::Response& res) {
        Anfrage a;
        a.methode = req.method;
        a.pfad = req.path;
        // The query is cut from the raw target, because the path comes without it: "/x?a=1" gives
        // "a=1". Without a question mark abfrage stays untouched.
        if (const auto frage = req.target.find('?'); frage != std::string::npos)
            a.abfrage = req.target.substr(frage + 1);
        a.koerper = req.body;
        a.cookie = req.get_header_value("Cookie");
        const Antwort antwort = buero.bearbeiten(a);
        res.status = antwort.status;
        for (const auto& [name, wert] : antwort.koepfe)
            res.headers.emplace(name, wert); // several Set-Cookie stay apart
        res.set_content(antwort.koerper, antwort.typ.c_str());
    };
    // Each method goes to the same handler with a pattern that fits any path, so buero answers
    // unknown paths and methods too. The library also sends HEAD through the Get handlers.
    server->Get(".*", bearbeiten);
    server->Post(".*", bearbeiten);
    server->Put(".*", bearbeiten);
    server->Delete(".*", bearbeiten);
    server->Patch(".*", bearbeiten);
    server->Options(".*", bearbeiten);

    // Binding is separate from listening, so a taken port ends with code 4 before the start line
    // claims an address.
    if (!server->bind_to_port(hoer_adresse.c_str(), port_nr)) {
        std::fprintf(stderr, "waage-buero: kann nicht auf %s:%d hören (Adresse falsch oder Port belegt).\n",
                     hoer_adresse.c_str(), port_nr);
        return rc::netz;
    }
    // Set before the handlers are installed, so a signal caught by them finds a server to stop.
    laufender_server = server.get();
    std::signal(SIGTERM, beenden);
    std::signal(SIGINT, beenden);
    // The store's URL is printed without its password, since this line often ends up in a log. The
    // flush below shows it at once even when stdout is a pipe, which is otherwise buffered.
    std::printf("waage-buero: %s://%s:%d/ (Datenbank: %s)\n", tls ? "https" : "http", hoer_adresse.c_str(), port_nr,
                ort.postgres ? Url_ohne_Passwort(ort.url).c_str() : ort.sqlite_datei.string().c_str());
    std::fflush(stdout);
    // Blocks until a signal stops the server.
    server->listen_after_bind();
    // Cleared before the server is destroyed at the return, so a late second signal finds null and
    // does nothing.
    laufender_server = nullptr;
    return rc::ok;
}
