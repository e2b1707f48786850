/*
 * Runs the main window's timer handler by hand with a script of random numbers, so the simulated
 * weights of both scales can be predicted. Tests set the target and the weights directly, let
 * ticks pass and then read labels, colours and buttons. A simulated tick uses up four draws, so
 * the script is filled in groups of four. The last test switches the simulation off and checks
 * that zeroing then goes through the pending command while a tick draws nothing.
 */
#include "fixture.h"

#include <QTest>

namespace {

class Waagen : public Fenstertest {
protected:
    void SetUp() override
    {
        starten();
        // Draws left over from the start would shift the groups of four that follow.
        zufall.skript.clear();
    }
    // Ticks with draws of 0.5 each, so the random walk stands still.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            zufall.skript.insert(zufall.skript.end(), {0.5, 0.5, 0.5, 0.5});
            haupt().Timer1Timer();
        }
    }
};

TEST_F(Waagen, CreationSelectsScaleA)
{
    EXPECT_EQ(haupt().AktiveWaage, 'A');
    EXPECT_EQ(text("Label_AktWP"), "aktive Waage: \"A\"");
    for (const char* n : {"Label_GewichtA", "Label_Null_A", "Label_Still_A"})
        EXPECT_EQ(schriftfarbe(c(n)), QColor("yellow")) << n;
    for (const char* n : {"Label_GewichtB", "Label_Null_B", "Label_Still_B"})
        EXPECT_EQ(schriftfarbe(c(n)), QColor("aqua")) << n;
    EXPECT_EQ(schriftfarbe(c("Label_GewA")), QColor("black"));
}

TEST_F(Waagen, TargetOfEightSettlesAtZeroAndOffersTheZeroButton)
{
    haupt().SimZiel = 8;
    ticks(1);
    EXPECT_EQ(text("Label_GewichtA"), "      0 kg");
    EXPECT_EQ(text("Label_ComFehlerA"), "Simulation");
    EXPECT_EQ(text("Label_ComFehlerB"), "Simulation");
    EXPECT_TRUE(zu_sehen("Label_Null_A"));
    EXPECT_FALSE(zu_sehen("Label_Still_A")) << "the caption changed from ????? in this tick";
    // By now the weight has climbed to 7 or more, so the zero label goes, while the rounded
    // caption has stayed at 0 and counts as standstill.
    ticks(5);
    EXPECT_EQ(text("Label_GewichtA"), "      0 kg");
    EXPECT_FALSE(zu_sehen("Label_Null_A")) << "8 is not below 7";
    EXPECT_TRUE(zu_sehen("Label_Still_A"));
    EXPECT_TRUE(zu_sehen("Button_Null_A"));
    EXPECT_EQ(text("Label_IstGew"), "      0 kg");

    klick("Button_Null_A");
    EXPECT_EQ(haupt().SimGewichtA, 0);
    EXPECT_FALSE(zu_sehen("Button_Null_A"));
    // The lock falls by one per tick: 19 after the first, 1 after 18 more, and 0 in the 20th,
    // which shows the button again.
    EXPECT_EQ(haupt().NullSperreA, 20);
    ticks(1);
    EXPECT_TRUE(zu_sehen("Label_Null_A")) << "back near zero";
    ticks(18);
    EXPECT_FALSE(zu_sehen("Button_Null_A")) << "hidden for 19 ticks";
    ticks(1);
    EXPECT_TRUE(zu_sehen("Button_Null_A")) << "allowed again in the 20th tick";
}

TEST_F(Waagen, ZeroButtonRuleUsesTheUnroundedSignedValue)
{
    haupt().SimGewichtB = 50; // inactive, so it only walks (by 0 here)
    // Rounding turns 50 into the caption 40, yet the button stays hidden; at -300 it shows, so the
    // sign counts and not the distance from zero.
    ticks(2);
    EXPECT_EQ(text("Label_GewichtB"), "     40 kg");
    EXPECT_FALSE(zu_sehen("Button_Null_B"));
    haupt().SimGewichtB = -300;
    ticks(2);
    EXPECT_EQ(text("Label_GewichtB"), "   -300 kg");
    EXPECT_TRUE(zu_sehen("Button_Null_B"));
}

TEST_F(Waagen, StandstillCopyIsFrozenWhileJaIsShown)
{
    haupt().SimZiel = 1000;
    haupt().SimGewichtA = 1000;
    ticks(2);
    EXPECT_EQ(text("Label_IstGew"), "   1000 kg");
    // The print question stands, as after a stored weighing; the station reads its own state.
    haupt().station.verwiegung().Vorgang().Druckfrage = true;
    haupt().SimZiel = 2000;
    haupt().SimGewichtA = 2000;
    ticks(3);
    EXPECT_TRUE(zu_sehen("Label_Still_A"));
    EXPECT_EQ(text("Label_IstGew"), "   1000 kg");
    haupt().station.verwiegung().Vorgang().Druckfrage = false;
    ticks(1);
    EXPECT_EQ(text("Label_IstGew"), "   2000 kg");
}

TEST_F(Waagen, EveryLabelOfAPanelSelectsItsScale)
{
    for (const char* n : {"Label_GewichtB", "Label_Still_B", "Label_Null_B", "Label_GewB", "Panel_GewB"}) {
        // The other scale is made active before each click, so a label that ignored the click
        // could not pass on the previous round's result.
        haupt().Waage_A_aktiv();
        QTest::mouseClick(c(n), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(haupt().AktiveWaage, 'B') << n;
        EXPECT_EQ(schriftfarbe(c("Label_GewichtB")), QColor("yellow")) << n;
        EXPECT_EQ(schriftfarbe(c("Label_Still_A")), QColor("aqua")) << n;
        EXPECT_EQ(text("Label_AktWP"), "aktive Waage: \"B\"");
    }
    for (const char* n : {"Label_GewichtA", "Label_Still_A", "Label_Null_A", "Label_GewA", "Panel_GewA"}) {
        haupt().Waage_B_aktiv();
        QTest::mouseClick(c(n), Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(haupt().AktiveWaage, 'A') << n;
    }
}

TEST_F(Waagen, SelectingBCopiesItsWeightOnlyAtItsNextUpdate)
{
    haupt().SimZiel = 1000;
    haupt().SimGewichtA = 1000;
    haupt().SimGewichtB = 2000;
    ticks(2);
    EXPECT_EQ(text("Label_IstGew"), "   1000 kg");
    QTest::mouseClick(c("Panel_GewB"), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(text("Label_IstGew"), "   1000 kg");
    // The active scale is drawn towards the target. B is active now, so the target must equal its
    // 2000 for it to stand still.
    haupt().SimZiel = 2000;
    ticks(1);
    EXPECT_EQ(text("Label_IstGew"), "   2000 kg");
}

TEST_F(Waagen, FourDrawsPerTickInOrderAndTheInactiveScaleOnlyWalks)
{
    haupt().SimZiel = 0;
    // Draws one and two belong to A, three and four to B. B moves by 0.7 - 0.2 = 0.5; A, being
    // active, is also pulled to the target 0 and ends at half of 0.3 - 0.1.
    zufall.skript = {0.3, 0.1, 0.7, 0.2};
    haupt().Timer1Timer();
    EXPECT_DOUBLE_EQ(haupt().SimGewichtA, 0.1);
    EXPECT_DOUBLE_EQ(haupt().SimGewichtB, 0.5);
    EXPECT_TRUE(zufall.skript.empty());

    haupt().SimZiel = 45000;
    for (int i = 0; i < 10; ++i) {
        zufall.skript.insert(zufall.skript.end(), {0.5, 0.5, 0.9, 0.1});
        haupt().Timer1Timer();
    }
    // Ten steps of 0.9 - 0.1 = 0.8 make 8, added to the earlier 0.5; the target does not touch B.
    EXPECT_NEAR(haupt().SimGewichtB, 0.5 + 8.0, 1e-9);
    EXPECT_GT(haupt().SimGewichtA, 44900);
}

TEST_F(Waagen, ZeroButtonOfTheOtherScaleLeavesItNearZero)
{
    haupt().SimGewichtB = 33;
    klick("Button_Null_B");
    EXPECT_EQ(haupt().SimGewichtB, 0);
    EXPECT_EQ(haupt().NullSperreB, 20);
    EXPECT_EQ(haupt().Kommando, "") << "no command in simulation";
    ticks(3);
    EXPECT_EQ(haupt().SimGewichtB, 0);
}

} // namespace

namespace {

class WaagenLive : public Fenstertest {
protected:
    void SetUp() override { starten(); }
};

TEST_F(WaagenLive, WithTheSwitchOffZeroSetsThePendingCommandAndTheTickDrawsNothing)
{
    haupt().Simulation = false;
    haupt().Kommando = "ABS14.12.2026 13:05";
    haupt().SimGewichtA = 123;
    klick("Button_Null_A");
    EXPECT_EQ(haupt().Kommando, "A0") << "replaces the pending weighing command";
    EXPECT_EQ(haupt().SimGewichtA, 123);
    EXPECT_FALSE(zu_sehen("Button_Null_A"));
    EXPECT_EQ(haupt().NullSperreA, 20);

    // One draw is left as a probe: a simulation step would take it. The lock still counts down,
    // from 20 to 19.
    zufall.skript = {0.25};
    haupt().Timer1Timer();
    EXPECT_EQ(zufall.skript.size(), 1u) << "no simulation step";
    EXPECT_EQ(haupt().NullSperreA, 19);
}

} // namespace
