#include "files/text_file.h"

#include "../temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

void roh_schreiben(const std::filesystem::path& p, const std::string& inhalt)
{
    std::ofstream(p, std::ios::binary) << inhalt;
}

TEST(TextFile, SplitsLinesByTheReadingRules)
{
    const struct {
        std::string inhalt;
        Zeilen zeilen;
    } faelle[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\r\n\r\n", {"a", "b", ""}},
        {"a\rb\r\n", {"a\rb"}},
        {" x \r\n", {" x "}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(zeilen_trennen(f.inhalt), f.zeilen) << f.inhalt;
}

TEST(TextFile, WritesAndAppendsWithCrLf)
{
    TempDir dir;
    const auto p = dir / "t.txt";
    zeilen_schreiben(p, {"eins", "", "M\xFCller"});
    zeilen_anhaengen(p, {"vier"});
    EXPECT_EQ(datei_lesen(p), "eins\r\n\r\nM\xFCller\r\nvier\r\n");
    zeilen_schreiben(p, {});
    EXPECT_EQ(datei_lesen(p), "");
}

TEST(TextFile, MissingFileThrowsWithGermanMessageNamingTheFile)
{
    TempDir dir;
    try {
        zeilen_lesen(dir / "Daten/fehlt.txt");
        FAIL() << "no exception";
    } catch (const DateiFehler& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("Daten/fehlt.txt"), std::string::npos) << m;
        EXPECT_NE(m.find("nicht gefunden"), std::string::npos) << m;
    }
}

TEST(TextFile, SafeReplaceKeepsAltFileAndReplacesTarget)
{
    TempDir dir;
    const auto ziel = dir / "Hofliste.txt";
    roh_schreiben(ziel, "alt\r\n");
    sicher_neu_schreiben(ziel, {"neu"});
    EXPECT_EQ(datei_lesen(ziel), "neu\r\n");
    EXPECT_EQ(alt_datei(ziel), dir / "Hofliste_alt.txt");
    EXPECT_EQ(datei_lesen(dir / "Hofliste_alt.txt"), "neu\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "Hofliste.txt.neu"));
}

TEST(TextFile, FailedReplaceOfADirectoryTargetIsReported)
{
    // A target that cannot be replaced: a folder stands where the file should be.
    TempDir dir;
    std::filesystem::create_directories(dir / "Kennzeichen.txt" / "x");
    EXPECT_THROW(sicher_neu_schreiben(dir / "Kennzeichen.txt", {"neu"}), DateiFehler);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Kennzeichen.txt"));
    EXPECT_EQ(datei_lesen(dir / "Kennzeichen_alt.txt"), "neu\r\n");
}

TEST(TextFile, WritingIntoAMissingFolderThrows)
{
    TempDir dir;
    EXPECT_THROW(zeilen_schreiben(dir / "fehlt/x.txt", {"a"}), DateiFehler);
    EXPECT_THROW(zeilen_anhaengen(dir / "fehlt/x.txt", {"a"}), DateiFehler);
}

} // namespace
