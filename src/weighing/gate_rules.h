#pragma once
// The gate's lights, barrier and the lock of "wiegen", decided from plain
// facts: the module reachable, the position beams of the active scale, the
// scale's load, a weighing under way, a weighing stored. No device here; the
// station feeds it and drives the module with what comes out.
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Torlage {
    bool modul_erreichbar = false;
    // Beam free (true), broken (false) or not known (nullopt: no module answer yet).
    std::optional<bool> vorne_frei;
    std::optional<bool> hinten_frei;
    // The active scale's weight is above the threshold, or not known.
    bool belegt = true;
    bool waegung_laeuft = false;
    // A weighing was stored and the vehicle has not left the scale since.
    bool ausfahrt_frei = false;
};

struct Torausgaenge {
    bool einfahrt_gruen = false;
    bool ausfahrt_gruen = false;
    bool schranke_offen = false;
    bool operator==(const Torausgaenge&) const = default;
};

// Red at both ends and the barrier closed: what a module gets first when it
// comes back, and what stands while nothing else is known.
inline constexpr Torausgaenge kTor_sicher{};

Torausgaenge Torausgaenge_bestimmen(const Torlage& l);

// Whether "wiegen" may weigh: free, locked with a short German reason (UTF-8),
// or only after the operator confirms that the vehicle stands fully on the scale.
struct Wiegefreigabe {
    enum Art { frei, gesperrt, bestaetigen } art = frei;
    std::string grund;
    bool operator==(const Wiegefreigabe&) const = default;
};
Wiegefreigabe Wiegefreigabe_bestimmen(const Torlage& l);

// The gate's course through a weighing: the latch of the open exit.
class Torablauf {
public:
    void Waegung_begonnen() { lage_.waegung_laeuft = true; }
    // Stored: the exit opens; refused: it stays shut.
    void Waegung_gespeichert()
    {
        lage_.waegung_laeuft = false;
        lage_.ausfahrt_frei = true;
    }
    void Waegung_abgebrochen() { lage_.waegung_laeuft = false; }
    // Once the scale is empty the vehicle has left: exit shut again.
    void Last(bool belegt)
    {
        lage_.belegt = belegt;
        if (!belegt)
            lage_.ausfahrt_frei = false;
    }
    void Modul(bool erreichbar)
    {
        lage_.modul_erreichbar = erreichbar;
        if (!erreichbar)
            lage_.vorne_frei = lage_.hinten_frei = std::nullopt;
    }
    void Lichtschranken(std::optional<bool> vorne, std::optional<bool> hinten)
    {
        lage_.vorne_frei = vorne;
        lage_.hinten_frei = hinten;
    }
    const Torlage& lage() const { return lage_; }

private:
    Torlage lage_;
};

// The outputs in words for the journal: "Einfahrt grün, Ausfahrt rot, Schranke zu" (UTF-8).
std::string Torausgaenge_text(const Torausgaenge& a);

// The coils of lights and barrier, Modbus addresses from 0; -1 where none is named.
struct Torspulen {
    int einfahrt_rot = -1, einfahrt_gruen = -1, ausfahrt_rot = -1, ausfahrt_gruen = -1, schranke = -1;
};

// One request to the module: coils of contiguous addresses, ascending, written at once.
using Spulenschritt = std::vector<std::pair<int, bool>>;

// How the module goes from `von` (unknown: nullopt) to `nach` in as few
// requests as the addresses allow: one where the coils that change lie
// together. Otherwise every state on the way is at least as safe as one of
// the two ends, coil by coil: first the changes towards safe (reds on, then
// greens off, then the barrier closes), then the others (the barrier opens,
// greens on, then reds off), so no light is ever dark.
std::vector<Spulenschritt> Torausgaenge_schritte(const Torspulen& spulen, const std::optional<Torausgaenge>& von,
                                                 const Torausgaenge& nach);
