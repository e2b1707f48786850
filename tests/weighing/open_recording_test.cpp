// The intent of a recording: read back as written, and refused when it is
// not whole or names a file outside the ticket folder.
#include "weighing/open_recording.h"

#include "../temp_dir.h"
#include "base/data_paths.h"
#include "weighing/plate_register.h"

#include <gtest/gtest.h>

namespace {

Offene_Waegung beispiel()
{
    Offene_Waegung w;
    w.schein = "2026.12.14 13-05 (2) AB-C 1_2.txt";
    w.erstwaegung = false;
    w.kennzeichen = "AB-C 1";
    w.stempel = "14.12.2026 13:05";
    w.daten = "   4300 kg00017";
    w.waage = 'B';
    w.live = true;
    w.bediener = "M\xFCller";
    w.hofliste_vorher = 123456;
    return w;
}

TEST(Offene_Waegung, ReadsBackWhatWasWritten)
{
    const auto w = Offene_Waegung_lesen(Offene_Waegung_Zeilen(beispiel()));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->schein, beispiel().schein);
    EXPECT_FALSE(w->erstwaegung);
    EXPECT_EQ(w->kennzeichen, "AB-C 1");
    EXPECT_EQ(w->stempel, "14.12.2026 13:05");
    EXPECT_EQ(w->daten, "   4300 kg00017");
    EXPECT_EQ(w->waage, 'B');
    EXPECT_TRUE(w->live);
    EXPECT_EQ(w->bediener, "M\xFCller");
    EXPECT_EQ(w->hofliste_vorher, 123456u);
}

TEST(Offene_Waegung, RefusesWhatIsNotWhole)
{
    const struct {
        const char* fall;
        const char* zeile;  // replaces the line of the same name
    } faelle[] = {
        {"a path", "Wiegeschein=../Daten/Passworte.BDX"},
        {"the folder itself", "Wiegeschein=.."},
        {"no name", "Wiegeschein="},
        {"unknown kind", "Art=3"},
        {"two scale codes", "Waage=AB"},
        {"unknown mode", "Betrieb=manuell"},
        {"size not a number", "Hofliste=12a"},
        {"size missing", "Hofliste="},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Zeilen z = Offene_Waegung_Zeilen(beispiel());
        const std::string name = std::string(f.zeile).substr(0, std::string(f.zeile).find('=') + 1);
        for (auto& zeile : z)
            if (zeile.rfind(name, 0) == 0)
                zeile = f.zeile;
        EXPECT_FALSE(Offene_Waegung_lesen(z));
    }
    Zeilen ohne = Offene_Waegung_Zeilen(beispiel());
    ohne.pop_back();
    EXPECT_FALSE(Offene_Waegung_lesen(ohne)) << "a line missing";
}

// A visit in one pass on a stored tare: completed into the register, never
// into the yard list, whose record of another visit of the plate stays.
TEST(Offene_Waegung, AOnePassVisitIsCompletedWithoutTheYardList)
{
    TempDir dir;
    const auto basis = dir.pfad();
    std::filesystem::create_directories(basis / pfad::Wiegescheine);
    std::filesystem::create_directories(basis / "Daten");
    Offene_Waegung w = beispiel();
    w.schein = "2026.12.14 13-05 (2) AB-C 1.txt";
    w.einmal = true;
    const auto gelesen = Offene_Waegung_lesen(Offene_Waegung_Zeilen(w));
    ASSERT_TRUE(gelesen);
    EXPECT_TRUE(gelesen->einmal);
    EXPECT_FALSE(gelesen->erstwaegung);

    const Zeilen hof = {"AB-C 1", " 14.12.2026 08:00     12000 kg (A00001)"};
    zeilen_schreiben(basis / pfad::Hofliste, hof);
    zeilen_schreiben(basis / pfad::Kennzeichen, {});
    zeilen_schreiben(basis / pfad::Wiegescheine / w.schein,
                     {"AB-C 1", "Spedition", "Kunde", "Kies", "", "01.12.2026 07:10     14980 kg (A00012) PT",
                      "14.12.2026 13:05      4300 kg (B00017)"});
    const Vollendung v = Waegung_vollenden(basis, *gelesen);
    EXPECT_TRUE(v.schein_da);
    EXPECT_EQ(v.zeile, "14.12.2026 13:05      4300 kg (B00017)");
    EXPECT_EQ(zeilen_lesen(basis / pfad::Hofliste), hof);
    EXPECT_NE(datei_lesen(basis / pfad::Kennzeichen).find("Spedition"), std::string::npos);
}

// A second weighing of another station's visit: the intent names that
// station and its ticket; completing it never touches this yard list, where
// the same plate may stand for a visit of this station.
TEST(Offene_Waegung, AnotherStationsVisitIsCompletedWithoutTheYardList)
{
    EXPECT_EQ(Offene_Waegung_Zeilen(beispiel()).size(), 9u) << "a lone gate's intent as before";
    Offene_Waegung w = beispiel();
    w.schein = "2026.12.14 13-05 (2) AB-C 1.txt";
    w.fremd_station = "Tor S\xFC" "d";
    w.fremd_schein = "2026.12.14 08-00 (1) AB-C 1.txt";
    const auto gelesen = Offene_Waegung_lesen(Offene_Waegung_Zeilen(w));
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(gelesen->fremd_station, "Tor S\xFC" "d");
    EXPECT_EQ(gelesen->fremd_schein, w.fremd_schein);
    Zeilen ohne_schein = Offene_Waegung_Zeilen(w);
    ohne_schein.pop_back();
    EXPECT_FALSE(Offene_Waegung_lesen(ohne_schein)) << "a station without its ticket";

    TempDir dir;
    const auto basis = dir.pfad();
    std::filesystem::create_directories(basis / pfad::Wiegescheine);
    std::filesystem::create_directories(basis / "Daten");
    const Zeilen hof = {"AB-C 1", " 14.12.2026 09:00     12000 kg (A00001)"};
    zeilen_schreiben(basis / pfad::Hofliste, hof);
    zeilen_schreiben(basis / pfad::Wiegescheine / w.schein,
                     {"AB-C 1", "Spedition", "Kunde", "Kies", "", "14.12.2026 08:00     14980 kg (A00012)",
                      "14.12.2026 13:05      4300 kg (B00017)"});
    const Vollendung v = Waegung_vollenden(basis, *gelesen);
    EXPECT_TRUE(v.schein_da);
    EXPECT_FALSE(v.geaendert);
    EXPECT_EQ(zeilen_lesen(basis / pfad::Hofliste), hof);
}

} // namespace
