/*
 * Runs two command line jobs without a window: checking the journal's chain, and delivering a
 * station's journal entries and tickets to the central store. Zentrale_Aufruf goes over the
 * arguments twice, first to see whether one of the jobs is meant, then strictly to collect the
 * options, and hands the working folder to journal_pruefen or abgleich. Results go to `aus`,
 * reasons why a job could not run to `fehler`, and the returned number is the exit code.
 */
#include "platform/zentrale_aufruf.h"

#include "base/cp1252.h"
#include "export/command_line.h"
#include "platform/zentrale_lieferung.h"
#include "store/journal.h"

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Returns the exit code, so a caller can report and leave in one statement.
int falscher_aufruf(std::FILE* fehler, const std::string& text)
{
    std::fprintf(fehler, "fahrzeugwaage: %s\nHilfe: fahrzeugwaage --help\n", text.c_str());
    return rueckgabe::aufruf;
}

int journal_pruefen(const fs::path& ordner, std::FILE* aus, std::FILE* fehler)
{
    const fs::path datei = ordner / kJournalDatei;
    // A missing file counts as an empty journal and gives ok; one that exists but cannot be read
    // gives rueckgabe::datei.
    if (!datei_existiert(datei)) {
        std::fprintf(aus, "Daten\\Journal.txt gibt es noch nicht: keine Einträge zu prüfen.\n");
        return rueckgabe::ok;
    }
    Zeilen zeilen;
    try {
        zeilen = zeilen_lesen(datei);
    } catch (const DateiFehler& e) {
        std::fprintf(fehler, "fahrzeugwaage: %s\n", e.what());
        return rueckgabe::datei;
    }
    const Journalpruefung p = Journal_pruefen(zeilen);
    if (p.in_ordnung) {
        std::fprintf(aus, "Journal in Ordnung: %lld Einträge, Kette vollständig.\n", p.zeilen);
        return rueckgabe::ok;
    }
    std::fprintf(aus, "Journal gebrochen in Zeile %lld: %s\n  %s\n", p.kaputte_zeile, p.grund.c_str(),
                 cp1252_nach_utf8(Journalfeld(zeilen[static_cast<std::size_t>(p.kaputte_zeile - 1)])).c_str());
    return rueckgabe::journal_gebrochen;
}

int abgleich(const fs::path& ordner, const std::string& angabe, const std::string& station, std::FILE* aus,
             std::FILE* fehler)
{
    Zentrale_Ort ort;
    try {
        // An unusable store setting is reported as a usage error, before the working folder is
        // looked at or a connection is tried.
        ort = Zentrale_Ort_bestimmen(angabe, ordner);
    } catch (const std::invalid_argument& e) {
        return falscher_aufruf(fehler, e.what());
    }
    if (!ordner_existiert(ordner / "Daten")) {
        std::fprintf(fehler, "fahrzeugwaage: Im Arbeitsordner \"%s\" gibt es keinen Ordner \"Daten\".\n",
                     ordner.string().c_str());
        return rueckgabe::datei;
    }
    // Qt SQL finds its drivers through the application object.
    std::unique_ptr<QCoreApplication> app;
    int app_argc = 1;
    char name[] = "fahrzeugwaage";
    char* app_argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is used and stays
    // untouched.
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(app_argc, app_argv);

    std::fprintf(aus, "Abgleich von Station \"%s\" mit %s\n", station.c_str(),
                 ort.postgres ? Url_ohne_Passwort(ort.url).c_str() : ort.sqlite_datei.string().c_str());
    // Flushed so that a redirected output shows the line before a delivery that may take long, and
    // ahead of an error on the other stream.
    std::fflush(aus);
    try {
        // Lives inside the try block, so it is destroyed before the application object that Qt SQL
        // relies on.
        Zentrale_Lieferung lieferung(ort, ordner, utf8_nach_cp1252(station), QStringLiteral("abgleich"));
        const long long ereignisse = lieferung.journal_liefern();
        std::fprintf(aus, "%lld Journaleinträge geliefert.\n", ereignisse);
        std::fflush(aus);
        const long long scheine = lieferung.scheine_abgleichen();
        std::fprintf(aus, "%lld Wiegescheine geliefert.\n", scheine);
        std::fprintf(aus, "Alles geliefert.\n");
        return rueckgabe::ok;
    } catch (const ZentraleFehler& e) {
        // Also reached when the journal went through and the tickets failed; the count printed
        // before then still stands, but the exit code reports the whole run as incomplete.
        std::fprintf(fehler, "fahrzeugwaage: Zentrale nicht erreichbar: %s\n", e.what());
        return rueckgabe::zentrale_fehlt;
    }
}

} // namespace

std::string Zentrale_Angabe(const std::optional<std::string>& option, std::FILE* fehler)
{
    // A given option wins even when it is empty; the environment is then not asked. If removing
    // the password changes the text, it contained one, and that is the test for the warning.
    if (option) {
        if (Url_ohne_Passwort(*option) != *option)
            std::fprintf(fehler, "fahrzeugwaage: Warnung: Ein Passwort auf der Befehlszeile können andere "
                                 "Benutzer sehen; besser WAAGE_ZENTRALE oder ~/.pgpass nutzen.\n");
        return *option;
    }
    const char* env = std::getenv("WAAGE_ZENTRALE");
    // getenv gives null for an unset variable, from which no std::string may be built.
    return env ? env : "";
}

std::optional<int> Zentrale_Aufruf(int argc, char** argv, std::FILE* aus, std::FILE* fehler)
{
    bool pruefen = false, abgleichen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Help and version win wherever they stand, even next to one of the two jobs.
        if (a == "--help" || a == "--version")
            return std::nullopt;
        pruefen |= a == "--journal-pruefen";
        abgleichen |= a == "--abgleich";
    }
    if (!pruefen && !abgleichen)
        return std::nullopt;
    if (pruefen && abgleichen)
        return falscher_aufruf(fehler, "--journal-pruefen und --abgleich gehen nur einzeln");

    // Second pass: from here on an unknown argument is an error. If an option is repeated, its
    // last value holds.
    std::optional<std::string> zentrale, station, arbeitsordner;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--journal-pruefen" || a == "--abgleich")
            continue;
        std::optional<std::string>* ziel = nullptr;
        // "--station=Nord" gives the name "--station"; without an equals sign find returns npos
        // and the whole argument is the name.
        std::string name = a.substr(0, a.find('='));
        // The store options count only for --abgleich; with --journal-pruefen they end as unknown
        // options below.
        if (name == "--zentrale" && abgleichen)
            ziel = &zentrale;
        else if (name == "--station" && abgleichen)
            ziel = &station;
        else if (name == "--arbeitsordner")
            ziel = &arbeitsordner;
        if (!ziel)
            return falscher_aufruf(fehler, (a.rfind("--", 0) == 0 ? "unbekannte Option \"" : "unerwartetes Argument \"") +
                                               a + "\"");
        // Cut at the first equals sign only, so a URL with further ones in its parameters stays
        // whole. In the other form the next argument is consumed as the value, whatever it looks
        // like.
        if (a.find('=') != std::string::npos)
            *ziel = a.substr(a.find('=') + 1);
        else if (i + 1 < argc)
            *ziel = argv[++i];
        else
            return falscher_aufruf(fehler, "Option \"" + name + "\" braucht einen Wert");
    }
    const fs::path ordner = arbeitsordner ? Ordner_aus_Argument(*arbeitsordner) : fs::current_path();
    if (!ordner_existiert(ordner)) {
        std::fprintf(fehler, "fahrzeugwaage: Den Arbeitsordner \"%s\" gibt es nicht.\n", ordner.string().c_str());
        return rueckgabe::datei;
    }
    if (pruefen)
        return journal_pruefen(ordner, aus, fehler);
    // A missing station is passed as an empty string, which leaves the choice to
    // Station_bestimmen.
    return abgleich(ordner, Zentrale_Angabe(zentrale, fehler), Station_bestimmen(station.value_or("")), aus, fehler);
}
