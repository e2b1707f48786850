/*
 * Checks the text file layer on real files, with a fresh temporary folder for each test or table
 * row that writes: splitting lines, writing, appending, replacing by way of an "_alt" sibling,
 * creating without overwriting, and the limits on reading. Faults such as a full disk come from an
 * Eingriff object and last as long as that object lives. Many tests then look at the whole folder,
 * because a leftover temporary file counts as a failure just as lost content does. Errors are
 * expected as DateiFehler.
 */
#include "files/text_file.h"

#include "fault_injection.h"

#include "../temp_dir.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the bytes exactly as given and does not go through the layer under test, so a case can
// start from torn lines or foreign content.
void roh_schreiben(const std::filesystem::path& p, const std::string& inhalt)
{
    std::ofstream(p, std::ios::binary) << inhalt;
}

TEST(TextFile, SplitsLinesByTheReadingRules)
{
    // Both \n and \r\n end a line, a lone \r stays in the text, and a last line without an end
    // still counts. So "a\nb\r\n\r\n" gives "a", "b" and one empty line, while the closing line
    // end of "a\r\nb\r\n" adds no third line.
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
    // The single byte \xFC is the ü of Windows-1252. It must reach the file unchanged and not as
    // the two bytes of UTF-8.
    zeilen_schreiben(p, {"eins", "", "M\xFCller"});
    zeilen_anhaengen(p, {"vier"});
    EXPECT_EQ(datei_lesen(p), "eins\r\n\r\nM\xFCller\r\nvier\r\n");
    // An empty list leaves a file of zero bytes, not one with a lone line end.
    zeilen_schreiben(p, {});
    EXPECT_EQ(datei_lesen(p), "");
}

TEST(TextFile, MissingFileThrowsWithGermanMessageNamingTheFile)
{
    TempDir dir;
    try {
        // The folder Daten does not exist either, so a missing folder on the way is reported as a
        // missing file too.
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
    // The sibling holds the new content and is no backup of the old: it is the work file that is
    // finished first.
    EXPECT_EQ(datei_lesen(dir / "Hofliste_alt.txt"), "neu\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.pfad()), {}), 2) << "no temporary file stays";
}

TEST(TextFile, FailedReplaceOfADirectoryTargetIsReported)
{
    // A target that cannot be replaced: a folder stands where the file should be.
    TempDir dir;
    // The entry x keeps the folder from being empty, so a plain remove could not clear it out of
    // the way either.
    std::filesystem::create_directories(dir / "Kennzeichen.txt" / "x");
    EXPECT_THROW(sicher_neu_schreiben(dir / "Kennzeichen.txt", {"neu"}), DateiFehler);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Kennzeichen.txt"));
    // The sibling is complete before the target is touched, so the new content can still be found
    // after the failed replace.
    EXPECT_EQ(datei_lesen(dir / "Kennzeichen_alt.txt"), "neu\r\n");
}

TEST(TextFile, WritingIntoAMissingFolderThrows)
{
    TempDir dir;
    EXPECT_THROW(zeilen_schreiben(dir / "fehlt/x.txt", {"a"}), DateiFehler);
    EXPECT_THROW(zeilen_anhaengen(dir / "fehlt/x.txt", {"a"}), DateiFehler);
}

} // namespace

namespace {

namespace fs = std::filesystem;

// Name -> content of every entry in a folder (links as "-> target").
std::map<std::string, std::string> ordner_inhalt(const fs::path& ordner)
{
    std::map<std::string, std::string> r;
    for (const auto& e : fs::directory_iterator(ordner)) {
        const std::string name = e.path().filename().string();
        // The link check has to come first, because is_regular_file follows links: a link to a
        // file would be listed with its target's content, and a dangling one would end up as
        // "<ordner>".
        if (e.is_symlink())
            r[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            r[name] = datei_lesen(e.path());
        else
            r[name] = "<ordner>";
    }
    return r;
}

const std::string kHof = "AB 1\r\n 14.12.2026 13:05       980 kg (A)\r\n";

// Runs each of the five operations against each of the five faults, every pair in a folder of its
// own, and compares the folder before and after. A pair whose operation does not write the faulty
// file throws nothing and is skipped, so this test alone cannot show that a fault fired.
TEST(CrashSafeFiles, AFailedWriteLeavesEveryFileAsItWasAndNoTemporaryFile)
{
    const struct {
        const char* fall;
        std::function<void(const fs::path&)> schreiben;
    } operationen[] = {
        {"schreiben", [](const fs::path& p) { zeilen_schreiben(p, {"neu", "zweite Zeile"}); }},
        {"anhaengen", [](const fs::path& p) { zeilen_anhaengen(p, {"CD 2", " 14.12.2026 13:06       460 kg (A)"}); }},
        {"sicher_neu_schreiben", [](const fs::path& p) { sicher_neu_schreiben(p, {"neu"}); }},
        {"neu_anlegen", [](const fs::path& p) { zeilen_neu_anlegen(p.parent_path() / "Neu.txt", {"neu"}); }},
        {"anlegen_frei", [](const fs::path& p) { zeilen_anlegen_frei(p, {"neu"}); }},
    };
    const struct {
        const char* fall;
        std::function<Dateieingriff()> eingriff;
    } fehler[] = {
        {"kurzer Schreibvorgang", [] { return volle_platte("Hofliste.txt", 7); }},
        {"volle Platte sofort", [] { return volle_platte("Hofliste.txt", 0); }},
        {"volle Platte bei neuer Datei", [] { return volle_platte("Neu.txt", 2); }},
        {"volle Platte beim _alt", [] { return volle_platte("Hofliste_alt.txt", 3); }},
        {"fsync scheitert", [] { return sichern_scheitert("Hofliste.txt"); }},
    };
    for (const auto& op : operationen) {
        for (const auto& f : fehler) {
            TempDir dir;
            const fs::path p = dir / "Hofliste.txt";
            roh_schreiben(p, kHof);
            roh_schreiben(dir / "Hofliste_alt.txt", "vorher\r\n");
            // Taken before the fault is set. The sibling's "vorher" is a text none of the
            // operations writes, so any change to it shows.
            const auto vorher = ordner_inhalt(dir.pfad());
            bool geworfen = false;
            {
                // The fault lives only in this inner block, and the folder is read again after it
                // has ended.
                Eingriff e(f.eingriff());
                try {
                    op.schreiben(p);
                } catch (const DateiFehler& ex) {
                    geworfen = true;
                    EXPECT_NE(std::string(ex.what()).find("Datei \""), std::string::npos);
                }
            }
            const auto nachher = ordner_inhalt(dir.pfad());
            if (!geworfen)
                continue; // this fault does not touch this operation's files
            SCOPED_TRACE(std::string(op.fall) + " / " + f.fall);
            // Equal size together with the lookup of each old name below rules out a lost file as
            // well as an added one. The size must also match in the pair that is exempted below,
            // since the sibling existed from the start.
            EXPECT_EQ(nachher.size(), vorher.size()) << "no temporary file stays";
            for (const auto& [name, inhalt] : vorher) {
                // sicher_neu_schreiben may already have put "neu" into the sibling when the target
                // fails. Only a fault on the sibling itself has to leave it at "vorher".
                if (name == "Hofliste_alt.txt" && std::string(op.fall) == "sicher_neu_schreiben"
                    && std::string(f.fall) != "volle Platte beim _alt")
                    continue; // the work file was finished before the target failed
                ASSERT_TRUE(nachher.count(name)) << name;
                EXPECT_EQ(nachher.at(name), inhalt) << name;
            }
        }
    }
}

TEST(CrashSafeFiles, EveryFaultAboveIsReallyHit)
{
    // Guards the table above against faults that never fire.
    TempDir dir;
    const fs::path p = dir / "Hofliste.txt";
    roh_schreiben(p, kHof);
    // The Eingriff is returned as a temporary and so is built directly in the caller's variable,
    // without a copy or move. Each block gets a fault of its own that ends with the block.
    const auto voll = [] { return Eingriff(volle_platte("Hofliste.txt", 3)); };
    {
        auto e = voll();
        EXPECT_THROW(zeilen_anhaengen(p, {"CD 2"}), DateiFehler);
    }
    {
        auto e = voll();
        EXPECT_THROW(zeilen_schreiben(p, {"neu"}), DateiFehler);
    }
    {
        auto e = voll();
        EXPECT_THROW(sicher_neu_schreiben(p, {"neu"}), DateiFehler);
    }
    {
        Eingriff e(sichern_scheitert("Hofliste.txt"));
        EXPECT_THROW(zeilen_anhaengen(p, {"CD 2"}), DateiFehler);
    }
    {
        Eingriff e(volle_platte("Neu.txt", 2));
        EXPECT_THROW(zeilen_neu_anlegen(dir / "Neu.txt", {"neu"}), DateiFehler);
    }
    // The failed calls before this all ran on the same folder, so a half line left by any one of
    // them would show here.
    EXPECT_EQ(datei_lesen(p), kHof);
    EXPECT_FALSE(fs::exists(dir / "Neu.txt"));
}

TEST(CrashSafeFiles, AFailedAppendToANewFileLeavesNoFile)
{
    TempDir dir;
    Eingriff e(volle_platte("Hofliste.txt", 3));
    // The append would have created the file, so undoing it means removing the file, not leaving
    // it behind with zero bytes.
    EXPECT_THROW(zeilen_anhaengen(dir / "Hofliste.txt", {"AB 1"}), DateiFehler);
    EXPECT_TRUE(ordner_inhalt(dir.pfad()).empty());
}

TEST(CrashSafeFiles, AnAppendFirstEndsALastLineWithoutLineEnd)
{
    // A line torn at "14.12.20" gets its own \r\n before "CD 2", so the new record does not run
    // into the torn one. A lone \n already counts as a line end, and an empty file gets nothing
    // put in front.
    const struct {
        std::string vorher, nachher;
    } faelle[] = {
        {"", "CD 2\r\n"},
        {"AB 1\r\n", "AB 1\r\nCD 2\r\n"},
        {"AB 1\r\n 14.12.20", "AB 1\r\n 14.12.20\r\nCD 2\r\n"},
        {"AB 1\r", "AB 1\r\nCD 2\r\n"}, // a torn CR LF is completed
        {"AB 1\n", "AB 1\nCD 2\r\n"},
    };
    for (const auto& f : faelle) {
        TempDir dir;
        roh_schreiben(dir / "Hofliste.txt", f.vorher);
        zeilen_anhaengen(dir / "Hofliste.txt", {"CD 2"});
        EXPECT_EQ(datei_lesen(dir / "Hofliste.txt"), f.nachher) << f.vorher;
    }
}

// Places a link at a name the operation would write and expects an error that names it, with the
// link still there and its target untouched. The target lies outside Daten, so the count of
// entries in Daten shows only what the operation left behind.
TEST(CrashSafeFiles, ALinkAtAnyNameTheLayerWritesIsNeverFollowed)
{
    const struct {
        const char* link;
        std::function<void(const fs::path&)> schreiben;
    } faelle[] = {
        {"Kennzeichen_alt.txt", [](const fs::path& d) { sicher_neu_schreiben(d / "Kennzeichen.txt", {"AB 1"}); }},
        {"Kennzeichen.txt", [](const fs::path& d) { sicher_neu_schreiben(d / "Kennzeichen.txt", {"AB 1"}); }},
        {"Hofliste.txt", [](const fs::path& d) { zeilen_anhaengen(d / "Hofliste.txt", {"AB 1"}); }},
        {"Hofliste_alt.txt", [](const fs::path& d) { sicher_ersetzen(d / "Hofliste_alt.txt", d / "Hofliste.txt"); }},
        {"Halter.txt", [](const fs::path& d) { zeilen_schreiben(d / "Halter.txt", {"LKW-Besitzer"}); }},
        {"Passworte.BDX", [](const fs::path& d) { zeilen_neu_anlegen(d / "Passworte.BDX", {"x"}); }},
        {"2026.12.14 13-05 (1) AB 1.txt",
         [](const fs::path& d) { zeilen_anlegen_frei(d / "2026.12.14 13-05 (1) AB 1.txt", {"AB 1"}); }},
    };
    // A dangling link is a case of its own: opening it for writing with creation would make the
    // file it points to, so that file must still be missing afterwards.
    for (const bool haengend : {false, true}) {
        for (const auto& f : faelle) {
            SCOPED_TRACE(std::string(f.link) + (haengend ? " (dangling)" : ""));
            TempDir dir;
            const fs::path draussen = dir / "draussen.txt";
            if (!haengend)
                roh_schreiben(draussen, "fremd\r\n");
            fs::create_directory(dir / "Daten");
            fs::create_symlink(draussen, dir / "Daten" / f.link);
            try {
                f.schreiben(dir / "Daten");
                ADD_FAILURE() << "no error";
            } catch (const DateiFehler& e) {
                const std::string m = e.what();
                // The closing quote makes sure the reported name ends here. A message about a
                // temporary name such as "Hofliste.txt.x.tmp" would not match.
                EXPECT_NE(m.find(std::string(f.link) + "\""), std::string::npos) << m;
                EXPECT_NE(m.find("Verknüpfung"), std::string::npos) << m;
            }
            EXPECT_TRUE(fs::is_symlink(dir / "Daten" / f.link));
            if (haengend)
                EXPECT_FALSE(fs::exists(draussen));
            else
                EXPECT_EQ(datei_lesen(draussen), "fremd\r\n");
            // Only the link stays, and the "_alt" file written before a link at the target.
            EXPECT_EQ(ordner_inhalt(dir / "Daten").size(), f.link == std::string("Kennzeichen.txt") ? 2u : 1u);
        }
    }
}

TEST(CrashSafeFiles, TemporaryFilesAreFreshAndUnpredictable)
{
    TempDir dir;
    const fs::path p = dir / "Hofliste.txt";
    // Links at the names a guesser would try are left alone.
    roh_schreiben(dir / "draussen.txt", "fremd\r\n");
    for (const char* name : {"Hofliste.txt.neu", "Hofliste.txt.tmp", ".Hofliste.txt.tmp", "Hofliste.tmp"})
        fs::create_symlink(dir / "draussen.txt", dir / name);

    std::vector<std::string> namen;
    Dateieingriff e;
    // The path argument is left unused; the name really open behind the descriptor is read from
    // /proc/self/fd, which ties this test to Linux. The bytes are then written as usual, so the
    // three rounds succeed.
    e.schreiben = [&](const fs::path&, int fd, const char* d, std::size_t n) {
        namen.push_back(fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string());
        return ::write(fd, d, n);
    };
    {
        Eingriff x(e);
        for (int i = 0; i < 3; ++i)
            zeilen_schreiben(p, {"Runde " + std::to_string(i)});
    }
    EXPECT_EQ(datei_lesen(p), "Runde 2\r\n");
    EXPECT_EQ(datei_lesen(dir / "draussen.txt"), "fremd\r\n");
    // Expects one write call per round. A layer that split its output would record the same name
    // more than once and fail here.
    ASSERT_EQ(namen.size(), 3u);
    for (const auto& n : namen)
        EXPECT_EQ(fs::path(n).parent_path(), dir.pfad()) << "beside the target, so the rename stays atomic";
    EXPECT_NE(namen[0], namen[1]);
    EXPECT_NE(namen[1], namen[2]);
    // The six entries are Hofliste.txt, draussen.txt and the four links, so no temporary file is
    // left.
    EXPECT_EQ(ordner_inhalt(dir.pfad()).size(), 6u);
}

TEST(CrashSafeFiles, ATakenNameGetsTheNextFreeSuffixAndNothingIsReplaced)
{
    TempDir dir;
    const fs::path p = dir / "2026.12.14 13-05 (1) AB 1.txt";
    // The suffix goes before the extension and starts at 2: the first call gets the plain name,
    // the second "_2", and because "_3" is already taken the third gets "_4".
    EXPECT_EQ(zeilen_anlegen_frei(p, {"erste"}), p);
    EXPECT_EQ(zeilen_anlegen_frei(p, {"zweite"}), dir / "2026.12.14 13-05 (1) AB 1_2.txt");
    roh_schreiben(dir / "2026.12.14 13-05 (1) AB 1_3.txt", "fremd\r\n");
    // freier_name only looks and reserves nothing, so the call after it can still take the same
    // name.
    EXPECT_EQ(freier_name(p), dir / "2026.12.14 13-05 (1) AB 1_4.txt") << "the name the next one gets";
    EXPECT_EQ(zeilen_anlegen_frei(p, {"dritte"}), dir / "2026.12.14 13-05 (1) AB 1_4.txt");
    // The plain name and "_2" to "_4" are taken, so the search arrives at the link at "_5". It
    // must stop there with an error and not pass on to "_6".
    fs::create_symlink("nirgends", dir / "2026.12.14 13-05 (1) AB 1_5.txt");
    EXPECT_THROW(freier_name(p), DateiFehler) << "a link on the way, even a dangling one";
    fs::remove(dir / "2026.12.14 13-05 (1) AB 1_5.txt");
    EXPECT_EQ(datei_lesen(p), "erste\r\n");
    EXPECT_EQ(datei_lesen(dir / "2026.12.14 13-05 (1) AB 1_2.txt"), "zweite\r\n");
    EXPECT_EQ(datei_lesen(dir / "2026.12.14 13-05 (1) AB 1_3.txt"), "fremd\r\n");
    EXPECT_EQ(datei_lesen(dir / "2026.12.14 13-05 (1) AB 1_4.txt"), "dritte\r\n");
    EXPECT_EQ(ordner_inhalt(dir.pfad()).size(), 4u);

    // A regular file already at the name is reported by false and kept as it is, while a folder at
    // the name throws. Callers have to be ready for both.
    EXPECT_TRUE(zeilen_neu_anlegen(dir / "Halter.txt", {"LKW-Besitzer"}));
    EXPECT_FALSE(zeilen_neu_anlegen(dir / "Halter.txt", {"anders"}));
    EXPECT_EQ(datei_lesen(dir / "Halter.txt"), "LKW-Besitzer\r\n");
    fs::create_directory(dir / "Ordner.txt");
    EXPECT_THROW(zeilen_neu_anlegen(dir / "Ordner.txt", {"x"}), DateiFehler);
    // The four numbered files, Halter.txt and Ordner.txt make six, so the refused calls left
    // nothing behind.
    EXPECT_EQ(ordner_inhalt(dir.pfad()).size(), 6u);
}

} // namespace

namespace {

// Writing one file also clears old temporary files from its folder, including those made for other
// targets, as the second row shows. A name goes only if it has the leading dot, a part of ten
// letters or digits before ".tmp", and enough age. The last three rows are old but fail on the
// name: no such part, no leading dot, a hyphen among the ten characters.
TEST(CrashSafeFiles, TemporaryFilesAKilledRunLeftAreSweptAwayOnceTheyAreOld)
{
    TempDir dir;
    // Two minutes back must count as old and a file just created must not; the limit itself is not
    // pinned down here.
    const auto alt = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    const struct {
        const char* name;
        bool alt, bleibt;
    } faelle[] = {
        {".Hofliste.txt.Ab3dE5gH9k.tmp", true, false},
        {".2026.12.14 13-05 (1) AB 1.txt.Qq3dE5gH9k.tmp", true, false},
        {".Hofliste.txt.Zz3dE5gH9k.tmp", false, true}, // another program may still be writing it
        {".notiz.tmp", true, true},
        {"Hofliste.Ab3dE5gH9k.tmp", true, true},
        {".Hofliste.txt.Ab3d-5gH9k.tmp", true, true},
    };
    for (const auto& f : faelle) {
        roh_schreiben(dir / f.name, "x");
        if (f.alt)
            std::filesystem::last_write_time(dir / f.name, alt);
    }
    zeilen_schreiben(dir / "Hofliste.txt", {"AB 1"});
    for (const auto& f : faelle)
        EXPECT_EQ(std::filesystem::exists(dir / f.name), f.bleibt) << f.name;
}

// Readers never wait on or flood themselves from what is not a regular file,
// and a file beyond the cap is refused, also one that grows while read.
TEST(TextFile, ReadsOnlyRegularFilesWithinTheCap)
{
    TempDir dir;
    // Nobody opens the writing end of this FIFO, so an ordinary blocking open for reading would
    // hang the test. Reading /dev/zero, linked below, would never come to an end.
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "null.txt");
    std::filesystem::create_directory(dir / "ordner.txt");
    roh_schreiben(dir / "zehn.txt", "0123456789");
    // The cap is inclusive: the ten bytes of zehn.txt are read with a cap of 10 and refused with
    // 9.
    const struct {
        std::filesystem::path datei;
        std::size_t grenze;
        const char* grund;  // nullptr: read
    } faelle[] = {
        {dir / "fifo.txt", kDatenGrenze, "wird nicht gelesen: ist eine Pipe (FIFO)."},
        {dir / "null.txt", kDatenGrenze, "wird nicht gelesen: ist ein Gerät."},
        {dir / "ordner.txt", kDatenGrenze, "wird nicht gelesen: ist ein Ordner."},
        {dir / "zehn.txt", 9, "wird nicht gelesen: größer als 9 Bytes."},
        {dir / "zehn.txt", 10, nullptr},
    };
    for (const auto& f : faelle) {
        try {
            EXPECT_EQ(datei_lesen(f.datei, f.grenze), "0123456789");
            EXPECT_FALSE(f.grund) << f.datei << " was read";
        } catch (const DateiFehler& e) {
            // Stops a row that should have been read before its null grund is used as a string in
            // the next line.
            ASSERT_TRUE(f.grund) << e.what();
            EXPECT_EQ(std::string(e.what()), "Datei \"" + f.datei.string() + "\" " + f.grund);
        }
    }
}

TEST(TextFile, ControlCharactersInNamesAreShownEscaped)
{
    EXPECT_EQ(pfad_anzeige("Wiegescheine/A\nB\r\t\x01\x7F.txt"), "Wiegescheine/A\\nB\\r\\t\\x01\\x7F.txt");
    // The bytes of a UTF-8 letter are no control characters and pass through unescaped.
    EXPECT_EQ(pfad_anzeige("Daten/M\xC3\xBCller.txt"), "Daten/M\xC3\xBCller.txt");
    // The message of the exception has to escape the name too, or one error would spread over two
    // lines.
    const DateiFehler f("Wiegescheine/A\nB.txt", "kann nicht geöffnet werden", ENOENT);
    EXPECT_EQ(std::string(f.what()).find('\n'), std::string::npos) << f.what();
}

} // namespace
