// The station without a window: fields come in as plain values, the display
// and the journal are read back from the station and the files.
#include "station_fixture.h"
#include "base/cp1252.h"
#include "tickets/ticket_file.h"
#include "weighing/open_recording.h"
#include "weighing/tara.h"

#include <deque>
#include <gtest/gtest.h>

// Drives a Station without a window through the fixture's fakes: tick() moves the clock by 200 ms
// and runs one cycle, antwort() puts a terminal's reply on the line, and the results are read from
// the station's state, its files, the journal and the recorded message boxes. With a port name the
// station talks to the fake line, and a weighing ends only with the terminal's reply; with an
// empty one the weight is simulated and the weighing ends at once. The live tests therefore tick
// through the start-up first, and tick again so that a command is sent before its reply arrives.
TEST_F(Stationstest, LiveWeighingRecordsTheTerminalsReplyOnceWithTheOperator)
{
    starten("/dev/ttyUSB0");
    tick(11);
    wiegen("AB-CD 123");
    EXPECT_FALSE(st->verwiegung().Vorgang().Wiegen_angeboten);
    EXPECT_EQ(st->waagen().Verbindung.Kommando, "ABS" + st->verwiegung().Vorgang().Waegestempel);
    tick(5);
    antwort("AS  12340 kg00017");
    antwort("AS  12340 kg00017");

    const std::string zeile = st->verwiegung().Vorgang().Waegestempel + "     12340 kg (A00017)";
    EXPECT_EQ(datei_lesen(dir / pfad::Hofliste), "AB-CD 123\r\n " + zeile + "\r\n");
    EXPECT_TRUE(st->verwiegung().Vorgang().Druckfrage);
    EXPECT_EQ(st->verwiegung().Vorgang().Erstwaegung_Zeile, zeile);
    EXPECT_EQ(st->waagen().Istgewicht(), "  12340 kg");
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
    // In "AB0003005 " the six digits 000300 show as 300 kg, and the blank at the end goes with a
    // moving load; the replies ending in # or a quotation mark are at standstill.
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
        // Emptied for each case, so the report checked below belongs to this reply.
        anzeige_gemeldet.clear();
        antwort(f.antwort);
        EXPECT_TRUE(anzeige_gemeldet.count('A'));
        EXPECT_EQ(st->waagen().anzeige('A').gewicht, f.gewicht_a);
        EXPECT_EQ(st->waagen().anzeige('A').still, f.still);
        EXPECT_EQ(st->waagen().anzeige('A').fehler_zeigen, f.fehler_a);
        // The display follows the reply at once, but whether "wiegen" is free settles only with
        // the next send cycle.
        tick(5);
        EXPECT_EQ(st->verwiegung().wiegen_frei(), f.wiegen_frei);
    }
    EXPECT_EQ(st->waagen().Istgewicht(), "     30 kg") << "the last standstill weight of A";
}

TEST_F(Stationstest, SilentLineLosesTheWeightsAndIsJournalledOnce)
{
    starten("/dev/ttyUSB0");
    tick(10);
    antwort("AB0123455#");
    // Eight seconds of silence, longer than the line check waits.
    tick(40);
    // Only A had sent a weight, yet both scales hang on the one line and lose their display
    // together.
    for (char w : {'A', 'B'}) {
        EXPECT_EQ(st->waagen().anzeige(w).gewicht, "  ????? kg") << w;
        EXPECT_FALSE(st->waagen().anzeige(w).still) << w;
        EXPECT_EQ(st->waagen().anzeige(w).fehler, "Kommunikationsfehler") << w;
        EXPECT_TRUE(st->waagen().anzeige(w).fehler_zeigen) << w;
    }
    // The line stayed silent for many ticks, but only the change is journalled.
    EXPECT_EQ(journal(ereignis::Leitung_verloren).size(), 1u);
    antwort("AB0000305\"");
    EXPECT_EQ(journal(ereignis::Leitung_zurueck).size(), 1u);
    EXPECT_FALSE(st->waagen().anzeige('A').fehler_zeigen);
}

// Scale A's label tick by tick while the port cannot be opened: the reason
// stands from the failed open on, through the line check counting up and
// after it ran out, with no tick where the label is hidden.
TEST_F(Stationstest, APortThatDidNotOpenKeepsItsReasonWithoutAGap)
{
    // Set before starten(), because the port is first opened during the start-up.
    leitung.oeffnen_geht = false;
    leitung.grund = "Gerät nicht gefunden";
    starten("/dev/ttyUSB0");
    const QString grund = QStringLiteral("Schnittstelle /dev/ttyUSB0:\nGerät nicht gefunden");
    // Stretches of ticks, each running from the end of the one before up to and including `bis`.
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
            // ASSERT stops at the first wrong tick; going on would only repeat the same failure
            // for the rest of the stretch.
            ASSERT_EQ(st->waagen().anzeige('A').fehler, soll) << "tick " << tick_nr;
            ASSERT_EQ(st->waagen().anzeige('A').fehler_zeigen, s.zu_sehen) << "tick " << tick_nr;
        }
    EXPECT_EQ(st->waagen().anzeige('B').fehler, "Kommunikationsfehler") << "B reports the lost line";

    // Once the port opens and the terminal answers, the label goes.
    leitung.oeffnen_geht = true;
    // One full interval between two attempts to open the port, so at least one of them falls into
    // it.
    tick(25);
    ASSERT_TRUE(leitung.ist_offen);
    antwort("AB0000305\"");
    EXPECT_FALSE(st->waagen().anzeige('A').fehler_zeigen);
}

TEST_F(Stationstest, RightsDecideTheModesAndLogoutIsJournalledWithTheName)
{
    starten("");
    // In the string of rights the second digit allows the first weighing and the third the second
    // one. The first weighing is preselected only where it is the sole choice; with both rights
    // nothing is chosen in advance.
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
        // The modes offered are worked out anew here, so the new rights show only after it.
        st->verwiegung().Grundstellung();
        EXPECT_EQ(st->verwiegung().Vorgang().Erstw_gezeigt, f.erstw) << f.rechte;
        EXPECT_EQ(st->verwiegung().Vorgang().Zweitw_gezeigt, f.zweitw) << f.rechte;
        EXPECT_EQ(st->verwiegung().Vorgang().Erstwaegung_aktiv(), f.erstwaegung_aktiv) << f.rechte;
    }
    st->abmelden();
    EXPECT_EQ(st->Anmeldung().Rechte, "00000000");
    const auto ab = journal(ereignis::Abmeldung);
    // One entry, although the loop logged in over a user several times: only abmelden() journals a
    // logout.
    ASSERT_EQ(ab.size(), 1u);
    EXPECT_EQ(ab[0].bediener, "Admin");
    st->ereignis(ereignis::Druck, "X");
    EXPECT_EQ(journal(ereignis::Druck).at(0).bediener, "") << "nobody logged in";
}

TEST_F(Stationstest, SimulatedWeighingTakesTheStandstillCopyAndRefusesWhatIsNoLoad)
{
    starten("");
    // Target and current weight are set together, so the simulated load stands still from the
    // start instead of moving towards its target.
    st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = -20;
    tick(2);
    EXPECT_EQ(st->waagen().Istgewicht(), "    -20 kg");
    wiegen("A 1");
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("Das Gewicht -20 kg ist negativ."), std::string::npos) << boxen.texte[0];
    EXPECT_TRUE(st->verwiegung().Vorgang().Wiegen_angeboten) << "offered again";
    // The refused weighing has left no trace in the yard list.
    EXPECT_EQ(datei_lesen(dir / pfad::Hofliste), "");

    st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = 12340;
    tick(2);
    wiegen("A 1");
    EXPECT_TRUE(st->verwiegung().Vorgang().Druckfrage);
    // A simulated weighing has no number from a terminal, so only the scale's letter stands in the
    // brackets.
    EXPECT_NE(datei_lesen(dir / pfad::Hofliste).find("     12340 kg (A)"), std::string::npos);
    EXPECT_EQ(journal(ereignis::Erstwiegung).size(), 1u);
}

TEST_F(Stationstest, ZeroButtonLocksForTwentyTicksAndReplacesThePendingCommand)
{
    starten("/dev/ttyUSB0");
    // A store command that has not been sent yet. Zeroing takes its place, since a weight recorded
    // around the zeroing would mean nothing.
    st->waagen().Verbindung.Kommando = "ABS14.12.2026 13:05";
    st->waagen().nullstellen('A');
    EXPECT_EQ(st->waagen().Verbindung.Kommando, "A0");
    EXPECT_FALSE(st->waagen().anzeige('A').nullknopf);
    EXPECT_EQ(st->waagen().Stand.NullSperreA, 20);
    // The lock counts down by one with each tick: 20 - 19 = 1, so the button is still locked for
    // one more tick, four seconds in all.
    tick(19);
    EXPECT_EQ(st->waagen().Stand.NullSperreA, 1);
    EXPECT_EQ(journal(ereignis::Nullstellung).at(0).text, "Waage A");
}


namespace {

// Stored tares at the gate: taking one, then a later visit in one pass.
class Tarastation : public Stationstest {
protected:
    // Up to the point where "wiegen" or "Tara speichern" is offered.
    void bis_wiegen(const char* kennzeichen)
    {
        // Starts from the basic state so that nothing of the visit before remains. The plate is
        // checked last, because the offer of a weighing or a tare depends on the mode and the
        // field set before.
        st->verwiegung().Grundstellung();
        st->verwiegung().Erstwaegung_waehlen();
        st->verwiegung().Feld_setzen(Verwiegung::Kennzeichen, QString::fromLatin1(kennzeichen));
        st->verwiegung().Kennzeichen_pruefen();
    }
    // Names only, in the order the directory yields them, which is not defined; the tests here
    // expect one ticket at most.
    std::vector<std::string> scheine() const
    {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(dir / pfad::Wiegescheine))
            r.push_back(e.path().filename().string());
        return r;
    }
};

TEST_F(Tarastation, SimulatedTareThenOnePassVisit)
{
    starten("");
    st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = 14980;
    tick(2);
    bis_wiegen("AB-CD 123");
    ASSERT_TRUE(st->tara().angeboten());
    st->tara().speichern();
    // Plate, weighing and operator, separated by tabs. The clock starts at 13:05:42, so the ticks
    // up to here stay within the same minute.
    EXPECT_EQ(datei_lesen(dir / pfad::Tara), "AB-CD 123\t14.12.2026 13:05     14980 kg (A)\tAdmin\r\n");
    EXPECT_EQ(datei_lesen(dir / pfad::Hofliste), "") << "a tare is no visit";
    EXPECT_TRUE(scheine().empty());
    ASSERT_EQ(journal(ereignis::Tara_gespeichert).size(), 1u);

    // Next day, loaded: one pass.
    uhr.zeit = QDateTime(QDate(2026, 12, 15), QTime(9, 30));
    st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = 38460;
    tick(2);
    boxen.texte.clear();
    bis_wiegen("AB-CD 123");
    ASSERT_TRUE(st->verwiegung().Waegung_zulaessig());
    EXPECT_EQ(st->verwiegung().wiegen(), Waegeausgang::gespeichert);
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("In einem Durchgang wiegen?"), std::string::npos) << boxen.texte[0];
    // The day of the tare counts as the first of the 30: December 14 to 31 are 18 days, and 12
    // more end on January 12.
    EXPECT_NE(boxen.texte[0].find("gültig bis 12.01.2027"), std::string::npos) << boxen.texte[0];

    // Named after the time of the loaded weighing and marked (2), as a finished visit.
    ASSERT_EQ(scheine(), std::vector<std::string>{"2026.12.15 09-30 (2) AB-CD 123.txt"});
    const Wiegeschein s = Wiegeschein_lesen(dir / pfad::Wiegescheine / scheine()[0]);
    // The stored tare takes the place of the first weighing and keeps its old time; PT marks it as
    // a preset value that was not weighed on this visit.
    EXPECT_EQ(s.zeile(6), "14.12.2026 13:05     14980 kg (A) PT");
    EXPECT_EQ(s.zeile(7), "15.12.2026 09:30     38460 kg (A)");
    EXPECT_EQ(datei_lesen(dir / pfad::Hofliste), "") << "never in the yard list";
    EXPECT_TRUE(st->verwiegung().Vorgang().Zweitwaegung_gezeigt);
    // 38460 - 14980 = 23480.
    EXPECT_EQ(st->verwiegung().Vorgang().Netto, " 23480 kg E");
    EXPECT_TRUE(st->verwiegung().Vorgang().Druckfrage);
    const auto z = journal(ereignis::Zweitwiegung);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_NE(z[0].text.find(", gespeicherte Tara \"14.12.2026 13:05     14980 kg (A) PT\", simuliert"),
              std::string::npos)
        << z[0].text;
    // File name and mode are read back from the journal's text, so the added words about the tare
    // must not disturb that reading.
    EXPECT_EQ(Scheindatei_aus_Ereignis(z[0].text), "2026.12.15 09-30 (2) AB-CD 123.txt");
    EXPECT_EQ(Betriebsart_aus_Ereignis(z[0].text), "simuliert");
    EXPECT_TRUE(journal(ereignis::Erstwiegung).empty());
}

TEST_F(Tarastation, ExpiredTareIsNotOfferedAndDeletingIsJournalled)
{
    starten("");
    st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = 14980;
    tick(2);
    bis_wiegen("AB-CD 123");
    st->tara().speichern();
    // Two days, counting the day of the tare: valid on December 14 and 15, expired on the 16th,
    // which is set below.
    zeilen_schreiben(dir / pfad::Einstellungen, {"[Tara]", "GueltigTage=2"});
    // The file was changed behind the running station, so the settings have to be read again.
    st->Einstellungen_laden();

    uhr.zeit = QDateTime(QDate(2026, 12, 16), QTime(8, 0));
    tick(2);
    boxen.texte.clear();
    bis_wiegen("AB-CD 123");
    EXPECT_EQ(st->verwiegung().wiegen(), Waegeausgang::gespeichert);
    EXPECT_TRUE(boxen.texte.empty()) << "expired: no question";
    EXPECT_NE(datei_lesen(dir / pfad::Hofliste).find("AB-CD 123"), std::string::npos) << "an ordinary first weighing";

    // An expired tare is no longer offered but stays in the list until it is deleted.
    ASSERT_EQ(st->tara().liste().size(), 1u);
    EXPECT_TRUE(st->tara().loeschen("AB-CD 123"));
    // The second attempt finds nothing and must not add a journal entry either.
    EXPECT_FALSE(st->tara().loeschen("AB-CD 123"));
    EXPECT_TRUE(st->tara().liste().empty());
    EXPECT_EQ(journal(ereignis::Tara_geloescht).size(), 1u);
}

TEST_F(Tarastation, WithoutRightTwoNoTareIsTakenOrDeleted)
{
    starten("");
    st->anmelden("Gast", "00100000"); // second weighing only
    st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = 14980;
    tick(2);
    bis_wiegen("AB-CD 123");
    EXPECT_FALSE(st->tara().angeboten());
    // Called although it is not offered: the right must be checked in speichern() itself and not
    // only by what the window shows.
    st->tara().speichern();
    EXPECT_FALSE(datei_existiert(dir / pfad::Tara));
    // A tare written straight into the file, so that the deletion below fails for want of the
    // right and not for want of a tare.
    zeilen_schreiben(dir / pfad::Tara, {Tara_Dateizeile("AB-CD 123", "14.12.2026 13:05     14980 kg (A)", "X")});
    EXPECT_FALSE(st->tara().loeschen("AB-CD 123"));
    EXPECT_EQ(st->tara().liste().size(), 1u);
}

TEST_F(Tarastation, LiveTareAndOnePassTakeTheTerminalsWeighings)
{
    starten("/dev/ttyUSB0");
    tick(11);
    bis_wiegen("AB-CD 123");
    st->tara().speichern();
    // A tare is recorded by the same store command as a weighing; only the handling of the reply
    // differs.
    EXPECT_EQ(st->waagen().Verbindung.Kommando, "ABS" + st->verwiegung().Vorgang().Waegestempel);
    tick(5);
    antwort("AS  14980 kg00012");
    // The terminal's number 00012 is kept with the tare and appears again on the later ticket, so
    // the weighing can be traced to the terminal.
    EXPECT_EQ(datei_lesen(dir / pfad::Tara), "AB-CD 123\t14.12.2026 13:05     14980 kg (A00012)\tAdmin\r\n");
    EXPECT_TRUE(scheine().empty());

    // An hour later, 14:05, which gives the loaded weighing and the ticket's name a time of their
    // own.
    uhr.zeit = uhr.zeit.addSecs(3600);
    bis_wiegen("AB-CD 123");
    st->verwiegung().wiegen();
    tick(5);
    antwort("AS  38460 kg00042");
    ASSERT_EQ(scheine().size(), 1u);
    const Wiegeschein s = Wiegeschein_lesen(dir / pfad::Wiegescheine / scheine()[0]);
    EXPECT_EQ(s.zeile(6), "14.12.2026 13:05     14980 kg (A00012) PT");
    EXPECT_EQ(s.zeile(7), "14.12.2026 14:05     38460 kg (A00042)");
    EXPECT_EQ(s.name.substr(0, 20), "2026.12.14 14-05 (2)");
}

TEST_F(Tarastation, BadSettingsNameTheKeyAndKeepTheDefault)
{
    starten("");
    // "400 kg" is no plain number and is refused, while the two valid keys beside it must still
    // take effect.
    zeilen_schreiben(dir / pfad::Einstellungen,
                     {"[Tara]", "GueltigTage=14", "[Mindestlast]", "A=400 kg", "B=1000"});
    boxen.texte.clear();
    st->Einstellungen_laden();
    EXPECT_EQ(st->Einstellungen().tara_gueltig_tage, 14);
    EXPECT_EQ(st->Einstellungen().mindestlast.a, 400);
    EXPECT_EQ(st->Einstellungen().mindestlast.b, 1000);
    // One box for the one bad key; it does not keep the others from being read.
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("\"Mindestlast/A\""), std::string::npos) << boxen.texte[0];

    // Without the file the defaults hold again and the values read before do not linger. A missing
    // file is no error, so no box appears.
    std::filesystem::remove(dir / pfad::Einstellungen);
    boxen.texte.clear();
    st->Einstellungen_laden();
    EXPECT_EQ(st->Einstellungen().tara_gueltig_tage, 30);
    EXPECT_TRUE(boxen.texte.empty());
}

} // namespace

// A crash while the terminal holds a live store command: the next start names
// the vehicle in the journal, and the answer that still comes names it too.
TEST_F(Stationstest, AStoreCommandCutOffByACrashIsNamedAndJournalled)
{
    starten("/dev/ttyUSB0");
    tick(11);
    st->waagen().Stand.SimZiel = 12340;
    st->verwiegung().Grundstellung();
    st->verwiegung().Erstwaegung_waehlen();
    st->verwiegung().Feld_setzen(Verwiegung::Kennzeichen, QStringLiteral("AB-CD 123"));
    st->verwiegung().Kennzeichen_pruefen();
    ASSERT_EQ(st->verwiegung().wiegen(), Waegeausgang::wartet_auf_waage);
    // The order is on disk while the terminal still works on it; this file is what the next start
    // learns the vehicle from.
    ASSERT_TRUE(datei_existiert(basis / pfad::Wiegeauftrag_offen));

    // Reset on its own line: bauen() constructs the new station before it assigns it, so the old
    // one would otherwise still be alive on the same folder.
    st.reset(); // the program ends here, as in a crash
    bauen("/dev/ttyUSB0");
    const auto unterbrochen = journal(ereignis::Wiegeauftrag_unterbrochen);
    ASSERT_EQ(unterbrochen.size(), 1u);
    EXPECT_NE(unterbrochen[0].text.find("Kennzeichen \"AB-CD 123\", Erstw\xE4gung, Waage A, Auftrag vom 14.12.2026 13:05"),
              std::string::npos)
        << unterbrochen[0].text;
    // Removed once it is journalled, or each further start would report the same order again.
    EXPECT_FALSE(datei_existiert(basis / pfad::Wiegeauftrag_offen));

    tick(11);
    boxen.texte.clear();
    // The reply to the order of the station that is gone. There is no weighing for it to complete,
    // so it is reported and journalled with the plate but no ticket is written.
    antwort("AS  12340 kg00042");
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("Kennzeichen \"AB-CD 123\""), std::string::npos) << boxen.texte[0];
    const auto ohne = journal(ereignis::Waegung_ohne_Auftrag);
    ASSERT_EQ(ohne.size(), 1u);
    EXPECT_EQ(ohne[0].text, "Kennzeichen \"AB-CD 123\", Gewicht 12340 kg, Nummer 00042, nichts gespeichert");
}

// The store's status: the short German line for the window, the driver's whole
// words behind it for the tooltip, and each disturbance journalled once with
// them, and its end.
TEST_F(Stationstest, StoreDisturbanceIsJournalledOnceWithItsWholeReason)
{
    starten("");
    Ereignisbuch& buch = *st->ereignisbuch();
    // The short texts and the whole texts in the order they were signalled, read by position
    // below.
    QStringList gezeigt, ganz;
    QObject::connect(&buch, &Ereignisbuch::status, [&](const QString& t, const QString& g) {
        gezeigt << t;
        ganz << g;
    });
    const QString treiber = QStringLiteral("Die Zentrale kann nicht geöffnet werden: connection to server at "
                                           "\"127.0.0.1\", port 55434 failed: Connection refused Is the server running?");
    buch.status_setzen(QStringLiteral("Zentrale: nicht erreichbar (Verbindung abgelehnt)"), treiber);
    buch.status_setzen(QStringLiteral("Zentrale: nicht erreichbar (Verbindung abgelehnt)"), treiber); // a retry
    buch.status_setzen(QStringLiteral("Zentrale: 2 offen"));
    buch.status_setzen(QStringLiteral("Zentrale: verbunden"));
    buch.status_setzen(QStringLiteral("Zentrale: verbunden"));
    EXPECT_EQ(gezeigt.front(), QStringLiteral("Zentrale: nicht erreichbar (Verbindung abgelehnt)"));
    EXPECT_EQ(ganz.front(), treiber) << "the tooltip";
    // A status set without a second text uses the short one for both, so the driver's old words do
    // not stay behind in the tooltip.
    EXPECT_EQ(ganz.back(), QStringLiteral("Zentrale: verbunden")) << "nothing behind a plain status";
    EXPECT_EQ(buch.statusganz(), QStringLiteral("Zentrale: verbunden"));
    const auto gestoert = journal(ereignis::Zentrale_gestoert);
    ASSERT_EQ(gestoert.size(), 1u);
    // The prefix "Zentrale: " is dropped, the driver's words follow after a colon, and the whole
    // is cp1252 as in the rest of the journal.
    EXPECT_EQ(gestoert[0].text, utf8_nach_cp1252("nicht erreichbar (Verbindung abgelehnt): " + treiber.toStdString()));
    // "verbunden" was set twice, but only the first one ended a disturbance.
    EXPECT_EQ(journal(ereignis::Zentrale_zurueck).size(), 1u);
}
