// The station without a window: fields come in as plain values, the display
// and the journal are read back from the station and the files.
#include "station_fixture.h"

#include <deque>
#include <gtest/gtest.h>

TEST_F(Stationstest, LiveWeighingRecordsTheTerminalsReplyOnceWithTheOperator)
{
    starten("/dev/ttyUSB0");
    tick(11);
    wiegen("AB-CD 123");
    EXPECT_FALSE(st->Vorgang.Wiegen_angeboten);
    EXPECT_EQ(st->Verbindung.Kommando, "ABS" + st->Vorgang.Waegestempel);
    tick(5);
    antwort("AS  12340 kg00017");
    antwort("AS  12340 kg00017");

    const std::string zeile = st->Vorgang.Waegestempel + "     12340 kg (A00017)";
    EXPECT_EQ(datei_lesen(dir / pfad::Hofliste), "AB-CD 123\r\n " + zeile + "\r\n");
    EXPECT_TRUE(st->Vorgang.Druckfrage);
    EXPECT_EQ(st->Vorgang.Erstwaegung_Zeile, zeile);
    EXPECT_EQ(st->Istgewicht(), "  12340 kg");
    const auto w = journal(ereignis::Erstwiegung);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].bediener, "Admin");
    ASSERT_EQ(boxen.texte.size(), 1u) << "the repeat is refused, without waiting";
    EXPECT_EQ(boxen.texte[0].rfind("hinweis ohne warten: ", 0), 0u) << boxen.texte[0];
    EXPECT_NE(boxen.texte[0].find("\"AB-CD 123\""), std::string::npos) << boxen.texte[0];
}

TEST_F(Stationstest, WeightRepliesSetTheDisplayAndWiegenFollowsTheErrorOfA)
{
    starten("/dev/ttyUSB0");
    tick(11);
    const struct {
        const char* antwort;
        const char* gewicht_a;
        bool still;
        bool fehler_a;
        bool wiegen_frei; // after the next send cycle
    } faelle[] = {
        {"AB0123455#", "  12345 kg", true, false, true},
        {"AB0003005 ", "    300 kg", false, false, true},
        {"AF", "  ???? kg", false, true, false},
        {"AB0000305\"", "     30 kg", true, false, true},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.antwort);
        gemeldet = 0;
        antwort(f.antwort);
        EXPECT_TRUE(gemeldet & Station::GewichtA);
        EXPECT_EQ(st->anzeige('A').gewicht, f.gewicht_a);
        EXPECT_EQ(st->anzeige('A').still, f.still);
        EXPECT_EQ(st->anzeige('A').fehler_zeigen, f.fehler_a);
        tick(5);
        EXPECT_EQ(st->wiegen_frei(), f.wiegen_frei);
    }
    EXPECT_EQ(st->Istgewicht(), "     30 kg") << "the last standstill weight of A";
}

TEST_F(Stationstest, SilentLineLosesTheWeightsAndIsJournalledOnce)
{
    starten("/dev/ttyUSB0");
    tick(10);
    antwort("AB0123455#");
    tick(40);
    for (char w : {'A', 'B'}) {
        EXPECT_EQ(st->anzeige(w).gewicht, "  ????? kg") << w;
        EXPECT_FALSE(st->anzeige(w).still) << w;
        EXPECT_EQ(st->anzeige(w).fehler, "Kommunikationsfehler") << w;
        EXPECT_TRUE(st->anzeige(w).fehler_zeigen) << w;
    }
    EXPECT_EQ(journal(ereignis::Leitung_verloren).size(), 1u);
    antwort("AB0000305\"");
    EXPECT_EQ(journal(ereignis::Leitung_zurueck).size(), 1u);
    EXPECT_FALSE(st->anzeige('A').fehler_zeigen);
}

// Scale A's label tick by tick while the port cannot be opened: the reason
// stands from the failed open on, through the line check counting up and
// after it ran out, with no tick where the label is hidden.
TEST_F(Stationstest, APortThatDidNotOpenKeepsItsReasonWithoutAGap)
{
    leitung.oeffnen_geht = false;
    leitung.grund = "Gerät nicht gefunden";
    starten("/dev/ttyUSB0");
    const QString grund = QStringLiteral("Schnittstelle /dev/ttyUSB0:\nGerät nicht gefunden");
    const struct {
        int bis;          // up to this tick
        const char* text; // empty: the reason
        bool zu_sehen;
    } schritte[] = {
        {3, "Schnittstelle", true},
        {10, "", true},  // start-up from the failed open
        {42, "", true},  // the line check counts up (31 silent ticks)
        {80, "", true},  // the line counts as lost; reopening fails every 25 ticks
    };
    int tick_nr = 0;
    for (const auto& s : schritte)
        while (tick_nr < s.bis) {
            tick();
            ++tick_nr;
            const QString soll = *s.text ? QString::fromUtf8(s.text) : grund;
            ASSERT_EQ(st->anzeige('A').fehler, soll) << "tick " << tick_nr;
            ASSERT_EQ(st->anzeige('A').fehler_zeigen, s.zu_sehen) << "tick " << tick_nr;
        }
    EXPECT_EQ(st->anzeige('B').fehler, "Kommunikationsfehler") << "B reports the lost line";

    // Once the port opens and the terminal answers, the label goes.
    leitung.oeffnen_geht = true;
    tick(25);
    ASSERT_TRUE(leitung.ist_offen);
    antwort("AB0000305\"");
    EXPECT_FALSE(st->anzeige('A').fehler_zeigen);
}

TEST_F(Stationstest, RightsDecideTheModesAndLogoutIsJournalledWithTheName)
{
    starten("");
    const struct {
        const char* rechte;
        bool erstw, zweitw, erstwaegung_aktiv;
    } faelle[] = {
        {"01000000", true, false, true},
        {"00100000", false, true, false},
        {"01100000", true, true, false},
        {"00000000", false, false, false},
    };
    for (const auto& f : faelle) {
        st->anmelden("Admin", f.rechte);
        st->Grundstellung();
        EXPECT_EQ(st->Vorgang.Erstw_gezeigt, f.erstw) << f.rechte;
        EXPECT_EQ(st->Vorgang.Zweitw_gezeigt, f.zweitw) << f.rechte;
        EXPECT_EQ(st->Vorgang.Erstwaegung_aktiv(), f.erstwaegung_aktiv) << f.rechte;
    }
    st->Button_abmeldenClick();
    EXPECT_EQ(st->Anmeldung.Rechte, "00000000");
    const auto ab = journal(ereignis::Abmeldung);
    ASSERT_EQ(ab.size(), 1u);
    EXPECT_EQ(ab[0].bediener, "Admin");
    st->ereignis(ereignis::Druck, "X");
    EXPECT_EQ(journal(ereignis::Druck).at(0).bediener, "") << "nobody logged in";
}

TEST_F(Stationstest, SimulatedWeighingTakesTheStandstillCopyAndRefusesWhatIsNoLoad)
{
    starten("");
    st->SimZiel = st->SimGewichtA = -20;
    tick(2);
    EXPECT_EQ(st->Istgewicht(), "    -20 kg");
    wiegen("A 1");
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("Das Gewicht -20 kg ist negativ."), std::string::npos) << boxen.texte[0];
    EXPECT_TRUE(st->Vorgang.Wiegen_angeboten) << "offered again";
    EXPECT_EQ(datei_lesen(dir / pfad::Hofliste), "");

    st->SimZiel = st->SimGewichtA = 12340;
    tick(2);
    wiegen("A 1");
    EXPECT_TRUE(st->Vorgang.Druckfrage);
    EXPECT_NE(datei_lesen(dir / pfad::Hofliste).find("     12340 kg (A)"), std::string::npos);
    EXPECT_EQ(journal(ereignis::Erstwiegung).size(), 1u);
}

TEST_F(Stationstest, ZeroButtonLocksForTwentyTicksAndReplacesThePendingCommand)
{
    starten("/dev/ttyUSB0");
    st->Verbindung.Kommando = "ABS14.12.2026 13:05";
    st->Button_Null_AClick();
    EXPECT_EQ(st->Verbindung.Kommando, "A0");
    EXPECT_FALSE(st->anzeige('A').nullknopf);
    EXPECT_EQ(st->NullSperreA, 20);
    tick(19);
    EXPECT_EQ(st->NullSperreA, 1);
    EXPECT_EQ(journal(ereignis::Nullstellung).at(0).text, "Waage A");
}
