#include "tickets/ticket_page.h"

#include <gtest/gtest.h>

namespace {

using Art = Seitenelement::Art;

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
    ASSERT_EQ(seite.elemente.size(), erwartet.size());
    for (std::size_t i = 0; i < erwartet.size(); ++i)
        EXPECT_EQ(seite.elemente[i], erwartet[i])
            << "element " << i << ": " << zeigen(seite.elemente[i]) << " expected " << zeigen(erwartet[i]);
    EXPECT_EQ(seite.logo, (Rechteck{3400, 100, 4432, 604}));
}

TEST(TicketPage, PrintTime)
{
    EXPECT_EQ(Druckzeit_Text(14, 12, 2026, 13, 42, 7), kZeit);
    EXPECT_EQ(Druckzeit_Text(1, 2, 2027, 0, 0, 0), "Gedruckt am: 01.02.2027 00:00:00");
}

TEST(TicketPage, TableCases)
{
    Wiegeschein_Daten erste = zweite_waegung();
    erste.mit_zweitwaegung = false;
    Wiegeschein_Daten leer;
    const std::string lang(40, 'W');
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

} // namespace
