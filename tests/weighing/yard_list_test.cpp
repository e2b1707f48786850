/*
 * Checks the yard list functions on lines held in memory, without touching a file. The list is a
 * flat sequence in which a plate line is followed by its detail line, and details begin with a
 * blank. One shared sample with repeats, blank lines and stray text feeds the listing, lookup and
 * removal tests. The window test uses its own lines, because there column widths matter.
 */
#include "weighing/yard_list.h"

#include <gtest/gtest.h>

namespace {

const Zeilen kDatei = {
    "AB-C 1",
    " 14.12.2026 13:05      980 kg (A)",
    "",
    "X-Y 22   ",
    " 14.12.2026 13:10    12340 kg (B)",
    "   ",
    "\tKOMISCH",
    "AB-C 1",
    " 14.12.2026 14:00      460 kg (A)",
    "ab-c 1",
    " 14.12.2026 14:30      100 kg (A)",
};

TEST(YardList, PlatesInFileOrderWithRepeats)
{
    EXPECT_EQ(Hofliste_Kennzeichen(kDatei), (Zeilen{"AB-C 1", "X-Y 22", "AB-C 1", "ab-c 1"}));
    EXPECT_TRUE(Hofliste_Kennzeichen({}).empty());
}

TEST(YardList, LastRecordWinsAndComparisonIsExact)
{
    EXPECT_EQ(Hofliste_Erstwaegung(kDatei, "AB-C 1"), "14.12.2026 14:00      460 kg (A)");
    EXPECT_EQ(Hofliste_Erstwaegung(kDatei, "X-Y 22"), "14.12.2026 13:10    12340 kg (B)");
    EXPECT_EQ(Hofliste_Erstwaegung(kDatei, "ab-c 1"), "14.12.2026 14:30      100 kg (A)");
    EXPECT_EQ(Hofliste_Erstwaegung(kDatei, "AB-C"), std::nullopt);
    EXPECT_EQ(Hofliste_Erstwaegung({"NUR"}, "NUR"), "") << "a plate line at the end reads an empty line";
}

TEST(YardList, RemovalTakesEveryRecordOfThePlateAndKeepsTheRest)
{
    // Both records of the plate go, each with its detail line. Kept lines lose trailing blanks:
    // "X-Y 22   " becomes "X-Y 22", and "   " becomes a single blank.
    EXPECT_EQ(Hofliste_ohne(kDatei, "AB-C 1"),
              (Zeilen{"", "X-Y 22", " 14.12.2026 13:10    12340 kg (B)", " ", "\tKOMISCH", "ab-c 1",
                      " 14.12.2026 14:30      100 kg (A)"}));
}

TEST(YardList, WindowLines)
{
    const Zeilen datei = {
        " 01.01.2026 00:00        0 kg (A)", // detail before any plate: shown without a plate
        "ABCDEFGHIJKLMNO",
        " 14.12.2026 13:05      980 kg (A)",
        "ABCDEFGHIJKLMNOPQ",
        " 14.12.2026 13:06      980 kg (B12345)",
        "OHNE DETAIL",
        "   ",
        "\x01" "X",
        "K 1",
        " 14.12.2026 13:07      980 kg (A)",
    };
    // The plate fills 15 columns, cut or padded, and the detail's own blank separates the two: 17
    // letters lose their last two, "K 1" gets 12 blanks. Plates without a detail do not appear.
    EXPECT_EQ(Hofliste_Anzeige(datei), (Zeilen{
                                           " 01.01.2026 00:00        0 kg (A)",
                                           "ABCDEFGHIJKLMNO 14.12.2026 13:05      980 kg (A)",
                                           "ABCDEFGHIJKLMNO 14.12.2026 13:06      980 kg (B12345)",
                                           "K 1             14.12.2026 13:07      980 kg (A)",
                                       }));
    EXPECT_TRUE(Hofliste_Anzeige({}).empty());
}

} // namespace
