/*
 * Tests the line scrambler and the file seal. A text of n bytes becomes a line of 2n + 2
 * characters: a check character, two characters per byte and a random character at the end.
 * Decoding leaves its verdict in the shared flag Zeile_gueltig, so several tests preset the flag
 * to prove that the call wrote it. The seal tests write scrambled lines to a file, seal it, alter
 * it and check it again.
 */
#include "operators/scrambler.h"

#include "base/random.h"
#include "files/text_file.h"
#include "../temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// Draws a fixed value, so the random character of a line can be chosen.
class FesterZufall : public Zufall {
public:
    double wert = 0;
    double ziehen() override { return wert; }
};

// Steps by 37, which shares no factor with 256, so the values repeat only after 256 bytes. From
// start 0 the bytes are 0, 37, 74 and so on.
std::string bytes(std::size_t n, int start)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>((start + 37 * i) & 0xFF);
    return s;
}

TEST(Scrambler, RoundTripForEveryLengthUpToTheLimit)
{
    StandardZufall zufall;
    for (std::size_t n = 0; n <= kMaxZeilentext; ++n) {
        const std::string text = bytes(n, static_cast<int>(n));
        const std::string zeile = Zeile_kodieren(text, zufall);
        ASSERT_EQ(zeile.size(), 2 * n + 2);
        // Text and flag are preset to wrong values, so a decode that wrote nothing would fail
        // below.
        std::string aus = "vorher";
        Zeile_gueltig = false;
        Zeile_dekodieren(zeile, aus);
        EXPECT_EQ(aus, text) << n;
        EXPECT_TRUE(Zeile_gueltig) << n;
    }
}

// A line end inside a scrambled line would split it when the file is read back. Filling the whole
// text with one byte tries that byte at each position, for 26 * 256 = 6656 lines.
TEST(Scrambler, NoLineEndForAnyByteAtAnyPositionAndAnyRandomCharacter)
{
    FesterZufall zufall;
    for (int l = 0; l < 26; ++l) {
        // The half step aims at the middle of a letter's share: l = 25 gives 25.5 / 26, about
        // 0.98, so rounding cannot tip it into a neighbour.
        zufall.wert = (l + 0.5) / 26.0;
        for (int b = 0; b < 256; ++b) {
            const std::string zeile = Zeile_kodieren(std::string(kMaxZeilentext, static_cast<char>(b)), zufall);
            ASSERT_EQ(zeile.find_first_of("\r\n"), std::string::npos) << "byte " << b << " random " << l;
            ASSERT_GE(static_cast<unsigned char>(zeile.front()), 32);
            ASSERT_GE(static_cast<unsigned char>(zeile.back()), 32);
        }
    }
}

TEST(Scrambler, SameTextTwiceGivesDifferentLines)
{
    StandardZufall zufall;
    const std::string a = Zeile_kodieren("Admin", zufall);
    std::string b = Zeile_kodieren("Admin", zufall);
    // Two draws may pick the same letter and give equal lines. With evenly spread draws, six
    // matches in a row happen about once in 26^6, or 309 million, runs.
    for (int i = 0; i < 5 && b == a; ++i)
        b = Zeile_kodieren("Admin", zufall);
    EXPECT_NE(a, b);
    std::string aus;
    Zeile_dekodieren(b, aus);
    EXPECT_EQ(aus, "Admin");
}

TEST(Scrambler, EmptyTextGivesTwoCharactersAndDecodesValid)
{
    StandardZufall zufall;
    const std::string zeile = Zeile_kodieren("", zufall);
    EXPECT_EQ(zeile.size(), 2u);
    std::string aus = "x";
    Zeile_gueltig = false;
    Zeile_dekodieren(zeile, aus);
    EXPECT_EQ(aus, "");
    EXPECT_TRUE(Zeile_gueltig);
}

// Decoding hands out the text even when the check fails, so a caller has to look at Zeile_gueltig
// itself.
TEST(Scrambler, ChangedCheckCharacterKeepsTextButIsInvalid)
{
    StandardZufall zufall;
    std::string zeile = Zeile_kodieren("geheim", zufall);
    zeile[0] = static_cast<char>(zeile[0] + 1);
    std::string aus;
    Zeile_dekodieren(zeile, aus);
    EXPECT_EQ(aus, "geheim");
    EXPECT_FALSE(Zeile_gueltig);
}

TEST(Scrambler, ShortLinesLeaveOutTextAndIndicatorAlone)
{
    for (const std::string& zeile : {std::string(), std::string("A")}) {
        // Both earlier flag values are tried, since one alone could not tell "left alone" from
        // "set to that value". After such a line the flag still speaks of an earlier one.
        for (bool vorher : {true, false}) {
            std::string aus = "unverändert";
            Zeile_gueltig = vorher;
            Zeile_dekodieren(zeile, aus);
            EXPECT_EQ(aus, "unverändert");
            EXPECT_EQ(Zeile_gueltig, vorher);
        }
    }
}

TEST(Scrambler, OddLengthIgnoresCharacterBeforeRandomCharacter)
{
    StandardZufall zufall;
    const std::string zeile = Zeile_kodieren("abc", zufall);
    std::string ungerade = zeile;
    // "abc" gives 8 characters; the '#' before the last makes 9. The pairs are counted from the
    // front and the random character is taken from the end, so the '#' belongs to neither.
    ungerade.insert(ungerade.size() - 1, "#");
    std::string aus;
    Zeile_dekodieren(ungerade, aus);
    EXPECT_EQ(aus, "abc");
    EXPECT_TRUE(Zeile_gueltig);
}

class Siegel : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, which therefore has to be declared first.
    std::filesystem::path datei = dir / "Passworte.BDX";
    StandardZufall zufall;

    // Takes plain texts. The file is written unsealed, then Datei_versiegeln adds the seal to what
    // is on disk: six texts give seven lines.
    void versiegelt_schreiben(const Zeilen& texte)
    {
        Zeilen zeilen;
        for (const auto& t : texte)
            zeilen.push_back(Zeile_kodieren(t, zufall));
        zeilen_schreiben(datei, zeilen);
        Datei_versiegeln(datei);
    }
};

TEST_F(Siegel, SealedFileVerifiesAndHasFortyCharacterSeal)
{
    versiegelt_schreiben({"Admin", "pw", "11111111", "Bert", "x", "01000001"});
    EXPECT_TRUE(Siegel_pruefen(datei));
    const Zeilen zeilen = zeilen_lesen(datei);
    ASSERT_EQ(zeilen.size(), 7u);
    EXPECT_EQ(zeilen.back().size(), 40u);
    EXPECT_EQ(zeilen.back().find_first_of("\r\n"), std::string::npos);
}

TEST_F(Siegel, FileWithoutRecordsIsTheSeedTwice)
{
    zeilen_schreiben(datei, {});
    Datei_versiegeln(datei);
    const Zeilen zeilen = zeilen_lesen(datei);
    ASSERT_EQ(zeilen.size(), 1u);
    // With no lines the 20-character seed stays unchanged, and twice 20 gives the 40 characters of
    // a seal.
    EXPECT_EQ(zeilen[0], "WaegeSiegelGrundtextWaegeSiegelGrundtext");
    EXPECT_TRUE(Siegel_pruefen(datei));
}

TEST_F(Siegel, Failures)
{
    versiegelt_schreiben({"Admin", "pw", "11111111", "Bert", "x", "01000001"});
    const Zeilen gut = zeilen_lesen(datei);

    zeilen_schreiben(datei, {});
    EXPECT_FALSE(Siegel_pruefen(datei)) << "empty file";

    Zeilen z = gut;
    // The empty line becomes the last one, the place where the seal is expected.
    z.emplace_back();
    zeilen_schreiben(datei, z);
    EXPECT_FALSE(Siegel_pruefen(datei)) << "extra empty line";

    z = gut;
    z.erase(z.begin() + 3, z.begin() + 6);
    zeilen_schreiben(datei, z);
    EXPECT_FALSE(Siegel_pruefen(datei)) << "record removed";

    z = gut;
    // Chooses a character that surely differs; a fixed 'x' would change nothing if one already
    // stood there.
    z.back()[7] = z.back()[7] == 'x' ? 'y' : 'x';
    zeilen_schreiben(datei, z);
    EXPECT_FALSE(Siegel_pruefen(datei)) << "seal changed";

    z = gut;
    // Both lines still decode as valid, so only a seal that depends on their order can notice.
    std::swap(z[0], z[3]);
    zeilen_schreiben(datei, z);
    EXPECT_FALSE(Siegel_pruefen(datei)) << "records swapped";
}

TEST_F(Siegel, MiddleCharacterOfALongLineIsCoveredOnlyByTheCheckCharacter)
{
    const std::string lang(30, 'a'); // 62 characters scrambled
    versiegelt_schreiben({lang, "pw", "11111111"});
    Zeilen z = zeilen_lesen(datei);
    ASSERT_GT(z[0].size(), 40u);

    // Changing one pair character alters the text and so fails the check character.
    Zeilen geaendert = z;
    // Index 29 = 1 + 2 * 14 starts the pair of byte 14, outside the first and last 20 characters.
    geaendert[0][29] = static_cast<char>(geaendert[0][29] + 1); // a high nibble: the byte sum moves by 16
    zeilen_schreiben(datei, geaendert);
    EXPECT_FALSE(Siegel_pruefen(datei));

    // Swapping two equal-sum middle bytes keeps the check character: the seal passes.
    geaendert = z;
    std::string text;
    Zeile_dekodieren(z[0], text);
    // 'a' + 'a' is 97 + 97 = 194, and 'b' + '`' is 98 + 96 = 194 too. Bytes 10 and 11 fill
    // characters 21 to 24, inside the middle part.
    text[10] = 'b';
    text[11] = '`';
    FesterZufall fest;
    // Turns the line's last character back into a draw that yields it: for 'C' (67 - 65 + 0.5) /
    // 26, about 0.096. With the same letter the two lines differ only where the texts do.
    fest.wert = (static_cast<unsigned char>(z[0].back()) - 65 + 0.5) / 26.0;
    const std::string neu = Zeile_kodieren(text, fest);
    ASSERT_EQ(neu.substr(0, 20), z[0].substr(0, 20));
    ASSERT_EQ(neu.substr(neu.size() - 20), z[0].substr(z[0].size() - 20));
    geaendert[0] = neu;
    zeilen_schreiben(datei, geaendert);
    EXPECT_TRUE(Siegel_pruefen(datei));
}

} // namespace
