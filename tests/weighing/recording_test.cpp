/*
 * Checks the text forms of a weighing: its stamp, its line, the net weight worked out from two
 * lines, and the ticket's file name. The lines for the net weight are built with Waegezeile, so
 * the reader is tested against what the writer produces. Nothing here touches the disk.
 */
#include "weighing/recording.h"

#include <gtest/gtest.h>

namespace {

TEST(Recording, StampAndWeighingLine)
{
    EXPECT_EQ(Waegestempel_bilden(4, 2, 2026, 7, 5), "04.02.2026 07:05");
    const std::string stempel = "14.12.2026 13:05";
    EXPECT_EQ(Waegezeile(stempel, "    980 kg", 'A'), "14.12.2026 13:05       980 kg (A)");
    // Digits after "kg" join the scale letter in the brackets; without them the letter stands
    // alone.
    EXPECT_EQ(Waegezeile(stempel, "    980 kg12345", 'B'), "14.12.2026 13:05       980 kg (B12345)");
}

TEST(Recording, NetWeightReadsTheWholeWeightField)
{
    const auto zeile = [](const char* gewicht) { return Waegezeile("14.12.2026 13:05", gewicht, 'A'); };
    // The net is the difference without its sign, so 460 then 980 gives 520 just as 980 then 460
    // does. A seven-digit weight must not be cut: 1234567 less 234567 is 1000000. A field of
    // question marks counts as 0.
    const struct {
        const char* erste;
        const char* zweite;
        const char* netto;
    } faelle[] = {
        {"    980 kg", "    460 kg", "   520 kg E"},
        {"    460 kg", "    980 kg", "   520 kg E"},
        {" 123456 kg", "  23456 kg", "100000 kg E"},
        {"1234567 kg", " 234567 kg", "1000000 kg E"},
        {"    -20 kg", "    100 kg", "   120 kg E"},
        {"  ????? kg", "    100 kg", "   100 kg E"},
        {"  12.50 t ", "   2.25 t ", "    10 kg E"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Netto_Text(zeile(f.erste), zeile(f.zweite)), f.netto) << f.erste << " / " << f.zweite;
    EXPECT_EQ(Gewicht_aus_Waegezeile(""), 0);
}

TEST(Recording, TicketFileNameStaysInsideItsFolder)
{
    const std::string s = "14.12.2026 13:05";
    // The date is turned to year first, so names sort by time, and the colon of the time becomes a
    // hyphen.
    EXPECT_EQ(Wiegeschein_Name(s, '1', "AB-CD 123"), "2026.12.14 13-05 (1) AB-CD 123.txt");
    EXPECT_EQ(Wiegeschein_Name(s, '2', "M/AB\\1"), "2026.12.14 13-05 (2) M_AB_1.txt");
    EXPECT_EQ(Wiegeschein_Name(s, '1', "a:b*c?d\"e<f>g|h\x01"), "2026.12.14 13-05 (1) a_b_c_d_e_f_g_h_.txt");
    // Two dots inside a longer name are kept, as they name no folder there; the third dot belongs
    // to ".txt". As a whole name they would, so Dateiname_sicher replaces them.
    EXPECT_EQ(Wiegeschein_Name(s, '1', ".."), "2026.12.14 13-05 (1) ...txt");
    EXPECT_EQ(Wiegeschein_Name(s, '1', "M\xDC" "-X 1"), "2026.12.14 13-05 (1) M\xDC-X 1.txt");
    EXPECT_EQ(Dateiname_sicher(".."), "__");
    EXPECT_EQ(Dateiname_sicher("."), "_");
}

} // namespace
