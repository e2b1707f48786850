/*
 * Follows a cancellation from its tab-separated line to the printed copy. Single lines are parsed
 * first, then several lines become a Stornoliste that can be asked from the cancelled ticket and
 * from its replacement, then the list is read from disk. The last test turns such a list into
 * marks and lays them over a finished page, which must itself stay unchanged.
 */
#include "tickets/storno.h"

#include "../temp_dir.h"

#include <gtest/gtest.h>

namespace {

// The tab at the end belongs to the line: the fifth field, the replacement, is empty but must be
// there.
const std::string kGut = "2026.12.14 13-05 (1) AB-CD 123.txt\t2026-12-14 15:00:00\tMeier\tfalscher Kunde\t";

TEST(StornoFile, LineRoundTripsAndControlCharactersBecomeBlanks)
{
    // "d" is a hex digit, so the literal is split to keep it out of the escape before it.
    const Storno s{"2026.12.14 13-05 (1) AB-CD 123.txt", "2026-12-14 15:00:00", "M\xFCller",
                   "Kunde\tfalsch\r\nGr\xFC\x6E" "d", "2026.12.14 13-05 (1) AB-CD 123_2.txt"};
    const std::string zeile = Stornozeile(s);
    // The tab in the reason becomes one blank and CR LF two, so the line keeps its five fields.
    EXPECT_EQ(zeile, "2026.12.14 13-05 (1) AB-CD 123.txt\t2026-12-14 15:00:00\tM\xFCller\tKunde falsch  Gr\xFCnd\t"
                     "2026.12.14 13-05 (1) AB-CD 123_2.txt");
    const auto zurueck = Stornozeile_lesen(zeile);
    ASSERT_TRUE(zurueck);
    EXPECT_EQ(zurueck->grund, "Kunde falsch  Gr\xFCnd");
    EXPECT_EQ(zurueck->ersatz, s.ersatz);
}

TEST(StornoFile, DamagedLinesAreRefusedEachWithAWarningTheRestCounts)
{
    struct Fall {
        std::string zeile;
        bool gut;
    };
    const Fall faelle[] = {
        {kGut, true},
        {"a.txt\t2026-12-14 15:00:00\tM\tGrund\tb.txt", true},
        {"a.txt\t2026-12-14 15:00:00\tM\tGrund", false},             // four fields
        {"a.txt\t2026-12-14 15:00:00\tM\tGrund\tb.txt\tx", false},   // six fields
        {"a\t2026-12-14 15:00:00\tM\tGrund\t", false},               // no ticket name
        {"a.txt\t14.12.2026 15:00\tM\tGrund\t", false},              // other time format
        {"a.txt\t2026-12-14 15:00:0x\tM\tGrund\t", false},
        {"a.txt\t2026-12-14 15:00:00\tM\t   \t", false},             // no reason
        {"a.txt\t2026-12-14 15:00:00\tM\tGrund\tb", false},          // replacement no ticket
        {"a.txt\t2026-12-14 15:00:00\tM\tGrund\ta.txt", false},      // replaces itself
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Stornozeile_lesen(f.zeile).has_value(), f.gut) << f.zeile;

    const Stornoliste l = Stornos_aus_Zeilen({kGut, "kaputt", "", "a.txt\t2026-12-14 15:00:00\tM\tGrund\tb.txt",
                                              kGut});
    ASSERT_EQ(l.eintraege().size(), 2u);
    ASSERT_EQ(l.warnungen().size(), 2u);
    EXPECT_EQ(l.warnungen()[0], "Daten\\Storno.txt: Zeile 2 ist beschädigt und wird übergangen.");
    EXPECT_NE(l.warnungen()[1].find("Zeile 5"), std::string::npos);
    EXPECT_TRUE(l.storniert("2026.12.14 13-05 (1) AB-CD 123.txt"));
    EXPECT_EQ(l.storno("a.txt")->ersatz, "b.txt");
    // The lookup in reverse, from the replacement to the ticket it replaces; a ticket that
    // replaces none gives an empty text.
    EXPECT_EQ(l.ersetzt("b.txt"), "a.txt");
    EXPECT_EQ(l.ersetzt("a.txt"), "");
    EXPECT_FALSE(l.storniert("b.txt"));
}

TEST(StornoFile, MissingFileIsEmptyCrLfAndLoneLfBothRead)
{
    TempDir d;
    // Neither the folder Daten nor the file exists yet.
    EXPECT_TRUE(Stornos_lesen(d.pfad()).eintraege().empty());
    std::filesystem::create_directories(d / "Daten");
    zeilen_schreiben(d / "Daten/Storno.txt", {kGut});
    EXPECT_EQ(datei_lesen(d / "Daten/Storno.txt"), kGut + "\r\n");
    EXPECT_EQ(Stornos_lesen(d.pfad()).eintraege().size(), 1u);
}

} // namespace

namespace {

// The marks of a copy go into room the page leaves free: nothing of the
// page moves, and a copy without marks is the page itself.
TEST(CopyMarks, AddedToThePageWithoutMovingAnything)
{
    Wiegeschein_Daten d{"AB-CD 123", "Meier", "Kunde", "Kies", "14.12.2026 13:05      980 kg (A)",
                        "14.12.2026 13:40    12340 kg (A)", " 11360 kg E", "Zusatz", true};
    const Wiegeschein_Seite original = Wiegeschein_Seite_bilden(d, "Meier", "Gedruckt am: 14.12.2026 15:00:00");

    Wiegeschein_Seite ohne = original;
    Vermerke_anbringen(ohne, {});
    EXPECT_EQ(ohne.elemente, original.elemente);

    // The list gives four tickets four roles: a is cancelled, b replaces it, d is a double
    // completion, and c does not occur at all.
    Stornoliste l = Stornos_aus_Zeilen({"a.txt\t2026-12-14 15:00:00\tMeier\tfalscher Kunde\tb.txt"});
    l.hinzufuegen(Doppelabschluss{"d.txt", "2026-12-14 16:00:00", "Tor 2", "e.txt"});
    struct Fall {
        std::string schein;
        std::vector<std::string> neu;  // the texts added, in order
    };
    // The time is turned from 2026-12-14 to 14.12.2026 for print, and ticket names lose their
    // ".txt".
    const Fall faelle[] = {
        {"c.txt", {"Duplikat"}},
        {"a.txt", {"Duplikat", "STORNIERT", "am 14.12.2026 15:00:00 von Meier: falscher Kunde \x96 ersetzt durch Wiegeschein b"}},
        {"b.txt", {"Duplikat", "Ersatz f\xFCr Wiegeschein a"}},
        {"d.txt", {"Duplikat", "Doppelter Abschluss \x96 nicht zur Abrechnung", "abgeschlossen an Station \"Tor 2\": e"}},
    };
    for (const Fall& f : faelle) {
        Wiegeschein_Seite s = original;
        Vermerke_anbringen(s, Kopievermerke(l, f.schein));
        // ASSERT, because the loop below indexes the added elements by this count.
        ASSERT_EQ(s.elemente.size(), original.elemente.size() + f.neu.size()) << f.schein;
        // The page's own elements must come first and unchanged; marks are appended behind them.
        EXPECT_TRUE(std::equal(original.elemente.begin(), original.elemente.end(), s.elemente.begin())) << f.schein;
        for (std::size_t i = 0; i < f.neu.size(); ++i) {
            const Seitenelement& e = s.elemente[original.elemente.size() + i];
            EXPECT_EQ(e.text, f.neu[i]) << f.schein;
            // Clear of every element of the page: above the title, between the
            // print time and the plate row, or turned across the middle.
            if (e.winkel == 0)
                EXPECT_TRUE(e.y + e.groesse * 600 / 72 <= 700 || (e.y >= 1350 && e.y + e.groesse * 600 / 72 <= 1470))
                    << e.text;
            else
                EXPECT_EQ(e.winkel, 30);
        }
    }
    // A long reason is cut to fit, never spills over the page.
    l = Stornos_aus_Zeilen({"a.txt\t2026-12-14 15:00:00\tMeier\t" + std::string(200, 'x') + "\t"});
    Wiegeschein_Seite s = original;
    Vermerke_anbringen(s, Kopievermerke(l, "a.txt"));
    // The reason is in the mark added last. Its width is measured with the omission sign included,
    // so the cut must leave room for that sign.
    EXPECT_LE(Textbreite(s.elemente.back().text, s.elemente.back().groesse), 3800);
    EXPECT_EQ(s.elemente.back().text.back(), kAuslassung);
}

} // namespace
