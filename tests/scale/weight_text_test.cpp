/*
 * Checks the weight text of a display and the arithmetic of the simulated scale. Gewicht_Text is
 * called on its own. Simulationsschritt changes the weight passed to it and returns the display,
 * with its random numbers given as arguments so that results are exact.
 */
#include "scale/weight_text.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(WeightText, Table)
{
    // The number fills seven columns and grows beyond them rather than being cut. 980 in t is
    // 0.98, so without decimals it shows 1.
    const struct {
        double wert;
        const char* einheit;
        unsigned stellen;
        const char* text;
    } faelle[] = {
        {0, "kg", 0, "      0 kg"},
        {-20, "kg", 0, "    -20 kg"},
        {980, "kg", 0, "    980 kg"},
        {1234567, "kg", 0, "1234567 kg"},
        {-123456, "kg", 0, "-123456 kg"},
        {12345678, "kg", 0, "12345678 kg"},
        {980, "t", 0, "      1 t"},
        {980, "t", 2, "   0.98 t"},
        {12.5, "kg", 1, "   12.5 kg"},
        {-0.4, "kg", 0, "      0 kg"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Gewicht_Text(f.wert, f.einheit, f.stellen), f.text) << f.wert;
}

TEST(WeightText, PointWhateverTheLocale)
{
    const char* alt = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the returned text.
    const std::string vorher = alt ? alt : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "de_DE");
    EXPECT_EQ(Gewicht_Text(1234.5, "kg", 1), " 1234.5 kg");
    std::setlocale(LC_NUMERIC, vorher.c_str());
}

TEST(Simulation, ShownWeightRoundsHalfToEvenMultipleOfTwenty)
{
    // 30 / 20 = 1.5 goes to the even 2, so 40; 50 / 20 = 2.5 also goes to 2.
    const struct {
        double wert;
        long long gezeigt;
    } faelle[] = {{10, 0}, {30, 40}, {50, 40}, {70, 80}, {-10, 0}, {-11, -20}, {9.99, 0}, {10.01, 20}, {44999, 45000}};
    for (const auto& f : faelle)
        EXPECT_EQ(Anzeige_runden(f.wert), f.gezeigt) << f.wert;
}

TEST(Simulation, StepWalksDriftsAndSetsZeroIndicatorFromTheUnroundedValue)
{
    double v = 0;
    Simulationsanzeige a = Simulationsschritt(v, false, 45000, 0.9, 0.1);
    EXPECT_DOUBLE_EQ(v, 0.8) << "the inactive scale only walks";
    EXPECT_TRUE(a.null);

    v = 100;
    a = Simulationsschritt(v, true, 20, 0.25, 0.75);
    // The walk adds 0.25 - 0.75, then the active scale goes half the way to its target: 59.75,
    // shown as 60.
    EXPECT_DOUBLE_EQ(v, (99.5 + 20) / 2);
    EXPECT_EQ(a.gewicht, 60);
    EXPECT_FALSE(a.null);

    const struct {
        double wert;
        bool null;
    } null_faelle[] = {{6.9, true}, {7, false}, {-6.9, true}, {-7, false}};
    for (const auto& f : null_faelle) {
        v = f.wert;
        EXPECT_EQ(Simulationsschritt(v, false, 0, 0.5, 0.5).null, f.null) << f.wert;
    }
}

TEST(Simulation, ActiveScaleReachesAnyTargetWithinTwentyTicks)
{
    // Each tick halves the distance, so 47999.9 shrinks to about 0.05 in 20 ticks; the walk of
    // 0.999 per tick leaves an offset just under 1.
    double v = 0;
    for (int i = 0; i < 20; ++i)
        Simulationsschritt(v, true, 47999.9, 0.999, 0.0);
    EXPECT_NEAR(v, 47999.9, 1.0);
}
