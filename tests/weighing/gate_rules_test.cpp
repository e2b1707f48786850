// Lights, barrier and the lock of "wiegen" from the gate's state: a table
// over the facts, and the course of one vehicle through the latch.
#include "weighing/gate_rules.h"

#include <gtest/gtest.h>

namespace {

struct Fall {
    const char* name;
    Torlage lage;
    Torausgaenge erwartet;
};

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
    const Torausgaenge rot{};
    const Torausgaenge einfahrt{true, false, false};
    const Torausgaenge ausfahrt{false, true, true};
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
        std::optional<bool> vorne, hinten;
        bool modul;
        Wiegefreigabe::Art art;
        const char* im_grund;
    };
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
    a.Waegung_gespeichert();
    EXPECT_EQ(Torausgaenge_bestimmen(a.lage()), (Torausgaenge{false, true, true}));
    a.Last(true); // still on: stays open
    EXPECT_TRUE(Torausgaenge_bestimmen(a.lage()).schranke_offen);
    a.Last(false); // off
    EXPECT_EQ(Torausgaenge_bestimmen(a.lage()), (Torausgaenge{true, false, false}));
    // The next vehicle's refused weighing opens nothing.
    a.Last(true);
    a.Waegung_begonnen();
    a.Waegung_abgebrochen();
    EXPECT_EQ(Torausgaenge_bestimmen(a.lage()), kTor_sicher);
}

TEST(Torregeln, ModulWegMachtLichtschrankenUnbekannt)
{
    Torablauf a;
    a.Modul(true);
    a.Lichtschranken(false, true);
    EXPECT_EQ(Wiegefreigabe_bestimmen(a.lage()).art, Wiegefreigabe::gesperrt);
    a.Modul(false);
    EXPECT_EQ(Wiegefreigabe_bestimmen(a.lage()).art, Wiegefreigabe::bestaetigen);
}

TEST(Torregeln, TextFuersJournal)
{
    EXPECT_EQ(Torausgaenge_text({true, false, false}), "Einfahrt grün, Ausfahrt rot, Schranke zu");
    EXPECT_EQ(Torausgaenge_text({false, true, true}), "Einfahrt rot, Ausfahrt grün, Schranke offen");
}

} // namespace
