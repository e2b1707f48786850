/*
 * Pins the CSV export down to its bytes, from the quoting of a single field to whole tables. The
 * folder tests write tickets through the fixture, export a range of days given as yyyymmdd numbers
 * with both ends included, and compare the text and the warnings. One kind of export gives a row
 * per visit, the other totals per day, customer and material. Voided tickets and order bookings
 * come from a Daten folder beside the ticket folder, so a test has to write them before it
 * exports.
 */
#include "export/csv.h"
#include "export/export.h"
#include "tickets/ticket_file.h"

#include "export_ordner.h"
#include "../temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Four helpers are told apart here: Csv_Feld only quotes, Csv_Zeile joins quoted fields and ends
// the row with CR LF, Csv_Text converts and guards ticket text, and Csv_Zahl formats numbers.
TEST(Csv, FieldsQuotedAndGuarded)
{
    EXPECT_EQ(Csv_Feld("Kies 0/32"), "Kies 0/32");
    EXPECT_EQ(Csv_Feld("Müller; Söhne"), "\"Müller; Söhne\"");
    // A quote inside a field is doubled and the field is then wrapped in quotes, so 24" Rohre ends
    // up with four quote characters.
    EXPECT_EQ(Csv_Feld("24\" Rohre"), "\"24\"\" Rohre\"");
    EXPECT_EQ(Csv_Zeile({"a", "", "b;c"}), "a;;\"b;c\"\r\n");
    // Windows-1252 in, UTF-8 out, blanks at the ends dropped.
    EXPECT_EQ(Csv_Text("  M\xFCller \x80 "), "Müller €");
    // A spreadsheet evaluates a cell that starts with one of these four characters; the apostrophe
    // makes it plain text. The rule looks at the first character alone, so a phone number gets the
    // apostrophe too.
    for (const char* formel : {"=1+1", "+49 171", "- unbekannt -", "@SUMME(A1)"})
        EXPECT_EQ(Csv_Text(formel), std::string("'") + formel);
    // Blanks, tabs and line ends in front do not hide a formula; the blanks at
    // the ends are dropped first, the others stay behind the apostrophe.
    const struct {
        const char* text;
        const char* csv;
    } versteckt[] = {
        {"  =1+1", "'=1+1"},
        {"\t=1+1", "'\t=1+1"},
        {"\r@A1", "'\r@A1"},
        {" \t \r\n-2", "'\t \r\n-2"},
        {"\t Kies", "'\t Kies"},
        {"Kies =1", "Kies =1"},
        {"A00017", "A00017"},
    };
    // A tab in front earns the apostrophe even when no formula follows, as with "\t Kies", while
    // an equals sign in the middle of the text, as in "Kies =1", changes nothing.
    for (const auto& f : versteckt)
        EXPECT_EQ(Csv_Text(f.text), f.csv) << f.text;
    EXPECT_EQ(Csv_Zahl(980), "980");
    // Numbers go without the guard: with an apostrophe in front, a negative weight would be text
    // and no longer add up in a spreadsheet.
    EXPECT_EQ(Csv_Zahl(-20), "-20");
    // The decimal comma needs no quoting because the fields are separated by semicolons.
    EXPECT_EQ(Csv_Zahl(12.5), "12,5");
}


std::string export_text(const fs::path& ordner, Tag von, Tag bis, std::vector<std::string>* warnungen = nullptr)
{
    return Export_Text(ordner, von, bis, Exportart::Export, warnungen);
}

// The text starts with the UTF-8 byte order mark, by which spreadsheets recognise the encoding.
// The literal is split after it because a hex escape runs on over every hex digit that follows and
// would swallow the A of "Art".
const std::string kKopf = "\xEF\xBB\xBF"
                          "Art;Datum Erstwägung;Zeit Erstwägung;Datum Zweitwägung;Zeit Zweitwägung;"
                          "Waage/Nummer Erstwägung;Waage/Nummer Zweitwägung;Kennzeichen;Spedition/Halter;Kunde;"
                          "Material;Zusatz;Erstgewicht kg;Zweitgewicht kg;Netto kg\r\n";

TEST_F(ExportOrdner, OneRowPerVisitInTheRangeWithBrokenTicketsWarned)
{
    schein("HH-A 1", "Kunde", "Sand", "31.12.2026 23:59", "    100 kg");             // after BIS
    schein("HH-A 2", "Kunde", "Sand", "13.12.2026 00:00", "    100 kg");             // before VON
    // The literal is split after \xFC since the d that follows is a hex digit as well. Quotes and
    // a semicolon in the customer name make the expected row need both doubling and wrapping.
    schein("HH-B 1", "Bau \"S\xFC" "d\"; Werk 2", "Kies", "14.12.2026 00:00", "    980 kg");  // closed below
    schein("HH-B 1", "Bau \"S\xFC" "d\"; Werk 2", "Kies", "14.12.2026 00:00", "    980 kg", "15.12.2026 23:59",
           "    460 kg", "=HYPERLINK(\"x\")");
    // A completed weighing whose first weighing lies before the range counts by its second.
    schein("M-X 9", "M\xFCller", "Schotter", "10.12.2026 08:00", "  15000 kg", "14.12.2026 10:00", "   7000 kg00042");
    // Still in the yard: its own row, marked.
    schein("K-L 5", "Kunde", "Sand", "15.12.2026 06:00", "  12000 kg00007");
    // The name carries a day inside the range, so the file is opened and its four lines are found
    // to be too few.
    datei("2026.12.15 11-00 (1) KAPUTT.txt", {"KAPUTT", "a", "b", "c"});
    datei("2026.12.15 11-01 (2) KEINGEWICHT.txt",
          {"K", "a", "b", "c", "", Waegezeile("15.12.2026 11:00", "  ????? kg", 'A')});
    datei("2026.12.20 11-00 (1) KAPUTT AUSSERHALB.txt", {"x"});  // outside the range: not even opened
    datei("notiz.txt", {"Hallo"});                                 // no ticket name: read and warned
    datei("liesmich.doc", {"kein Wiegeschein"});                    // not a ticket file at all

    std::vector<std::string> w;
    // Rows follow the last weighing, not the first: 14.12. 10:00, then 15.12. 06:00, then 15.12.
    // 23:59. The outer two minutes of the range, 00:00 on the 14th and 23:59 on the 15th, both
    // belong to it. A number behind "kg" joins the scale letter, so "kg00042" on scale B reads
    // B00042. An open visit leaves its second weight and net empty rather than 0.
    EXPECT_EQ(export_text(ordner(), 20261214, 20261215, &w),
              kKopf
                  + "Zweitwägung;10.12.2026;08:00;14.12.2026;10:00;A;B00042;M-X 9;Spedition Nord;Müller;Schotter;;"
                    "15000;7000;8000\r\n"
                    "nur Erstwägung;15.12.2026;06:00;;;A00007;;K-L 5;Spedition Nord;Kunde;Sand;;12000;;\r\n"
                    "Zweitwägung;14.12.2026;00:00;15.12.2026;23:59;A;B;HH-B 1;Spedition Nord;"
                    "\"Bau \"\"Süd\"\"; Werk 2\";Kies;\"'=HYPERLINK(\"\"x\"\")\";980;460;520\r\n");
    // Stops the test on a wrong count, because the lines below index into the vector. Warnings
    // come in the order of the file names, which puts notiz.txt behind the names that start with a
    // digit.
    ASSERT_EQ(w.size(), 3u) << ::testing::PrintToString(w);
    EXPECT_EQ(w[0], "Wiegeschein \"Wiegescheine/2026.12.15 11-00 (1) KAPUTT.txt\" übersprungen: nur 4 Zeilen, ein "
                    "Wiegeschein hat 6 oder 7.");
    EXPECT_EQ(w[1], "Wiegeschein \"Wiegescheine/2026.12.15 11-01 (2) KEINGEWICHT.txt\" übersprungen: "
                    "Zeile 6 ist keine Wägezeile mit Datum, Zeit und Gewicht.");
    EXPECT_NE(w[2].find("notiz.txt"), std::string::npos);
}

// Which ticket of a visit gives the row: the second-weighing ticket when one
// of the same plate repeats the first-weighing line, wherever it lies.
TEST_F(ExportOrdner, FirstWeighingRowOnlyWhileTheVisitIsOpen)
{
    const struct {
        const char* fall;
        const char* zweit_kennzeichen;  // the second ticket's plate; nullptr: none
        const char* zweit_erst;         // its first-weighing stamp
        const char* zweit;              // its second-weighing stamp
        const char* art;                // what the row of plate "A 1" says; "" no row
    } faelle[] = {
        {"offen", nullptr, "", "", "nur Erstwägung"},
        {"am selben Tag", "A 1", "14.12.2026 07:00", "14.12.2026 09:00", "Zweitwägung"},
        {"nach BIS", "A 1", "14.12.2026 07:00", "02.01.2027 09:00", ""},
        {"anderer Besuch", "A 1", "14.12.2026 06:00", "14.12.2026 06:30", "nur Erstwägung"},
        {"anderes Kennzeichen", "A 2", "14.12.2026 07:00", "14.12.2026 09:00", "nur Erstwägung"},
    };
    for (const auto& f : faelle) {
        // SetUp runs once per test and not once per case, so the folder is emptied here; otherwise
        // the second ticket of one case would close the visit of the next.
        fs::remove_all(ordner());
        fs::create_directory(ordner());
        schein("A 1", "Kunde", "Sand", "14.12.2026 07:00", "  20000 kg");
        if (f.zweit_kennzeichen)
            schein(f.zweit_kennzeichen, "Kunde", "Sand", f.zweit_erst, "  20000 kg", f.zweit, "   8000 kg");
        // The range ends on 31 December. In "nach BIS" the closing ticket of 2 January is
        // therefore no row itself, yet it still removes the row of the first ticket. In "anderer
        // Besuch" the second ticket repeats 06:00 and not 07:00, so the visit stays open.
        const std::string csv = export_text(ordner(), 20261201, 20261231);
        std::vector<std::string> zeilen;  // the rows of the visit of "A 1" weighed in at 07:00
        // Both stamp and plate have to match, because a case can add a row that shares only one of
        // them: the other visit of A 1 began at 06:00, and A 2 was weighed in at 07:00 too.
        for (const std::string& z : zeilen_trennen(csv))
            if (z.find(";14.12.2026;07:00;") != std::string::npos && z.find(";A 1;") != std::string::npos)
                zeilen.push_back(z);
        // *f.art is the first character of the text, so an empty string counts as "no row
        // expected".
        ASSERT_EQ(zeilen.size(), *f.art ? 1u : 0u) << f.fall << "\n" << csv;
        if (*f.art) {
            // rfind with position 0 tests for a prefix. The added semicolon makes the whole first
            // field match, so a marked kind such as "Zweitwägung (…)" would fail.
            EXPECT_EQ(zeilen[0].rfind(std::string(f.art) + ";", 0), 0u) << f.fall << "\n" << csv;
        }
    }
}

// A plate that comes every day: each visit closed by its own second ticket,
// also one after BIS; a later visit does not close an earlier open one.
TEST_F(ExportOrdner, VisitsOfAPlateThatComesEveryDay)
{
    schein("A 1", "K", "Sand", "14.12.2026 07:00", "  20000 kg");
    schein("A 1", "K", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 09:00", "   8000 kg");
    schein("A 1", "K", "Sand", "15.12.2026 07:00", "  21000 kg");
    // Closed on the 16th, one day after the range: the first ticket gives no row because its visit
    // is complete, and the closing ticket gives none because its day lies outside.
    schein("A 1", "K", "Sand", "15.12.2026 07:00", "  21000 kg", "16.12.2026 09:00", "   8000 kg");
    schein("A 1", "K", "Sand", "17.12.2026 07:00", "  22000 kg", "17.12.2026 09:00", "   8000 kg");
    // Stays open for good: the later second ticket of B 2 repeats the stamp 17.12. 07:00, not
    // 15.12. 08:00, so this ticket keeps its row.
    schein("B 2", "K", "Sand", "15.12.2026 08:00", "  15000 kg");
    schein("B 2", "K", "Sand", "17.12.2026 07:00", "  16000 kg");
    schein("B 2", "K", "Sand", "17.12.2026 07:00", "  16000 kg", "17.12.2026 08:00", "   6000 kg");
    EXPECT_EQ(export_text(ordner(), 20261214, 20261215),
              kKopf
                  + "Zweitwägung;14.12.2026;07:00;14.12.2026;09:00;A;B;A 1;Spedition Nord;K;Sand;;20000;8000;12000\r\n"
                    "nur Erstwägung;15.12.2026;08:00;;;A;;B 2;Spedition Nord;K;Sand;;15000;;\r\n");
}

// A name taken in the same minute ("_2") and a renamed ticket still close their visit.
TEST_F(ExportOrdner, RenamedSecondTicketsCloseTheirVisitToo)
{
    schein("A 1", "Kunde", "Sand", "14.12.2026 07:00", "  20000 kg");
    schein("B 2", "Kunde", "Sand", "14.12.2026 07:01", "  20000 kg");
    const std::string ew = Waegezeile("14.12.2026 07:00", "  20000 kg", 'A');
    // The visit is recognised by the lines in the ticket, not by its file name. The carrier line
    // is empty here but "Spedition Nord" in the first ticket, so a match must not depend on it.
    datei("2026.12.14 09-00 (2) A 1_2.txt",
          {"A 1", "", "Kunde", "Sand", "", ew, Waegezeile("14.12.2026 09:00", "   8000 kg", 'B')});
    // This name holds no day at all, so the export has to read the file and take the day from its
    // weighing lines to place it in the range.
    datei("umbenannt.txt", {"B 2", "", "Kunde", "Sand", "", Waegezeile("14.12.2026 07:01", "  20000 kg", 'A'),
                            Waegezeile("14.12.2026 09:30", "   8000 kg", 'B')});
    const std::string csv = export_text(ordner(), 20261214, 20261214);
    // Both visits are complete, so one leftover first-weighing row anywhere in the text means that
    // a second ticket was not matched.
    EXPECT_EQ(csv.find("nur Erstwägung"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Zweitwägung;14.12.2026;07:00;14.12.2026;09:00;A;B;A 1;"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Zweitwägung;14.12.2026;07:01;14.12.2026;09:30;A;B;B 2;"), std::string::npos) << csv;
}

TEST_F(ExportOrdner, DailyTotalsPerCustomerAndMaterialWithDayAndGrandTotals)
{
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg");  // its first ticket: counted once
    // The customer ends in a blank, which is dropped before grouping, so this load is added to
    // "Kunde B". The vehicle leaves heavier than it came, and the net is still positive: 20000 -
    // 9000 = 11000.
    schein("A 2", "Kunde B ", "Sand", "14.12.2026 07:30", "   9000 kg", "14.12.2026 08:30", "  20000 kg");
    schein("A 3", "Kunde A", "Sand", "14.12.2026 07:40", "  10000 kg", "14.12.2026 09:00", "   9000 kg");
    // Begun on the 13th and finished on the 15th: its 6000 kg count on the day of the second
    // weighing, and the 13th gets no line.
    schein("A 4", "Kunde B", "Kies", "13.12.2026 07:40", "  10000 kg", "15.12.2026 09:00", "   4000 kg");
    schein("A 5", "Kunde B", "Sand", "15.12.2026 10:00", "  30000 kg");  // still in the yard: no total
    std::vector<std::string> w;
    // Kunde B has 12000 + 11000 = 23000 kg of sand on the 14th; with the 1000 kg of Kunde A the
    // day comes to 24000, and with the 6000 kg of the 15th the grand total is 30000 from 4
    // weighings. Customers are sorted by name within a day, not by time.
    EXPECT_EQ(Export_Text(ordner(), 20261201, 20261231, Exportart::Tagessummen, &w),
              "\xEF\xBB\xBF"
              "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
              "14.12.2026;Kunde A;Sand;1;1000\r\n"
              "14.12.2026;Kunde B;Sand;2;23000\r\n"
              "14.12.2026;Summe des Tages;;3;24000\r\n"
              "15.12.2026;Kunde B;Kies;1;6000\r\n"
              "15.12.2026;Summe des Tages;;1;6000\r\n"
              "Gesamtsumme;;;4;30000\r\n");
    EXPECT_TRUE(w.empty());
    // A range without tickets still gives a complete table, with the heading and a grand total of
    // zero, and no day lines.
    EXPECT_EQ(Export_Text(ordner(), 20270101, 20270131, Exportart::Tagessummen),
              "\xEF\xBB\xBF"
              "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
              "Gesamtsumme;;;0;0\r\n");
}

// Another program feeds tickets it holds elsewhere, name and lines, and gets
// the bytes of the folder export.
TEST_F(ExportOrdner, TicketsFedOneByOneGiveTheSameBytes)
{
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg");
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg00017");
    schein("C 3", "M\xFCller", "Kies", "15.12.2026 06:00", "   9000 kg");
    for (const Exportart art : {Exportart::Export, Exportart::Tagessummen}) {
        std::string gefuettert;
        // The table hands out its text in pieces through this callback. The callback holds a
        // reference to the string, so the string is declared first and outlives the table.
        Exporttabelle t(art, 20261201, 20261231, [&gefuettert](std::string_view teil) { gefuettert += teil; });
        std::vector<std::pair<std::string, Zeilen>> scheine;
        for (const auto& e : fs::directory_iterator(ordner()))
            scheine.emplace_back(e.path().filename().string(), zeilen_lesen(e.path()));
        // A directory iterator delivers files in no fixed order, while the bytes depend on the
        // order of feeding; sorting by name restores the order of the folder export.
        std::sort(scheine.begin(), scheine.end());
        // The first pass collects the visits that have a second weighing. It has to be finished
        // before anything is fed, because an open ticket sorts ahead of the one that closes it:
        // "07-00 (1) A 1" comes before "08-00 (2) A 1".
        std::set<std::string> zu;
        for (const auto& [name, zeilen] : scheine)
            if (const Wiegeschein s = Wiegeschein_aus_Zeilen(name, zeilen); s.zweit)
                zu.insert(Besuch(s));
        // The third argument tells the table whether the visit is closed anywhere in the set; the
        // table sees one ticket at a time and cannot know this of a first ticket.
        for (const auto& [name, zeilen] : scheine)
            EXPECT_FALSE(t.schein(name, zeilen, zu.count(Besuch(Wiegeschein_aus_Zeilen(zeilen))) > 0));
        // The grand total can only be written once no further ticket follows, so this call has to
        // come before the comparison.
        t.abschliessen();
        EXPECT_EQ(gefuettert, Export_Text(ordner(), 20261201, 20261231, art));
    }
}

// A FIFO, a link to a device, a giant file and a name with a line break among
// the tickets: each is skipped with one warning line, nothing hangs.
TEST_F(ExportOrdner, HostileFilesAreSkippedWithOneLineEach)
{
    schein("A 1", "Kunde", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. All
    // four names carry the 14th, so the day in the name does not spare the export from dealing
    // with them.
    ASSERT_EQ(::mkfifo((ordner() / "2026.12.14 13-07 (2) X.txt").c_str(), 0644), 0);
    // Reading /dev/zero has no end, so a reader that waits for the end of the file would not
    // return.
    fs::create_symlink("/dev/zero", ordner() / "2026.12.14 13-08 (2) Y.txt");
    {
        // The block closes the stream before the export runs, so the full MiB, 64 times the 16 KiB
        // limit named in the warning, is on disk.
        std::ofstream gross(ordner() / "2026.12.14 13-09 (2) Z.txt", std::ios::binary);
        gross << std::string(1 << 20, 'x');  // one line of a MiB
    }
    datei("2026.12.14 13-10 (1) A\nB.txt", {"x"});
    std::vector<std::string> w;
    const std::string csv = export_text(ordner(), 20261214, 20261214, &w);
    EXPECT_NE(csv.find(";A 1;"), std::string::npos) << csv;
    ASSERT_EQ(w.size(), 4u);
    EXPECT_NE(w[0].find("13-07 (2) X.txt\" übersprungen: Datei"), std::string::npos) << w[0];
    EXPECT_NE(w[0].find("ist eine Pipe (FIFO)"), std::string::npos) << w[0];
    EXPECT_NE(w[1].find("ist ein Gerät"), std::string::npos) << w[1];
    EXPECT_NE(w[2].find("größer als 16 KiB"), std::string::npos) << w[2];
    // The line break in the name is shown as a backslash and an n, which keeps the warning on one
    // line.
    EXPECT_NE(w[3].find("13-10 (1) A\\nB.txt\""), std::string::npos) << w[3];
    for (const auto& z : w)
        EXPECT_EQ(z.find_first_of("\r\n"), std::string::npos) << z;
}

} // namespace

// Voided tickets: a voided second weighing voids its visit, a replacement
// counts in its place, a voided first weighing of a vehicle inside gives no
// row; with the option they come back marked.
TEST_F(ExportOrdner, VoidedVisitsLeaveEverySumAndCountAndComeBackMarkedOnRequest)
{
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg");
    schein("A 2", "Falsch", "Sand", "14.12.2026 07:30", "   9000 kg", "14.12.2026 08:30", "  20000 kg");
    datei("2026.12.14 08-30 (2) A 2_2.txt", {"A 2", "Spedition Nord", "Kunde B", "Sand", "",
                                             Waegezeile("14.12.2026 07:30", "   9000 kg", 'A'),
                                             Waegezeile("14.12.2026 08:30", "  20000 kg", 'B')});
    schein("A 3", "Kunde B", "Sand", "14.12.2026 09:00", "  30000 kg");
    schein("A 4", "Kunde A", "Sand", "14.12.2026 07:40", "  10000 kg", "14.12.2026 09:00", "   9000 kg");
    fs::create_directories(tmp_ / "Daten");
    // Each line holds five fields separated by tabs: ticket name, time, person, reason and the
    // name of the replacement. The last may be empty, but its tab stays. The two literals for A 2
    // are one line. The ticket names have to equal those that schein built from stamp, digit and
    // plate.
    zeilen_schreiben(tmp_ / "Daten/Storno.txt",
                     {"2026.12.14 08-00 (2) A 1.txt\t2026-12-14 10:00:00\tMeier\tgilt nicht\t",
                      "2026.12.14 08-30 (2) A 2.txt\t2026-12-14 10:01:00\tMeier\tKunde falsch\t"
                      "2026.12.14 08-30 (2) A 2_2.txt",
                      "2026.12.14 09-00 (1) A 3.txt\t2026-12-14 10:02:00\tMeier\tdoppelt\t"});
    std::vector<std::string> w;
    // Only two visits count: the replacement for A 2 with 20000 - 9000 = 11000 kg and A 4 with
    // 1000 kg. The 12000 kg of A 1 are gone, and the wrong customer "Falsch" does not appear.
    EXPECT_EQ(Export_Text(ordner(), 20261201, 20261231, Exportart::Tagessummen, &w),
              "\xEF\xBB\xBF"
              "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
              "14.12.2026;Kunde A;Sand;1;1000\r\n"
              "14.12.2026;Kunde B;Sand;1;11000\r\n"
              "14.12.2026;Summe des Tages;;2;12000\r\n"
              "Gesamtsumme;;;2;12000\r\n");
    // Voiding is regular business and no damage, so it leaves no warning.
    EXPECT_TRUE(w.empty());

    const auto zeilen = [](const std::string& csv) { return zeilen_trennen(csv); };
    const Zeilen ohne = zeilen(Export_Text(ordner(), 20261201, 20261231, Exportart::Export));
    ASSERT_EQ(ohne.size(), 3u) << "head, A 2's replacement, A 4";
    EXPECT_NE(ohne[1].find(";A 2;Spedition Nord;Kunde B;"), std::string::npos) << ohne[1];
    EXPECT_NE(ohne[2].find(";A 4;"), std::string::npos);

    std::string mit;
    // The final true asks for the voided tickets as well and adds a last column to the table.
    Wiegescheine_exportieren(ordner(), 20261201, 20261231, Exportart::Export,
                             [&mit](std::string_view t) { mit += t; }, [](const std::string&) {}, true);
    const Zeilen m = zeilen(mit);
    // The heading, the voided tickets of A 1, A 2 and A 3, the replacement of A 2, and A 4.
    ASSERT_EQ(m.size(), 6u) << mit;
    EXPECT_EQ(m[0].substr(m[0].size() - 10), ";Storniert");
    int ja = 0;
    // Starts behind the heading. The length is checked first because size() - 3 would wrap around
    // on a shorter row and compare would throw.
    for (std::size_t i = 1; i < m.size(); ++i)
        ja += m[i].size() >= 3 && m[i].compare(m[i].size() - 3, 3, ";ja") == 0;
    EXPECT_EQ(ja, 3) << mit;
    // The first-weighing ticket of the voided visit of A 1 gives no row either way.
    for (const std::string& z : m)
        EXPECT_FALSE(z.rfind("nur Erstwägung", 0) == 0 && z.find(";A 1;") != std::string::npos) << z;
}

TEST_F(ExportOrdner, ADamagedVoidLineIsOneWarningAndTheRestCounts)
{
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    fs::create_directories(tmp_ / "Daten");
    // The first line has no tabs and cannot be split into fields; the second is sound and has to
    // take effect all the same.
    zeilen_schreiben(tmp_ / "Daten/Storno.txt", {"kaputt", "2026.12.14 08-00 (2) A 1.txt\t2026-12-14 10:00:00\tM\tGrund\t"});
    std::vector<std::string> w;
    const std::string csv = Export_Text(ordner(), 20261201, 20261231, Exportart::Tagessummen, &w);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0], "Daten\\Storno.txt: Zeile 1 ist beschädigt und wird übergangen.");
    // Zero shows that the second line was applied: without it the visit would count with 12000 kg.
    EXPECT_NE(csv.find("Gesamtsumme;;;0;0"), std::string::npos) << csv;
}

namespace {

// A visit completed in one pass: the stored tare is the first weighing, marked " PT".
class EinmalExport : public ExportOrdner {
protected:
    // Built by hand because schein cannot put its first line through Tarazeile. The tare is fixed
    // at 14980 kg, number 00012, from 1 December, and no separate first ticket is written.
    void einmalwaegung(const std::string& kennzeichen, const std::string& zweit, const std::string& zweit_kg)
    {
        const Zeilen z = {kennzeichen, "Spedition Nord", "Kunde B", "Sand", "",
                          Tarazeile(Waegezeile("01.12.2026 07:10", "  14980 kg00012", 'A')),
                          Waegezeile(zweit, zweit_kg, 'A')};
        datei(Wiegeschein_Name(zweit, '2', kennzeichen), z);
    }
};

TEST_F(EinmalExport, OnePassVisitsAreToldAndTheStoredTareMarked)
{
    einmalwaegung("HH-E 1", "14.12.2026 09:00", "  38460 kg00042");
    schein("HH-A 2", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    const std::string csv = Export_Text(ordner(), 20261214, 20261214, Exportart::Export);
    // The tare dates from 1 December, outside the range; the visit counts by its second weighing
    // on the 14th. "PT" stands in front of scale and number of the first weighing only.
    EXPECT_NE(csv.find("Einmalwägung;01.12.2026;07:10;14.12.2026;09:00;PT A00012;A00042;HH-E 1;"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find(";14980;38460;23480\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Zweitwägung;14.12.2026;07:00;14.12.2026;08:00;A;B;HH-A 2;"), std::string::npos) << csv;
    // One-pass visits add up with the others: 38460 - 14980 = 23480, plus 12000 from A 2, makes
    // 35480.
    EXPECT_EQ(Export_Text(ordner(), 20261214, 20261214, Exportart::Tagessummen),
              "\xEF\xBB\xBF"
              "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
              "14.12.2026;Kunde B;Sand;2;35480\r\n"
              "14.12.2026;Summe des Tages;;2;35480\r\n"
              "Gesamtsumme;;;2;35480\r\n");
}

TEST_F(ExportOrdner, BelowTheMinimumLoadMarkedAndSummedApart)
{
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    schein("A 2", "Kunde B", "Sand", "14.12.2026 07:10", "   8300 kg", "14.12.2026 08:10", "   8000 kg"); // 300 on B
    schein("A 3", "Kunde A", "Kies", "15.12.2026 07:10", "   8100 kg", "15.12.2026 08:10", "   8000 kg"); // 100
    // The net load is what counts against the 400 kg, not the single weighing: every weight here
    // is 8000 kg or more, yet the loads of 300 and 100 kg are marked.
    const Mindestlasten m{0, 400};
    const std::string csv = Export_Text(ordner(), 20261214, 20261215, Exportart::Export, nullptr, m);
    EXPECT_NE(csv.find("Zweitwägung (unter Mindestlast);14.12.2026;07:10;"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Zweitwägung;14.12.2026;07:00;"), std::string::npos) << csv;
    // Light loads leave both the count and the sum of the billed lines and get a line of their own
    // behind the day total, with the label in the customer column. At the end, 300 + 100 = 400 kg
    // from 2 weighings stand apart from the 12000.
    EXPECT_EQ(Export_Text(ordner(), 20261214, 20261215, Exportart::Tagessummen, nullptr, m),
              "\xEF\xBB\xBF"
              "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
              "14.12.2026;Kunde B;Sand;1;12000\r\n"
              "14.12.2026;Summe des Tages;;1;12000\r\n"
              "14.12.2026;unter Mindestlast – nicht zur Abrechnung;;1;300\r\n"
              // A day of nothing but light loads still has its total.
              "15.12.2026;Summe des Tages;;0;0\r\n"
              "15.12.2026;unter Mindestlast – nicht zur Abrechnung;;1;100\r\n"
              "Gesamtsumme;;;1;12000\r\n"
              "Gesamt unter Mindestlast;nicht zur Abrechnung;;2;400\r\n");
    // Without a minimum load the same folder bills everything, byte for byte as before.
    EXPECT_EQ(Export_Text(ordner(), 20261214, 20261215, Exportart::Tagessummen).find("Mindestlast"), std::string::npos);
}

TEST_F(ExportOrdner, WeighedAfterTheVerificationLapsedMarkedAndSummedApart)
{
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    schein("A 2", "Kunde B", "Sand", "15.12.2026 07:00", "  21000 kg", "15.12.2026 08:00", "   8000 kg");
    // No minimum load is set, so only the lapsed date can mark a row.
    Mindestlasten m{0, 0};
    m.eichfrist_bis = 20261214; // the 14th is the last valid day
    const std::string csv = Export_Text(ordner(), 20261214, 20261215, Exportart::Export, nullptr, m);
    EXPECT_NE(csv.find("Zweitwägung (Eichfrist abgelaufen – nicht zur Abrechnung);15.12.2026;07:00;"), std::string::npos)
        << csv;
    EXPECT_NE(csv.find("Zweitwägung;14.12.2026;07:00;"), std::string::npos) << csv;
    // The 13000 kg of the 15th stay out of that day's total and the grand total and appear only in
    // the lines set apart.
    EXPECT_EQ(Export_Text(ordner(), 20261214, 20261215, Exportart::Tagessummen, nullptr, m),
              "\xEF\xBB\xBF"
              "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
              "14.12.2026;Kunde B;Sand;1;12000\r\n"
              "14.12.2026;Summe des Tages;;1;12000\r\n"
              "15.12.2026;Summe des Tages;;0;0\r\n"
              "15.12.2026;Eichfrist abgelaufen – nicht zur Abrechnung;;1;13000\r\n"
              "Gesamtsumme;;;1;12000\r\n"
              "Gesamt Eichfrist abgelaufen;nicht zur Abrechnung;;1;13000\r\n");
}

} // namespace

TEST_F(ExportOrdner, WithOrdersEachRowNamesOrderAndSiteAndTheTotalsKeepOrdersApart)
{
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "   8000 kg", "14.12.2026 08:00", "  20000 kg");
    schein("A 2", "Kunde B", "Sand", "14.12.2026 07:30", "   9000 kg", "14.12.2026 08:30", "  20000 kg");
    schein("A 3", "Kunde B", "Sand", "14.12.2026 07:40", "  10000 kg");
    const auto b = [](const std::string& schein, bool buchung) {
        Auftragsbuchung a;
        a.schein = schein;
        a.auftrag = "X-1";
        a.buchung = buchung;
        // The semicolon in the site name forces quoting, so the order columns are seen to pass
        // through the same field rules as the rest.
        a.baustelle = "Nord; Tor 2";
        return a;
    };
    std::filesystem::create_directories(tmp_.pfad() / "Daten");
    // Bookings refer to tickets by file name and are stored under the root, the parent of the
    // ticket folder. A 2 gets none on purpose.
    Auftragsbuchung_anhaengen(tmp_.pfad(), b("2026.12.14 07-00 (1) A 1.txt", false));
    Auftragsbuchung_anhaengen(tmp_.pfad(), b("2026.12.14 08-00 (2) A 1.txt", true));
    Auftragsbuchung_anhaengen(tmp_.pfad(), b("2026.12.14 07-40 (1) A 3.txt", false));
    // Only the last argument, which switches the order columns, varies between calls; voided
    // tickets stay out and no minimum load applies.
    const auto tabelle = [&](Exportart art, bool mit) {
        std::string r;
        Wiegescheine_exportieren(ordner(), 20261201, 20261231, art, [&r](std::string_view t) { r += t; },
                                 [](const std::string&) {}, false, {0, 0}, mit);
        return r;
    };
    const std::string export_mit = tabelle(Exportart::Export, true);
    EXPECT_NE(export_mit.find(";Netto kg;Auftrag;Baustelle\r\n"), std::string::npos) << export_mit;
    EXPECT_NE(export_mit.find(";12000;X-1;\"Nord; Tor 2\"\r\n"), std::string::npos) << export_mit;
    EXPECT_NE(export_mit.find(";11000;;\r\n"), std::string::npos) << "a visit without an order: empty";
    EXPECT_NE(export_mit.find("nur Erstwägung"), std::string::npos);
    EXPECT_EQ(tabelle(Exportart::Export, false).find("Auftrag"), std::string::npos) << "without the option as before";
    // Customer and material are the same, yet the order splits the line: 11000 kg without an order
    // and 12000 kg under X-1. The day total adds them up again to 23000. A 3 is booked but still
    // open, so it adds nothing.
    EXPECT_EQ(tabelle(Exportart::Tagessummen, true),
              "\xEF\xBB\xBF"
              "Datum;Kunde;Material;Anzahl Wägungen;Netto kg;Auftrag;Baustelle\r\n"
              "14.12.2026;Kunde B;Sand;1;11000;;\r\n"
              "14.12.2026;Kunde B;Sand;1;12000;X-1;\"Nord; Tor 2\"\r\n"
              "14.12.2026;Summe des Tages;;2;23000\r\n"
              "Gesamtsumme;;;2;23000\r\n");
}
