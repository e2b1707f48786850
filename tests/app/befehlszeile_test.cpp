// fahrzeugwaage's command line: which function a command line asks for, the
// refusals of each, and the exports run from it.
#include "app/fahrzeugwaage/befehlszeile.h"
#include "export/export.h"
#include "weighing/recording.h"

#include "../export/export_ordner.h"
#include "../temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Turns the words a user would type into an argv with the program name in front, as main gets it,
// and returns what Aufruf_lesen makes of it.
Aufruf lesen(const std::vector<std::string>& argumente)
{
    std::vector<std::string> a = {"fahrzeugwaage"};
    a.insert(a.end(), argumente.begin(), argumente.end());
    // The pointers lead into the strings of a, so a has to be complete before the first one is
    // taken: a string added later could move the others. No null pointer closes the array, so the
    // count passed below is its only end.
    std::vector<char*> argv;
    for (auto& s : a)
        argv.push_back(s.data());
    return Aufruf_lesen(static_cast<int>(argv.size()), argv.data());
}

// A function that needs no window takes the whole command line, so an option
// of another function is refused in its words; --help and --version send a
// store or export function to the window start's parser, --pdf does not.
TEST(Befehlszeile, EachFunctionTakesTheWholeCommandLine)
{
    // A refused call still carries a function: "--journal-pruefen --abgleich" gives
    // Journal_pruefen together with a refusal. That is why each row states both, and why funktion
    // alone does not tell a right call from a wrong one.
    const struct {
        std::vector<std::string> argumente;
        Funktion funktion;
        // A fragment is enough, since it is searched for anywhere in the refusal.
        const char* fehler;  // empty: a right call
    } faelle[] = {
        {{}, Funktion::Fenster, ""},
        {{"--station", "--arbeitsordner"}, Funktion::Fenster, ""},
        {{"--zentrale=postgresql://h/db", "--schnittstelle", "/dev/ttyS0"}, Funktion::Fenster, ""},
        {{"--version", "--help"}, Funktion::Hilfe, ""},
        {{"--version"}, Funktion::Version, ""},
        {{"--gibtsnicht"}, Funktion::Fenster, "unbekannte Option \"gibtsnicht\""},
        {{"-abc"}, Funktion::Fenster, "unbekannte Option \"a\""},
        {{"x", "--help"}, Funktion::Fenster, "unerwartetes Argument \"x\""},
        {{"--", "--help"}, Funktion::Fenster, "unerwartetes Argument \"--help\""},
        {{"--schnittstelle"}, Funktion::Fenster, "Option \"--schnittstelle\" braucht ein Gerät"},
        {{"--arbeitsordner"}, Funktion::Fenster, "Option \"--arbeitsordner\" braucht einen Ordner"},
        {{"--help=1"}, Funktion::Fenster, "Option \"--erstbediener\" braucht einen Namen"},
        {{"--journal-pruefen", "--arbeitsordner=/tmp"}, Funktion::Journal_pruefen, ""},
        {{"--abgleich", "--zentrale", "postgresql://h/db", "--station=Tor 2"}, Funktion::Abgleich, ""},
        {{"--journal-pruefen", "--abgleich"}, Funktion::Journal_pruefen, "gehen nur einzeln"},
        {{"--journal-pruefen", "--zentrale", "x"}, Funktion::Journal_pruefen, "unbekannte Option \"--zentrale\""},
        {{"--abgleich", "--station"}, Funktion::Abgleich, "Option \"--station\" braucht einen Wert"},
        {{"--abgleich", "--pdf", "a", "b"}, Funktion::Abgleich, "unbekannte Option \"--pdf\""},
        {{"--abgleich", "-h"}, Funktion::Abgleich, "unerwartetes Argument \"-h\""},
        {{"--journal-pruefen", "--version"}, Funktion::Fenster, "unbekannte Option \"journal-pruefen\""},
        {{"--export", "1.1.2026", "2.1.2026", "-h"}, Funktion::Fenster, "unbekannte Option \"export\""},
        {{"--tagessummen", "1.1.2026", "2.1.2026", "--ausgabe=x.csv"}, Funktion::Tagessummen, ""},
        {{"--tagessummen", "1.1.2026", "2.1.2026", "--zentrale", "x"}, Funktion::Tagessummen,
         "Option \"--zentrale\" passt nicht zu \"--tagessummen\""},
        {{"--tagessummen", "1.1.2026", "2.1.2026", "--mit-stornierten"}, Funktion::Tagessummen,
         "Option \"--mit-stornierten\" passt nicht zu \"--tagessummen\""},
        {{"--mit-stornierten", "--tagessummen", "1.1.2026", "2.1.2026"}, Funktion::Tagessummen,
         "Option \"--mit-stornierten\" passt nicht zu \"--tagessummen\""},
        {{"--export", "1.1.2026", "2.1.2026", "--mit-stornierten"}, Funktion::Export, ""},
        {{"--export", "1.1.2026", "2.1.2026", "--pdf", "a", "b"}, Funktion::Export, "Option \"--pdf\" passt nicht"},
        {{"--export", "1.1.2026", "2.1.2026", "--ausgabe="}, Funktion::Export, "braucht einen Dateinamen"},
        {{"--ausgabe", "--export"}, Funktion::Export, "\"\" ist kein Datum"},
        {{"--pdf", "a.txt", "b.pdf", "--bediener", "Otto"}, Funktion::Pdf, ""},
        {{"--help", "--pdf", "a", "b"}, Funktion::Pdf, "unbekannte Option \"help\" bei --pdf"},
        {{"--pdf", "a", "--b"}, Funktion::Pdf, "braucht eine Ticketdatei und eine Zieldatei"},
        {{"--pdf", "a", "b", "--pdf", "c", "d"}, Funktion::Pdf, "darf nur einmal stehen"},
        {{"--pdf", "a", "b", "--bediener=x"}, Funktion::Pdf, "unbekannte Option \"bediener=x\" bei --pdf"},
        {{"--pdf=a", "b", "c"}, Funktion::Fenster, "unbekannte Option \"pdf\""},
        {{"--abgleich", "--zurueckholen", "--station=Tor 2"}, Funktion::Abgleich, ""},
        {{"--eichpruefung", "1.12.2026", "31.12.2026", "--schnittstelle", "/dev/ttyUSB0"}, Funktion::Eichpruefung, ""},
        {{"--eichpruefung", "31.12.2026", "1.12.2026"}, Funktion::Eichpruefung, "liegt nach BIS"},
        {{"--eichpruefung", "1.12.2026"}, Funktion::Eichpruefung, "braucht zwei Daten"},
        {{"--eichpruefung", "1.12.2026", "2.12.2026", "--ausgabe", "x"}, Funktion::Eichpruefung,
         "Option \"--ausgabe\" passt nicht zu \"--eichpruefung\""},
        {{"--zurueckholen"}, Funktion::Fenster, "unbekannte Option \"zurueckholen\""},
        {{"--sicherung", "/media/s", "--arbeitsordner=/srv/waage", "--station", "Tor 2"}, Funktion::Sicherung, ""},
        {{"--sicherung"}, Funktion::Sicherung, "\"--sicherung\" braucht ZIEL"},
        {{"--sicherung", "--arbeitsordner", "/srv"}, Funktion::Sicherung, "braucht ZIEL"},
        {{"--sicherung", "a", "--zentrale", "x"}, Funktion::Sicherung, "unbekannte Option \"--zentrale\""},
        {{"--sicherung-pruefen", "a.tar"}, Funktion::Sicherung_pruefen, ""},
        {{"--sicherung-pruefen", "a.tar", "--station", "x"}, Funktion::Sicherung_pruefen, "unbekannte Option"},
        {{"--sicherung-pruefen", "a.tar", "--abgleich"}, Funktion::Sicherung_pruefen, "geht nicht zusammen"},
        {{"--wiederherstellen", "a.tar", "neu", "--station=Tor 1"}, Funktion::Wiederherstellen, ""},
        {{"--wiederherstellen", "a.tar"}, Funktion::Wiederherstellen, "braucht ARCHIV ORDNER"},
        {{"--wiederherstellen", "a.tar", "neu", "--arbeitsordner", "x"}, Funktion::Wiederherstellen,
         "unbekannte Option \"--arbeitsordner\""},
        {{"--sicherung", "a", "--help"}, Funktion::Fenster, "unbekannte Option \"sicherung\""},
    };
    for (const auto& f : faelle) {
        const Aufruf a = lesen(f.argumente);
        // The words of the row joined by blanks, so that a failure shows which command line it
        // belongs to.
        std::string zeile;
        for (const auto& s : f.argumente)
            zeile += s + " ";
        EXPECT_EQ(a.funktion, f.funktion) << zeile;
        // The empty text needs its own branch: find("") succeeds in any string, so the substring
        // test alone would accept a refusal where none is expected.
        if (*f.fehler)
            EXPECT_NE(a.fehler.find(f.fehler), std::string::npos) << zeile << ": " << a.fehler;
        else
            EXPECT_EQ(a.fehler, "") << zeile;
    }
    // Mixes both spellings, "--option value" and "--option=value"; they have to end up under the
    // same key for the last "--station" to replace the first.
    const Aufruf a = lesen({"--abgleich", "--zentrale=", "--station", "Tor 2", "--station=Tor 3"});
    // Tells an option given with an empty value from one not given at all, and stops the test
    // before the next line would dereference nothing.
    ASSERT_TRUE(a.wert("--zentrale"));
    EXPECT_EQ(*a.wert("--zentrale"), "") << "an empty value is still given";
    EXPECT_EQ(*a.wert("--station"), "Tor 3") << "the last one counts";
    // The operands come without the function's own word and in the order typed, which matters
    // because source and target are told apart only by position.
    EXPECT_EQ(lesen({"--pdf", "a.txt", "b.pdf"}).argumente, (std::vector<std::string>{"a.txt", "b.pdf"}));
    EXPECT_EQ(lesen({"--wiederherstellen", "a.tar", "neu"}).argumente, (std::vector<std::string>{"a.tar", "neu"}));
}

// The hint under a refusal: --pdf names its own call, the others point to --help.
TEST(Befehlszeile, RefusalsTellWhereHelpIs)
{
    // The hint is compared whole, line end included, unlike the refusals in the table above, which
    // are compared by a fragment.
    const struct {
        std::vector<std::string> argumente;
        const char* hinweis;
    } faelle[] = {
        {{"--pdf"}, "Aufruf: fahrzeugwaage --pdf TICKETDATEI ZIELDATEI [--bediener NAME]\n"},
        {{"--export"}, "Hilfe: fahrzeugwaage --help\n"},
        {{"x"}, "Hilfe: fahrzeugwaage --help\n"},
    };
    for (const auto& [argumente, hinweis] : faelle) {
        // A temporary file is open for writing and reading, so the text can be read back after a
        // rewind; it disappears when closed.
        std::FILE* fehler = std::tmpfile();
        // The result is an optional, and an empty one does not equal 2. The row "x" therefore also
        // checks that a refused window start is answered here with a code instead of being passed
        // on.
        EXPECT_EQ(Ohne_Fenster_ausfuehren(lesen(argumente), stdout, fehler), 2);
        // Room for the whole text; the resize below cuts it to the bytes really read, so no
        // padding zeros get into the comparison with the hint.
        std::string text(1024, '\0');
        std::rewind(fehler);
        text.resize(std::fread(text.data(), 1, text.size(), fehler));
        std::fclose(fehler);
        EXPECT_EQ(text.rfind("fahrzeugwaage: ", 0), 0u) << text;
        // Everything after the first line end has to be the hint, so the refusal itself must fit
        // on one line.
        EXPECT_EQ(text.substr(text.find('\n') + 1), hinweis);
    }
}


// The command-line entry: exit codes and what goes to stderr.
TEST_F(ExportOrdner, CommandLineExitCodes)
{
    // One finished visit, 20000 kg in and 8000 kg out, which gives the 12000 kg net in the table
    // expected below.
    schein("A 1", "Kunde", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    const std::string arbeit = tmp_.pfad().string();
    const std::string ausgabe = (tmp_ / "aus.csv").string();
    // The codes tell the kinds of failure apart: 2 for a command line that is refused, 3 for a
    // right one whose ticket folder is not found or whose output file cannot be opened. The first
    // row also mixes the two ways to write a date, "14.12.2026" and "2026-12-14".
    const struct {
        std::vector<std::string> argumente;
        int code;
        const char* fehlertext;
    } faelle[] = {
        {{"--export", "14.12.2026", "2026-12-14", "--arbeitsordner", arbeit}, 0, ""},
        {{"--tagessummen", "1.12.2026", "31.12.2026", "--arbeitsordner=" + arbeit, "--ausgabe", ausgabe}, 0, ""},
        {{"--export", "15.12.2026", "14.12.2026", "--arbeitsordner", arbeit}, 2, "liegt nach BIS"},
        {{"--export", "14.12.2026"}, 2, "braucht zwei Daten"},
        {{"--export", "heute", "morgen"}, 2, "\"heute\" ist kein Datum"},
        {{"--export", "14.12.2026", "14.12.2026", "--tagessummen", "1.1.2026", "2.1.2026"}, 2, "nur einzeln"},
        {{"--export", "14.12.2026", "14.12.2026", "--erstbediener", "x"}, 2, "passt nicht"},
        {{"--export", "14.12.2026", "14.12.2026", "--ausgabe"}, 2, "braucht einen Wert"},
        {{"--export", "14.12.2026", "14.12.2026", "--arbeitsordner", arbeit + "/gibtsnicht"}, 3,
         "Wiegescheine\" nicht gefunden"},
        {{"--export", "14.12.2026", "14.12.2026", "--arbeitsordner", arbeit, "--ausgabe", arbeit + "/nein/x.csv"}, 3,
         "kann nicht zum Schreiben geöffnet werden"},
    };
    for (const auto& f : faelle) {
        std::vector<std::string> a = {"fahrzeugwaage"};
        a.insert(a.end(), f.argumente.begin(), f.argumente.end());
        // Built only after a is filled, for the same reason as in lesen(): the pointers lead into
        // its strings.
        std::vector<char*> argv;
        for (auto& s : a)
            argv.push_back(s.data());
        // Stands in for stdout and is closed unread; this test looks only at the exit code, at
        // stderr and at the file named by --ausgabe.
        std::FILE* aus = std::tmpfile();
        std::FILE* fehler = std::tmpfile();
        const auto code = Ohne_Fenster_ausfuehren(Aufruf_lesen(static_cast<int>(argv.size()), argv.data()), aus, fehler);
        std::string text(4096, '\0');
        std::rewind(fehler);
        text.resize(std::fread(text.data(), 1, text.size(), fehler));
        // Both files are closed before the assertion below, because a failed ASSERT leaves the
        // test at once and would skip the closing.
        std::fclose(aus);
        std::fclose(fehler);
        // An empty result would mean that the window start takes this command line. None of the
        // rows may end so, and dereferencing it in the next line would be undefined.
        ASSERT_TRUE(code) << a[1];
        EXPECT_EQ(*code, f.code) << text;
        // A row without an error text demands a silent stderr, so even a warning fails a
        // successful run.
        if (*f.fehlertext)
            EXPECT_NE(text.find(f.fehlertext), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
    // Written by the --tagessummen row, the only one that names this file. It starts with the
    // UTF-8 byte order mark and ends its lines with CR LF; with a single ticket the day's sum and
    // the grand total repeat the same count of 1 and 12000 kg.
    EXPECT_EQ(datei_lesen(ausgabe), "\xEF\xBB\xBF"
                                    "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
                                    "14.12.2026;Kunde;Sand;1;12000\r\n"
                                    "14.12.2026;Summe des Tages;;1;12000\r\n"
                                    "Gesamtsumme;;;1;12000\r\n");
    // No part file stays beside the output.
    for (const auto& e : fs::directory_iterator(tmp_.pfad()))
        EXPECT_EQ(e.path().filename().string().find(".teil-"), std::string::npos) << e.path();

    // Not an export: the normal start takes the command line.
    char prog[] = "fahrzeugwaage", hilfe[] = "--help", exp[] = "--export";
    // The counts 1 and 3 in the calls below are written by hand and have to match the lengths of
    // these two arrays.
    char* nur_start[] = {prog};
    char* mit_hilfe[] = {prog, exp, hilfe};
    EXPECT_EQ(Aufruf_lesen(1, nur_start).funktion, Funktion::Fenster);
    // --help decides here although --export stands first and lacks its two dates.
    EXPECT_EQ(Aufruf_lesen(3, mit_hilfe).funktion, Funktion::Fenster);
}

// --ausgabe replaces a file whole, writes through a link the user set up and
// into a device such as /dev/null.
TEST_F(ExportOrdner, OutputReplacesAFileWholeAndWritesThroughALink)
{
    // A single ticket on the day asked for, so the export has a line to write.
    schein("A 1", "Kunde", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    const fs::path datei = tmp_ / "aus.csv", ziel = tmp_ / "ziel.csv", link = tmp_ / "link.csv";
    // Both targets start with old lines, so an output that was appended instead of replacing them
    // would fail the comparisons at the end.
    zeilen_schreiben(datei, {"alt", "alt", "alt"});
    zeilen_schreiben(ziel, {"alt"});
    fs::create_symlink(ziel, link);
    // The expected text comes straight from the export function, with the dates as yyyymmdd
    // numbers. The test thus compares the way into the file, not the content of the export.
    const std::string erwartet = Export_Text(ordner(), 20261214, 20261214, Exportart::Export);
    // The three kinds of target: a plain file, a link to a file and a device. Only the exit code
    // can be checked for the device, as nothing can be read back from it.
    for (const fs::path& p : {datei, link, fs::path("/dev/null")}) {
        // Named strings, because argv needs writable characters that live until the call is over.
        std::string a0 = "fahrzeugwaage", a1 = "--export", a2 = "14.12.2026", a3 = "14.12.2026",
                    a4 = "--arbeitsordner=" + tmp_.pfad().string(), a5 = "--ausgabe=" + p.string();
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data()};
        std::FILE* fehler = std::tmpfile();
        // An empty result becomes -1 and so cannot pass for success.
        EXPECT_EQ(Ohne_Fenster_ausfuehren(Aufruf_lesen(6, argv), stdout, fehler).value_or(-1), 0) << p;
        std::fclose(fehler);
    }
    EXPECT_EQ(datei_lesen(datei), erwartet);
    // Renaming a finished file over the link's own path would turn it into a plain file and leave
    // ziel.csv with its old line; this check and the next would both notice.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(datei_lesen(ziel), erwartet);
    for (const auto& e : fs::directory_iterator(tmp_.pfad()))
        EXPECT_EQ(e.path().filename().string().find(".teil-"), std::string::npos) << e.path();
}

} // namespace

namespace {

// The minimum loads come from the folder's settings; a bad one writes no
// table and has its own exit code, a bad setting the tables do not need is
// only a warning.
TEST_F(ExportOrdner, TotalsTakeTheMinimumLoadOfTheFolderAndRefuseABadOne)
{
    schein("A 1", "Kunde", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    // 8300 kg less 8000 kg: the 300 kg lie under the default minimum of 400 kg but over the 200 kg
    // set further down, so the same ticket serves both cases.
    schein("A 2", "Kunde", "Sand", "14.12.2026 07:10", "   8300 kg", "14.12.2026 08:10", "   8000 kg"); // 300 kg
    fs::create_directory(tmp_ / "Daten");
    // One run of --tagessummen over the folder as it stands. Returns the exit code and the CSV,
    // and hands the text from stderr back through the pointer.
    const auto lauf = [this](std::string* fehlertext) {
        const fs::path aus = tmp_ / "summen.csv";
        // Takes away the table of the run before; otherwise a run that refuses to write would seem
        // to have written that one. Removing a file that does not exist is no error.
        fs::remove(aus);
        std::string a0 = "fahrzeugwaage", a1 = "--tagessummen", a2 = "14.12.2026", a3 = "14.12.2026",
                    a4 = "--arbeitsordner=" + tmp_.pfad().string(), a5 = "--ausgabe=" + aus.string();
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data()};
        std::FILE* fehler = std::tmpfile();
        // As above, -1 stands for a command line left to the window start.
        const int rc = Ohne_Fenster_ausfuehren(Aufruf_lesen(6, argv), stdout, fehler).value_or(-1);
        std::rewind(fehler);
        // At most 511 bytes of stderr are kept, so a message looked for below has to stand within
        // them.
        char puffer[512] = {};
        *fehlertext = std::string(puffer, std::fread(puffer, 1, sizeof puffer - 1, fehler));
        std::fclose(fehler);
        // "-" means that no file was written, which an empty string could not tell from an empty
        // file.
        return std::make_pair(rc, datei_existiert(aus) ? datei_lesen(aus) : std::string("-"));
    };
    std::string fehler;
    // No settings file: the default of 400 kg.
    auto [rc, csv] = lauf(&fehler);
    EXPECT_EQ(rc, 0);
    // The light visit has a line of its own, with one weighing and its 300 kg.
    EXPECT_NE(csv.find("unter Mindestlast – nicht zur Abrechnung;;1;300"), std::string::npos) << csv;
    // With both minimums at 200 kg the 300 kg count as a normal load, and the separate line has to
    // disappear.
    zeilen_schreiben(tmp_ / "Daten/Einstellungen.ini", {"[Mindestlast]", "A=200", "B=200"});
    // rc and csv already name the parts of the first pair, so the later runs assign to them
    // through std::tie.
    std::tie(rc, csv) = lauf(&fehler);
    EXPECT_EQ(csv.find("Mindestlast"), std::string::npos) << csv;
    // One unreadable minimum is enough for the refusal; A is not set at all here.
    zeilen_schreiben(tmp_ / "Daten/Einstellungen.ini", {"[Mindestlast]", "B=viel"});
    std::tie(rc, csv) = lauf(&fehler);
    // Differs from the 2 of a refused command line and the 3 of a missing folder or an output that
    // cannot be opened.
    EXPECT_EQ(rc, 7);
    // lauf() removed the previous table first, so this shows that the refused run wrote none.
    EXPECT_EQ(csv, "-");
    EXPECT_NE(fehler.find("\"Mindestlast/B\""), std::string::npos) << fehler;
    // Zero is a number but out of range, "viele" is no number; both have to lead to the same
    // warning.
    for (const char* schlecht : {"GueltigTage=0", "GueltigTage=viele"}) {
        // No [Mindestlast] section this time, so the minimums fall back to their default and the
        // run succeeds in spite of the bad entries.
        zeilen_schreiben(tmp_ / "Daten/Einstellungen.ini", {"[Tara]", schlecht, "[EinAus]", "Port=x"});
        std::tie(rc, csv) = lauf(&fehler);
        EXPECT_EQ(rc, 0) << schlecht << ": " << fehler;
        // The warning must not cost the user the table: the day's sum is still there.
        EXPECT_NE(csv.find("Summe des Tages"), std::string::npos) << csv;
        EXPECT_NE(fehler.find("Warnung: Einstellung \"Tara/GueltigTage\""), std::string::npos) << fehler;
    }
}

} // namespace
