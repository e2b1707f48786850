// Voids and replaces tickets through the real file layer, over and over,
// until it is killed. Each start first does what the program does at its
// start (takes back a void a crash cut short) and then checks that no void
// is half done:
//   - no note of a running void is left;
//   - every line of the void file is whole, and names a replacement only
//     when that ticket exists;
//   - every replacement ticket in the folder is named by a void;
//   - a voided first weighing without a replacement has left the yard list,
//     one with a replacement is still inside.
// It exits 1 with the findings when anything is wrong.
//
//   storno_driver ORDNER            recover and check, then void until killed
//   storno_driver ORDNER --pruefen  recover and check only
// Progress goes to stdout ("geprueft", "storno N").
#include "base/data_paths.h"
#include "files/text_file.h"
#include "tickets/storno.h"
#include "tickets/ticket_file.h"
#include "weighing/voiding.h"
#include "weighing/yard_list.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string stempel(int n)
{
    return Waegestempel_bilden(1 + n / 1440 % 28, 12, 2026, n / 60 % 24, n % 60);
}

int pruefen(const fs::path& o)
{
    std::vector<std::string> befunde;
    if (datei_existiert(o / kStornoLaufend))
        befunde.push_back("Notiz eines laufenden Stornos ist geblieben");
    const Stornoliste l = Stornos_lesen(o);
    for (const std::string& w : l.warnungen())
        befunde.push_back(w);
    std::set<std::string> ersatz;
    for (const Storno& s : l.eintraege())
        if (!s.ersatz.empty()) {
            ersatz.insert(s.ersatz);
            if (!datei_existiert(o / pfad::Wiegescheine / s.ersatz))
                befunde.push_back("Ersatz fehlt: " + s.ersatz);
        }
    for (const std::string& n : Wiegescheine_auflisten(o / pfad::Wiegescheine))
        if (n.size() > 2 && n.compare(n.size() - 2, 2, "_2") == 0 && !ersatz.count(n + ".txt"))
            befunde.push_back("Ersatz ohne Storno: " + n);
    const Zeilen hof = datei_existiert(o / pfad::Hofliste) ? zeilen_lesen(o / pfad::Hofliste) : Zeilen{};
    for (const Storno& s : l.eintraege()) {
        const Wiegeschein w = Wiegeschein_lesen(o / pfad::Wiegescheine / s.schein);
        const auto drin = Hofliste_Erstwaegung(hof, w.kennzeichen());
        const bool innen = drin && *drin == w.zeile(kZeileErstwaegung);
        if (s.ersatz.empty() && innen)
            befunde.push_back("storniert und noch in der Hofliste: " + s.schein);
        if (!s.ersatz.empty() && !innen)
            befunde.push_back("ersetzt und nicht mehr in der Hofliste: " + s.schein);
    }
    for (const std::string& b : befunde)
        std::printf("FEHLER %s\n", b.c_str());
    return befunde.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const fs::path o = argv[1];
    ordner_anlegen(o / pfad::Daten);
    ordner_anlegen(o / pfad::Wiegescheine);
    try {
        Storno_aufraeumen(o);
        if (pruefen(o) != 0)
            return 1;
    } catch (const std::exception& e) {
        std::printf("FEHLER %s\n", e.what());
        return 1;
    }
    std::printf("geprueft\n");
    std::fflush(stdout);
    if (argc > 2 && std::strcmp(argv[2], "--pruefen") == 0)
        return 0;
    // A vehicle weighed in, then its ticket voided or replaced: every other one each.
    for (int n = static_cast<int>(Wiegescheine_auflisten(o / pfad::Wiegescheine).size());; ++n) {
        const std::string kennzeichen = "P " + std::to_string(n);
        const std::string zeile = Waegezeile(stempel(n), "   1000 kg", 'A');
        const std::string name = Wiegeschein_Name(stempel(n), '1', kennzeichen);
        if (!zeilen_neu_anlegen(o / pfad::Wiegescheine / name, {kennzeichen, "H", "K", "M", "Z", zeile}))
            continue;
        zeilen_anhaengen(o / pfad::Hofliste, Hofliste_Eintrag(kennzeichen, zeile));
        std::optional<Registerwerte> ersatz;
        if (n % 2)
            ersatz = Registerwerte{"H", "Kunde neu", "M", "Z"};
        Schein_stornieren(o, {name, "2026-12-14 15:00:00", "Meier", "Lauf " + std::to_string(n), ersatz});
        std::printf("storno %d\n", n);
        std::fflush(stdout);
    }
}
