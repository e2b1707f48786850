#include "weighing/gate_rules.h"

#include <algorithm>
#include <map>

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

namespace {

struct Spulenwechsel {
    int adresse;
    bool wert;
    int rang; // the order of the change, see Torausgaenge_schritte
};

} // namespace

std::vector<Spulenschritt> Torausgaenge_schritte(const Torspulen& s, const std::optional<Torausgaenge>& von,
                                                 const Torausgaenge& nach)
{
    enum Art { rot, gruen, schranke };
    struct Rolle {
        int adresse;
        Art art;
        bool (*wert)(const Torausgaenge&);
    };
    const Rolle rollen[] = {
        {s.einfahrt_rot, rot, [](const Torausgaenge& a) { return !a.einfahrt_gruen; }},
        {s.einfahrt_gruen, gruen, [](const Torausgaenge& a) { return a.einfahrt_gruen; }},
        {s.ausfahrt_rot, rot, [](const Torausgaenge& a) { return !a.ausfahrt_gruen; }},
        {s.ausfahrt_gruen, gruen, [](const Torausgaenge& a) { return a.ausfahrt_gruen; }},
        {s.schranke, schranke, [](const Torausgaenge& a) { return a.schranke_offen; }},
    };
    std::map<int, bool> bekannt; // what the coils stand at before the next request
    std::vector<Spulenwechsel> wechsel;
    for (const Rolle& r : rollen) {
        if (r.adresse < 0)
            continue;
        const bool ziel = r.wert(nach);
        if (von) {
            const bool alt = r.wert(*von);
            bekannt[r.adresse] = alt;
            if (alt == ziel)
                continue;
        }
        // Towards safe: reds on (0), greens off (1), the barrier closes (2);
        // away from it in the mirrored order: the barrier opens (3), greens
        // on (4), reds off (5).
        const bool sicherer = r.art == rot ? ziel : !ziel;
        wechsel.push_back({r.adresse, ziel, sicherer ? int(r.art) : 5 - int(r.art)});
    }
    std::stable_sort(wechsel.begin(), wechsel.end(), [](const Spulenwechsel& a, const Spulenwechsel& b) {
        return a.rang != b.rang ? a.rang < b.rang : a.adresse < b.adresse;
    });

    // Consecutive changes go into one request as long as their coils, with
    // known ones between them, lie together: skipping states on the way is
    // never less safe than passing through them.
    std::vector<Spulenschritt> schritte;
    for (std::size_t i = 0; i < wechsel.size();) {
        std::size_t bis = i + 1;
        std::map<int, bool> lauf;
        for (std::size_t j = i; j < wechsel.size(); ++j) {
            lauf[wechsel[j].adresse] = wechsel[j].wert;
            const int erste = lauf.begin()->first, letzte = lauf.rbegin()->first;
            bool zusammen = true;
            for (int a = erste; a <= letzte && zusammen; ++a)
                zusammen = lauf.count(a) || bekannt.count(a);
            if (zusammen)
                bis = j + 1;
        }
        std::map<int, bool> teil;
        for (std::size_t j = i; j < bis; ++j)
            teil[wechsel[j].adresse] = wechsel[j].wert;
        Spulenschritt schritt;
        for (int a = teil.begin()->first; a <= teil.rbegin()->first; ++a) {
            const auto it = teil.find(a);
            const bool wert = it != teil.end() ? it->second : bekannt.at(a);
            schritt.emplace_back(a, wert);
            bekannt[a] = wert;
        }
        schritte.push_back(std::move(schritt));
        i = bis;
    }
    return schritte;
}
