/*
 * Builds small encoded operator files in memory and checks lookup by name, the handling of the
 * closing seal line, and single rights. Records are three lines each: name, password, rights.
 */
#include "operators/password_file.h"

#include "base/random.h"
#include "operators/scrambler.h"

#include <gtest/gtest.h>

namespace {

Zeilen datei(const std::vector<std::string>& texte)
{
    StandardZufall zufall;
    Zeilen z;
    for (const auto& t : texte)
        z.push_back(Zeile_kodieren(t, zufall));
    // The seal is computed before it is appended, so it covers only the text lines and always
    // comes last.
    z.push_back(Siegel_berechnen(z.data(), z.size()));
    return z;
}

TEST(PasswordFile, RecordWalk)
{
    const Zeilen d = datei({"Anna", "h1", "01000001", " Max ", "h2", "11111111", "Max", "h3", "00000000"});
    const auto anna = Bediener_suchen(d, "Anna");
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->passwort, "h1");
    EXPECT_EQ(anna->rechte, "01000001");
    const auto max = Bediener_suchen(d, "Max");
    ASSERT_TRUE(max);
    EXPECT_EQ(max->passwort, "h2") << "stored names are trimmed; the first record wins";
    EXPECT_FALSE(Bediener_suchen(d, "anna")) << "case counts";
    EXPECT_FALSE(Bediener_suchen(d, "h1")) << "only name lines are compared";
    EXPECT_FALSE(Bediener_suchen(d, "11111111"));
    EXPECT_FALSE(Bediener_suchen({}, "Anna"));
}

TEST(PasswordFile, SealLineIsNeverARecordAndShortRecordsReadEmpty)
{
    Zeilen d = datei({"Anna"});
    EXPECT_TRUE(Bediener_suchen(d, "Anna"));
    // The only line after the name is the seal, which must not be taken for record data.
    EXPECT_EQ(Bediener_suchen(d, "Anna")->rechte, "");
    d = datei({});
    std::string seal_text;
    Zeile_dekodieren(d[0], seal_text);
    EXPECT_FALSE(Bediener_suchen(d, seal_text));
}

TEST(PasswordFile, RightsGrantOnlyOnOne)
{
    // Positions count from 1, so 2 picks the second character; 0 and 9 fall outside.
    EXPECT_TRUE(Recht("01000000", 2));
    EXPECT_FALSE(Recht("02000000", 2));
    EXPECT_FALSE(Recht("0", 2));
    EXPECT_FALSE(Recht("11111111", 9));
    EXPECT_FALSE(Recht("11111111", 0));
}

} // namespace
