/*
 * Checks the ticket page as plain data, that is, which texts and lines stand where, measured in
 * dots. Wiegeschein_Seite_bilden turns the ticket's texts, the operator and the print time into an
 * ordered list of Seitenelement plus a logo rectangle; tabelle builds the expected list in the
 * same order, and vergleichen compares the two element by element. Textbreite measures a text and
 * Text_einpassen shrinks or cuts it to a given room. Both are tested on their own and through
 * pages with long names or a nearer right edge.
 */
#include "tickets/ticket_page.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Art = Seitenelement::Art;

// A text has only a start point, so its end point stays 0. The size member holds the font size in
// points here, but the pen width in L below.
Seitenelement T(int punkt, int x, int y, std::string text)
{
    return {Art::Text, x, y, 0, 0, punkt, std::move(text)};
}
Seitenelement L(int stift, int x, int y, int x2, int y2)
{
    return {Art::Linie, x, y, x2, y2, stift, {}};
}

Wiegeschein_Daten zweite_waegung()
{
    Wiegeschein_Daten d;
    d.kennzeichen = "AB-CD 123";
    // The texts hold one byte per character, 0xFC being ü, so the byte count equals the character
    // count. The second literal is split because the hex escape would otherwise take in the d.
    d.halter = "Spedition M\xFCller";
    d.kunde = "Kieswerk S\xFC" "d";
    d.material = "Sand 0/2";
    d.erstwaegung = "14.12.2026 13:05       980 kg (A)";
    d.zweitwaegung = "14.12.2026 13:41       460 kg (B)";
    d.netto = "   520 kg E";
    d.zusatz = "Fahrt von Nord nach S\xFC" "d";
    d.mit_zweitwaegung = true;
    return d;
}

const std::string kZeit = "Gedruckt am: 14.12.2026 13:42:07";

// The page table, element for element, with the rows of a second weighing.
std::vector<Seitenelement> tabelle(const Wiegeschein_Daten& d, const std::string& bediener, int linienende)
{
    // The order matters, as tests below pick elements by index: 5 plate, 7 holder, 9 customer, 11
    // material, 13 first weighing. An element inserted before them shifts these numbers.
    std::vector<Seitenelement> r = {
        T(28, 1450, 700, "Fahrzeugwaage"),
        T(16, 1800, 1000, "Wiegeschein"),
        L(16, 1700, 1150, 2750, 1150),
        T(12, 1300, 1250, kZeit),
        T(12, 700, 1470, "Kennzeichen:"),
        T(12, 1450, 1470, d.kennzeichen),
        T(12, 2500, 1470, "Spedition/Halter:"),
        T(12, 3550, 1470, d.halter),
        T(12, 700, 1600, "Kunde:"),
        T(12, 1450, 1600, d.kunde),
        T(12, 2500, 1600, "Material:"),
        T(12, 3550, 1600, d.material),
        T(14, 700, 1900, "Erstw\xE4gung:"),
        T(14, 1550, 1900, d.erstwaegung),
    };
    // These four elements move the extra text from index 14 to 18 in the list, but not on the
    // page, where its y stays 2400.
    if (d.mit_zweitwaegung) {
        r.push_back(T(14, 700, 2050, "Zweitw\xE4gung:"));
        r.push_back(T(14, 1550, 2050, d.zweitwaegung));
        r.push_back(T(14, 700, 2200, "Netto:"));
        r.push_back(T(14, 2950, 2200, d.netto));
    }
    r.push_back(T(12, 1500, 2400, d.zusatz));
    r.push_back(T(10, 800, 2700, "Messwerte aus frei programmierbarer Zusatzeinrichtung."));
    r.push_back(T(10, 850, 2850, "Die geeichten Messwerte k\xF6nnen eingesehen werden."));
    r.push_back(L(2, 2500, 3400, linienende, 3400));
    r.push_back(T(10, 2800, 3450, "(" + bediener + ")"));
    return r;
}

std::string zeigen(const Seitenelement& e)
{
    return (e.art == Art::Text ? "text " : "line ") + std::to_string(e.groesse) + " (" + std::to_string(e.x) + ","
           + std::to_string(e.y) + ")-(" + std::to_string(e.x2) + "," + std::to_string(e.y2) + ") \"" + e.text
           + "\"";
}

void vergleichen(const Wiegeschein_Seite& seite, const std::vector<Seitenelement>& erwartet)
{
    // This must be a fatal check, because the loop indexes the page by the expected length and
    // would run past the end of a shorter one.
    ASSERT_EQ(seite.elemente.size(), erwartet.size());
    for (std::size_t i = 0; i < erwartet.size(); ++i)
        EXPECT_EQ(seite.elemente[i], erwartet[i])
            << "element " << i << ": " << zeigen(seite.elemente[i]) << " expected " << zeigen(erwartet[i]);
    // The corners fit a bitmap of 129 by 63 at eight times its size: 3400 + 129 * 8 = 4432 and 100
    // + 63 * 8 = 604.
    EXPECT_EQ(seite.logo, (Rechteck{3400, 100, 4432, 604}));
}

TEST(TicketPage, PrintTime)
{
    EXPECT_EQ(Druckzeit_Text(14, 12, 2026, 13, 42, 7), kZeit);
    EXPECT_EQ(Druckzeit_Text(1, 2, 2027, 0, 0, 0), "Gedruckt am: 01.02.2027 00:00:00");
}

TEST(TicketPage, TableCases)
{
    // Only the flag is cleared; the second weighing and the net stay filled in, so the page has to
    // go by the flag and not by empty texts.
    Wiegeschein_Daten erste = zweite_waegung();
    erste.mit_zweitwaegung = false;
    Wiegeschein_Daten leer;
    const std::string lang(40, 'W');
    // The signature line ends at 3200 plus 60 dots per character of the name: ? gives 3260, Admin
    // gives 3200 + 5 * 60 = 3500.
    const struct {
        const char* name;
        Wiegeschein_Daten daten;
        std::string bediener;
        int linienende;
    } faelle[] = {
        {"second weighing, operator ?", zweite_waegung(), "?", 3260},
        {"first weighing has no second-weighing rows", erste, "Admin", 3500},
        {"empty fields keep their labels and places", leer, "?", 3260},
        {"a long name lengthens the signature line", zweite_waegung(), lang, 3200 + 60 * 40},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        vergleichen(Wiegeschein_Seite_bilden(f.daten, f.bediener, kZeit), tabelle(f.daten, f.bediener, f.linienende));
    }
}

TEST(TicketPage, TextsArePrintedUntrimmedAndAFirstWeighingIgnoresTheSecondWeighingTexts)
{
    Wiegeschein_Daten d;
    d.kennzeichen = "  AB 1 ";
    d.zweitwaegung = "never printed";
    d.netto = "never printed";
    const auto seite = Wiegeschein_Seite_bilden(d, "?", kZeit);
    EXPECT_EQ(seite.elemente[5].text, "  AB 1 ");
    for (const auto& e : seite.elemente)
        EXPECT_NE(e.text, "never printed");
    // The extra text stays at y 2400 with nothing moved up.
    EXPECT_EQ(seite.elemente[14].y, 2400);
}

TEST(TicketPage, LogoRectangleFollowsTheBitmapAtEightTimesItsSize)
{
    const auto seite = Wiegeschein_Seite_bilden({}, "?", kZeit, 100, 50);
    EXPECT_EQ(seite.logo, (Rechteck{3400, 100, 4200, 500}));
}

TEST(TicketPage, TextWidthInDots)
{
    // A character is 0.6 em wide, and the em is the point size times 100 / 12, rounded to whole
    // dots: 12 pt gives 100 and 8 pt gives 67. Only the total is rounded up, so ten characters at
    // 8 pt take 402 dots, not ten times 41.
    const struct {
        std::string text;
        int punkt;
        int breite;
    } faelle[] = {
        {"", 12, 0},
        {"W", 12, 60},
        {std::string(17, 'W'), 12, 1020},
        {"Sand   ", 12, 240},            // blanks at the end draw nothing
        {"  Sand", 12, 360},             // blanks in front push the text
        {"W", 8, 41},                    // 8 pt: em 67 dots, 40.2 rounded up
        {std::string(10, 'W'), 8, 402},
        {std::string(21, 'W'), 10, 1046}, // 10 pt: em 83 dots, 49.8 each
        {std::string(20, 'W'), 11, 1104}, // 11 pt: em 92 dots, 55.2 each
        {std::string(33, 'W'), 14, 2317}, // 14 pt: em 117 dots, 70.2 each
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Textbreite(f.text, f.punkt), f.breite) << '"' << f.text << "\" at " << f.punkt;
}

TEST(TicketPage, TextsShrinkStepByStepThenAreCut)
{
    const std::string baeckerei = "B\xE4" "ckerei Wei\xDF & S\xF6hne";
    const std::string spedition = "Internationale Spedition M\xFCller GmbH & Co. KG";
    const std::string beton = "Recycling-Betonbruch 0/45 gewaschen";
    // This is the ellipsis in Windows-1252, a single byte that takes the room of one character. A
    // blank that would stand right before it is dropped.
    const std::string e = "\x85";
    // The size goes down one point at a time to 8 pt, and only then is the text cut. In 1050 dots,
    // 22 characters need 1096 at 10 pt but 990 at 9 pt. 27 characters need 1086 even at 8 pt, so
    // 25 of them and the ellipsis remain, 1046 dots wide.
    const struct {
        const char* name;
        std::string text;
        // The 8 pt limit holds for shrinking only: a 6 pt text keeps its size and is cut there, at
        // 30 dots per character. If not even the ellipsis fits, which takes 41 dots at 8 pt, the
        // text becomes empty.
        int punkt, raum;
        Eingepasst erwartet;
    } faelle[] = {
        {"a short name keeps its size", "Kieswerk S\xFC" "d", 12, 1050, {12, "Kieswerk S\xFC" "d"}},
        {"17 characters still fit before the next label", std::string(17, 'K'), 12, 1050, {12, std::string(17, 'K')}},
        {"21 characters fit at 10 pt", baeckerei, 12, 1050, {10, baeckerei}},
        {"22 characters need 9 pt", std::string(22, 'K'), 12, 1050, {9, std::string(22, 'K')}},
        {"26 characters fit at 8 pt", std::string(26, 'K'), 12, 1050, {8, std::string(26, 'K')}},
        {"27 characters are cut at 8 pt", std::string(27, 'K'), 12, 1050, {8, std::string(25, 'K') + e}},
        {"a text ending exactly on the edge fits", std::string(20, 'M'), 12, 1200, {12, std::string(20, 'M')}},
        {"one dot less and it shrinks", std::string(20, 'M'), 12, 1199, {11, std::string(20, 'M')}},
        {"a 20 character material fits at the right edge", "Kies 16/32 gewaschen", 12, 1242,
         {12, "Kies 16/32 gewaschen"}},
        {"45 characters are cut at the right edge", spedition, 12, 1242,
         {8, "Internationale Spedition M\xFCll" + e}},
        {"35 characters are cut at the right edge", beton, 12, 1242, {8, "Recycling-Betonbruch 0/45 gew" + e}},
        {"blanks at the end do not make a text shrink", "Sand 0/2" + std::string(40, ' '), 12, 1050,
         {12, "Sand 0/2" + std::string(40, ' ')}},
        {"no blank stands before the ellipsis", std::string(24, 'A') + " " + std::string(8, 'B'), 12, 1050,
         {8, std::string(24, 'A') + e}},
        {"a weighing line keeps its 14 pt", "14.12.2026 13:05       980 kg (A)", 14, 3242,
         {14, "14.12.2026 13:05       980 kg (A)"}},
        {"from 14 pt down step by step", std::string(40, 'W'), 14, 2400, {12, std::string(40, 'W')}},
        {"an empty text keeps its size", "", 12, 0, {12, ""}},
        {"room for the ellipsis alone", "Kunde", 12, 41, {8, e}},
        {"no room at all", "Kunde", 12, 40, {8, ""}},
        {"a room behind the text", "Kunde", 12, -100, {8, ""}},
        {"a text below 8 pt is not enlarged", "Kunde", 6, 200, {6, "Kunde"}},
        {"and is cut at its own size", "Kundenummer", 6, 200, {6, "Kunde" "\x85"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        const Eingepasst r = Text_einpassen(f.text, f.punkt, f.raum);
        EXPECT_EQ(r.groesse, f.erwartet.groesse);
        EXPECT_EQ(r.text, f.erwartet.text);
        // A negative room counts as 0, since an empty text has width 0 and not less.
        EXPECT_LE(Textbreite(r.text, r.groesse), std::max(f.raum, 0));
    }
}

// The names a plant really has: each passed text stays where the page table
// puts it and gets the size (or cut) that keeps it 30 dots clear of the next
// element of its row, or inside the right edge; every other element is as before.
TEST(TicketPage, LongNamesFitTheirColumn)
{
    // The room is 2500 - 1450 - 30 = 1020 dots. At 9 pt the text needs 1035, so it gets 8 pt,
    // although it would still end before the label.
    Wiegeschein_Daten d = zweite_waegung();
    d.kennzeichen = "WES-AB 1234 / WES-CD 56"; // 23 characters before "Spedition/Halter:"
    d.halter = "Internationale Spedition M\xFCller GmbH & Co. KG";
    d.kunde = "B\xE4" "ckerei Wei\xDF & S\xF6hne";
    d.material = "Recycling-Betonbruch 0/45 gewaschen";
    // From x 1500 to the right edge at 4792 there are 3292 dots. At 8 pt 81 characters take 3257
    // and 82 would take 3297, so 80 of these 93 and the ellipsis remain.
    d.zusatz = "Lieferschein " + std::string(80, '9');
    d.erstwaegung = "14.12.2026 13:05       980 kg (A)" + std::string(39, '!'); // 72 characters
    std::vector<Seitenelement> erwartet = tabelle(d, "Admin", 3500);
    const std::string e = "\x85";
    // These sizes and texts are written over the plain table, so positions and the other elements
    // are still compared unchanged. The customer gets 9 pt here and not 10 as in the test above,
    // because the clearance reduces the 1050 dots to 1020.
    const struct {
        std::size_t index;
        int punkt;
        std::string text;
    } gepasst[] = {
        {5, 8, d.kennzeichen},                                    // room 1020 before x 2500
        {7, 8, "Internationale Spedition M\xFCll" + e},           // room 1242 to the edge
        {9, 9, d.kunde},                                          // 945 of 1020 dots
        {11, 8, "Recycling-Betonbruch 0/45 gew" + e},             // room 1242
        {13, 9, d.erstwaegung},                                   // 3240 of 3242 dots at 9 pt
        {18, 8, "Lieferschein " + std::string(67, '9') + e},      // room 3292, 81 characters
    };
    for (const auto& g : gepasst) {
        erwartet[g.index].groesse = g.punkt;
        erwartet[g.index].text = g.text;
    }
    vergleichen(Wiegeschein_Seite_bilden(d, "Admin", kZeit), erwartet);
}

TEST(TicketPage, TheRightEdgeIsAParameter)
{
    Wiegeschein_Daten d = zweite_waegung();
    d.halter = std::string(20, 'H'); // 1200 dots at 12 pt
    d.material = std::string(20, 'M');
    const auto breit = Wiegeschein_Seite_bilden(d, "?", kZeit);
    EXPECT_EQ(breit.elemente[7].groesse, 12);
    // A printer whose printable area ends at 4675 dots leaves 1125 for them.
    const auto schmal = Wiegeschein_Seite_bilden(d, "?", kZeit, 129, 63, 4675);
    // 1200 dots at 12 pt no longer fit into 1125, but 1104 at 11 pt do. A nearer edge changes the
    // size and leaves the start at 3550.
    for (std::size_t i : {7u, 11u}) {
        EXPECT_EQ(schmal.elemente[i].groesse, 11);
        EXPECT_EQ(schmal.elemente[i].x, 3550);
        EXPECT_EQ(schmal.elemente[i].text, std::string(20, i == 7 ? 'H' : 'M'));
    }
}

} // namespace

TEST(Mindestlastseite, TheMarkStandsBetweenExtraTextAndNoticesOnlyBelowTheMinimum)
{
    Wiegeschein_Daten d;
    d.erstwaegung = "14.12.2026 08:10       980 kg (A)";
    d.zweitwaegung = "14.12.2026 09:10       660 kg (A)";
    d.netto = "   320 kg E";
    d.mit_zweitwaegung = true;
    const auto mit_marke = [](const Wiegeschein_Seite& s) {
        return std::count_if(s.elemente.begin(), s.elemente.end(),
                             [](const Seitenelement& e) { return e.text == kUnterMindestlast; });
    };
    // The same net of 320 kg gives no mark here and one mark below: the page goes by
    // unter_mindestlast and does not judge the weights itself.
    const Wiegeschein_Seite ohne = Wiegeschein_Seite_bilden(d, "?", "Gedruckt am: 14.12.2026 09:11:00");
    EXPECT_EQ(mit_marke(ohne), 0);
    d.unter_mindestlast = true;
    const Wiegeschein_Seite mit = Wiegeschein_Seite_bilden(d, "?", "Gedruckt am: 14.12.2026 09:11:00");
    ASSERT_EQ(mit_marke(mit), 1);
    const auto marke = std::find_if(mit.elemente.begin(), mit.elemente.end(),
                                    [](const Seitenelement& e) { return e.text == kUnterMindestlast; });
    // The mark lies in the gap between the extra text at y 2400 and the first notice at y 2700, so
    // nothing has to move for it.
    EXPECT_EQ(marke->x, 700);
    EXPECT_EQ(marke->y, 2550);
    EXPECT_EQ(marke->groesse, 12);
    // Every other element keeps its place.
    EXPECT_EQ(mit.elemente.size(), ohne.elemente.size() + 1);
}
