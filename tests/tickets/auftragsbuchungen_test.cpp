/*
 * Checks bookings on orders as they travel from record to tab-separated line and back, first
 * singly, then as a file and as appended text. A list read this way is then asked by ticket name,
 * by plate and first weighing time, and for the marks of a page. The tests start from the record
 * that buchung() fills and change what they are about.
 */
#include "tickets/auftragsbuchungen.h"

#include "../temp_dir.h"
#include "files/text_file.h"
#include "tickets/ticket_page.h"

#include <gtest/gtest.h>

namespace {

Auftragsbuchung buchung(const std::string& schein, const std::string& auftrag, bool ist_buchung)
{
    Auftragsbuchung b;
    b.schein = schein;
    b.auftrag = auftrag;
    b.buchung = ist_buchung;
    b.zeit = "2026-12-14 13:05:42";
    b.kennzeichen = "AB-CD 123";
    b.erst_zeit = "14.12.2026 13:05";
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape.
    b.baustelle = "Stra\xDF" "e 4";
    b.bediener = "Meier";
    return b;
}

TEST(Auftragsbuchungen, LineRoundTripsAndATabInATextCannotShiftTheFields)
{
    Auftragsbuchung b = buchung("2026.12.14 13-05 (2) AB-CD 123.txt", "A-17", true);
    b.baustelle = "Nord\tTor 2\r\n";
    b.offline = true;
    b.ueberschritten_kg = 3200;
    const auto zurueck = Auftragsbuchungszeile_lesen(Auftragsbuchungszeile(b));
    ASSERT_TRUE(zurueck);
    EXPECT_EQ(zurueck->schein, b.schein);
    EXPECT_EQ(zurueck->auftrag, "A-17");
    EXPECT_TRUE(zurueck->buchung);
    // Tab, CR and LF become one blank each, hence the two at the end.
    EXPECT_EQ(zurueck->baustelle, "Nord Tor 2  ");
    EXPECT_TRUE(zurueck->offline);
    EXPECT_EQ(zurueck->ueberschritten_kg, 3200);
    EXPECT_EQ(zurueck->erst_zeit, "14.12.2026 13:05");
}

TEST(Auftragsbuchungen, DamagedLinesAreLeftOutTheOthersCount)
{
    TempDir dir;
    std::filesystem::create_directories(dir.pfad() / "Daten");
    const std::string gut = Auftragsbuchungszeile(buchung("s1.txt", "A-1", false));
    // Between two good lines stand four bad ones: s2 ends after two fields, s3 has a 2 where the
    // others have 0, s4 a negative number, and the last lacks the ticket name.
    zeilen_schreiben(dir.pfad() / kAuftragsbuchungenDatei,
                     {gut, "s2.txt\tA-2", "s3.txt\tA-3\tBuchung\tz\tk\te\tb\t2\t0\tx",
                      "s4.txt\tA-4\tBuchung\tz\tk\te\tb\t0\t-5\tx", "\tA-5\tBuchung\tz\tk\te\tb\t0\t0\tx",
                      Auftragsbuchungszeile(buchung("s6.txt", "A-6", true))});
    const Auftragsbuchungen b = Auftragsbuchungen::lesen(dir.pfad());
    EXPECT_EQ(b.alle().size(), 2u);
    ASSERT_TRUE(b.zu("s1.txt"));
    EXPECT_FALSE(b.zu("s1.txt")->buchung);
    EXPECT_TRUE(b.zu("s6.txt"));
    EXPECT_FALSE(b.zu("s3.txt"));
    EXPECT_FALSE(b.zu("s4.txt"));
    // The visit's first weighing is found by plate and time.
    ASSERT_TRUE(b.Erstwaegung("AB-CD 123", "14.12.2026 13:05"));
    EXPECT_EQ(b.Erstwaegung("AB-CD 123", "14.12.2026 13:05")->auftrag, "A-1");
    // The time must match exactly; one minute off finds nothing.
    EXPECT_FALSE(b.Erstwaegung("AB-CD 123", "14.12.2026 13:06"));
}

TEST(Auftragsbuchungen, AppendedTextIsTakenLineByLine)
{
    Auftragsbuchungen b;
    // One line ends in CR LF, the other in LF alone.
    b.aufnehmen(Auftragsbuchungszeile(buchung("s1.txt", "A-1", true)) + "\r\n"
                + Auftragsbuchungszeile(buchung("s2.txt", "A-2", true)) + "\n");
    EXPECT_EQ(b.alle().size(), 2u);
    Seitenvermerke v;
    Auftrag_vermerken(v, b, "s2.txt");
    EXPECT_EQ(v.auftrag, "A-2");
    EXPECT_EQ(v.baustelle, "Stra\xDF" "e 4");
    Seitenvermerke ohne;
    Auftrag_vermerken(ohne, b, "s9.txt");
    // An unknown ticket leaves the marks empty.
    EXPECT_TRUE(ohne.auftrag.empty());
}

} // namespace
