/*
 * Runs stored entries through the journal's own chain check and keeps the outcome in a state that
 * can be handed back in. The full check is the continuing one started from an empty state. The
 * first break ends the run, with its finding in that state.
 */
#include "office/kette.h"

#include "base/cp1252.h"
#include "journal/journal.h"

Kettenstand Journalkette_pruefen(const std::string& station, const std::vector<Ereignis>& ereignisse)
{
    Kettenstand k;
    k.station = station;
    return Journalkette_fortsetzen(k, ereignisse);
}

Kettenstand Journalkette_fortsetzen(const Kettenstand& bisher, const std::vector<Ereignis>& ereignisse)
{
    Kettenstand k = bisher;
    if (!k.in_ordnung)
        return k;
    // An empty check value means no entry has passed yet, so the chain starts afresh; after Nr. 41
    // it resumes at 42.
    Journalkette kette = k.pruefwert.empty() ? Journalkette() : Journalkette(k.pruefwert, k.bis_nr + 1);
    for (const auto& e : ereignisse) {
        // The gate chained the Windows-1252 line; the store keeps UTF-8.
        Journalzeile z;
        z.nr = e.nr;
        z.zeit = e.zeit;
        z.station = utf8_nach_cp1252(e.station);
        z.bediener = utf8_nach_cp1252(e.bediener);
        z.art = utf8_nach_cp1252(e.art);
        z.text = utf8_nach_cp1252(e.text);
        z.pruefwert = e.pruefwert;
        // Taken before weiter() sees the entry: with 7 expected, 9 means 7 is missing.
        const long long erwartet = kette.erwartet();
        switch (kette.weiter(z)) {
        case Journalkette::Bruch::keiner:
            ++k.geprueft;
            k.bis_nr = e.nr;
            k.pruefwert = e.pruefwert;
            continue;
        case Journalkette::Bruch::nummer:
            k.befund = e.nr > erwartet ? "Eintrag Nr. " + std::to_string(erwartet) + " fehlt"
                                       : "Nr. " + std::to_string(e.nr) + " steht doppelt oder außer der Reihe";
            break;
        case Journalkette::Bruch::pruefwert:
            k.befund = "Prüfwert von Nr. " + std::to_string(e.nr) + " passt nicht (Eintrag geändert oder entfernt)";
            break;
        }
        k.in_ordnung = false;
        return k;
    }
    return k;
}
