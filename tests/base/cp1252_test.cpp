/*
 * Checks the conversions between CP1252, UTF-32 and UTF-8 both ways, with "?" for what cannot be
 * converted.
 */
#include "base/cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips)
{
    // Includes the bytes to which CP1252 assigns no character, such as 0x81; they too must come
    // back unchanged.
    for (int b = 0; b < 256; ++b) {
        const std::string s(1, static_cast<char>(b));
        EXPECT_EQ(u32_nach_cp1252(cp1252_nach_u32(s)), s) << b;
        EXPECT_EQ(utf8_nach_cp1252(cp1252_nach_utf8(s)), s) << b;
    }
}

TEST(Cp1252, HighTableAndUnmappable)
{
    EXPECT_EQ(cp1252_zu_unicode(0x80), U'\u20AC');
    EXPECT_EQ(cp1252_zu_unicode(0x9F), U'\u0178');
    EXPECT_EQ(cp1252_zu_unicode(0xE4), U'\u00E4');
    // The euro sign returns to its byte 0x80; the other two characters have none and give one "?"
    // each.
    EXPECT_EQ(u32_nach_cp1252(U"\u20AC\u0141\u4E2D"), "\x80??");
    EXPECT_EQ(cp1252_nach_utf8("M\xFCller \x80"), "M\xC3\xBCller \xE2\x82\xAC");
    EXPECT_EQ(utf8_nach_cp1252("\xC3\xA4\xFF" "a"), "\xE4?a");
}
