#include "weighing/recording.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

std::filesystem::path Waegung_aufzeichnen(const Aufzeichnung& a)
{
    // The intent comes first and is on the disk before any file changes, so
    // a crash at any later point is completed or dropped at the next start.
    if (!a.offen.empty())
        zeilen_schreiben(a.offen, a.offen_zeilen);
    // After an undo: nothing was recorded. Should the intent stay, the next
    // start finds no ticket and journals the attempt as dropped.
    const auto intent_weg = [&] {
        try {
            if (!a.offen.empty())
                datei_entfernen(a.offen);
        } catch (const std::exception&) {
        }
    };
    // The ticket is new, so taking it back needs no room on the disk; the
    // yard list goes last, so it never has to be taken back.
    try {
        if (!zeilen_neu_anlegen(a.schein, a.schein_zeilen))
            throw DateiFehler(a.schein, "kann nicht angelegt werden", EEXIST);
    } catch (const std::exception&) {
        intent_weg();
        throw;
    }
    const std::filesystem::path& schein = a.schein;
    const Zeilen* register_vorher = nullptr;
    const auto zuruecknehmen = [&](const std::exception& ursache) {
        std::string nachtrag;
        try {
            if (register_vorher)
                zeilen_schreiben(a.kennzeichen, *register_vorher);
        } catch (const std::exception& e) {
            nachtrag = e.what();
        }
        std::error_code ec;
        if (!std::filesystem::remove(schein, ec) && ec && nachtrag.empty())
            nachtrag = DateiFehler(schein, "kann nicht entfernt werden", ec.value()).what();
        if (!nachtrag.empty())
            throw std::runtime_error(std::string(ursache.what()) + "\nZurücknehmen gescheitert: " + nachtrag);
        intent_weg();
    };
    try {
        if (!a.kennzeichen.empty()) {
            sicher_neu_schreiben(a.kennzeichen, a.kennzeichen_neu);
            register_vorher = &a.kennzeichen_alt;
        }
        if (a.hofliste_neu)
            sicher_neu_schreiben(a.hofliste, *a.hofliste_neu);
        else if (!a.hofliste.empty())
            zeilen_anhaengen(a.hofliste, a.hofliste_anhaengen);
    } catch (const std::exception& e) {
        zuruecknehmen(e);
        throw;
    }
    return schein;
}
