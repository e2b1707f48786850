// Stored tares: the register file, its validity by day, replacing and
// deleting, a failing write, and the one-pass visit that takes a tare as its
// other weighing.
#include "weighing/tara.h"

#include "../files/fault_injection.h"
#include "../temp_dir.h"
#include "base/data_paths.h"
#include "tickets/mindestlast.h"

#include <gtest/gtest.h>

namespace {

// The validity cases count their days from this date, 1 December 2026, and the one-pass net weight
// rests on these 14980 kg.
const std::string kLeer = "01.12.2026 07:10     14980 kg (A00012)";

// Builds a register of one entry through Tara_eintragen itself, so the tests read lines in the
// form the register really gets.
Zeilen register_mit(const std::string& kennzeichen, const std::string& zeile)
{
    return Tara_eintragen({}, kennzeichen, zeile, "Meier");
}

TEST(Tara, DateizeileHinUndZurueck)
{
    // The tab separates the three fields, so one inside the operator's name has to become a blank,
    // or it would look like a further separator. Blanks around the plate are dropped.
    const std::string z = Tara_Dateizeile(" AB-CD 123 ", kLeer, "Mei\ter");
    EXPECT_EQ(z, "AB-CD 123\t" + kLeer + "\tMei er");
    const auto t = Tara_lesen(z);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kennzeichen, "AB-CD 123");
    EXPECT_EQ(t->waegung.gewicht_kg, 14980);
    EXPECT_EQ(t->waegung.waage_nummer(), "A00012");
    EXPECT_EQ(t->waegung.tag, 20261201);
    EXPECT_EQ(t->bediener, "Mei er");
}

TEST(Tara, KeineTaraZeilen)
{
    // Each line breaks one rule: nothing at all, no weighing, no operator field, no plate, a text
    // that is no weighing, a negative weight. The last shows that a line already marked by
    // Tarazeile can't be stored as a tare again.
    for (const std::string z : {std::string(""), std::string("AB-CD 123"), "AB-CD 123\t" + kLeer,
                                "\t" + kLeer + "\tMeier", std::string("AB\tkeine Wägung\tMeier"),
                                std::string("AB\t01.12.2026 07:10      -120 kg (A00012)\tMeier"),
                                "AB\t" + Tarazeile(kLeer) + "\tMeier"})
        EXPECT_FALSE(Tara_lesen(z)) << z;
}

TEST(Tara, TagPlusUeberMonatUndJahr)
{
    // A day is a number of the form year, month, day, so plain addition fails at a month's end:
    // 20261215 plus 30 would be 20261245, where the calendar gives 20270114.
    EXPECT_EQ(Tag_plus(20261201, 29), 20261230);
    EXPECT_EQ(Tag_plus(20261215, 30), 20270114);
    EXPECT_EQ(Tag_plus(20280215, 14), 20280229); // leap year
    EXPECT_EQ(Tag_plus(20270215, 14), 20270301);
    EXPECT_EQ(Tag_plus(20270301, -1), 20270228);
    EXPECT_EQ(Tag_Text(20270114), "14.01.2027");
}

struct Gueltigkeitsfall {
    const char* name;
    Zeilen datei;
    Tag heute;
    int tage;
    // Empty when no tare may be offered.
    std::optional<std::string> erwartet; // the weighing line offered
};

class TaraGueltigkeit : public ::testing::TestWithParam<Gueltigkeitsfall> {};

TEST_P(TaraGueltigkeit, Angebot)
{
    const Gueltigkeitsfall& f = GetParam();
    // The day of weighing counts as the first valid day. With 30 days, a tare of 1 December holds
    // up to and including 30 December; with one day it has expired on 2 December. A tare dated
    // after today isn't offered either.
    const auto t = Gueltige_Tara(f.datei, "AB-CD 123", f.heute, f.tage);
    // Stops the test when only one side has a value; otherwise the line below could read an empty
    // erwartet.
    ASSERT_EQ(t.has_value(), f.erwartet.has_value()) << f.name;
    if (t)
        EXPECT_EQ(t->zeile, *f.erwartet) << f.name;
}

const std::string kNeu = "20.12.2026 06:55     15020 kg (A00031)";

// In the replaced case today is 15 January 2027: the old tare ended on 30 December, while the new
// one of 20 December holds until 18 January. Only a real replacement can pass there.
INSTANTIATE_TEST_SUITE_P(
    Tabelle, TaraGueltigkeit,
    ::testing::Values(
        Gueltigkeitsfall{"heute genommen", register_mit("AB-CD 123", kLeer), 20261201, 30, kLeer},
        Gueltigkeitsfall{"letzter gueltiger Tag", register_mit("AB-CD 123", kLeer), 20261230, 30, kLeer},
        Gueltigkeitsfall{"abgelaufen", register_mit("AB-CD 123", kLeer), 20261231, 30, std::nullopt},
        Gueltigkeitsfall{"ein Tag gueltig, am Folgetag abgelaufen", register_mit("AB-CD 123", kLeer), 20261202,
                         1, std::nullopt},
        Gueltigkeitsfall{"Datum in der Zukunft", register_mit("AB-CD 123", kLeer), 20261130, 30, std::nullopt},
        Gueltigkeitsfall{"ersetzt: die neue gilt",
                         Tara_eintragen(register_mit("AB-CD 123", kLeer), "AB-CD 123", kNeu, "Schulz"), 20270115,
                         30, kNeu},
        Gueltigkeitsfall{"geloescht", Tara_entfernen(register_mit("AB-CD 123", kLeer), "AB-CD 123"), 20261201, 30,
                         std::nullopt},
        Gueltigkeitsfall{"anderes Kennzeichen", register_mit("AB-CD 1234", kLeer), 20261201, 30, std::nullopt},
        Gueltigkeitsfall{"kaputte Zeile daneben", Zeilen{"Unsinn", Tara_Dateizeile("AB-CD 123", kLeer, "M")},
                         20261201, 30, kLeer}),
    [](const auto& info) {
        // GoogleTest accepts only ASCII letters, digits and underscores in these names, so blanks,
        // commas and colons of the case names are replaced. Two case names must not become equal
        // by this, as the names have to be unique.
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(Tara, ErsetzenUndLoeschenBehaltenAndereZeilen)
{
    // "Unsinn" can't be read as a tare. Replacing and deleting must carry such a line along
    // untouched, while Taraliste leaves it out: two lines remain at the end, but one tare.
    Zeilen d = {"Unsinn", Tara_Dateizeile("XY-Z 9", kLeer, "M"), Tara_Dateizeile("AB-CD 123", kLeer, "M")};
    d = Tara_eintragen(d, "AB-CD 123", kNeu, "S");
    EXPECT_EQ(d, (Zeilen{"Unsinn", Tara_Dateizeile("XY-Z 9", kLeer, "M"), Tara_Dateizeile("AB-CD 123", kNeu, "S")}));
    d = Tara_entfernen(d, "XY-Z 9");
    EXPECT_EQ(d, (Zeilen{"Unsinn", Tara_Dateizeile("AB-CD 123", kNeu, "S")}));
    EXPECT_EQ(Taraliste(d).size(), 1u);
}

TEST(Tara, RegisterInDerDatei)
{
    TempDir dir;
    std::filesystem::create_directories(dir / pfad::Daten);
    // A register file that doesn't exist yet reads as an empty register, not as an error.
    EXPECT_TRUE(Tararegister_lesen(dir.pfad()).empty());
    Tararegister_schreiben(dir.pfad(), register_mit("AB-CD \xC4 1", kLeer));
    EXPECT_EQ(datei_lesen(dir / pfad::Tara), "AB-CD \xC4 1\t" + kLeer + "\tMeier\r\n");
}

TEST(Tara, GescheitertesSchreibenLaesstDieAlteDatei)
{
    TempDir dir;
    std::filesystem::create_directories(dir / pfad::Daten);
    Tararegister_schreiben(dir.pfad(), register_mit("AB-CD 123", kLeer));
    const std::string vorher = datei_lesen(dir / pfad::Tara);
    for (const Dateieingriff& fehler : {volle_platte("Tara.txt", 10), sichern_scheitert("Tara.txt")}) {
        // The fault lasts for one round of the loop, so the second kind of failure starts without
        // the first. The new content is built from the register as it stands on disk, which must
        // still be the old one.
        Eingriff e(fehler);
        EXPECT_THROW(Tararegister_schreiben(dir.pfad(), Tara_eintragen(Tararegister_lesen(dir.pfad()), "AB-CD 123",
                                                                       kNeu, "S")),
                     DateiFehler);
        EXPECT_EQ(datei_lesen(dir / pfad::Tara), vorher);
    }
    // The directory iterator lists hidden files as well, so a leftover temporary file would raise
    // the count above the one for the register.
    std::size_t dateien = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / pfad::Daten))
        ++dateien;
    EXPECT_EQ(dateien, 1u); // no temporary file left behind
}

// Sets up a yard with another plate inside, an empty plate register, a stored tare and the input
// for one weighing. The folders are made before the lists that go into them.
class Einmalwaegung : public ::testing::Test {
protected:
    Einmalwaegung()
    {
        std::filesystem::create_directories(dir / pfad::Daten);
        std::filesystem::create_directories(dir / pfad::Wiegescheine);
        zeilen_schreiben(dir / pfad::Hofliste, {"XY-Z 9", " 14.12.2026 08:10     12340 kg (A00011)"});
        zeilen_schreiben(dir / pfad::Kennzeichen, {});
        tara = *Tara_lesen(Tara_Dateizeile("AB-CD 123", kLeer, "Meier"));
        // The input is marked as a first weighing, yet the ticket comes out as "(2)": with the
        // tare as its other weighing the visit is complete at once.
        e.erstwaegung = true;
        e.kennzeichen = "AB-CD 123";
        e.details = {"Spedition", "Kunde", "Kies", "Fahrt von  nach "};
        e.stempel = "14.12.2026 13:05";
        e.daten = "  38460 kg00042";
        e.waage = 'A';
    }
    TempDir dir;
    Tara tara;
    Waegeeingabe e;
};

TEST_F(Einmalwaegung, ZweitwaegescheinMitPTOhneHofliste)
{
    const std::string hof = datei_lesen(dir / pfad::Hofliste);
    // The net is 38460 less the stored 14980, which is 23480 kg. In the ticket the tare takes the
    // place of the first weighing, marked PT and with its own old date; today's line follows as
    // the second.
    const Waegeergebnis r = Einmalwaegung_festhalten(dir.pfad(), e, tara);
    EXPECT_TRUE(r.einmal);
    EXPECT_EQ(r.netto, " 23480 kg E");
    EXPECT_EQ(r.schein.filename().string(), "2026.12.14 13-05 (2) AB-CD 123.txt");
    EXPECT_EQ(datei_lesen(r.schein), "AB-CD 123\r\nSpedition\r\nKunde\r\nKies\r\nFahrt von  nach \r\n" + kLeer
                                         + " PT\r\n14.12.2026 13:05     38460 kg (A00042)\r\n");
    EXPECT_EQ(datei_lesen(dir / pfad::Hofliste), hof);
    EXPECT_NE(datei_lesen(dir / pfad::Kennzeichen).find("AB-CD 123"), std::string::npos);

    // Every reader of the ticket model sees a completed visit with the tare marked.
    const Wiegeschein s = Wiegeschein_lesen(r.schein);
    // Has to stop the test on failure, since erst and zweit are dereferenced below.
    ASSERT_TRUE(s.gueltig()) << s.fehler;
    EXPECT_TRUE(s.einmalwaegung());
    EXPECT_TRUE(s.erst->gespeicherte_tara);
    EXPECT_FALSE(s.zweit->gespeicherte_tara);
    EXPECT_EQ(s.erst->waage_nummer(), "A00012");
    EXPECT_EQ(s.netto_kg(), 23480);
    EXPECT_EQ(s.netto_text(), " 23480 kg E");
}

TEST_F(Einmalwaegung, GescheiterterScheinHinterlaesstNichts)
{
    const std::string reg = datei_lesen(dir / pfad::Kennzeichen);
    {
        // The failing write is that of the register, not of the ticket. Afterwards neither may
        // show a trace: the register keeps its text and the ticket folder is empty. The braces
        // lift the fault before the files are looked at.
        Eingriff f(volle_platte("Kennzeichen.txt", 5));
        EXPECT_ANY_THROW(Einmalwaegung_festhalten(dir.pfad(), e, tara));
    }
    EXPECT_EQ(datei_lesen(dir / pfad::Kennzeichen), reg);
    EXPECT_TRUE(std::filesystem::is_empty(dir / pfad::Wiegescheine));
}

struct Mindestlastfall {
    const char* erste;
    const char* zweite;
    bool unter;
};

TEST(Mindestlast, NettoGegenDieWaage)
{
    // The cases show 400 as the limit for scale A and 1000 for scale B. Reaching the limit is
    // enough: 12340 less 11940 is exactly 400 and not under it, while 399 is. The same way 900 is
    // too little on B.
    const Mindestlasten m{400, 1000};
    const Mindestlastfall faelle[] = {
        {"14.12.2026 08:10     12340 kg (A00011)", "14.12.2026 09:10     11941 kg (A00012)", true},  // 399
        {"14.12.2026 08:10     12340 kg (A00011)", "14.12.2026 09:10     11940 kg (A00012)", false}, // 400
        {"14.12.2026 08:10     12340 kg (B)", "14.12.2026 09:10     11440 kg (B)", true},            // 900 on B
        {"14.12.2026 08:10     12340 kg (B)", "14.12.2026 09:10     11340 kg (B)", false},
        {"14.12.2026 08:10       100 kg (A)", "", false}, // first weighing: no net
    };
    for (const auto& f : faelle) {
        Zeilen z = {"P", "H", "K", "M", "Z", f.erste};
        // Without a second line the ticket keeps six lines and stands for a first weighing, which
        // has no net to compare.
        if (*f.zweite)
            z.push_back(f.zweite);
        EXPECT_EQ(Unter_Mindestlast(Wiegeschein_aus_Zeilen(z), m), f.unter) << f.erste << " / " << f.zweite;
    }
}

} // namespace
