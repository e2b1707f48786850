/*
 * Turns the command line of fahrzeugwaage into an Aufruf and runs the functions that need no
 * window. One table, kOptionen, holds each option's value count, help text, the function it
 * selects and a mask of the functions that accept it; the readers and the help text both draw on
 * it. Aufruf_lesen first collects the selected functions from all arguments, then hands over to
 * one reader with its own grammar. A reader reports a bad call by filling the fehler field.
 * Ohne_Fenster_ausfuehren must see that field before it runs anything, because later steps use
 * dates and values the readers have checked, and it maps each outcome to a code from exit_codes.h.
 */
#include "app/fahrzeugwaage/befehlszeile.h"

#include "app/exit_codes.h"
#include "app/option_table.h"
#include "base/folder_argument.h"
#include "export/export_run.h"
#include "station/einstellungen.h"
#include "files/text_file.h"
#include "journal/journal.h"
#include "store/abgleich.h"
#include "store/zentrale_ort.h"
#include "station/sicherungsarchiv.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The masks in kOptionen and in Aufruf_lesen work only while each Funktion value is a bit of its
// own; two functions sharing a bit would accept each other's options.
constexpr unsigned bit(Funktion f)
{
    return static_cast<unsigned>(f);
}

// The result is a plain unsigned, since a combination of functions is no longer one Funktion.
constexpr unsigned operator|(Funktion a, Funktion b)
{
    return bit(a) | bit(b);
}

// Continues a chain: in A | B | C the first step already yields an unsigned, so the second needs
// this overload.
constexpr unsigned operator|(unsigned a, Funktion b)
{
    return a | bit(b);
}

// Lets Aufruf_lesen test for any of the three archive functions with one AND.
constexpr unsigned kSicherungen = Funktion::Sicherung | Funktion::Sicherung_pruefen | Funktion::Wiederherstellen;
// Serves as the base of the mask for "--arbeitsordner". That entry adds the window and
// --eichpruefung and takes out --sicherung-pruefen and --wiederherstellen, which get their paths
// as values of their own and so refuse the option.
constexpr unsigned kOhneFenster =
    Funktion::Export | Funktion::Tagessummen | Funktion::Journal_pruefen | Funktion::Abgleich | kSicherungen;

// In the order of --help.
constexpr Option kOptionen[] = {
    {"--erstbediener", "NAME", 1,
     "Name des ersten Bedieners, wenn die Passwortdatei neu\n"
     "angelegt wird (sonst WAAGE_ERSTBEDIENER, sonst \"Admin\")",
     0, bit(Funktion::Fenster)},
    {"--schnittstelle", "GERÄT", 1,
     "Betrieb mit dem Wägeterminal an dieser seriellen Schnittstelle\n"
     "(/dev/ttyS0, /dev/ttyUSB0, ein Pseudo-Terminal); ohne sie\n"
     "werden beide Waagen simuliert",
     0, Funktion::Fenster | Funktion::Eichpruefung},
    {"--arbeitsordner", "ORDNER", 1,
     "Arbeitsordner statt des aktuellen Ordners; \"~/\" ist\n"
     "der Heimatordner. Fehlt er, wird er angelegt.",
     0, (kOhneFenster | Funktion::Fenster | Funktion::Eichpruefung) & ~(bit(Funktion::Sicherung_pruefen) | bit(Funktion::Wiederherstellen))},
    {"--export", "VON BIS", 2,
     "alle Wiegescheine, deren letzte Wägung von VON bis BIS\n"
     "(beide eingeschlossen) war, als CSV-Tabelle ausgeben;\n"
     "Daten als TT.MM.JJJJ oder JJJJ-MM-TT",
     bit(Funktion::Export), bit(Funktion::Export)},
    {"--tagessummen", "VON BIS", 2,
     "je Tag, Kunde und Material die Zahl der Zweitwägungen\n"
     "und die Summe ihrer Nettogewichte als CSV-Tabelle",
     bit(Funktion::Tagessummen), bit(Funktion::Tagessummen)},
    {"--ausgabe", "DATEI", 1, "die Tabelle in DATEI schreiben statt auf die Standardausgabe", 0,
     Funktion::Export | Funktion::Tagessummen},
    {"--mit-stornierten", "", 0,
     "mit --export auch die stornierten Fahrten, mit einer\n"
     "letzten Spalte \"Storniert\"",
     0, bit(Funktion::Export)},
    {"--mit-auftrag", "", 0,
     "mit --export und --tagessummen zwei letzte Spalten\n"
     "\"Auftrag\" und \"Baustelle\"; die Tagessummen je Auftrag",
     0, Funktion::Export | Funktion::Tagessummen},
    {"--help", "", 0, "diese Hilfe", bit(Funktion::Hilfe), bit(Funktion::Hilfe)},
    {"--pdf", "TICKETDATEI ZIELDATEI [--bediener NAME]", 2,
     "schreibt den gespeicherten Wiegeschein als eine PDF-Seite,\n"
     "genau wie gedruckt (Bediener \"?\" ohne --bediener), und\n"
     "endet; ohne Anzeige, ohne Fenster, ohne die Datenordner",
     bit(Funktion::Pdf), bit(Funktion::Pdf)},
    {"--bediener", "NAME", 1, "", 0, bit(Funktion::Pdf)},  // told with --pdf
    {"--version", "", 0, "Version", bit(Funktion::Version), bit(Funktion::Version)},
    {"--zentrale", "URL", 1,
     "die zentrale Datenbank: postgresql://... (libpq-Adresse);\n"
     "ohne sie die Datei Daten/Zentrale.sqlite. Ein Passwort\n"
     "gehört nicht hierher (sichtbar für andere), sondern in\n"
     "WAAGE_ZENTRALE oder ~/.pgpass",
     0, Funktion::Fenster | Funktion::Abgleich},
    {"--station", "NAME", 1,
     "Name dieser Waage in der Zentrale (sonst WAAGE_STATION,\n"
     "sonst der Rechnername)",
     0, Funktion::Fenster | Funktion::Abgleich | Funktion::Sicherung | Funktion::Wiederherstellen},
    {"--journal-pruefen", "[--arbeitsordner ORDNER]", 0,
     "prüft die Kette von Daten/Journal.txt und nennt die erste\n"
     "Zeile, die sie bricht",
     bit(Funktion::Journal_pruefen), bit(Funktion::Journal_pruefen)},
    {"--abgleich", "[--zentrale URL] [--arbeitsordner ORDNER] [--station NAME]", 0,
     "liefert alle noch nicht gelieferten Journaleinträge und\n"
     "alle Wiegescheine, die der Zentrale fehlen, ohne Fenster;\n"
     "nennt die Wiegescheine der Zentrale, die dem Ordner fehlen",
     bit(Funktion::Abgleich), bit(Funktion::Abgleich)},
    {"--zurueckholen", "", 0,
     "mit --abgleich: holt diese Wiegescheine, ihre Bilder und\n"
     "die Journalzeilen nach der letzten des Ordners aus der\n"
     "Zentrale zurück (nach --wiederherstellen, vor dem Start)",
     0, bit(Funktion::Abgleich)},
    {"--sicherung", "ZIEL [--arbeitsordner ORDNER] [--station NAME]", 1,
     "schreibt ein Archiv von Daten und Wiegescheine (mit\n"
     "Inhaltsverzeichnis) in den Ordner ZIEL oder als Datei ZIEL,\n"
     "auch während das Programm in dem Ordner läuft",
     bit(Funktion::Sicherung), bit(Funktion::Sicherung)},
    {"--sicherung-pruefen", "ARCHIV", 1,
     "prüft jede Datei des Archivs, sein Inhaltsverzeichnis und\n"
     "die Kette seines Journals",
     bit(Funktion::Sicherung_pruefen), bit(Funktion::Sicherung_pruefen)},
    {"--eichpruefung", "VON BIS [--schnittstelle GERÄT] [--arbeitsordner ORDNER]", 2,
     "vergleicht jeden Wiegeschein, dessen letzte Wägung von VON\n"
     "bis BIS war, mit dem Alibispeicher des Wägeterminals: eine\n"
     "Zeile je Wiegeschein und eine Zusammenfassung; Rückgabe 0\n"
     "nur, wenn alle übereinstimmen",
     bit(Funktion::Eichpruefung), bit(Funktion::Eichpruefung)},
    {"--wiederherstellen", "ARCHIV ORDNER [--station NAME]", 2,
     "stellt das geprüfte Archiv in den leeren oder neuen Ordner\n"
     "ORDNER wieder her; nur ein Archiv dieser Station",
     bit(Funktion::Wiederherstellen), bit(Funktion::Wiederherstellen)},
};

constexpr const char* kKopf =
    "Aufruf: fahrzeugwaage [Optionen]\n"
    "\n"
    "Fahrzeugwaage mit den Waagen \"A\" und \"B\". Die Daten liegen in den Ordnern\n"
    "\"Daten\" und \"Wiegescheine\" im aktuellen Arbeitsordner.\n"
    "\n"
    "Optionen:\n";

// The exit codes are written out by hand here, so a change in exit_codes.h has to be repeated in
// this text. The numbers 1 and 3 appear twice because their meaning depends on the function that
// was called.
constexpr const char* kFuss =
    "\n"
    "Umgebung:\n"
    "  WAAGE_ERSTBEDIENER   Name des ersten Bedieners\n"
    "  WAAGE_ERSTPASSWORT   Passwort des ersten Bedieners, 2 bis 64 Zeichen; ohne sie\n"
    "                       wird beim Anlegen der Passwortdatei ein Passwort erzeugt\n"
    "                       und einmal angezeigt\n"
    "  WAAGE_SCHNITTSTELLE  wie --schnittstelle\n"
    "  WAAGE_ZENTRALE       wie --zentrale\n"
    "  WAAGE_STATION        wie --station\n"
    "\n"
    "Die Tabellen sind UTF-8 mit Semikolon und CR LF, wie sie eine Tabellenkalkulation\n"
    "mit Doppelklick öffnet. Ein Programm je Arbeitsordner: ein zweiter Start im selben\n"
    "Ordner wird abgelehnt; --pdf, --export, --tagessummen, --help und --version gehen\n"
    "immer.\n"
    "\n"
    "Rückgabewerte:\n"
    "  0  in Ordnung\n"
    "  1  Tabelle geschrieben, aber unlesbare Wiegescheine übersprungen (je eine\n"
    "     Warnung auf der Fehlerausgabe)\n"
    "  2  falscher Aufruf (auch WAAGE_ERSTBEDIENER oder WAAGE_ERSTPASSWORT zu kurz\n"
    "     oder zu lang)\n"
    "  3  Arbeitsordner, Ordner \"Wiegescheine\" oder Ausgabedatei nicht nutzbar\n"
    "  4  das Programm läuft in diesem Arbeitsordner schon\n"
    "  1  (--journal-pruefen) das Journal ist gebrochen\n"
    "  5  (--abgleich) die Zentrale ist nicht erreichbar\n"
    "  6  (--abgleich) die Zentrale lehnt ab oder meldet einen Fehler\n"
    "  7  (--export, --tagessummen, --pdf) eine Mindestlast in\n"
    "     Daten/Einstellungen.ini ist ungültig; es wurde nichts geschrieben\n"
    "  9  (--sicherung) kein vollständiges Archiv geschrieben\n"
    "  10 (--sicherung-pruefen, --wiederherstellen) das Archiv ist beschädigt,\n"
    "     unvollständig, passt nicht zu seinem Inhaltsverzeichnis oder ist von\n"
    "     einer anderen Station; nichts wiederhergestellt\n"
    "  3  (--wiederherstellen) der Zielordner ist nicht leer oder nicht nutzbar\n"
    "  11 (--abgleich --zurueckholen) das Journal des Ordners weicht von der\n"
    "     Zentrale ab; nichts zurückgeholt\n"
    "  12 (--eichpruefung) ein Wiegeschein weicht vom Alibispeicher ab oder ist\n"
    "     nicht prüfbar\n"
    "  13 (--eichpruefung) das Wägeterminal ist nicht erreichbar oder antwortet nicht\n";

constexpr std::size_t kSpalte = 23;

// Gives null for a name that is not in the table. Callers that allow "--name=WERT" cut the text at
// the "=" first and look up only the name.
const Option* option(const std::string& name)
{
    return Option_suchen(kOptionen, name);
}

// Accepts the null of a failed lookup, so readers can pass the result of option() on unchecked.
// Once this returns true, o may be dereferenced, which is why it stands first in their conditions.
bool gilt(const Option* o, Funktion f)
{
    return o && (o->gilt_fuer & bit(f));
}

// Compares whole arguments and looks at every position, so a name also counts where it stands as
// the value of another option. "--help=x" does not count as "--help".
bool irgendwo(int argc, char** argv, std::initializer_list<const char*> namen)
{
    for (int i = 1; i < argc; ++i)
        for (const char* n : namen)
            if (std::strcmp(argv[i], n) == 0)
                return true;
    return false;
}

// Keeps what has been read so far, above all the function, because Aufruffehler picks its usage
// hint by it.
Aufruf falsch(Aufruf a, std::string text)
{
    a.fehler = std::move(text);
    return a;
}

// --journal-pruefen and --abgleich: "--name WERT" or "--name=WERT".
Aufruf zentrale_lesen(int argc, char** argv, bool pruefen, bool abgleichen)
{
    Aufruf a;
    a.funktion = pruefen ? Funktion::Journal_pruefen : Funktion::Abgleich;
    // With both names present the call is refused, and the Aufruf then carries Journal_pruefen.
    if (pruefen && abgleichen)
        return falsch(a, "--journal-pruefen und --abgleich gehen nur einzeln");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--journal-pruefen" || arg == "--abgleich")
            continue;
        // Cuts at the first "=" only, so "--station=A=B" gives the name "--station" and the value
        // "A=B". Without a "=", find returns npos and the name is the whole argument.
        const std::string name = arg.substr(0, arg.find('='));
        const Option* o = option(name);
        // A switch such as "--zurueckholen" is stored with an empty value; being in the map is
        // what counts. Because arg must equal name, "--zurueckholen=1" does not pass here and is
        // refused by the next check.
        if (gilt(o, a.funktion) && o->anzahl == 0 && arg == name) {
            a.werte[name] = "";
            continue;
        }
        // An option that exists but belongs to another function gets the same message as an
        // unknown one: "--journal-pruefen --station X" is refused because the mask of "--station"
        // lacks Journal_pruefen.
        if (!gilt(o, a.funktion) || o->anzahl != 1)
            return falsch(a, (arg.rfind("--", 0) == 0 ? "unbekannte Option \"" : "unerwartetes Argument \"") + arg +
                                 "\"");
        if (arg.find('=') != std::string::npos)
            a.werte[name] = arg.substr(arg.find('=') + 1);
        else if (i + 1 < argc)
            a.werte[name] = argv[++i];
        else
            return falsch(a, "Option \"" + name + "\" braucht einen Wert");
    }
    return a;
}

// --sicherung, --sicherung-pruefen, --wiederherstellen: their values after
// the name, "--name WERT" or "--name=WERT" for the others.
Aufruf sicherung_lesen(int argc, char** argv, Funktion f)
{
    Aufruf a;
    a.funktion = f;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string name = arg.substr(0, arg.find('='));
        const Option* o = option(name);
        if (o && o->waehlt == bit(f) && arg == name) {
            // Values already collected mean that the function's name has been seen before.
            if (!a.argumente.empty())
                return falsch(a, "\"" + arg + "\" darf nur einmal stehen");
            // Both counters advance, so i ends on the last value and the outer loop continues
            // behind it. With "--wiederherstellen" at i = 1 the values are argv[2] and argv[3], i
            // becomes 3, and the next round starts at 4.
            for (int k = 0; k < o->anzahl; ++k, ++i) {
                // A following option counts as a missing value, so it is not mistaken for a path.
                // The message names only the required values by cutting the help text at " [":
                // "ARCHIV ORDNER [--station NAME]" becomes "ARCHIV ORDNER", and a text without a
                // bracket stays whole.
                if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
                    return falsch(a, "\"" + arg + "\" braucht " + std::string(o->werte.substr(0, o->werte.find(" ["))));
                a.argumente.push_back(argv[i + 1]);
            }
        } else if (o && o->waehlt) {
            // Any other option that selects a function ends up here, not only the other two
            // archive functions: "--sicherung ZIEL --export" is reported as a conflict rather than
            // as an unknown option.
            return falsch(a, "\"" + arg + "\" geht nicht zusammen mit \"" + std::string(option(
                                 f == Funktion::Sicherung ? "--sicherung" : f == Funktion::Sicherung_pruefen
                                                                               ? "--sicherung-pruefen" : "--wiederherstellen")->name) + "\"");
        } else if (gilt(o, f) && o->anzahl == 1) {
            // The name ends right before the "=", so the value starts at name.size() + 1. It may
            // be empty, as in "--station=".
            if (arg.find('=') != std::string::npos)
                a.werte[name] = arg.substr(name.size() + 1);
            else if (i + 1 < argc)
                a.werte[name] = argv[++i];
            else
                return falsch(a, "Option \"" + name + "\" braucht einen Wert");
        } else {
            return falsch(a, (arg.rfind("--", 0) == 0 ? "unbekannte Option \"" : "unerwartetes Argument \"") + arg + "\"");
        }
    }
    return a;
}

// --export and --tagessummen: VON BIS after the function's name; "--name
// WERT" or "--name=WERT" for the others.
// --eichpruefung VON BIS with the terminal's device and the folder.
Aufruf eichpruefung_lesen(int argc, char** argv)
{
    Aufruf a;
    a.funktion = Funktion::Eichpruefung;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string name = arg.substr(0, arg.find('='));
        const Option* o = option(name);
        if (arg == "--eichpruefung") {
            // Both dates must follow. With "--eichpruefung VON" alone argc is 3 and i is 1, so 3
            // >= 3 refuses the call; with BIS argc is 4 and the check passes.
            if (i + 2 >= argc)
                return falsch(a, "Option \"--eichpruefung\" braucht zwei Daten: VON BIS");
            // Assigns instead of appending, so a repeated "--eichpruefung" replaces the earlier
            // dates and the list never grows beyond two.
            a.argumente = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (gilt(o, Funktion::Eichpruefung) && o->anzahl == 1) {
            if (arg.find('=') != std::string::npos)
                a.werte[name] = arg.substr(name.size() + 1);
            else if (i + 1 < argc)
                a.werte[name] = argv[++i];
            else
                return falsch(a, "Option \"" + name + "\" braucht einen Wert");
        } else if (arg.rfind("-", 0) == 0) {
            // A single dash is enough here, so "-h" is reported as an option that does not fit and
            // not as a stray argument.
            return falsch(a, "Option \"" + arg + "\" passt nicht zu \"--eichpruefung\"");
        } else {
            return falsch(a, "unerwartetes Argument \"" + arg + "\"");
        }
    }
    // The dates are checked after the loop, so an option picked up in place of a date, as in
    // "--eichpruefung --station X", is reported as not being a date. This check has to come before
    // the comparison, which dereferences both results.
    for (const std::string& text : a.argumente)
        if (!Tag_lesen(text))
            return falsch(a, "\"" + text + "\" ist kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT)");
    // Only a VON after BIS is refused; the same day twice is a valid range of one day.
    if (*Tag_lesen(a.argumente[0]) > *Tag_lesen(a.argumente[1]))
        return falsch(a, "VON (" + a.argumente[0] + ") liegt nach BIS (" + a.argumente[1] + ")");
    return a;
}

// One reader serves both tables, since their grammar differs only in the options they accept. It
// starts out as Export and switches when it meets "--tagessummen", which may come after other
// options.
Aufruf export_lesen(int argc, char** argv)
{
    Aufruf a;
    a.funktion = Funktion::Export;
    bool gewaehlt = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string name = arg.substr(0, arg.find('='));
        const Option* o = option(name);
        if (arg == "--export" || arg == "--tagessummen") {
            // Catches the two names together as well as the same name given twice.
            if (gewaehlt)
                return falsch(a, "\"--export\" und \"--tagessummen\" gehen nur einzeln");
            if (i + 2 >= argc)
                return falsch(a, "Option \"" + arg + "\" braucht zwei Daten: VON BIS");
            gewaehlt = true;
            // The cast works because the waehlt field of these two entries holds exactly one
            // function's bit.
            a.funktion = static_cast<Funktion>(o->waehlt);
            a.argumente = {argv[i + 1], argv[i + 2]};
            // Skips the two dates; otherwise the next rounds would refuse them as unexpected
            // arguments.
            i += 2;
        } else if (gilt(o, Funktion::Export) && o->anzahl == 0 && arg == name) {
            // The loop tests against Export even for "--tagessummen", because the function may not
            // be known yet. Every option of the daily totals is also one of the export, so nothing
            // valid is refused here; the check after the loop sorts out the rest.
            a.werte[name] = "";
        } else if (gilt(o, Funktion::Export) && o->anzahl == 1) {
            if (arg.find('=') != std::string::npos)
                a.werte[name] = arg.substr(name.size() + 1);
            else if (i + 1 < argc)
                a.werte[name] = argv[++i];
            else
                return falsch(a, "Option \"" + name + "\" braucht einen Wert");
        } else if (arg.rfind("-", 0) == 0) {
            return falsch(a, "Option \"" + arg + "\" passt nicht zu \"" +
                                 (a.funktion == Funktion::Tagessummen ? "--tagessummen" : "--export") + "\"");
        } else {
            return falsch(a, "unerwartetes Argument \"" + arg + "\"");
        }
    }
    // Only now is the function certain. "--mit-stornierten --tagessummen VON BIS" gets through the
    // loop, as the switch belongs to Export, and is refused here.
    for (const auto& [name, wert] : a.werte)
        if (!gilt(option(name), a.funktion))
            return falsch(a, "Option \"" + name + "\" passt nicht zu \"" +
                                 (a.funktion == Funktion::Tagessummen ? "--tagessummen" : "--export") + "\"");
    // The dates are missing when the function's name was itself taken as a value, as in "--ausgabe
    // --export". Padding to two entries keeps both indexes valid, and the date check then reports
    // the call.
    a.argumente.resize(2);
    const auto von = Tag_lesen(a.argumente[0]);
    const auto bis = Tag_lesen(a.argumente[1]);
    // Both results must hold a day before the comparison below dereferences them. The message
    // repeats the text as it was typed.
    for (const auto& [text, tag] : {std::pair{a.argumente[0], von}, std::pair{a.argumente[1], bis}})
        if (!tag)
            return falsch(a, "\"" + text + "\" ist kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT)");
    if (*von > *bis)
        return falsch(a, "VON (" + a.argumente[0] + ") liegt nach BIS (" + a.argumente[1] + ")");
    // "--ausgabe=" passes the loop with an empty value, so it has to be refused here.
    if (const std::string* ausgabe = a.wert("--ausgabe"); ausgabe && ausgabe->empty())
        return falsch(a, "Option \"--ausgabe\" braucht einen Dateinamen");
    return a;
}

// --pdf TICKETDATEI ZIELDATEI [--bediener NAME]; a file never starts with "--".
Aufruf pdf_lesen(int argc, char** argv)
{
    Aufruf a;
    a.funktion = Funktion::Pdf;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Looks up the whole argument without cutting at "=", so here the operator can only be
        // given as "--bediener NAME".
        const Option* o = option(arg);
        if (arg == "--pdf") {
            if (!a.argumente.empty())
                return falsch(a, "\"--pdf\" darf nur einmal stehen");
            // Same counting as in sicherung_lesen: i stops on the second file name and the outer
            // loop moves past it.
            for (int k = 0; k < o->anzahl; ++k, ++i) {
                if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
                    return falsch(a, "\"--pdf\" braucht eine Ticketdatei und eine Zieldatei");
                a.argumente.push_back(argv[i + 1]);
            }
        } else if (gilt(o, Funktion::Pdf)) {
            if (i + 1 >= argc)
                return falsch(a, "Option \"" + arg + "\" braucht einen Namen");
            a.werte[arg] = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            // Options of other functions land here too, including "--help" and "--version",
            // because Aufruf_lesen chooses this reader without looking for them. The dashes are
            // dropped, as in the unknown-option message of the window start.
            return falsch(a, "unbekannte Option \"" + arg.substr(2) + "\" bei --pdf");
        } else {
            return falsch(a, "unerwartetes Argument \"" + arg + "\"");
        }
    }
    return a;
}

// The length is passed along because a string_view need not end in a null character.
QString qt_text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The window start reads its options, --help and --version with the grammar
// of QCommandLineParser: "--name WERT", "--name=WERT", "--" ends the options.
Aufruf fenster_lesen(int argc, char** argv)
{
    Aufruf a;
    // The program name at index 0 has to stay in the list: QCommandLineParser skips the first
    // entry and would otherwise lose a real option.
    QStringList argumente;
    for (int i = 0; i < argc; ++i)
        argumente << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // Keeps each table entry next to its Qt option, so that the result can be queried in table
    // order after parsing.
    std::vector<std::pair<const Option*, QCommandLineOption>> optionen;
    for (const Option& o : kOptionen) {
        // Options that belong only to other functions are not registered, so the parser reports
        // them as unknown when they reach the window start.
        if (!gilt(&o, Funktion::Fenster) && !gilt(&o, Funktion::Hilfe) && !gilt(&o, Funktion::Version))
            continue;
        // Qt wants names without the leading dashes. A non-empty value name is what tells Qt that
        // an option takes a value, so a window option with a value needs a non-empty werte text in
        // the table.
        const QString name = qt_text(o.name.substr(2));
        optionen.emplace_back(&o, o.anzahl ? QCommandLineOption(name, QString(), qt_text(o.werte))
                                           : QCommandLineOption(name));
        parser.addOption(optionen.back().second);
    }
    // parse only reports failure, whereas process would print Qt's own message and end the
    // program; this way the wording and the exit code stay with Aufruffehler.
    if (!parser.parse(argumente)) {
        if (!parser.unknownOptionNames().isEmpty())
            return falsch(a, "unbekannte Option \"" + parser.unknownOptionNames().first().toStdString() + "\"");
        // An option lacks its value only when nothing follows it, so the last argument names the
        // one concerned.
        const QString letztes = argumente.last();
        if (letztes == QStringLiteral("--arbeitsordner"))
            return falsch(a, "Option \"--arbeitsordner\" braucht einen Ordner");
        if (letztes == QStringLiteral("--zentrale") || letztes == QStringLiteral("--station"))
            return falsch(a, "Option \"" + letztes.toStdString() + "\" braucht einen Wert");
        // The two options left are told apart by the name inside Qt's error text. A new window
        // option that takes a value needs a branch of its own above, or its missing value would be
        // reported as that of "--erstbediener".
        return falsch(a, parser.errorText().contains(QStringLiteral("schnittstelle"))
                             ? "Option \"--schnittstelle\" braucht ein Gerät"
                             : "Option \"--erstbediener\" braucht einen Namen");
    }
    if (!parser.positionalArguments().isEmpty())
        return falsch(a, "unerwartetes Argument \"" + parser.positionalArguments().first().toStdString() + "\"");
    // The function is set only while it is still Fenster, so the first match in table order wins:
    // with "--version --help" the help is shown, since its entry comes first. For a repeated
    // option with a value, Qt returns the last one given.
    for (const auto& [o, qt_option] : optionen)
        if (o->anzahl && parser.isSet(qt_option))
            a.werte[std::string(o->name)] = parser.value(qt_option).toStdString();
        else if (o->waehlt && parser.isSet(qt_option) && a.funktion == Funktion::Fenster)
            a.funktion = static_cast<Funktion>(o->waehlt);
    return a;
}

int journal_pruefen(const fs::path& ordner, std::FILE* aus, std::FILE* fehler)
{
    switch (Journaldatei_pruefen(ordner, aus, fehler)) {
    case Journalbefund::in_ordnung: return rueckgabe::ok;
    case Journalbefund::gebrochen: return rueckgabe::journal_gebrochen;
    case Journalbefund::unlesbar: break;
    }
    // A journal that cannot be read counts as an unusable folder (3), distinct from one whose
    // chain is broken (1).
    return rueckgabe::datei;
}

int abgleich(const Aufruf& a, const fs::path& ordner, std::FILE* aus, std::FILE* fehler)
{
    const std::string angabe = Zentrale_Angabe(a, fehler);
    const std::string station = Station_bestimmen(a.wert("--station") ? *a.wert("--station") : "");
    Zentrale_Ort ort;
    // An address that cannot be interpreted is a wrong call and ends with 2, before any delivery
    // is tried. A store that is out of reach is found only by Abgleich_ausfuehren and ends with 5.
    try {
        ort = Zentrale_Ort_bestimmen(angabe, ordner);
    } catch (const std::invalid_argument& e) {
        return Aufruffehler(a, e.what(), fehler);
    }
    switch (Abgleich_ausfuehren(ordner, ort, station, aus, fehler, a.wert("--zurueckholen") != nullptr)) {
    case Abgleichausgang::geliefert: return rueckgabe::ok;
    case Abgleichausgang::kein_datenordner: return rueckgabe::datei;
    case Abgleichausgang::zentrale_fehler: return rueckgabe::zentrale_fehler;
    case Abgleichausgang::weicht_ab: return rueckgabe::journal_weicht_ab;
    case Abgleichausgang::nicht_erreichbar: break;
    }
    return rueckgabe::zentrale_fehlt;
}

// Local time without a zone.
std::string jetzt_text()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// Returns directly on success, while a failure arrives as a Sicherungsfehler whose kind decides
// the exit code. The station is determined for all three functions but handed only to writing and
// restoring, so --sicherung-pruefen does not tie the archive to this station.
int sicherung_ausfuehren(const Aufruf& a, std::FILE* aus, std::FILE* fehler)
{
    const std::string station = Station_bestimmen(a.wert("--station") ? *a.wert("--station") : "");
    try {
        switch (a.funktion) {
        case Funktion::Sicherung: {
            const std::string* angabe = a.wert("--arbeitsordner");
            const fs::path ordner = angabe ? Ordner_aus_Argument(*angabe) : fs::current_path();
            const Sicherungsbericht b =
                Sicherung_schreiben(ordner, Ordner_aus_Argument(a.argumente[0]), station, WAAGE_VERSION, jetzt_text());
            // Warnings go to the error stream and leave the exit code at 0.
            for (const std::string& w : b.warnungen)
                std::fprintf(fehler, "fahrzeugwaage: Warnung: %s\n", w.c_str());
            std::fprintf(aus, "Sicherung geschrieben: %s\n%lld Dateien, %llu Bytes, Journal bis Nr. %lld, Station \"%s\".\n",
                         b.archiv.string().c_str(), b.angaben.dateien,
                         static_cast<unsigned long long>(b.angaben.bytes), b.angaben.journal_nr, station.c_str());
            return rueckgabe::ok;
        }
        case Funktion::Sicherung_pruefen: {
            const Sicherungsangaben s = Sicherung_pruefen(Ordner_aus_Argument(a.argumente[0]));
            std::fprintf(aus, "Archiv in Ordnung: Station \"%s\", gesichert %s mit Version %s, %lld Dateien, %llu Bytes, "
                              "Journal bis Nr. %lld (Prüfwert %s), Kette in Ordnung.\n",
                         s.station.c_str(), s.zeit.c_str(), s.version.c_str(), s.dateien,
                         static_cast<unsigned long long>(s.bytes), s.journal_nr, s.journal_pruefwert.c_str());
            return rueckgabe::ok;
        }
        case Funktion::Wiederherstellen: {
            // The second value is the target folder and the first the archive, in the order the
            // help gives them.
            const fs::path ordner = Ordner_aus_Argument(a.argumente[1]);
            const Sicherungsangaben s = Sicherung_wiederherstellen(Ordner_aus_Argument(a.argumente[0]), ordner, station);
            std::fprintf(aus,
                         "Wiederhergestellt in \"%s\": Daten und Wiegescheine der Station \"%s\" vom %s, %lld Dateien, "
                         "%llu Bytes, Journal bis Nr. %lld; jede Datei und die Kette geprüft.\n"
                         "Vor dem ersten Start holt \"fahrzeugwaage --abgleich --zurueckholen --arbeitsordner %s\" "
                         "die seitdem gewogenen Wiegescheine aus der Zentrale.\n",
                         ordner.string().c_str(), s.station.c_str(), s.zeit.c_str(), s.dateien,
                         static_cast<unsigned long long>(s.bytes), s.journal_nr, ordner.string().c_str());
            return rueckgabe::ok;
        }
        default:
            break;
        }
    } catch (const Sicherungsfehler& e) {
        std::fprintf(fehler, "fahrzeugwaage: %s\n", e.what());
        // Maps the kind of failure: target 9, archive 10, folder 3.
        switch (e.art()) {
        case Sicherungsfehler::Art::ziel: return rueckgabe::sicherung_fehlt;
        case Sicherungsfehler::Art::archiv: return rueckgabe::archiv_unbrauchbar;
        case Sicherungsfehler::Art::ordner: return rueckgabe::datei;
        }
    }
    return rueckgabe::aufruf;
}

int exportieren(const Aufruf& a, std::FILE* aus, std::FILE* fehler)
{
    Exportauftrag auftrag;
    auftrag.art = a.funktion == Funktion::Export ? Exportart::Export : Exportart::Tagessummen;
    // Dereferenced without a check, because export_lesen has already refused texts that are not
    // dates. This holds only for an Aufruf whose fehler is empty.
    auftrag.von = *Tag_lesen(a.argumente[0]);
    auftrag.bis = *Tag_lesen(a.argumente[1]);
    if (const std::string* ausgabe = a.wert("--ausgabe"))
        auftrag.ausgabe = fs::path(*ausgabe);
    // Switches carry an empty value, so the test is for presence and not for content.
    auftrag.mit_stornierten = a.wert("--mit-stornierten") != nullptr;
    auftrag.mit_auftraegen = a.wert("--mit-auftrag") != nullptr;
    const std::string* ordner = a.wert("--arbeitsordner");
    auftrag.arbeitsordner = Ordner_aus_Argument(ordner ? *ordner : ".");
    // The settings are read and judged before the export starts, so a bad minimum load ends with 7
    // and no table is begun.
    const Einstellungslesung einstellungen = Einstellungen_lesen(auftrag.arbeitsordner);
    if (const auto rc = Einstellungen_pruefen(einstellungen, fehler))
        return *rc;
    auftrag.mindestlast = einstellungen.werte.mindestlast;
    switch (Export_ausfuehren(auftrag, aus, fehler)) {
    case Exportausgang::geschrieben: return rueckgabe::ok;
    // The table exists in this case too; 1 tells the caller that tickets were skipped.
    case Exportausgang::mit_warnungen: return rueckgabe::uebersprungen;
    case Exportausgang::nicht_nutzbar: break;
    }
    return rueckgabe::datei;
}

} // namespace

// Returns the exit code to stop with, or nothing if the caller may go on. Only faults in the
// minimum load stop the run; they are printed together, one per line.
std::optional<int> Einstellungen_pruefen(const Einstellungslesung& e, std::FILE* fehler)
{
    // A bad minimum load would bill what may not be billed: nothing then.
    if (!e.fehler_mindestlast.isEmpty()) {
        std::fprintf(fehler, "fahrzeugwaage: %s\nEs wurde nichts geschrieben.\n",
                     e.fehler_mindestlast.join(QLatin1Char('\n')).toUtf8().constData());
        return rueckgabe::einstellung;
    }
    // The other settings (tare, lights, camera) play no part here.
    for (const QString& f : e.fehler)
        std::fprintf(fehler, "fahrzeugwaage: Warnung: %s\n", f.toUtf8().constData());
    return std::nullopt;
}

std::string Hilfetext()
{
    return kKopf + Optionen_hilfe(kOptionen, kSpalte) + kFuss;
}

// Null means the option was not given, which differs from an empty value: switches are stored with
// one. The pointer leads into the map, so it is valid only as long as this Aufruf and its entry
// exist. The name includes its dashes.
const std::string* Aufruf::wert(const std::string& name) const
{
    const auto it = werte.find(name);
    return it == werte.end() ? nullptr : &it->second;
}

// Chooses the reader by a fixed precedence: archive functions, --eichpruefung, journal and store,
// tables, --pdf, then the window. Names of two groups in one call go to the earlier reader, which
// refuses the other as foreign: "--export" next to "--sicherung" is reported by sicherung_lesen.
Aufruf Aufruf_lesen(int argc, char** argv)
{
    // The first pass only collects function bits from all positions, so a function may stand
    // behind its options.
    unsigned gewaehlt = 0;
    for (int i = 1; i < argc; ++i)
        if (const Option* o = option(argv[i]))
            gewaehlt |= o->waehlt;
    const auto ist = [gewaehlt](Funktion f) { return (gewaehlt & bit(f)) != 0; };
    if ((gewaehlt & kSicherungen) && !irgendwo(argc, argv, {"--help", "--version"})) {
        // With two archive functions the first of this list is read, whatever their order on the
        // command line, and sicherung_lesen then reports the other as a conflict.
        for (const Funktion f : {Funktion::Sicherung, Funktion::Sicherung_pruefen, Funktion::Wiederherstellen})
            if (ist(f))
                return sicherung_lesen(argc, argv, f);
    }
    if (ist(Funktion::Eichpruefung) && !irgendwo(argc, argv, {"--help", "--version"}))
        return eichpruefung_lesen(argc, argv);
    if ((ist(Funktion::Journal_pruefen) || ist(Funktion::Abgleich)) && !irgendwo(argc, argv, {"--help", "--version"}))
        return zentrale_lesen(argc, argv, ist(Funktion::Journal_pruefen), ist(Funktion::Abgleich));
    // -h and -v leave an export to the window start, which refuses them.
    if ((ist(Funktion::Export) || ist(Funktion::Tagessummen)) &&
        !irgendwo(argc, argv, {"--help", "-h", "--version", "-v"}))
        return export_lesen(argc, argv);
    if (ist(Funktion::Pdf))
        return pdf_lesen(argc, argv);
    return fenster_lesen(argc, argv);
}

// Prints the message with a hint and returns the code, so callers can return its result directly.
// For --pdf the hint is the usage line taken from the table.
int Aufruffehler(const Aufruf& aufruf, const std::string& text, std::FILE* fehler)
{
    if (aufruf.funktion == Funktion::Pdf)
        std::fprintf(fehler, "fahrzeugwaage: %s\nAufruf: fahrzeugwaage %s %s\n", text.c_str(),
                     std::string(option("--pdf")->name).c_str(), std::string(option("--pdf")->werte).c_str());
    else
        std::fprintf(fehler, "fahrzeugwaage: %s\nHilfe: fahrzeugwaage --help\n", text.c_str());
    return rueckgabe::aufruf;
}

// The option takes precedence over the environment. The result is empty when neither is given, and
// an empty WAAGE_ZENTRALE counts the same as an unset one.
std::string Zentrale_Angabe(const Aufruf& aufruf, std::FILE* fehler)
{
    if (const std::string* option = aufruf.wert("--zentrale")) {
        // If removing the password changes the text, it contained one. This only leads to a
        // warning; the address is returned unchanged, since the password is still needed to
        // connect.
        if (Url_ohne_Passwort(*option) != *option)
            std::fprintf(fehler, "fahrzeugwaage: Warnung: Ein Passwort auf der Befehlszeile können andere "
                                 "Benutzer sehen; besser WAAGE_ZENTRALE oder ~/.pgpass nutzen.\n");
        return *option;
    }
    const char* env = std::getenv("WAAGE_ZENTRALE");
    return env ? env : "";
}

// Returns an exit code when the call is finished, or nothing when the caller has to carry on, as
// for the window, --pdf and --eichpruefung.
std::optional<int> Ohne_Fenster_ausfuehren(const Aufruf& a, std::FILE* aus, std::FILE* fehler)
{
    // Must stay first: a refused call can hold unchecked dates or too few values, which the
    // functions below would use.
    if (!a.fehler.empty())
        return Aufruffehler(a, a.fehler, fehler);
    switch (a.funktion) {
    case Funktion::Hilfe:
        std::fputs(Hilfetext().c_str(), aus);
        return rueckgabe::ok;
    case Funktion::Version:
        std::fprintf(aus, "fahrzeugwaage %s\n", WAAGE_VERSION);
        return rueckgabe::ok;
    case Funktion::Export:
    case Funktion::Tagessummen:
        return exportieren(a, aus, fehler);
    case Funktion::Journal_pruefen:
    case Funktion::Abgleich: {
        const std::string* angabe = a.wert("--arbeitsordner");
        const fs::path ordner = angabe ? Ordner_aus_Argument(*angabe) : fs::current_path();
        // A missing folder ends with 3 and is not created here, so a mistyped path is reported
        // instead of being treated as an empty station.
        if (!ordner_existiert(ordner)) {
            std::fprintf(fehler, "fahrzeugwaage: Den Arbeitsordner \"%s\" gibt es nicht.\n", ordner.string().c_str());
            return rueckgabe::datei;
        }
        return a.funktion == Funktion::Journal_pruefen ? journal_pruefen(ordner, aus, fehler) : abgleich(a, ordner, aus, fehler);
    }
    case Funktion::Sicherung:
    case Funktion::Sicherung_pruefen:
    case Funktion::Wiederherstellen:
        return sicherung_ausfuehren(a, aus, fehler);
    case Funktion::Fenster:
    case Funktion::Pdf:
    case Funktion::Eichpruefung:
        break;
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when Funktion gains a value; without a case of its own it would be passed back to the
    // caller.
    return std::nullopt;
}
