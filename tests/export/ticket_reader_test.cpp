/*
 * Checks the reading side of the export: a weighing line is split into day, time, weight, scale
 * and number, a list of lines becomes a ticket or an error text, and days are read from arguments
 * and file names. Weights come out in kilograms whatever the unit on the line.
 */
#include "export/export.h"
#include "export/ticket_reader.h"
#include "weighing/recording.h"

#include <gtest/gtest.h>

namespace {

TEST(TicketReader, WeighingLines)
{
    const std::string stempel = "14.12.2026 13:05";
    const struct {
        std::string zeile;
        bool gut;
        double kg;
        const char* waage;
        const char* nummer;
    } faelle[] = {
        {Waegezeile(stempel, "    980 kg", 'A'), true, 980, "A", ""},
        {Waegezeile(stempel, "    980 kg00123", 'B'), true, 980, "B", "00123"},
        {" " + Waegezeile(stempel, "    -20 kg", 'A'), true, -20, "A", ""},  // as in the yard list
        {stempel + "   12345678 kg (A)", true, 12345678, "A", ""},  // longer than the field
        {Waegezeile(stempel, "  12.50 t ", 'A'), true, 12500, "A", ""},
        {stempel + "       980 kg", true, 980, "", ""},
        {Waegezeile(stempel, "  ????? kg", 'A'), false, 0, "", ""},
        {Waegezeile(stempel, "    980   ", 'A'), false, 0, "", ""},
        {Waegezeile("31.02.2026 13:05", "    980 kg", 'A'), false, 0, "", ""},
        {Waegezeile("14.12.2026 24:00", "    980 kg", 'A'), false, 0, "", ""},
        {Waegezeile("2026-12-14 13:05", "    980 kg", 'A'), false, 0, "", ""},
        {"14.12.2026", false, 0, "", ""},
        {"", false, 0, "", ""},
    };
    // Every accepted line carries the same stamp, so day and minute, 13 * 60 + 5 = 785, are fixed
    // below. Rejected lines include days and times that do not exist, such as 31.02. and 24:00,
    // and a weight without a unit.
    for (const auto& f : faelle) {
        const auto w = Waegezeile_lesen(f.zeile);
        ASSERT_EQ(w.has_value(), f.gut) << f.zeile;
        if (!w)
            continue;
        EXPECT_EQ(w->tag, 20261214);
        EXPECT_EQ(w->datum, "14.12.2026");
        EXPECT_EQ(w->zeit, "13:05");
        EXPECT_EQ(w->minute_des_tages, 13 * 60 + 5);
        EXPECT_DOUBLE_EQ(w->gewicht_kg, f.kg) << f.zeile;
        EXPECT_EQ(w->waage, f.waage) << f.zeile;
        EXPECT_EQ(w->nummer, f.nummer) << f.zeile;
    }
}

TEST(TicketReader, TicketsOfSixAndSevenLines)
{
    const std::string erst = Waegezeile("14.12.2026 07:10", "    980 kg", 'A');
    const std::string zweit = Waegezeile("14.12.2026 09:45", "    460 kg", 'B');
    Zeilen z = {"AB-CD 123", "Spedition", "Kunde", "Kies", "", erst};
    auto r = Exportschein_lesen(z);
    ASSERT_TRUE(r.schein);
    EXPECT_FALSE(r.schein->zweit);
    EXPECT_EQ(r.schein->letzte().zeit, "07:10");
    // Without a second weighing the net is 0, not the first weight.
    EXPECT_EQ(r.schein->netto_kg(), 0);

    z.push_back(zweit);
    z.push_back("eine achte Zeile zählt nicht");
    r = Exportschein_lesen(z);
    ASSERT_TRUE(r.schein);
    ASSERT_TRUE(r.schein->zweit);
    EXPECT_EQ(r.schein->letzte().zeit, "09:45");
    EXPECT_EQ(r.schein->netto_kg(), 520);
    std::swap(z[5], z[6]);  // loading instead of unloading
    EXPECT_EQ(Exportschein_lesen(z).schein->netto_kg(), 520);

    z[6] = "kein Gewicht";
    EXPECT_EQ(Exportschein_lesen(z).fehler, "Zeile 7 ist keine Wägezeile mit Datum, Zeit und Gewicht");
    z.resize(5);
    EXPECT_EQ(Exportschein_lesen(z).fehler, "nur 5 Zeilen, ein Wiegeschein hat 6 oder 7");
}

TEST(TicketReader, DaysFromArgumentsAndFileNames)
{
    // Dots go with the day first and hyphens with the year first, and the year needs four digits.
    // 29 February passes in 2024, a leap year, and fails in 2026.
    const struct {
        const char* text;
        int tag;  // 0: not a day
    } faelle[] = {
        {"14.12.2026", 20261214}, {"4.2.2026", 20260204},  {"2026-12-14", 20261214}, {"29.02.2024", 20240229},
        {"29.02.2026", 0},        {"2026-13-01", 0},       {"14.12.26", 0},          {"14-12-2026", 0},
        {"2026.12.14", 0},        {"", 0},                 {"heute", 0},             {"14.12.2026x", 0},
    };
    // No real day is 0, so it can stand for an empty result in the table.
    for (const auto& f : faelle)
        EXPECT_EQ(Tag_lesen(f.text).value_or(0), f.tag) << f.text;
    EXPECT_EQ(Tag_aus_Dateiname(Wiegeschein_Name("14.12.2026 13:05", '2', "AB 1")).value_or(0), 20261214);
    EXPECT_FALSE(Tag_aus_Dateiname("notiz.txt"));
}

} // namespace
