/*
 * Checks how a list file becomes lines, how an entry is saved into or deleted from those lines,
 * and which text may pass between the list and the edit field. Saving and deleting run on lines in
 * memory, so each table row holds a whole file before and after. Nothing is sorted: the file's own
 * order stays, and a new entry is only fitted in by its key. The last test reads real files.
 */
#include "lists/master_list.h"

#include "../temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Windows-1252 bytes.
const std::string kMueller = "M\xFCller";

// Only blanks are trimmed: the tab before Tab stays, and a line of three blanks becomes an empty
// line instead of vanishing.
TEST(MasterList, LoadingTrimsAndKeepsEmptyLinesInFileOrder)
{
    EXPECT_EQ(Liste_einlesen({"  Zeta  ", "", "   ", "\tTab ", "Alpha"}), (Zeilen{"Zeta", "", "", "\tTab", "Alpha"}));
    EXPECT_TRUE(Liste_einlesen({}).empty());
}

TEST(MasterList, SavingTable)
{
    // The entry goes before the first line whose key is not lower and replaces that line only if
    // the texts are equal. With beta, Beta in the file, saving Beta stops at beta, which has the
    // same key but another text, so the result is Beta, beta, Beta. Empty file lines are dropped
    // on the way.
    const struct {
        const char* fall;
        Zeilen datei;
        std::string eintrag;
        Zeilen erwartet;
    } faelle[] = {
        {"empty file", {}, "Alpha", {"Alpha"}},
        {"in the middle", {"Alpha", "Gamma"}, "Beta", {"Alpha", "Beta", "Gamma"}},
        {"highest goes last", {"Alpha", "Beta"}, "Zulu", {"Alpha", "Beta", "Zulu"}},
        {"exact duplicate replaces", {"Alpha", "Beta", "Gamma"}, "Beta", {"Alpha", "Beta", "Gamma"}},
        {"duplicate, empty lines dropped", {"", "Alpha", "  ", "Beta", ""}, "Beta", {"Alpha", "Beta"}},
        {"file lines are trimmed", {"  Alpha ", "Beta   "}, "Beta", {"Alpha", "Beta"}},
        {"umlaut before ue spelling", {"Alpha", "Mueller", "Zeta"}, kMueller, {"Alpha", kMueller, "Mueller", "Zeta"}},
        {"ue spelling before umlaut", {kMueller}, "Mueller", {"Mueller", kMueller}},
        {"same key other case stays", {"beta"}, "Beta", {"Beta", "beta"}},
        {"only the first line at the key is compared", {"beta", "Beta"}, "Beta", {"Beta", "beta", "Beta"}},
        {"later equal line is copied", {"Alpha", "Beta", "Beta"}, "Beta", {"Alpha", "Beta", "Beta"}},
        {"empty entry goes first", {"Alpha", "Beta"}, "", {"", "Alpha", "Beta"}},
        {"empty entry into empty file", {}, "", {""}},
        {"next save drops the empty line", {"", "Alpha"}, "Beta", {"Alpha", "Beta"}},
        {"unsorted file: before first key not lower", {"Delta", "Alpha", "Charlie"}, "Bravo",
         {"Bravo", "Delta", "Alpha", "Charlie"}},
        {"unsorted file: after lower lines", {"Alpha", "Delta", "Bravo"}, "Charlie",
         {"Alpha", "Charlie", "Delta", "Bravo"}},
        {"digit before letters", {"Alpha", "Beta"}, "1. FC", {"1. FC", "Alpha", "Beta"}},
        {"keys compare as bytes", {"9er", "Alpha"}, "10er", {"10er", "9er", "Alpha"}},
        {"punctuation only has the empty key", {"Alpha"}, "---", {"---", "Alpha"}},
        {"line with empty key stays before", {"&&", "Alpha"}, "Beta", {"&&", "Alpha", "Beta"}},
        {"sharp s spelled out", {"Strasse 1", "Strasse 3"}, "Stra\xDF" "e 2",
         {"Strasse 1", "Stra\xDF" "e 2", "Strasse 3"}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Liste_mit_Eintrag(f.datei, f.eintrag), f.erwartet) << f.fall;
}

TEST(MasterList, DeletingTable)
{
    // Deleting compares the trimmed file line with the entry exactly as given, so an entry with a
    // leading blank matches nothing. Unlike saving, it keeps empty lines unless the entry itself
    // is empty.
    const struct {
        const char* fall;
        Zeilen datei;
        std::string eintrag;
        Zeilen erwartet;
    } faelle[] = {
        {"every equal line, empty lines stay", {"Alpha", "Beta", "", "Beta  ", "Gamma"}, "Beta",
         {"Alpha", "", "Gamma"}},
        {"exact: case counts", {"Beta", "beta", "BETA"}, "Beta", {"beta", "BETA"}},
        {"same key is not equal", {"Mueller", kMueller}, kMueller, {"Mueller"}},
        {"the edit text is not trimmed", {"Beta"}, " Beta", {"Beta"}},
        {"nothing equal: lines come back trimmed", {"  Alpha", "   "}, "X", {"Alpha", ""}},
        {"the empty entry takes the empty lines", {"Alpha", "", "  "}, "", {"Alpha"}},
        {"empty file", {}, "Alpha", {}},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Liste_ohne_Eintrag(f.datei, f.eintrag), f.erwartet) << f.fall;
}

TEST(MasterList, EntryFromTheEditField)
{
    EXPECT_EQ(Listeneintrag("  " + kMueller + "  "), kMueller);
    // Tab, CR and LF each turn into one blank, so B and C end up two blanks apart.
    EXPECT_EQ(Listeneintrag("A\tB\r\nC"), "A B  C");
    EXPECT_EQ(Listeneintrag("\tX\n"), "X");
    EXPECT_EQ(Listeneintrag("   "), "");
    EXPECT_EQ(Listeneintrag(""), "");
}

TEST(MasterList, TakeOverNeedsATextThatBeginsAboveBlank)
{
    EXPECT_FALSE(uebernehmbar(""));
    EXPECT_FALSE(uebernehmbar("    "));
    EXPECT_FALSE(uebernehmbar("\tX")) << "a tab is below blank";
    EXPECT_TRUE(uebernehmbar("  a  "));
    EXPECT_TRUE(uebernehmbar("!"));
    // The byte 0xDC is negative where char is signed, so a plain signed comparison with a blank
    // would refuse it.
    EXPECT_TRUE(uebernehmbar("\xDC" "bel")) << "bytes above 127 count as above blank";
}

// A list file that is no list (a giant line, a giant file, a FIFO) is
// refused at once with a German message naming the file and the reason.
TEST(MasterList, ListFilesAreReadWithinBounds)
{
    TempDir dir;
    const auto schreiben = [&dir](const char* name, const std::string& inhalt) {
        // The unnamed stream is destroyed at the end of this statement, so the file is written and
        // closed before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << inhalt;
        return dir / name;
    };
    // A line of exactly the limit is still read, its CR LF not counted; one x more is refused.
    const std::string lang(kListenZeileGrenze, 'x');
    EXPECT_EQ(Listendatei_lesen(schreiben("gut.txt", "Kies\r\n" + lang + "\r\n")), (Zeilen{"Kies", lang}));
    // Opening a FIFO for plain reading blocks until a writer comes, and none does here, so a
    // reader without a check of the file type would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
    const struct {
        std::filesystem::path datei;
        const char* grund;
    } faelle[] = {
        {schreiben("zeile.txt", "Kies\r\n" + lang + "x\r\n"), "Zeile 2 ist länger als 4096 Zeichen"},
        {schreiben("riesig.txt", std::string(kListenGrenze + 1, '\n')), "größer als 4 MiB"},
        {dir / "fifo.txt", "ist eine Pipe (FIFO)"},
    };
    for (const auto& f : faelle) {
        try {
            Listendatei_lesen(f.datei);
            ADD_FAILURE() << f.datei << " was read";
        } catch (const DateiFehler& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(f.datei.filename().string()), std::string::npos) << m;
            EXPECT_NE(m.find(f.grund), std::string::npos) << m;
        }
    }
}

} // namespace
