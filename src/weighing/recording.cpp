#include "weighing/recording.h"

#include <stdexcept>
#include <system_error>

std::filesystem::path Waegung_aufzeichnen(const Aufzeichnung& a)
{
    // The ticket is new, so taking it back needs no room on the disk; the
    // yard list goes last, so it never has to be taken back.
    const std::filesystem::path schein = Wiegeschein_anlegen(a.schein, a.schein_zeilen);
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
