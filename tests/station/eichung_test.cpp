// The legal limits: Max refuses, Min marks, the lapse of the verification
// warns 30 days ahead and then marks every ticket; each told once a day.
#include "station_fixture.h"

#include "journal/eichereignisse.h"
#include "scale/weight_text.h"
#include "station/alibileser.h"
#include "station/eichaufsicht.h"
#include "station/einstellungen.h"
#include "tickets/eichfrist.h"

#include <fstream>

namespace {

// Checks the calibration settings at three levels: as plain rules on parsed values, through a
// simulated station, and over a live link with scripted terminal replies. The rule tests write an
// ini file into a temporary folder, read it back and pass the result to the limit and ticket
// functions. The station tests also write the ini before building the station, then drive weight
// and clock and look at message boxes, journal and yard list. Two further tests cover reading
// stored weighings back from the terminal, where results arrive through a signal rather than a
// return value.
void ini_schreiben(const std::filesystem::path& basis, const std::string& inhalt)
{
    std::filesystem::create_directories(basis / "Daten");
    std::ofstream(basis / pfad::Einstellungen) << inhalt;
}

constexpr const char* kEichung = "[Mindestlast]\nA=100\n[Eichung]\nA_Max=60000\nA_Min=400\nA_e=20\nGueltigBis=31.12.2026\n";

TEST(Eichregeln, LimitsAndTheLapseAsATable)
{
    TempDir dir;
    ini_schreiben(dir.pfad(), kEichung);
    const Einstellungslesung e = Einstellungen_lesen(dir.pfad());
    ASSERT_TRUE(e.fehler.isEmpty()) << e.fehler.join(' ').toStdString();
    const Eichdaten& d = e.werte.eichung;
    EXPECT_EQ(Eichangabe(d.a), "Max 60000 kg  Min 400 kg  e = 20 kg");
    EXPECT_EQ(Eichangabe(d.b), "") << "B has none: its panel stays as it was";
    EXPECT_EQ(e.werte.mindestlast.a, 400) << "A_Min takes the place of Mindestlast/A";

    // Max is held against the gross weight of one weighing, Min against the net of the ticket. So
    // 60000 gross passes although its net is 45000, while 15380 - 15000 = 380 kg net falls below
    // the 400 of A_Min.
    struct Fall {
        const char* was;
        long long brutto, tara; // the ticket's two weighings on A (net = difference)
        Tag tag;
        const char* grund;      // why the weight is refused, "" when it is recorded
        bool unter_min, abgelaufen;
        Eichfriststand stand;
    };
    // The refusal texts are single-byte Latin-1. Their literals are split after the escape because
    // a hex escape swallows following hex digits: without the split, the b and e of "berlast"
    // would join \xDC. The dates straddle the edge of the warning: 30 November is 31 days before
    // 31.12.2026 and still counts as gilt, 1 December is 30 days before and counts as laeuft_ab.
    const Fall faelle[] = {
        {"above Max", 60020, 15000, 20260601, "\xDC" "berlast: 20 kg \xFC" "ber Max", false, false, Eichfriststand::gilt},
        {"at Max", 60000, 15000, 20260601, "", false, false, Eichfriststand::gilt},
        {"below Min", 15380, 15000, 20260601, "", true, false, Eichfriststand::gilt},
        {"31 days before", 30000, 15000, 20261130, "", false, false, Eichfriststand::gilt},
        {"30 days before", 30000, 15000, 20261201, "", false, false, Eichfriststand::laeuft_ab},
        {"last day", 30000, 15000, 20261231, "", false, false, Eichfriststand::laeuft_ab},
        {"lapsed", 30000, 15000, 20270101, "", false, true, Eichfriststand::abgelaufen},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(Grenzverstoss(d, 'A', f.brutto), f.grund) << f.was;
        EXPECT_EQ(Grenzverstoss(d, 'B', f.brutto), "") << f.was << ": B has no Max";
        const std::string datum = Tag_text(f.tag);
        const auto zeile = [&datum](long long kg, const char* nr) {
            return Waegezeile(datum + " 10:00", Gewicht_Text(static_cast<double>(kg), "kg", 0) + nr, 'A');
        };
        // The ticket is built straight from its lines, tare weighing before gross, so the row
        // above Max also yields a valid ticket: the refusal comes from Grenzverstoss, not from
        // parsing.
        const Wiegeschein s = Wiegeschein_aus_Zeilen({"HH-X 1", "", "", "", "", zeile(f.tara, "00001"), zeile(f.brutto, "00002")});
        ASSERT_TRUE(s.gueltig()) << f.was << ": " << s.fehler;
        EXPECT_EQ(Unter_Mindestlast(s, e.werte.mindestlast), f.unter_min) << f.was;
        // The lapse is judged from the mindestlast settings, not from eichung, so this also proves
        // that reading the ini carries GueltigBis over to them.
        EXPECT_EQ(Eichfrist_abgelaufen(s, e.werte.mindestlast), f.abgelaufen) << f.was;
        EXPECT_EQ(Eichfrist_stand(d, f.tag), f.stand) << f.was;
        EXPECT_EQ(Eichfrist_hinweis(d, f.tag).empty(), f.stand == Eichfriststand::gilt) << f.was;
    }
    EXPECT_EQ(Eichfrist_hinweis(d, 20270101), "Eichfrist abgelaufen am 31.12.2026 \x96 nicht zur Abrechnung.");
    EXPECT_EQ(Eichfrist_hinweis(d, 20261201), "Eichfrist l\xE4uft am 31.12.2026 ab.");
}

// A missing section means no limit at all: 999999 kg is accepted, a date in 2099 still counts as
// gilt, and the minimum stays at the 100 of Mindestlast.
TEST(Eichregeln, WithoutTheSectionNothingChanges)
{
    TempDir dir;
    ini_schreiben(dir.pfad(), "[Mindestlast]\nA=100\n");
    const Einstellungslesung e = Einstellungen_lesen(dir.pfad());
    EXPECT_EQ(Eichangabe(e.werte.eichung.a), "");
    EXPECT_EQ(e.werte.mindestlast.a, 100);
    EXPECT_EQ(Eichfrist_stand(e.werte.eichung, 20991231), Eichfriststand::gilt);
    EXPECT_EQ(Grenzverstoss(e.werte.eichung, 'A', 999999), "");
}

// Month 13 and a Max that is no number give two entries in fehler, but only the one naming
// GueltigBis also lands in fehler_mindestlast.
TEST(Eichregeln, ABadLapseDateStopsTheBillingTables)
{
    TempDir dir;
    ini_schreiben(dir.pfad(), "[Eichung]\nGueltigBis=31.13.2026\nA_Max=viel\n");
    const Einstellungslesung e = Einstellungen_lesen(dir.pfad());
    ASSERT_EQ(e.fehler_mindestlast.size(), 1) << "the lapse decides what is billed";
    EXPECT_TRUE(e.fehler_mindestlast[0].contains(QStringLiteral("Eichung/GueltigBis")));
    EXPECT_EQ(e.fehler.size(), 2) << "Max only warns";
}

class Eichstation : public Stationstest {
protected:
    void SetUp() override
    {
        Daten_anlegen(basis, {"Admin", "Start-123"}, zufall);
        ini_schreiben(basis, kEichung);
        bauen("");
        st->anmelden("Admin", "11111111");
    }
};

TEST_F(Eichstation, AWeightAboveMaxIsNotRecordedAndJournalledOnceADay)
{
    st->waagen().Istgewicht_setzen(QStringLiteral("  60040 kg"));
    EXPECT_EQ(wiegen("AB-CD 1"), Waegeausgang::nicht_gespeichert);
    ASSERT_FALSE(boxen.texte.empty());
    // The box text is compared as UTF-8, two bytes per umlaut, unlike the Latin-1 texts of the
    // rule functions.
    EXPECT_NE(boxen.texte.back().find("\xC3\x9C" "berlast: 40 kg \xC3\xBC" "ber Max"), std::string::npos) << boxen.texte.back();
    EXPECT_TRUE(zeilen_lesen(basis / pfad::Hofliste).empty()) << "nothing recorded";
    wiegen("AB-CD 2");
    // Rebuilding discards the station object, so the once-a-day rule can't rest on its memory
    // alone. Login and weight have to be set again before weighing.
    bauen(""); // a restart the same day does not journal it again
    st->anmelden("Admin", "11111111");
    st->waagen().Istgewicht_setzen(QStringLiteral("  60040 kg"));
    wiegen("AB-CD 3");
    EXPECT_EQ(journal(ereignis::Ueberlast).size(), 1u);
    // Moving the clock one day on lets the same overload be journalled again, giving the second
    // line.
    uhr.zeit = uhr.zeit.addDays(1);
    wiegen("AB-CD 4");
    EXPECT_EQ(journal(ereignis::Ueberlast).size(), 2u);

    st->waagen().Istgewicht_setzen(QStringLiteral("  60000 kg"));
    EXPECT_EQ(wiegen("AB-CD 5"), Waegeausgang::gespeichert) << "Max itself is allowed";
}

TEST_F(Eichstation, TheLapseNoteIsJournalledOnceADay)
{
    // 1 December is the first day of the warning. The second call on that day adds no line; the
    // lapse on 1 January adds the second one.
    uhr.zeit = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
    EXPECT_EQ(Eichfrist_note(st->kontext()), QStringLiteral("Eichfrist l\u00e4uft am 31.12.2026 ab."));
    Eichfrist_note(st->kontext());
    EXPECT_EQ(journal(ereignis::Eichfrist).size(), 1u);
    uhr.zeit = QDateTime(QDate(2027, 1, 1), QTime(8, 0));
    EXPECT_TRUE(Eichfrist_note(st->kontext()).startsWith(QStringLiteral("Eichfrist abgelaufen am 31.12.2026")));
    EXPECT_EQ(journal(ereignis::Eichfrist).size(), 2u);
}

} // namespace

namespace {

// The archive's read-back through the live link: the question goes out as the
// pending command, the answer comes with the other replies, a silent terminal
// is given up on after a few send cycles.
TEST_F(Stationstest, TheAlibiReadBackAsksThroughTheLinkAndGivesUpOnASilentTerminal)
{
    Kernanwendung_sichern();
    starten("/dev/ttyUSB0");
    tick(11);
    Alibileser leser(st->waagen(), Alibiformat{});
    // Stays empty until the signal fires, which tells "no answer yet" apart from an answer without
    // entries.
    std::optional<std::map<std::string, Alibiantwort>> ergebnis;
    QObject::connect(&leser, &Alibileser::fertig, [&](const auto& a) { ergebnis = a; });

    // The number is padded to five digits for the command, and the result is keyed by the padded
    // form: "17" is looked up as "00017".
    leser.lesen({"17"});
    EXPECT_EQ(st->waagen().Verbindung.Kommando, "AL00017");
    tick(5);
    antwort("AB0123405 ");
    EXPECT_FALSE(ergebnis) << "a weight reply is no answer";
    antwort("AL00017  12340 kgA18.12.2026 10:15");
    ASSERT_TRUE(ergebnis);
    const Alibiantwort& a = ergebnis->at("00017");
    ASSERT_EQ(a.art, Alibiantwort::Eintrag);
    EXPECT_EQ(a.eintrag.gewicht_kg, 12340);
    EXPECT_EQ(a.eintrag.stempel, "18.12.2026 10:15");

    // Without the reset the loop below would stop at once on the first reading's result.
    ergebnis.reset();
    leser.lesen({"00018", "00019"});
    for (int i = 0; i < 40 && !ergebnis; ++i)
        tick();
    ASSERT_TRUE(ergebnis) << "bounded: given up after a few send cycles";
    // Both numbers need an entry even when nothing was answered, as at() throws on a missing key.
    for (const char* nr : {"00018", "00019"})
        EXPECT_NE(ergebnis->at(nr).art, Alibiantwort::Eintrag) << nr;
    EXPECT_FALSE(leser.laeuft());
}

TEST_F(Stationstest, InSimulationTheReadBackSaysThereIsNoTerminal)
{
    Kernanwendung_sichern();
    starten("");
    Alibileser leser(st->waagen(), Alibiformat{});
    std::optional<std::map<std::string, Alibiantwort>> ergebnis;
    QObject::connect(&leser, &Alibileser::fertig, [&](const auto& a) { ergebnis = a; });
    leser.lesen({"00017"});
    // Runs the event loop once, so an answer posted to it is delivered before the check.
    QCoreApplication::processEvents();
    ASSERT_TRUE(ergebnis);
    EXPECT_EQ(ergebnis->at("00017").art, Alibiantwort::Leitung);
    EXPECT_NE(ergebnis->at("00017").text.find("Simulation"), std::string::npos);
}

} // namespace

namespace {

TEST_F(Stationstest, LiveAnOverloadIsRefusedBeforeTheTerminalStoresIt)
{
    Daten_anlegen(basis, {"Admin", "Start-123"}, zufall);
    ini_schreiben(basis, kEichung);
    bauen("/dev/ttyUSB0");
    st->anmelden("Admin", "11111111");
    tick(11);
    antwort("AB0600405\"");
    // Makes sure the reply was understood as 60040 kg, so that the refusal below comes from the
    // limit and not from a missing weight.
    ASSERT_EQ(st->waagen().gewicht_kg('A'), 60040);
    EXPECT_EQ(wiegen("AB-CD 1"), Waegeausgang::abgelehnt);
    // rfind with position 0 tests only the start of the string; npos means the pending command
    // does not begin with ABS.
    EXPECT_EQ(st->waagen().Verbindung.Kommando.rfind("ABS", 0), std::string::npos) << "no store command went out";
    ASSERT_FALSE(boxen.texte.empty());
    EXPECT_NE(boxen.texte.back().find("40 kg \xC3\xBC" "ber Max"), std::string::npos) << boxen.texte.back();
}

} // namespace
