/*
 * Drives the main window as a logged-in operator and checks which controls each step shows, hides,
 * enables or clears. Clicks and typed text go in through the fixture's helpers, and results are
 * read from labels, lists and the visibility of widgets. The paths covered run from the idle
 * screen into the first or second weighing and back, then on to the separate windows.
 */
#include "fixture.h"

#include "gui/Unit_WSchein.h"
#include "gui/Unit_Hoflist.h"

#include <QTest>

namespace {

class Bildschirm : public Fenstertest {
protected:
    void SetUp() override
    {
        starten();
        anmelden();
    }
    QStringList liste()
    {
        QStringList r;
        auto* cb = c<QComboBox>("ComboBox_KennZ");
        for (int i = 0; i < cb->count(); ++i)
            r << cb->itemText(i);
        return r;
    }
};

const char* const kRechteKnoepfe[] = {"Button_Erstw", "Button_Zweitw", "Button_Hofliste", "Button_WScheine"};

TEST_F(Bildschirm, IdleScreenFollowsTheRights)
{
    // Only the digit 1 grants a right: the last row puts 2 where a 1 opens buttons in the rows
    // above, and nothing appears.
    const struct {
        const char* rechte;
        bool erst, zweit, hof, scheine;
    } faelle[] = {
        {"00000000", false, false, false, false},
        {"01000001", true, false, false, true},
        {"11111111", true, true, true, true},
        {"10110000", false, true, true, false},
        {"02220002", false, false, false, false},
    };
    for (const auto& f : faelle) {
        haupt().Rechte = f.rechte;
        haupt().Grundstellung();
        const bool erwartet[] = {f.erst, f.zweit, f.hof, f.scheine};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(zu_sehen(kRechteKnoepfe[i]), erwartet[i]) << f.rechte << " " << kRechteKnoepfe[i];
            // A missing right hides the button but leaves it enabled.
            EXPECT_TRUE(c(kRechteKnoepfe[i])->isEnabled());
        }
        EXPECT_EQ(text("Label_Unterprogramm"), "");
    }
}

TEST_F(Bildschirm, FirstWeighingPlateEntry)
{
    zufall.skript = {0.5, 0.5}; // the idle target first, then the weighing target
    klick("Button_Erstw");
    EXPECT_DOUBLE_EQ(haupt().SimZiel, 22500) << "the first-weighing target replaces the idle one";
    EXPECT_EQ(text("Label_Unterprogramm"), "Erstwägung");
    EXPECT_TRUE(zu_sehen("Button_Erstw"));
    // The pressed button stays as a disabled heading, while the other weighing's button goes away.
    EXPECT_FALSE(c("Button_Erstw")->isEnabled());
    EXPECT_FALSE(zu_sehen("Button_Zweitw"));
    EXPECT_TRUE(haupt().Erstwaegung_aktiv());
    for (const char* n : {"Button_zurueck", "Label_Kennzeichen", "Edit_Kennzeichen", "Button_Hofliste"})
        EXPECT_TRUE(zu_sehen(n)) << n;
    EXPECT_FALSE(zu_sehen("ComboBox_KennZ"));

    // Two characters are not enough for the check button, the third brings it.
    tippen("Edit_Kennzeichen", "AB");
    EXPECT_FALSE(zu_sehen("Button_KennzP"));
    tippen("Edit_Kennzeichen", "AB-");
    EXPECT_TRUE(zu_sehen("Button_KennzP"));
    tippen("Edit_Kennzeichen", "AB");
    EXPECT_TRUE(zu_sehen("Button_KennzP")) << "back to two characters leaves the screen as it was";

    klick("Button_zurueck");
    // Going back picks a new idle target, which lies below 9 instead of at 22500.
    EXPECT_LT(haupt().SimZiel, 9);
    EXPECT_FALSE(zu_sehen("Edit_Kennzeichen"));
    EXPECT_EQ(text("Edit_Kennzeichen"), "");
    EXPECT_FALSE(zu_sehen("Button_KennzP"));
    EXPECT_TRUE(c("Button_Erstw")->isEnabled());
    EXPECT_TRUE(zu_sehen("Button_Zweitw"));
}

TEST_F(Bildschirm, PlateSetToTheTextItHoldsChangesNothing)
{
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "AB-C 1");
    c("Label_Halter")->setVisible(true); // as after the plate check
    // Setting equal text is no change, so the label shown by hand must survive; the next call adds
    // a character and hides it.
    tippen("Edit_Kennzeichen", "AB-C 1");
    EXPECT_TRUE(zu_sehen("Label_Halter"));
    tippen("Edit_Kennzeichen", "AB-C 12");
    EXPECT_FALSE(zu_sehen("Label_Halter"));
}

TEST_F(Bildschirm, NeinResetsTheScreenButKeepsTheExtraText)
{
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "AB-C 1");
    tippen("Edit_Halter", "Meier");
    tippen("Edit_Zusatz", "Fahrt 7");
    // No weighing has been made here, so the button is shown by hand to make it clickable.
    c("Button_nein")->setVisible(true);
    klick("Button_nein");
    EXPECT_EQ(text("Edit_Halter"), "");
    EXPECT_EQ(text("Edit_Zusatz"), "Fahrt 7");
    EXPECT_FALSE(zu_sehen("Button_nein"));
    EXPECT_FALSE(zu_sehen("Edit_Zusatz"));
}

TEST_F(Bildschirm, SecondWeighingListsTheYardListPlatesInFileOrder)
{
    // Nine lines give three entries: weighing lines start with a blank and are passed over, as are
    // the empty line, the blank line and the one with a control character. "XY 9" loses its
    // trailing blanks, and a plate standing twice is listed twice.
    zeilen_schreiben(dir / "Daten/Hofliste.txt",
                     {"AB-C 1", " 14.12.2026 13:05      980 kg (A)", "", "   ", "XY 9  ",
                      " 14.12.2026 13:06      500 kg (B)", "\x01" "X", "AB-C 1", " 14.12.2026 13:07      700 kg (A)"});
    zufall.skript = {0.5, 0.5}; // the idle target first, then the weighing target
    klick("Button_Zweitw");
    EXPECT_DOUBLE_EQ(haupt().SimZiel, 24000);
    EXPECT_EQ(text("Label_Unterprogramm"), "Zweitwägung");
    EXPECT_FALSE(zu_sehen("Button_Erstw"));
    EXPECT_FALSE(c("Button_Zweitw")->isEnabled());
    EXPECT_TRUE(zu_sehen("ComboBox_KennZ"));
    EXPECT_FALSE(zu_sehen("Edit_Kennzeichen"));
    EXPECT_EQ(liste(), (QStringList{"AB-C 1", "XY 9", "AB-C 1"}));
    EXPECT_EQ(text("ComboBox_KennZ"), "") << "filling the list chooses nothing";

    // The list is read again on entering the second weighing, so the plates vanish with the file,
    // and a missing file raises no message.
    std::filesystem::remove(dir / "Daten/Hofliste.txt");
    klick("Button_zurueck");
    klick("Button_Zweitw");
    EXPECT_TRUE(liste().isEmpty());
    EXPECT_TRUE(dialogs.boxen.empty());
}

TEST_F(Bildschirm, ZusatzCaptionFillsTheExtraText)
{
    tippen("Edit_Zusatz", "alt");
    QTest::mouseClick(c("Label_Zusatz"), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(text("Edit_Zusatz"), "Fahrt von  nach ");
}

TEST_F(Bildschirm, WindowButtonsShowTheirWindowsModeless)
{
    klick("Button_Hofliste");
    EXPECT_TRUE(programm->Form_Hoflist->isVisible());
    EXPECT_FALSE(programm->Form_Hoflist->isModal());
    // The main window still takes clicks while the list is open; a second one leaves the list
    // shown instead of closing it.
    klick("Button_Hofliste");
    EXPECT_TRUE(programm->Form_Hoflist->isVisible());
    klick("Button_WScheine");
    EXPECT_TRUE(programm->Form_WSchein->isVisible());
    EXPECT_TRUE(haupt().isEnabled());
}

} // namespace
