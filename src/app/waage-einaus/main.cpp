// A simulated I/O module of the gate (lights, barrier, position beams) over
// Modbus TCP, for tests and for training without hardware. See --help.
#include "app/exit_codes.h"
#include "app/option_table.h"
#include "simulator/einaus_modul.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace rc = rueckgabe::einaus;

namespace {

enum Funktion : unsigned { Hilfe = 1 };

constexpr Option kOptionen[] = {
    {"--adresse", "IP", 1, "lauscht auf dieser Adresse (Voreinstellung 127.0.0.1)"},
    {"--port", "N", 1, "lauscht auf diesem Port (Voreinstellung 1502; 0: ein freier)"},
    {"--help", "", 0, "diese Hilfe", Hilfe},
};

// Text before and after the generated option list. The usage line names the options by hand, so a
// new entry in the table has to be added here as well.
constexpr const char* kKopf =
    "Aufruf: waage-einaus [--adresse IP] [--port N]\n"
    "\n"
    "Simuliertes Ein-/Ausgabemodul der Waage (Modbus TCP): 16 Spulen für Ampeln und\n"
    "Schranke, 16 Eingänge für die Lichtschranken (1: frei; zu Beginn alle frei).\n"
    "Die erste Zeile auf stdout ist \"bereit ADRESSE:PORT\"; danach steht dort jede\n"
    "Änderung der Spulen 0 bis 7 als eine Zeile, z. B. \"Spulen 10100000\" (Spule 0 zuerst).\n"
    "\n"
    "Optionen:\n";

constexpr const char* kFuss =
    "\n"
    "Zeilen auf stdin:\n"
    "  e N 0|1          Eingang N (0 bis 15): 1 frei, 0 unterbrochen\n"
    "  unterbrochen     alle Lichtschranken unterbrochen (Fahrzeug fährt darüber)\n"
    "  frei             alle Lichtschranken frei\n"
    "  zeige            Spulen und Eingänge ausgeben\n"
    "  stumm an|aus     keine Antworten (Modul hängt)\n"
    "  ausnahme an|aus  jede Anfrage mit einer Modbus-Ausnahme beantworten\n"
    "  ende             beendet das Modul\n"
    "\n"
    "In \"Daten/Einstellungen.ini\" der Waage zum Beispiel:\n"
    "  [EinAus]\n"
    "  Adresse=127.0.0.1\n"
    "  Port=1502\n"
    "  Einfahrt_Rot=0\n"
    "  Einfahrt_Gruen=1\n"
    "  Ausfahrt_Rot=2\n"
    "  Ausfahrt_Gruen=3\n"
    "  Schranke=4\n"
    "  A_Vorne_Frei=0\n"
    "  A_Hinten_Frei=1\n";

// The widest head, "  --adresse IP", has 14 columns and fits exactly with its two blanks.
constexpr std::size_t kSpalte = 16;

} // namespace

// Starts from the defaults, lets the arguments overwrite them and hands over to the module. A
// repeated option counts with its last value.
int main(int argc, char** argv)
{
    std::string adresse = "127.0.0.1";
    int port = 1502;
    for (int i = 1; i < argc; ++i) {
        const Option* o = Option_suchen(kOptionen, argv[i]);
        if (o && o->waehlt == Hilfe) {
            std::fputs((kKopf + Optionen_hilfe(kOptionen, kSpalte) + kFuss).c_str(), stdout);
            return rc::ok;
        }
        // An option that stands last without its value fails this test and ends in the final
        // branch, as a wrong call.
        if (o && o->name == "--adresse" && i + 1 < argc) {
            adresse = argv[++i];
        } else if (o && o->name == "--port" && i + 1 < argc) {
            char* ende = nullptr;
            // ++i moves on to the value, so argv[i] means the port's text from here on, in the
            // check and in the message.
            const long p = std::strtol(argv[++i], &ende, 10);
            // 0 is allowed and asks for a free port, so an empty text needs its own test: strtol
            // turns "" into 0 with `ende` at the end, which would otherwise pass. "1502x" fails
            // because `ende` stops at the x.
            if (!*argv[i] || *ende || p < 0 || p > 65535) {
                std::fprintf(stderr, "waage-einaus: Port \"%s\" ist keine Zahl von 0 bis 65535\n", argv[i]);
                return rc::aufruf;
            }
            port = static_cast<int>(p);
        } else {
            std::fprintf(stderr, "waage-einaus: unbekanntes Argument \"%s\"\nHilfe: waage-einaus --help\n", argv[i]);
            return rc::aufruf;
        }
    }
    // The module gets both streams: stdout carries the lines that a calling program reads, so
    // messages about errors belong on stderr. A false result becomes the exit code for the
    // network.
    return Einausmodul_betreiben(adresse, port, stdout, stderr) ? rc::ok : rc::netz;
}
