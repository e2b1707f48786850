/*
 * Checks how weighing tickets are kept as text files: listing a folder, naming a file, building
 * and parsing a weighing line, and working out the net weight. A ticket has up to seven lines:
 * plate, holder, customer, material, extra text, first weighing and, once completed, second
 * weighing. The tests get a Wiegeschein either from files in a temporary folder through
 * Wiegeschein_lesen, or without files from lines or text. A file that cannot be read is expected
 * to throw DateiFehler, while lines with unsuitable content give a ticket whose fehler text tells
 * the reason.
 */
#include "tickets/ticket_file.h"

#include "../temp_dir.h"

#include <gtest/gtest.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// After the 16-character stamp and three blanks comes a weight field of ten characters. Together
// with kZW this line gives the net of 980 - 460 = 520 kg expected further down.
const std::string kEW = "14.12.2026 13:05       980 kg (A)";
const std::string kZW = "14.12.2026 13:41       460 kg (B)";

TEST(TicketFile, ListIsNewestFirstInDescendingByteOrder)
{
    TempDir dir;
    const fs::path ordner = dir / "Wiegescheine";
    fs::create_directory(ordner);
    // The literal is split after \x9C because a hex escape would take in the following B as well.
    // The suffix must be exactly .txt in lower case, which drops notiz.TXT and kurz.tx.
    for (const char* n : {"2026.12.14 13-05 (1) AB 1.txt", "2027.01.02 08-00 (2) AB 1.txt",
                          "2026.12.14 13-05 (1) AB 10.txt", "2026.12.14 13-05 (1) \xC3\x9C" "B 1.txt",
                          ".versteckt.txt", "notiz.TXT", "bild.png", "ohne", "kurz.tx"})
        zeilen_schreiben(ordner / n, {"x"});
    fs::create_directory(ordner / "ordner.txt"); // folders are listed like files
    // AB 10 precedes AB 1 as the longer name, and the hidden file comes last because a dot (0x2E)
    // is a smaller byte than the digit 2 (0x32).
    const std::vector<std::string> erwartet = {
        "ordner",
        "2027.01.02 08-00 (2) AB 1",
        "2026.12.14 13-05 (1) \xC3\x9C" "B 1", // bytes above 127 sort after ASCII
        "2026.12.14 13-05 (1) AB 10",
        "2026.12.14 13-05 (1) AB 1",
        ".versteckt",
    };
    EXPECT_EQ(Wiegescheine_auflisten(ordner), erwartet);
}

TEST(TicketFile, MissingOrEmptyFolderGivesAnEmptyListUnreadableOneAnError)
{
    TempDir dir;
    EXPECT_TRUE(Wiegescheine_auflisten(dir / "fehlt").empty());
    fs::create_directory(dir / "leer");
    EXPECT_TRUE(Wiegescheine_auflisten(dir / "leer").empty());
    // Root may read a folder whatever its permission bits say, so no exception would come.
    if (::geteuid() != 0) {
        fs::create_directory(dir / "gesperrt");
        fs::permissions(dir / "gesperrt", fs::perms::none);
        EXPECT_THROW(Wiegescheine_auflisten(dir / "gesperrt"), DateiFehler);
    }
}

TEST(TicketFile, LinesAsStoredAtMostSeven)
{
    TempDir dir;
    // The position of a line decides its meaning: if the empty third line were dropped, Kies would
    // move from material to customer.
    const Zeilen sechs = {" AB 1 ", "Halter", "", "Kies", "Fahrt von  nach ", kEW};
    zeilen_schreiben(dir / "erst.txt", sechs);
    const Wiegeschein erst = Wiegeschein_lesen(dir / "erst.txt");
    EXPECT_EQ(erst.zeilen, sechs);
    EXPECT_FALSE(erst.abgeschlossen());
    EXPECT_EQ(erst.zeile(kZeileKennzeichen), " AB 1 ");
    EXPECT_EQ(erst.zeile(kZeileZweitwaegung), "");

    Zeilen neun = sechs;
    // Lines eight and nine are cut off on reading, so zeile(8) finds nothing below although the
    // file has text there.
    neun.insert(neun.end(), {kZW, "8", "9"});
    zeilen_schreiben(dir / "lang.txt", neun);
    const Wiegeschein lang = Wiegeschein_lesen(dir / "lang.txt");
    EXPECT_EQ(lang.zeilen.size(), 7u);
    EXPECT_TRUE(lang.abgeschlossen());
    EXPECT_EQ(lang.zeile(kZeileZweitwaegung), kZW);
    EXPECT_EQ(lang.zeile(8), "");

    EXPECT_THROW(Wiegeschein_lesen(dir / "fehlt.txt"), DateiFehler);
    fs::create_directory(dir / "ordner.txt");
    EXPECT_THROW(Wiegeschein_lesen(dir / "ordner.txt"), DateiFehler);
}

TEST(TicketFile, StampWeighingLineAndName)
{
    EXPECT_EQ(Waegestempel_bilden(4, 2, 2026, 7, 5), "04.02.2026 07:05");
    const std::string stempel = "14.12.2026 13:05";
    EXPECT_EQ(Waegezeile(stempel, "    980 kg", 'A'), "14.12.2026 13:05       980 kg (A)");
    // Only the first ten characters are the weight field; the rest, here 12345, goes behind the
    // scale letter inside the brackets.
    EXPECT_EQ(Waegezeile(stempel, "    980 kg12345", 'B'), "14.12.2026 13:05       980 kg (B12345)");
}

// The net weight as the recording writes it and as a stored ticket gives it.
TEST(TicketFile, NetTextReadsTheWholeWeightFieldInBothDirections)
{
    const auto zeile = [](const char* gewicht) { return Waegezeile("14.12.2026 13:05", gewicht, 'A'); };
    // The net is the absolute difference, right-aligned in six places: 980 and 460 give 520 in
    // either order, and 1000000 simply takes a seventh place. The unit is not applied here, so
    // 12.50 t against 2.25 t gives 10 kg, whereas Waegezeile_lesen turns 12.50 t into 12500 kg.
    const struct {
        const char* erste;
        const char* zweite;
        const char* netto;
    } faelle[] = {
        {"    980 kg", "    460 kg", "   520 kg E"},
        {"    460 kg", "    980 kg", "   520 kg E"},
        {"  12340 kg", "      0 kg", " 12340 kg E"},
        {" 123456 kg", "  23456 kg", "100000 kg E"},
        {"1234567 kg", " 234567 kg", "1000000 kg E"}, // seven digits
        {"1234567 kg", "   1000 kg", "1233567 kg E"},
        {"    -20 kg", "    100 kg", "   120 kg E"},  // negative
        {"    -40 kg", "    960 kg", "  1000 kg E"},
        {"  ????? kg", "    100 kg", "   100 kg E"},  // no digits count as 0
        {"  ----- kg", "    100 kg", "   100 kg E"},
        {"  12.50 t ", "   2.25 t ", "    10 kg E"},  // tonnes are read as written
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(Netto_Text(zeile(f.erste), zeile(f.zweite)), f.netto) << f.erste << " / " << f.zweite;
        const Wiegeschein s = Wiegeschein_aus_Zeilen({"P", "", "", "", "", zeile(f.erste), zeile(f.zweite)});
        EXPECT_EQ(s.netto_text(), f.netto) << f.erste << " / " << f.zweite;
    }
    // A line without a weight counts as 0, so the ticket below nets 460 - 0 = 460 kg.
    EXPECT_EQ(Gewicht_aus_Waegezeile(""), 0);
    // A weighing text shorter than the weight field.
    EXPECT_EQ(Wiegeschein_aus_Zeilen({"P", "", "", "", "", "kurz", kZW}).netto_text(), "   460 kg E");
}

TEST(TicketFile, TicketFileNameStaysInsideItsFolder)
{
    const std::string s = "14.12.2026 13:05";
    // With the date turned round to year first, the byte order of the listing is also the order in
    // time.
    EXPECT_EQ(Wiegeschein_Name(s, '1', "AB-CD 123"), "2026.12.14 13-05 (1) AB-CD 123.txt");
    EXPECT_EQ(Wiegeschein_Name(s, '2', "M/AB\\1"), "2026.12.14 13-05 (2) M_AB_1.txt");
    EXPECT_EQ(Wiegeschein_Name(s, '1', "a:b*c?d\"e<f>g|h\x01"), "2026.12.14 13-05 (1) a_b_c_d_e_f_g_h_.txt");
    // Inside a full name the two dots may stay, as the stamp stands before them and the third dot
    // belongs to .txt. Alone they would mean the parent folder, so Dateiname_sicher replaces them
    // below.
    EXPECT_EQ(Wiegeschein_Name(s, '1', ".."), "2026.12.14 13-05 (1) ...txt");
    EXPECT_EQ(Wiegeschein_Name(s, '1', "M\xDC" "-X 1"), "2026.12.14 13-05 (1) M\xDC-X 1.txt");
    EXPECT_EQ(Dateiname_sicher(".."), "__");
    EXPECT_EQ(Dateiname_sicher("."), "_");
}

TEST(TicketFile, PrintDataOfFirstAndCompletedWeighings)
{
    const Wiegeschein erst = Wiegeschein_aus_Zeilen({"AB 1", "H", "K", "M", "Z", kEW});
    const Wiegeschein_Daten e = erst.druckdaten();
    EXPECT_EQ(e.kennzeichen, "AB 1");
    EXPECT_EQ(e.halter, "H");
    EXPECT_EQ(e.kunde, "K");
    EXPECT_EQ(e.material, "M");
    EXPECT_EQ(e.zusatz, "Z");
    EXPECT_EQ(e.erstwaegung, kEW);
    EXPECT_FALSE(e.mit_zweitwaegung);

    const Wiegeschein_Daten z = Wiegeschein_aus_Zeilen({"AB 1", "H", "K", "M", "Z", kEW, kZW}).druckdaten();
    EXPECT_TRUE(z.mit_zweitwaegung);
    EXPECT_EQ(z.zweitwaegung, kZW);
    EXPECT_EQ(z.netto, "   520 kg E");
}

TEST(TicketFile, WeighingLines)
{
    const std::string stempel = "14.12.2026 13:05";
    // A leading blank, a number longer than the field and missing brackets are accepted, the last
    // with an empty scale. A line is refused when it has no digits or no unit, a date that is not
    // in the calendar such as 31.02., hour 24, dashes in the date, or an end before the full time.
    const struct {
        std::string zeile;
        bool gut;
        double kg;
        const char* waage;
        const char* nummer;
    } faelle[] = {
        {Waegezeile(stempel, "    980 kg", 'A'), true, 980, "A", ""},
        {Waegezeile(stempel, "    980 kg00123", 'B'), true, 980, "B", "00123"},
        {" " + Waegezeile(stempel, "    -20 kg", 'A'), true, -20, "A", ""},  // as in the yard list
        {stempel + "   12345678 kg (A)", true, 12345678, "A", ""},  // longer than the field
        {Waegezeile(stempel, "  12.50 t ", 'A'), true, 12500, "A", ""},
        {stempel + "       980 kg", true, 980, "", ""},
        {Waegezeile(stempel, "  ????? kg", 'A'), false, 0, "", ""},
        {Waegezeile(stempel, "    980   ", 'A'), false, 0, "", ""},
        {Waegezeile("31.02.2026 13:05", "    980 kg", 'A'), false, 0, "", ""},
        {Waegezeile("14.12.2026 24:00", "    980 kg", 'A'), false, 0, "", ""},
        {Waegezeile("2026-12-14 13:05", "    980 kg", 'A'), false, 0, "", ""},
        {"14.12.2026", false, 0, "", ""},
        {"14.12.2026 13:0", false, 0, "", ""},
        {"", false, 0, "", ""},
    };
    for (const auto& f : faelle) {
        const auto w = Waegezeile_lesen(f.zeile);
        ASSERT_EQ(w.has_value(), f.gut) << f.zeile;
        // A refused line has no value to look at, so the field checks are skipped.
        if (!w)
            continue;
        // The accepted rows share one stamp: 2026 * 10000 + 12 * 100 + 14 = 20261214, and 13:05 is
        // minute 785.
        EXPECT_EQ(w->tag, 20261214);
        EXPECT_EQ(w->datum, "14.12.2026");
        EXPECT_EQ(w->zeit, "13:05");
        EXPECT_EQ(w->minute_des_tages, 13 * 60 + 5);
        EXPECT_DOUBLE_EQ(w->gewicht_kg, f.kg) << f.zeile;
        EXPECT_EQ(w->waage, f.waage) << f.zeile;
        EXPECT_EQ(w->nummer, f.nummer) << f.zeile;
        EXPECT_EQ(w->waage_nummer(), std::string(f.waage) + f.nummer) << f.zeile;
    }
}

TEST(TicketFile, FieldsOfSixAndSevenLinesWithoutAFile)
{
    const std::string erst = Waegezeile("14.12.2026 07:10", "    980 kg", 'A');
    const std::string zweit = Waegezeile("14.12.2026 09:45", "    460 kg00017", 'B');
    Zeilen z = {"AB-CD 123", "Spedition", "Kunde", "Kies", "Fahrt 1", erst};
    Wiegeschein s = Wiegeschein_aus_Zeilen("2026.12.14 07-10 (1) AB-CD 123.txt", z);
    ASSERT_TRUE(s.gueltig()) << s.fehler;
    EXPECT_EQ(s.name, "2026.12.14 07-10 (1) AB-CD 123.txt");
    EXPECT_EQ(s.kennzeichen(), "AB-CD 123");
    EXPECT_EQ(s.halter(), "Spedition");
    EXPECT_EQ(s.kunde(), "Kunde");
    EXPECT_EQ(s.material(), "Kies");
    EXPECT_EQ(s.zusatz(), "Fahrt 1");
    // Without a seventh line zweit is empty; letzte() then gives the first weighing, and the net
    // is 0 rather than the full 980 kg.
    EXPECT_FALSE(s.zweit);
    EXPECT_EQ(s.letzte().zeit, "07:10");
    EXPECT_EQ(s.netto_kg(), 0);

    z.push_back(zweit);
    z.push_back("eine achte Zeile zählt nicht");
    // CRLF and LF endings are mixed and must both end a line. The empty fifth line has to count as
    // the extra text; if it were skipped, the 8 would move up to line seven and the ticket would
    // not be valid.
    s = Wiegeschein_aus_Text("x.txt", "AB-CD 123\r\nSpedition\r\nKunde\r\nKies\r\n\r\n" + erst + "\n" + zweit + "\r\n8\r\n");
    ASSERT_TRUE(s.gueltig()) << s.fehler;
    ASSERT_TRUE(s.zweit);
    EXPECT_EQ(s.zeilen.size(), 7u);
    EXPECT_EQ(s.letzte().zeit, "09:45");
    EXPECT_EQ(s.zweit->waage_nummer(), "B00017");
    EXPECT_EQ(s.netto_kg(), 520);
    // z still holds its own lines from above; with 460 kg first and 980 kg second the net stays
    // positive.
    std::swap(z[5], z[6]);  // loading instead of unloading
    EXPECT_EQ(Wiegeschein_aus_Zeilen(z).netto_kg(), 520);

    // Only line seven is broken at this point, so the message names it. With line six broken too,
    // the message names six, the first bad line.
    z[6] = "kein Gewicht";
    EXPECT_EQ(Wiegeschein_aus_Zeilen(z).fehler, "Zeile 7 ist keine Wägezeile mit Datum, Zeit und Gewicht");
    z[5] = "kein Gewicht";
    EXPECT_EQ(Wiegeschein_aus_Zeilen(z).fehler, "Zeile 6 ist keine Wägezeile mit Datum, Zeit und Gewicht");
    z.resize(5);
    EXPECT_EQ(Wiegeschein_aus_Zeilen(z).fehler, "nur 5 Zeilen, ein Wiegeschein hat 6 oder 7");
    EXPECT_EQ(Wiegeschein_aus_Zeilen({"x"}).fehler, "nur 1 Zeile, ein Wiegeschein hat 6 oder 7");
    // The archive still shows what a short file has.
    EXPECT_EQ(Wiegeschein_aus_Zeilen(z).kennzeichen(), "AB-CD 123");
}

TEST(TicketFile, WhatANameTells)
{
    // A valid date at the start is enough for a ticket name, so 2026.12.14 notiz.txt has a day but
    // minute 0, kind 0 and no plate. An underscore with nothing but digits after it is cut off as
    // a counter: AB 1_2 gives AB 1. 2024 is a leap year, 2026 is not, so 29 February counts only
    // in the first.
    const struct {
        std::string name;
        Tag tag;  // 0: not a ticket name
        int minute;
        char art;
        const char* kennzeichen;
    } faelle[] = {
        {Wiegeschein_Name("14.12.2026 13:05", '2', "AB 1"), 20261214, 13 * 60 + 5, '2', "AB 1"},
        {"2026.12.14 13-05 (1) AB 1_2.txt", 20261214, 13 * 60 + 5, '1', "AB 1"},   // name was taken
        {"2026.12.14 13-05 (1) AB_x.txt", 20261214, 13 * 60 + 5, '1', "AB_x"},     // "_" not before digits only
        {"2026.12.14 13-05 (1) M_AB 1_x.txt", 20261214, 13 * 60 + 5, '1', "M_AB 1_x"},
        {"2024.02.29 00-00 (2) A.txt", 20240229, 0, '2', "A"},
        {"2026.12.14 notiz.txt", 20261214, 0, 0, ""},
        {"2026.02.29 13-05 (1) A.txt", 0, 0, 0, ""},
        {"2026.12.1", 0, 0, 0, ""},
        {"notiz.txt", 0, 0, 0, ""},
        {"", 0, 0, 0, ""},
    };
    for (const auto& f : faelle) {
        const auto n = Wiegescheinname_lesen(f.name);
        EXPECT_EQ(Tag_aus_Dateiname(f.name).value_or(0), f.tag) << f.name;
        ASSERT_EQ(n.has_value(), f.tag != 0) << f.name;
        if (!n)
            continue;
        EXPECT_EQ(n->minute_des_tages, f.minute) << f.name;
        EXPECT_EQ(n->art, f.art) << f.name;
        EXPECT_EQ(n->kennzeichen, f.kennzeichen) << f.name;
    }
}

// Files that are no ticket must neither hang nor flood the reader: each is
// refused at once with a German message naming the file.
TEST(TicketFile, OnlySmallRegularFilesAreRead)
{
    TempDir dir;
    const fs::path fifo = dir / "2026.12.14 13-07 (2) X.txt";
    // Opening a FIFO for reading normally blocks until a writer turns up, and none comes here, so
    // the reader must find out the file type without waiting for one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const fs::path null = dir / "2026.12.14 13-08 (2) Y.txt";
    // The link is followed, so the reason names the device behind it. Reading /dev/zero would not
    // come to an end.
    fs::create_symlink("/dev/zero", null);
    const fs::path gross = dir / "gross.txt";
    // The limit is inclusive: one byte more is refused here, while the file of exactly
    // kScheinGrenze bytes is read at the end of the test.
    std::ofstream(gross, std::ios::binary) << std::string(kScheinGrenze + 1, 'x');
    const fs::path gerade = dir / "gerade.txt";
    std::ofstream(gerade, std::ios::binary) << std::string(kScheinGrenze, 'x');
    const struct {
        fs::path datei;
        const char* grund;
    } faelle[] = {
        {fifo, "ist eine Pipe (FIFO)"},
        {null, "ist ein Gerät"},
        {gross, "größer als 16 KiB"},
        {dir / "ordner.txt", "ist ein Ordner"},
    };
    fs::create_directory(dir / "ordner.txt");
    for (const auto& f : faelle) {
        try {
            Wiegeschein_lesen(f.datei);
            ADD_FAILURE() << f.datei << " was read";
        } catch (const DateiFehler& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(f.datei.filename().string()), std::string::npos) << m;
            EXPECT_NE(m.find(f.grund), std::string::npos) << m;
        }
    }
    // The content is a run of x without a line break, hence one line. That is too few for a valid
    // ticket, yet reading does not throw, because only the file itself is judged there.
    EXPECT_EQ(Wiegeschein_lesen(gerade).zeilen.size(), 1u);
}

} // namespace

// The mark of a stored tare: only " PT" after the brackets; every reader of
// the line takes stamp, weight, scale and number as ever.
TEST(TicketFile, StoredTareMarkIsReadOnlyAsItStands)
{
    const struct {
        const char* zeile;
        bool tara;
        const char* waage_nummer;
    } faelle[] = {
        {"14.12.2026 07:10     14980 kg (A00012) PT", true, "A00012"},
        {"14.12.2026 07:10     14980 kg (A) PT", true, "A"},
        {"14.12.2026 07:10     14980 kg (A00012)", false, "A00012"},
        {"14.12.2026 07:10     14980 kg (A00012) PTX", false, "A00012"},
        {"14.12.2026 07:10     14980 kg (A00012) Notiz", false, "A00012"},
    };
    for (const auto& f : faelle) {
        const auto w = Waegezeile_lesen(f.zeile);
        ASSERT_TRUE(w) << f.zeile;
        EXPECT_EQ(w->gespeicherte_tara, f.tara) << f.zeile;
        EXPECT_EQ(w->waage_nummer(), f.waage_nummer) << f.zeile;
        EXPECT_EQ(w->gewicht_kg, 14980) << f.zeile;
        EXPECT_EQ(Gewicht_aus_Waegezeile(f.zeile), 14980) << f.zeile;
    }
    EXPECT_EQ(Tarazeile("14.12.2026 07:10     14980 kg (A)"), "14.12.2026 07:10     14980 kg (A) PT");
    // The mark on line six makes this a single weighing against a stored tare: 38460 - 14980 =
    // 23480, five digits and so one blank in front. The different days do not matter.
    const Wiegeschein s = Wiegeschein_aus_Zeilen({"P", "H", "K", "M", "Z", "14.12.2026 07:10     14980 kg (A) PT",
                                                  "15.12.2026 09:00     38460 kg (A)"});
    EXPECT_TRUE(s.gueltig());
    EXPECT_TRUE(s.einmalwaegung());
    EXPECT_EQ(s.netto_text(), " 23480 kg E");
}
