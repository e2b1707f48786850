#include "tickets/ticket_file.h"

#include "../temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

const std::string kEW = "14.12.2026 13:05       980 kg (A)";
const std::string kZW = "14.12.2026 13:41       460 kg (B)";

TEST(TicketFile, ListIsNewestFirstInDescendingByteOrder)
{
    TempDir dir;
    const fs::path ordner = dir / "Wiegescheine";
    fs::create_directory(ordner);
    for (const char* n : {"2026.12.14 13-05 (1) AB 1.txt", "2027.01.02 08-00 (2) AB 1.txt",
                          "2026.12.14 13-05 (1) AB 10.txt", "2026.12.14 13-05 (1) \xC3\x9C" "B 1.txt",
                          ".versteckt.txt", "notiz.TXT", "bild.png", "ohne", "kurz.tx"})
        zeilen_schreiben(ordner / n, {"x"});
    fs::create_directory(ordner / "ordner.txt"); // folders are listed like files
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
    if (::geteuid() != 0) {
        fs::create_directory(dir / "gesperrt");
        fs::permissions(dir / "gesperrt", fs::perms::none);
        EXPECT_THROW(Wiegescheine_auflisten(dir / "gesperrt"), DateiFehler);
    }
}

TEST(TicketFile, LinesAsStoredAtMostSeven)
{
    TempDir dir;
    const Zeilen sechs = {" AB 1 ", "Halter", "", "Kies", "Fahrt von  nach ", kEW};
    zeilen_schreiben(dir / "erst.txt", sechs);
    const Wiegeschein erst = Wiegeschein_lesen(dir / "erst.txt");
    EXPECT_EQ(erst.zeilen, sechs);
    EXPECT_FALSE(erst.abgeschlossen());
    EXPECT_EQ(erst.zeile(kZeileKennzeichen), " AB 1 ");
    EXPECT_EQ(erst.zeile(kZeileZweitwaegung), "");

    Zeilen neun = sechs;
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

TEST(TicketFile, NetTextReadsTheWholeWeightFieldInBothDirections)
{
    const auto zeile = [](const char* gewicht) { return "14.12.2026 13:05   " + std::string(gewicht) + " (A)"; };
    const struct {
        const char* erste;
        const char* zweite;
        const char* netto;
    } faelle[] = {
        {"    980 kg", "    460 kg", "   520 kg E"},
        {"    460 kg", "    980 kg", "   520 kg E"},
        {"  12340 kg", "      0 kg", " 12340 kg E"},
        {"1234567 kg", "   1000 kg", "1233567 kg E"}, // seven digits
        {"    -40 kg", "    960 kg", "  1000 kg E"},  // negative
        {"  ----- kg", "    100 kg", "   100 kg E"},  // no digits count as 0
    };
    for (const auto& f : faelle) {
        const Wiegeschein s = Wiegeschein_aus_Zeilen({"P", "", "", "", "", zeile(f.erste), zeile(f.zweite)});
        EXPECT_EQ(s.netto_text(), f.netto) << f.erste << " / " << f.zweite;
    }
    // A weighing text shorter than the weight field.
    EXPECT_EQ(Wiegeschein_aus_Zeilen({"P", "", "", "", "", "kurz", kZW}).netto_text(), "   460 kg E");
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

} // namespace
