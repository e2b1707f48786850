/*
 * Checks the trimming functions, the sort key and the replacement of control characters on
 * single-byte strings, with umlauts written as their CP1252 bytes. One table drives the four
 * functions that share a signature; the other two tests cover what does not fit into it.
 */
#include "base/text_lines.h"

#include <gtest/gtest.h>

namespace {

struct Fall {
    // A plain function pointer, so one loop can call the trims and the sort key alike.
    std::string (*funktion)(const std::string&);
    const char* name;
    std::string ein;
    std::string aus;
};

TEST(TextLines, TrimAndSortKeyTable)
{
    // Blanks alone are the special case: the one-sided trims keep a single blank of "   ", while
    // Trim_beide leaves nothing. The sort key spells out umlauts, but drops the accented letter of
    // "\xC9" "clair".
    const Fall faelle[] = {
        {Trim_links, "links", "   ", " "},
        {Trim_links, "links", "", ""},
        {Trim_links, "links", "  ab ", "ab "},
        {Trim_links, "links", " a", "a"},
        {Trim_links, "links", "\tx", "\tx"},
        {Trim_rechts, "rechts", "   ", " "},
        {Trim_rechts, "rechts", " ", " "},
        {Trim_rechts, "rechts", "ab  ", "ab"},
        {Trim_rechts, "rechts", " ab ", " ab"},
        {Trim_rechts, "rechts", "", ""},
        {Trim_rechts, "rechts", "a\xA0", "a\xA0"},
        {Trim_beide, "beide", "   ", ""},
        {Trim_beide, "beide", " ", ""},
        {Trim_beide, "beide", "", ""},
        {Trim_beide, "beide", "  a b  ", "a b"},
        {Trim_beide, "beide", "\t a ", "\t a"},
        {Sortierschluessel, "schluessel", "M\xFCller & S\xF6hne", "MUELLERSOEHNE"},
        {Sortierschluessel, "schluessel", "Stra\xDF" "e 12", "STRASSE12"},
        {Sortierschluessel, "schluessel", "\xC9" "clair", "CLAIR"},
        {Sortierschluessel, "schluessel", " .,-!/ ", ""},
        {Sortierschluessel, "schluessel", "\xC4\xD6\xDC\xE4\xF6\xFC" "az09", "AEOEUEAEOEUEAZ09"},
        {Sortierschluessel, "schluessel", "", ""},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(f.funktion(f.ein), f.aus) << f.name << "(\"" << f.ein << "\")";
}

TEST(TextLines, ArgumentStaysUnchanged)
{
    const std::string text = "  x  ";
    Trim_beide(text);
    EXPECT_EQ(text, "  x  ");
}

TEST(TextLines, ControlCharactersBecomeBlanks)
{
    // The length 10 is needed because the text contains a zero byte, at which a plain literal
    // would end. The literal is split after \x7f since the "d" would otherwise be read as part of
    // the hex escape.
    EXPECT_EQ(ohne_Steuerzeichen(std::string("a\r\nb\tc\x7f" "d\0e", 10)), "a  b c d e");
    EXPECT_EQ(ohne_Steuerzeichen("M\xFCller"), "M\xFCller");
}

} // namespace
