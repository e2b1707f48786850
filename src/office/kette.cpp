#include "office/kette.h"

#include "base/cp1252.h"
#include "store/journal.h"

Kettenstand Journalkette_pruefen(const std::string& station, const std::vector<Ereignis>& ereignisse)
{
    Kettenstand k;
    k.station = station;
    std::string vorheriger = kErsterVorgaenger;
    long long erwartet = 1;
    for (const auto& e : ereignisse) {
        if (e.nr != erwartet) {
            k.in_ordnung = false;
            k.befund = e.nr > erwartet ? "Eintrag Nr. " + std::to_string(erwartet) + " fehlt"
                                       : "Nr. " + std::to_string(e.nr) + " steht doppelt oder außer der Reihe";
            return k;
        }
        // The gate chained the Windows-1252 line; the store keeps UTF-8.
        Journalzeile z;
        z.nr = e.nr;
        z.zeit = e.zeit;
        z.station = utf8_nach_cp1252(e.station);
        z.bediener = utf8_nach_cp1252(e.bediener);
        z.art = utf8_nach_cp1252(e.art);
        z.text = utf8_nach_cp1252(e.text);
        const std::string soll = Pruefwert_bilden(vorheriger, Journalzeile_ohne_pruefwert(z));
        if (soll != e.pruefwert) {
            k.in_ordnung = false;
            k.befund = "Prüfwert von Nr. " + std::to_string(e.nr) + " passt nicht (Eintrag geändert oder entfernt)";
            return k;
        }
        vorheriger = e.pruefwert;
        ++k.geprueft;
        ++erwartet;
    }
    return k;
}
