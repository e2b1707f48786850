// Lights, barrier and the lock of "wiegen" from the gate's state: a table
// over the facts, and the course of one vehicle through the latch.
#include "weighing/gate_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

struct Fall {
    const char* name;
    Torlage lage;
    Torausgaenge erwartet;
};

// Both light barriers are set to free, so rows built with this helper differ only in the four
// facts passed in.
Torlage lage(bool belegt, bool laeuft, bool ausfahrt, bool modul = true)
{
    Torlage l;
    l.modul_erreichbar = modul;
    l.vorne_frei = l.hinten_frei = true;
    l.belegt = belegt;
    l.waegung_laeuft = laeuft;
    l.ausfahrt_frei = ausfahrt;
    return l;
}

TEST(Torregeln, AusgaengeJeLage)
{
    // The members are entry green, exit green and barrier open; with each of them false, both
    // lights are red and the barrier is closed.
    const Torausgaenge rot{};
    const Torausgaenge einfahrt{true, false, false};
    const Torausgaenge ausfahrt{false, true, true};
    // The rows fix a precedence. An unreachable module gives kTor_sicher whatever else holds, and
    // a running weighing keeps the gate shut even when the exit is released. The entry turns green
    // only for an empty scale without a weighing, so that no second vehicle joins one too light to
    // count as load.
    const Fall faelle[] = {
        {"leer: Einfahrt grün", lage(false, false, false), einfahrt},
        {"belegt, noch nicht gewogen: alles rot", lage(true, false, false), rot},
        {"Wägung läuft: alles rot", lage(true, true, false), rot},
        {"gespeichert, Fahrzeug noch drauf: Ausfahrt offen", lage(true, false, true), ausfahrt},
        {"gespeichert, neue Wägung begonnen: Ausfahrt wieder zu", lage(true, true, true), rot},
        {"Waage leer, Wägung läuft (leichtes Fahrzeug): Einfahrt rot", lage(false, true, false), rot},
        {"Modul weg: sicher, was auch sonst gilt", lage(false, false, false, false), kTor_sicher},
        {"Modul weg mit offener Ausfahrt: sicher", lage(true, false, true, false), kTor_sicher},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Torausgaenge_bestimmen(f.lage), f.erwartet) << f.name;
}

TEST(Torregeln, WiegefreigabeNachLichtschranken)
{
    struct F {
        // An empty optional means that the beam has not reported, which is neither free nor
        // broken.
        std::optional<bool> vorne, hinten;
        bool modul;
        Wiegefreigabe::Art art;
        const char* im_grund;
    };
    // A beam known to be broken locks weighing, whatever the other one says. Failing that, a
    // missing report asks for confirmation, and only two free beams release the weighing.
    const F faelle[] = {
        {true, true, true, Wiegefreigabe::frei, ""},
        {false, true, true, Wiegefreigabe::gesperrt, "vorne unterbrochen"},
        {true, false, true, Wiegefreigabe::gesperrt, "hinten unterbrochen"},
        {false, false, true, Wiegefreigabe::gesperrt, "vorne und hinten"},
        // One beam broken counts even when the other is unknown.
        {false, std::nullopt, true, Wiegefreigabe::gesperrt, "vorne unterbrochen"},
        {std::nullopt, true, true, Wiegefreigabe::bestaetigen, "ohne Meldung"},
        {std::nullopt, std::nullopt, false, Wiegefreigabe::bestaetigen, "nicht erreichbar"},
    };
    for (const F& f : faelle) {
        Torlage l;
        l.modul_erreichbar = f.modul;
        l.vorne_frei = f.vorne;
        l.hinten_frei = f.hinten;
        const Wiegefreigabe w = Wiegefreigabe_bestimmen(l);
        EXPECT_EQ(w.art, f.art) << f.im_grund;
        EXPECT_NE(w.grund.find(f.im_grund), std::string::npos) << w.grund;
    }
}

TEST(Torregeln, EinFahrzeugVonAufbisAb)
{
    Torablauf a;
    a.Modul(true);
    a.Lichtschranken(true, true);
    a.Last(false);
    EXPECT_TRUE(Torausgaenge_bestimmen(a.lage()).einfahrt_gruen);
    a.Last(true); // drives on
    EXPECT_EQ(Torausgaenge_bestimmen(a.lage()), kTor_sicher);
    a.Waegung_begonnen();
    EXPECT_EQ(Torausgaenge_bestimmen(a.lage()), kTor_sicher);
    // Saving is what releases the exit, and the release outlasts further load reports until the
    // scale is empty.
    a.Waegung_gespeichert();
    EXPECT_EQ(Torausgaenge_bestimmen(a.lage()), (Torausgaenge{false, true, true}));
    a.Last(true); // still on: stays open
    EXPECT_TRUE(Torausgaenge_bestimmen(a.lage()).schranke_offen);
    // The empty scale also ends the release; if it were kept, the next vehicle would find the exit
    // open before being weighed.
    a.Last(false); // off
    EXPECT_EQ(Torausgaenge_bestimmen(a.lage()), (Torausgaenge{true, false, false}));
    // The next vehicle's refused weighing opens nothing.
    a.Last(true);
    a.Waegung_begonnen();
    // Aborting ends the running weighing without releasing the exit, so with the vehicle still on
    // the scale both lights stay red.
    a.Waegung_abgebrochen();
    EXPECT_EQ(Torausgaenge_bestimmen(a.lage()), kTor_sicher);
}

TEST(Torregeln, ModulWegMachtLichtschrankenUnbekannt)
{
    Torablauf a;
    a.Modul(true);
    a.Lichtschranken(false, true);
    EXPECT_EQ(Wiegefreigabe_bestimmen(a.lage()).art, Wiegefreigabe::gesperrt);
    // Losing the module voids the broken beam reported before, so the result changes from locked
    // to confirmation.
    a.Modul(false);
    EXPECT_EQ(Wiegefreigabe_bestimmen(a.lage()).art, Wiegefreigabe::bestaetigen);
}

TEST(Torregeln, TextFuersJournal)
{
    EXPECT_EQ(Torausgaenge_text({true, false, false}), "Einfahrt grün, Ausfahrt rot, Schranke zu");
    EXPECT_EQ(Torausgaenge_text({false, true, true}), "Einfahrt rot, Ausfahrt grün, Schranke offen");
}

// ---------------------------------------------------------------- writing the coils

const Torausgaenge kEinfahrt{true, false, false};
const Torausgaenge kAusfahrt{false, true, true};
// The numbers are coil addresses in the order entry red, entry green, exit red, exit green,
// barrier. Neighbouring addresses can share one request, so the layouts need different steps for
// the same change.
const Torspulen kZusammen{0, 1, 2, 3, 4};
const Torspulen kVerstreut{6, 2, 0, 8, 4}; // every second coil, out of order
const Torspulen kGetrennt{0, 1, 6, 7, 12};  // each light together, the barrier apart

TEST(Torregeln, SchrittfolgeJeLageDerSpulen)
{
    struct Fall {
        const char* name;
        Torspulen spulen;
        // Without a value the present coil states are unknown, and all five coils are written;
        // otherwise only those that differ.
        std::optional<Torausgaenge> von;
        Torausgaenge nach;
        std::vector<Spulenschritt> erwartet;
    };
    // With scattered coils the order counts. Closing lights the red, puts out the green and then
    // shuts the barrier; opening raises the barrier, lights the green and puts out the red last.
    // The exit is closed before the entry opens, so a departure with kVerstreut writes 0, 8, 4 and
    // then 2, 6. Address -1 marks a coil that does not exist and is left out.
    const Fall faelle[] = {
        {"Abfahrt, Spulen beisammen: eine Anfrage", kZusammen, kAusfahrt, kEinfahrt,
         {{{0, false}, {1, true}, {2, true}, {3, false}, {4, false}}}},
        {"Auffahrt, Spulen beisammen: nur die Einfahrt", kZusammen, kEinfahrt, kTor_sicher, {{{0, true}, {1, false}}}},
        {"Modul zurück, Spulen beisammen: sicher in einer Anfrage", kZusammen, std::nullopt, kTor_sicher,
         {{{0, true}, {1, false}, {2, true}, {3, false}, {4, false}}}},
        {"Abfahrt, verstreut: Ausfahrt rot, grün aus, Schranke zu, dann Einfahrt grün, rot aus", kVerstreut, kAusfahrt,
         kEinfahrt, {{{0, true}}, {{8, false}}, {{4, false}}, {{2, true}}, {{6, false}}}},
        {"gewogen, verstreut: Schranke auf vor grün, rot zuletzt", kVerstreut, kTor_sicher, kAusfahrt,
         {{{4, true}}, {{8, true}}, {{0, false}}}},
        {"Modul zurück, verstreut: rot vor grün aus vor Schranke", kVerstreut, std::nullopt, kTor_sicher,
         {{{0, true}}, {{6, true}}, {{2, false}}, {{8, false}}, {{4, false}}}},
        {"Abfahrt, je Ampel beisammen: Ausfahrt zuerst", kGetrennt, kAusfahrt, kEinfahrt,
         {{{6, true}, {7, false}}, {{12, false}}, {{0, false}, {1, true}}}},
        {"nichts ändert sich: keine Anfrage", kVerstreut, kEinfahrt, kEinfahrt, {}},
        {"ohne Schranke und ohne Ausfahrt", Torspulen{3, 4, -1, -1, -1}, kEinfahrt, kTor_sicher,
         {{{3, true}, {4, false}}}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Torausgaenge_schritte(f.spulen, f.von, f.nach), f.erwartet) << f.name;
}

// Every state the coils pass through, for every pair of end states and
// layouts: never less safe than both ends, no light dark, the end reached.
TEST(Torregeln, KeinZwischenstandUnsichererAlsBeideEnden)
{
    using Stand = std::map<int, bool>;
    const auto stand = [](const Torspulen& s, const Torausgaenge& a) {
        // Red is the inverse of green, so in an end state each light shows exactly one lamp.
        // Keying by address requires five different addresses in a layout.
        return Stand{{s.einfahrt_rot, !a.einfahrt_gruen}, {s.einfahrt_gruen, a.einfahrt_gruen},
                     {s.ausfahrt_rot, !a.ausfahrt_gruen}, {s.ausfahrt_gruen, a.ausfahrt_gruen},
                     {s.schranke, a.schranke_offen}};
    };
    // At least as safe as `ende`, coil by coil: each coil at its safe value or at ende's.
    const auto so_sicher = [](const Torspulen& s, const Stand& x, const Stand& ende) {
        // The safe values are red on, green off and barrier closed. A green that is lit here but
        // dark in ende makes the state fail.
        const std::pair<int, bool> sicher[] = {{s.einfahrt_rot, true}, {s.einfahrt_gruen, false},
                                               {s.ausfahrt_rot, true}, {s.ausfahrt_gruen, false},
                                               {s.schranke, false}};
        for (const auto& [a, w] : sicher)
            if (x.at(a) != w && x.at(a) != ende.at(a))
                return false;
        return true;
    };
    std::vector<Torausgaenge> alle;
    // The three bits of i give each combination, including ones such as both lights green that no
    // table above expects.
    for (int i = 0; i < 8; ++i)
        alle.push_back({bool(i & 1), bool(i & 2), bool(i & 4)});
    for (const Torspulen& s : {kZusammen, kVerstreut, kGetrennt, Torspulen{4, 3, 2, 1, 0}, Torspulen{9, 3, 5, 1, 7}}) {
        for (const Torausgaenge& von : alle)
            for (const Torausgaenge& nach : alle) {
                const Stand anfang = stand(s, von), ende = stand(s, nach);
                Stand x = anfang;
                const auto schritte = Torausgaenge_schritte(s, von, nach);
                for (const Spulenschritt& schritt : schritte) {
                    ASSERT_FALSE(schritt.empty());
                    for (std::size_t i = 0; i < schritt.size(); ++i) {
                        ASSERT_TRUE(x.count(schritt[i].first)) << "only named coils are written";
                        if (i > 0) {
                            // A step stands for one request over a run of coils, so its addresses
                            // must rise without a gap.
                            ASSERT_EQ(schritt[i].first, schritt[i - 1].first + 1) << "one request, coils together";
                        }
                        x[schritt[i].first] = schritt[i].second;
                    }
                    const std::string wo = Torausgaenge_text(von) + " -> " + Torausgaenge_text(nach);
                    // The check comes after a whole step, since the coils of one request count as
                    // switched together. One end must cover the complete state; a mix of one
                    // unsafe coil from each end fails.
                    EXPECT_TRUE(so_sicher(s, x, anfang) || so_sicher(s, x, ende)) << wo;
                    // Both lamps of a light may be lit during a change, but at least one must be.
                    EXPECT_TRUE(x.at(s.einfahrt_rot) || x.at(s.einfahrt_gruen)) << "entry dark: " << wo;
                    EXPECT_TRUE(x.at(s.ausfahrt_rot) || x.at(s.ausfahrt_gruen)) << "exit dark: " << wo;
                }
                EXPECT_EQ(x, ende);
                // This picks the layouts on addresses 0 to 4, whose sum is 10 and maximum 4;
                // kVerstreut, for example, sums to 20. One request must be enough for them, and
                // none is needed when both ends are equal.
                const bool zusammen = s.einfahrt_rot + s.einfahrt_gruen + s.ausfahrt_rot + s.ausfahrt_gruen + s.schranke == 10
                                      && std::max({s.einfahrt_rot, s.einfahrt_gruen, s.ausfahrt_rot, s.ausfahrt_gruen, s.schranke}) == 4;
                if (zusammen) {
                    EXPECT_LE(schritte.size(), 1u);
                }
            }
    }
}

} // namespace
