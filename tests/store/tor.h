#pragma once
// A gate's working folder for the store tests: a journal and ticket files
// written the way the main window writes them.
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "journal/journal.h"
#include "weighing/recording.h"
#include "../temp_dir.h"

#include <string>

struct Tor {
    explicit Tor(std::string station_name = "Tor 1") : station(std::move(station_name)), journal(ordner / kJournalDatei, station)
    {
        ordner_anlegen(ordner / pfad::Daten);
        ordner_anlegen(ordner / pfad::Wiegescheine);
    }

    // A first weighing at minute `m` of 13 o'clock, a second one 30 minutes later.
    std::string erstwiegung(const std::string& kennzeichen, int m, long long kg, bool live = false)
    {
        const std::string stempel = Waegestempel_bilden(14, 12, 2026, 13, m);
        const Zeilen schein = {kennzeichen, utf8_nach_cp1252("Spedition Groß"), "Bau GmbH", "Kies", "", erste_zeile(stempel, kg)};
        return ablegen(stempel, '1', kennzeichen, schein, ereignis::Erstwiegung, kg, live);
    }
    std::string zweitwiegung(const std::string& kennzeichen, int m, long long erst_kg, long long kg, bool live = false)
    {
        const std::string stempel = Waegestempel_bilden(14, 12, 2026, 14, m);
        const Zeilen schein = {kennzeichen, utf8_nach_cp1252("Spedition Groß"), "Bau GmbH", "Kies", "",
                               erste_zeile(Waegestempel_bilden(14, 12, 2026, 13, m), erst_kg),
                               Waegezeile(stempel, gewicht_text(kg) + "00042", 'B')};
        return ablegen(stempel, '2', kennzeichen, schein, ereignis::Zweitwiegung, kg, live);
    }
    void ereignis(const char* art, const std::string& text = "")
    {
        journal.schreiben("2026-12-14 15:00:00", bediener, art, text);
    }

    static std::string name_utf8(const std::filesystem::path& p)
    {
        const std::u8string s = p.filename().u8string();
        return std::string(s.begin(), s.end());
    }
    static std::string gewicht_text(long long kg)
    {
        std::string t = std::to_string(kg) + " kg";
        return std::string(10 - t.size(), ' ') + t;
    }
    static std::string erste_zeile(const std::string& stempel, long long kg)
    {
        return Waegezeile(stempel, gewicht_text(kg) + "00041", 'A');
    }

    std::string ablegen(const std::string& stempel, char art, const std::string& kennzeichen, const Zeilen& schein,
                        const char* ereignisart, long long kg, bool live)
    {
        const auto pfad = Wiegeschein_anlegen(
            ordner / pfad::Wiegescheine / std::filesystem::u8path(cp1252_nach_utf8(Wiegeschein_Name(stempel, art, kennzeichen))),
            schein);
        const std::string name = utf8_nach_cp1252(name_utf8(pfad));
        journal.schreiben("2026-12-14 13:00:00", bediener, ereignisart,
                          Wiegeereignis_text(name, kennzeichen, art == '1' ? 'A' : 'B', kg, "0004" + std::string(1, art), live));
        return name_utf8(pfad);
    }

    TempDir ordner;
    std::string station;
    std::string bediener = utf8_nach_cp1252("Müller");
    Journal journal;
};
