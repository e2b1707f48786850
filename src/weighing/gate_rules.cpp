#include "weighing/gate_rules.h"

Torausgaenge Torausgaenge_bestimmen(const Torlage& l)
{
    Torausgaenge a;
    if (!l.modul_erreichbar)
        return kTor_sicher;
    // A vehicle is let off only after its weighing is stored, and the next
    // one on only once the platform is empty and nothing is being weighed.
    a.ausfahrt_gruen = a.schranke_offen = l.ausfahrt_frei && !l.waegung_laeuft;
    a.einfahrt_gruen = !l.belegt && !l.waegung_laeuft && !l.ausfahrt_frei;
    return a;
}

Wiegefreigabe Wiegefreigabe_bestimmen(const Torlage& l)
{
    const bool vorne_weg = l.vorne_frei == false;
    const bool hinten_weg = l.hinten_frei == false;
    if (vorne_weg || hinten_weg)
        return {Wiegefreigabe::gesperrt,
                std::string("Fahrzeug steht nicht ganz auf der Waage (Lichtschranke ")
                    + (vorne_weg && hinten_weg ? "vorne und hinten" : vorne_weg ? "vorne" : "hinten")
                    + " unterbrochen)"};
    if (!l.vorne_frei || !l.hinten_frei)
        return {Wiegefreigabe::bestaetigen,
                l.modul_erreichbar ? "Lichtschranken noch ohne Meldung" : "Lichtschranken unbekannt (Ein-/Ausgänge nicht erreichbar)"};
    return {};
}

std::string Torausgaenge_text(const Torausgaenge& a)
{
    return std::string("Einfahrt ") + (a.einfahrt_gruen ? "grün" : "rot") + ", Ausfahrt "
           + (a.ausfahrt_gruen ? "grün" : "rot") + ", Schranke " + (a.schranke_offen ? "offen" : "zu");
}
