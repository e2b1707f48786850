// Full disks, torn yard lists, planted links and taken ticket names, met
// through the windows.
#include "weighing_fixture.h"
#include "../files/fault_injection.h"

#include <cerrno>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One vehicle in the yard list: the registration on a line of its own, then the weighing indented
// by one blank, both ended by CR LF.
const std::string kAB = "AB 1\r\n 14.12.2026 13:05       980 kg (A)\r\n";
const char* const kScheinAB = "Wiegescheine/2026.12.14 13-05 (1) AB 1.txt";

class Absicherung : public Waegetest {
protected:
    // The disk stays full as long as this holds a value, and reset() makes room again. The helper
    // below needs the leading :: to reach the free function of the same name instead of calling
    // itself.
    std::optional<Eingriff> platte_;

    // From now on writes to `name` take `rest` more bytes; then the disk is full.
    void volle_platte(const std::string& name, std::size_t rest) { platte_.emplace(::volle_platte(name, rest)); }
    // Gives bare file names, sorted because a directory is read in no fixed order and the tests
    // compare whole lists.
    std::vector<std::string> eintraege(const char* ordner)
    {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(dir / ordner))
            r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
};

TEST_F(Absicherung, AFullDiskDuringTheYardListAppendLeavesTheYardListAsItWas)
{
    erstwaegung("AB 1", 980);
    const auto daten_vorher = eintraege("Daten");
    // The entry for CD 2 is 42 bytes long, 6 for the first line and 36 for the second, so 20 bytes
    // break the write in the middle of the weighing line.
    volle_platte("Hofliste.txt", 20);
    erstwaegung("CD 2", 460);

    ASSERT_EQ(boxtexte("fehler").size(), 1u);
    EXPECT_TRUE(boxtexte("fehler")[0].contains("Daten/Hofliste.txt")) << boxtexte("fehler")[0].toStdString();
    EXPECT_TRUE(boxtexte("fehler")[0].contains("kein Speicherplatz mehr"));
    EXPECT_EQ(datei("Daten/Hofliste.txt"), kAB) << "byte for byte as before";
    EXPECT_EQ(eintraege("Daten"), daten_vorher) << "no temporary file stays";
    // CD 2 has no ticket either, since its weighing was not recorded.
    EXPECT_EQ(eintraege("Wiegescheine"), std::vector<std::string>{"2026.12.14 13-05 (1) AB 1.txt"});

    // The vehicle that was not recorded is not offered for a second weighing.
    platte_.reset();
    klick("Button_zurueck");
    klick("Button_Zweitw");
    auto* combo = c<QComboBox>("ComboBox_KennZ");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), "AB 1");
}

TEST_F(Absicherung, AFullDiskDuringTheTicketLeavesNoTicketAndNoTemporaryFile)
{
    // The weighing line alone is longer than 30 bytes, so the ticket cannot be completed.
    volle_platte("2026.12.14 13-05 (1) AB 1.txt", 30);
    erstwaegung("AB 1", 980);
    ASSERT_EQ(boxtexte("fehler").size(), 1u);
    EXPECT_TRUE(boxtexte("fehler")[0].contains("Wiegescheine/2026.12.14 13-05 (1) AB 1.txt"));
    EXPECT_TRUE(eintraege("Wiegescheine").empty());
}

TEST_F(Absicherung, AYardListWithoutFinalLineEndKeepsTheNextVehicleApart)
{
    // Cuts off the last CR LF, as a torn write would leave it.
    std::ofstream(dir / "Daten/Hofliste.txt", std::ios::binary) << kAB.substr(0, kAB.size() - 2);
    erstwaegung("CD 2", 460);
    // The missing line end has to be added first, or "CD 2" would hang on the weighing line of AB
    // 1 and both vehicles would be spoilt.
    EXPECT_EQ(datei("Daten/Hofliste.txt"), kAB + "CD 2\r\n 14.12.2026 13:05       460 kg (A)\r\n");

    // 600 seconds turn 13:05 into 13:15, the time in the second ticket's name.
    uhr.zeit = uhr.zeit.addSecs(600);
    zweitwaegung("CD 2", 14460);
    EXPECT_EQ(text("Label_NettoGew"), " 14000 kg E");
    // 14460 - 460 = 14000 kg, and CD 2 has left the yard; AB 1 stays with its line end mended.
    EXPECT_EQ(datei("Daten/Hofliste.txt"), kAB);
    EXPECT_TRUE(fs::exists(dir / "Wiegescheine/2026.12.14 13-15 (2) CD 2.txt"));
}

TEST_F(Absicherung, ALinkAtAWorkFileEndsTheHandlerWithAnErrorNamingIt)
{
    const struct {
        const char* link;
        const char* gezeigt;
    } faelle[] = {
        {kScheinAB, "2026.12.14 13-05 (1) AB 1.txt"},
        {"Daten/Kennzeichen_alt.txt", "Daten/Kennzeichen_alt.txt"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.link);
        const fs::path draussen = dir / "draussen.txt";
        zeilen_schreiben(draussen, {"fremd"});
        // Has to be made before the weighing, and the name must still be free, as create_symlink
        // throws if it exists. It is free in both passes because no weighing has been stored yet.
        fs::create_symlink(draussen, dir / f.link);
        dialogs.boxen.clear();
        erstwaegung("AB 1", 980);
        ASSERT_EQ(boxtexte("fehler").size(), 1u);
        const QString m = boxtexte("fehler")[0];
        EXPECT_TRUE(m.contains(QString::fromUtf8(f.gezeigt)) && m.contains(QStringLiteral("Verknüpfung")))
            << m.toStdString();
        // Nothing was written through the link, and the link was not replaced by a file either.
        EXPECT_EQ(datei_lesen(draussen), "fremd\r\n");
        EXPECT_TRUE(fs::is_symlink(dir / f.link));
        // Clears the way for the next case, which is to meet only its own link.
        fs::remove(dir / f.link);
    }
}

TEST_F(Absicherung, ATakenTicketNameGetsASuffixAndNoWeighingIsLost)
{
    // The clock stands still, so all three weighings ask for the same ticket name; only the
    // weights tell them apart.
    erstwaegung("AB 1", 980);
    erstwaegung("AB 1", 990);
    erstwaegung("AB 1", 1000);
    EXPECT_EQ(eintraege("Wiegescheine"),
              (std::vector<std::string>{"2026.12.14 13-05 (1) AB 1.txt", "2026.12.14 13-05 (1) AB 1_2.txt",
                                        "2026.12.14 13-05 (1) AB 1_3.txt"}));
    // Index 5 is the weighing line. The first ticket must still hold its own 980 and not the
    // weight of a later one.
    EXPECT_EQ(zeilen_lesen(dir / kScheinAB)[5], "14.12.2026 13:05       980 kg (A)");
    EXPECT_EQ(zeilen_lesen(dir / "Wiegescheine/2026.12.14 13-05 (1) AB 1_3.txt")[5],
              "14.12.2026 13:05      1000 kg (A)");
    EXPECT_TRUE(boxtexte("fehler").empty());
}

TEST_F(Absicherung, AWeighingIsStoredWholeOrNotAtAll)
{
    // Every write of the recording, for both kinds of weighing.
    const struct {
        bool zweite;
        const char* datei;  // the write that fails
        const char* gezeigt; // how the error box names it
    } faelle[] = {
        {false, "2026.12.14 13-05 (1) CD 2.txt", "Wiegescheine/2026.12.14 13-05 (1) CD 2.txt"},
        {false, "Kennzeichen_alt.txt", "Daten/Kennzeichen_alt.txt"},
        {false, "Kennzeichen.txt", "Daten/Kennzeichen.txt"},
        {false, "Hofliste.txt", "Daten/Hofliste.txt"},
        {true, "2026.12.14 13-05 (2) AB 1.txt", "Wiegescheine/2026.12.14 13-05 (2) AB 1.txt"},
        {true, "Kennzeichen_alt.txt", "Daten/Kennzeichen_alt.txt"},
        {true, "Kennzeichen.txt", "Daten/Kennzeichen.txt"},
        {true, "Hofliste_alt.txt", "Daten/Hofliste_alt.txt"},
        {true, "Hofliste.txt", "Daten/Hofliste.txt"},
    };
    erstwaegung("ZZ 9", 700); // stays inside, so no rewrite of the yard list is empty
    // The rows with a second weighing need this vehicle inside.
    erstwaegung("AB 1", 980);
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.zweite ? "second weighing, " : "first weighing, ") + f.datei);
        // Taken anew in each pass, since every pass ends with stored weighings that change the
        // registry and add tickets.
        const std::string hof = datei("Daten/Hofliste.txt"), reg = datei("Daten/Kennzeichen.txt");
        const auto scheine = eintraege("Wiegescheine");
        dialogs.boxen.clear();
        // With no byte left the named file fails on its first write, so whatever was written
        // before it has to be taken back.
        volle_platte(f.datei, 0);
        if (f.zweite)
            zweitwaegung("AB 1", 14980);
        else
            erstwaegung("CD 2", 460);

        ASSERT_EQ(boxtexte("fehler").size(), 1u);
        EXPECT_TRUE(boxtexte("fehler")[0].contains(QString::fromUtf8(f.gezeigt))) << boxtexte("fehler")[0].toStdString();
        EXPECT_EQ(datei("Daten/Hofliste.txt"), hof) << "undone";
        EXPECT_EQ(datei("Daten/Kennzeichen.txt"), reg) << "undone";
        EXPECT_EQ(eintraege("Wiegescheine"), scheine) << "no ticket without its weighing";
        // Nothing may look like a finished weighing: no print question and no second weight or
        // net.
        for (const char* n : {"Button_Ja", "Button_nein", "Label_WKdrucken", "Label_ZW", "Label_ZW_Dat_Gew",
                              "Label_Netto", "Label_NettoGew"})
            EXPECT_FALSE(zu_sehen(n)) << n;
        EXPECT_TRUE(zu_sehen("Button_wiegen")) << "weighing is offered again";
        EXPECT_TRUE(c("Edit_Halter")->isEnabled());

        // With room on the disk again the same screen stores it.
        platte_.reset();
        dialogs.boxen.clear();
        // Only the button is pressed; the registration and weight from the failed attempt must
        // still be there.
        klick("Button_wiegen");
        EXPECT_TRUE(boxtexte("fehler").empty());
        EXPECT_TRUE(zu_sehen("Button_Ja"));
        EXPECT_EQ(eintraege("Wiegescheine").size(), scheine.size() + 1);
        if (f.zweite) {
            // 14980 - 980 = 14000.
            EXPECT_EQ(text("Label_NettoGew"), " 14000 kg E");
            // Each pass has to leave the yard as it found it, with ZZ 9 and AB 1 inside and CD 2
            // outside, or the next one would start a weighing that does not fit.
            erstwaegung("AB 1", 980); // back in for the next case
        } else {
            zweitwaegung("CD 2", 460); // out again
        }
    }
}

} // namespace
