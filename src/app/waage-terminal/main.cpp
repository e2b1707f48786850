// A simulated weighing terminal with two scales on a pseudo-terminal, for
// tests and for training without a scale. See --help.
#include "app/exit_codes.h"
#include "app/option_table.h"
#include "simulator/pseudo_terminal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace rc = rueckgabe::terminal;

namespace {

// Set in the last field of the "--help" row below. main compares it with waehlt, so help is
// recognised by this value and not by its name.
enum Funktion : unsigned { Hilfe = 1 };

// Each row gives the name, the placeholder of the value, the number of values, the help text and,
// for help, the function it selects. The same table serves the lookup and the printed help, but
// main still tells the options with a value apart by name: a new row without a branch there ends
// in the error for unknown arguments.
constexpr Option kOptionen[] = {
    {"--link", "PFAD", 1,
     "legt zusätzlich einen symbolischen Link PFAD auf das Gerät an, so\n"
     "dass ein neu gestartetes Terminal unter demselben Pfad erscheint"},
    {"--alibi", "DATEI", 1,
     "Alibispeicher in DATEI (Voreinstellung \"waage-terminal-alibi.txt\"\n"
     "im aktuellen Ordner); überdauert einen Neustart"},
    {"--alibi-plaetze", "N", 1,
     "der Alibispeicher hält die letzten N Wägungen (1 bis 99999,\n"
     "Voreinstellung 99999); ältere Nummern sind dann nicht mehr lesbar"},
    {"--help", "", 0, "diese Hilfe", Hilfe},
};

constexpr const char* kKopf =
    "Aufruf: waage-terminal [--link PFAD] [--alibi DATEI] [--alibi-plaetze N]\n"
    "\n"
    "Simuliertes Wägeterminal mit den Waagen \"A\" und \"B\" an einem Pseudo-Terminal.\n"
    "Die erste Zeile auf stdout ist der Gerätepfad; danach steht dort jedes empfangene\n"
    "Kommando als eine Zeile (z. B. \"S\", \"AN\", \"ABS14.12.2026 09:15\").\n"
    "\n"
    "Optionen:\n";

// Printed after the option list. The stdin lines and the answers are described here as plain text
// only, so this text has to be kept in step with the terminal by hand.
constexpr const char* kFuss =
    "\n"
    "Zeilen auf stdin:\n"
    "  A 12340       Last auf Waage A in kg (ganze Zahl)\n"
    "  B 7820        Last auf Waage B in kg\n"
    "  AF an|aus     Waage A meldet einen Gewichtsfehler (\"AF\" statt \"AB\")\n"
    "  BF an|aus     Waage B meldet einen Gewichtsfehler (\"BF\" statt \"BB\")\n"
    "  CC an|aus     jedes Kommando wird mit \"CC\" (BCC-Fehler) beantwortet\n"
    "  bcc an|aus    Antworten tragen ein falsches BCC\n"
    "  teilen an|aus jeder Antwortrahmen wird in zwei Teilen mit 300 ms Pause geschrieben\n"
    "  stumm an|aus  keine Antworten (Leitung still)\n"
    "  muell an|aus  schickt laufend Bytes, die keinen Rahmen bilden (alle 100 ms)\n"
    "  schicke TEXT  schickt sofort einen Antwortrahmen mit TEXT als Nutzdaten, ungefragt,\n"
    "                z. B. \"schicke AS  12340 kg00017\" (Rest der Zeile unverändert)\n"
    "  as TEXT       beantwortet \"ABS\" mit \"AS\" + TEXT statt mit dem Gewicht von A,\n"
    "                z. B. \"as  -12340 kg00017\" oder \"as 9999999 kg00001\"; \"as\" allein\n"
    "                schaltet zurück\n"
    "  doppelt an|aus  jede \"AS\"-Antwort kommt 1,5 s später noch einmal\n"
    "  spaet SEK     \"AS\"/\"AU\" kommen erst SEK Sekunden nach \"ABS\" (0: sofort)\n"
    "  ende          beendet das Terminal\n"
    "\n"
    "Antworten: \"S\", \"A0\", \"B0\" mit \"AB\" und \"BB\", \"AN\" mit \"AN\", \"ABS\" + Stempel\n"
    "mit \"AS\" (Gewicht von A und fortlaufende Wägenummer 00001-99999) oder \"AU\",\n"
    "solange A sich bewegt oder einen Gewichtsfehler hat; jede Übertragung endet mit EOT.\n"
    "Jede gespeicherte Wägung steht im Alibispeicher; \"AL\" + Nummer (5 Ziffern)\n"
    "liest sie zurück: \"AL\" + Nummer + Gewicht (10) + Waage (1) + Stempel (16), oder\n"
    "\"AK\" + Nummer, wenn der Speicher sie nicht (mehr) hält.\n";

constexpr std::size_t kSpalte = 16;

} // namespace

int main(int argc, char** argv)
{
    std::string link, alibi = "waage-terminal-alibi.txt";
    // Without the option the store keeps as many weighings as there are numbers. The same constant
    // is the upper bound in the check below, while the error message spells it out.
    long plaetze = Alibispeicher::kHoechsteNummer;
    // Arguments are taken from left to right and the first wrong one ends the program, so "--help"
    // counts only if nothing before it was refused.
    for (int i = 1; i < argc; ++i) {
        const Option* o = Option_suchen(kOptionen, argv[i]);
        if (o && o->waehlt == Hilfe) {
            std::fputs((kKopf + Optionen_hilfe(kOptionen, kSpalte) + kFuss).c_str(), stdout);
            return rc::ok;
        }
        // An option that stands last without its value fails the test of i + 1 and falls through
        // to the final branch, where it is reported like an unknown argument. An empty DATEI for
        // "--alibi" goes the same way.
        if (o && o->name == "--link" && i + 1 < argc) {
            link = argv[++i];
        } else if (o && o->name == "--alibi" && i + 1 < argc && argv[i + 1][0] != '\0') {
            alibi = argv[++i];
        } else if (o && o->name == "--alibi-plaetze" && i + 1 < argc) {
            char* ende = nullptr;
            plaetze = std::strtol(argv[++i], &ende, 10);
            // "12x" leaves ende on the "x" and is refused. An empty value passes that test but
            // yields 0, which is below 1, and a number too large for long is clamped by strtol and
            // so lies above the upper bound.
            if (*ende != '\0' || plaetze < 1 || plaetze > Alibispeicher::kHoechsteNummer) {
                std::fprintf(stderr, "waage-terminal: --alibi-plaetze braucht eine Zahl von 1 bis 99999\n");
                return rc::aufruf;
            }
        } else {
            std::fprintf(stderr, "waage-terminal: unbekanntes Argument \"%s\"\nHilfe: waage-terminal --help\n", argv[i]);
            return rc::aufruf;
        }
    }

    Terminal t;
    // The store is set before the device is opened and operated. The cast loses nothing, since
    // plaetze is at least 1 here.
    t.alibi = Alibispeicher(alibi, static_cast<std::size_t>(plaetze));
    std::string geraet;
    if (!Pseudoterminal_oeffnen(t, link, geraet))
        return rc::geraet;
    Terminal_betreiben(t, geraet, link);
    return rc::ok;
}
