/*
 * Lays a weigh ticket out as a list of positioned texts and lines in printer dots, without drawing
 * anything itself. The page is built in two passes: labels and passed values first go to fixed
 * places, then each passed value is shrunk or cut to the room left in its row. Marks for copies,
 * voids, replacements and double closes are appended to a finished page afterwards, each fitted by
 * its own call where its length varies. They come after that second pass, so they never narrow a
 * ticket field. Widths are computed from the character count alone, which holds only for a
 * monospaced font.
 */
#include "tickets/ticket_page.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// Counts within the first `laenge` characters, which must not exceed the text's size; a text of
// blanks gives 0.
std::size_t ohne_blanks_am_ende(const std::string& text, std::size_t laenge)
{
    while (laenge > 0 && text[laenge - 1] == ' ')
        --laenge;
    return laenge;
}

// The font's em in whole dots at 600 dpi.
long long em(int punkt)
{
    // Adding 36, half of 72, rounds to the nearest dot: 8 pt is 4836 / 72 = 67, 10 pt is 6036 / 72
    // = 83.
    return (static_cast<long long>(punkt) * 600 + 36) / 72;
}

} // namespace

int Textbreite(const std::string& text, int punkt)
{
    const long long zeichen = static_cast<long long>(ohne_blanks_am_ende(text, text.size()));
    // A character is 6/10 em wide, so the product is in tenths of a dot and the + 9 rounds up.
    // Three characters at 8 pt: 3 * 6 * 67 = 1206 tenths, giving 121 dots.
    return static_cast<int>((zeichen * 6 * em(punkt) + 9) / 10);
}

Eingepasst Text_einpassen(const std::string& text, int punkt, int raum)
{
    // A text that starts below the smallest size is never enlarged.
    const int kleinste = std::min(punkt, kKleinsteGroesse);
    for (int p = punkt; p >= kleinste; --p)
        if (Textbreite(text, p) <= raum)
            return {p, text};
    // Too wide even at the smallest size: as many characters as fit, the
    // last place taken by the ellipsis.
    const long long zeichen = raum <= 0 ? 0 : raum * 10LL / (6 * em(kleinste));
    // No room for even one character, so not even the ellipsis is placed.
    if (zeichen == 0)
        return {kleinste, {}};
    // The text is known to be longer than `zeichen` here, so the cut stays inside it. A room of
    // 400 dots at 8 pt holds 4000 / 402 = 9 characters: up to 8 of the text, then the ellipsis.
    // Blanks before the cut are dropped so that the ellipsis follows a visible character.
    std::string kurz = text.substr(0, ohne_blanks_am_ende(text, static_cast<std::size_t>(zeichen - 1)));
    kurz += kAuslassung;
    return {kleinste, kurz};
}

std::string Druckzeit_Text(int tag, int monat, int jahr, int stunde, int minute, int sekunde)
{
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, "Gedruckt am: %02d.%02d.%04d %02d:%02d:%02d", tag, monat, jahr, stunde,
                  minute, sekunde);
    return puffer;
}

Wiegeschein_Seite Wiegeschein_Seite_bilden(const Wiegeschein_Daten& d, const std::string& bediener,
                                           const std::string& druckzeit, int logo_breite, int logo_hoehe,
                                           int rechter_rand)
{
    Wiegeschein_Seite s;
    // With the default 129 x 63 pixels the logo spans 3400 to 4432 across and 100 to 604 down.
    s.logo = {3400, 100, 3400 + kLogoFaktor * logo_breite, 100 + kLogoFaktor * logo_hoehe};
    auto text = [&s](int punkt, int x, int y, std::string inhalt) {
        s.elemente.push_back({Seitenelement::Art::Text, x, y, 0, 0, punkt, std::move(inhalt)});
    };
    auto linie = [&s](int stift, int x, int y, int x2, int y2) {
        s.elemente.push_back({Seitenelement::Art::Linie, x, y, x2, y2, stift, {}});
    };
    // The passed texts are fitted once the page is complete.
    std::vector<std::size_t> felder;
    // Remembers the index, not a reference, because later additions may move the vector's
    // elements. The index has to be taken before `text` appends.
    auto feld = [&](int punkt, int x, int y, std::string inhalt) {
        felder.push_back(s.elemente.size());
        text(punkt, x, y, std::move(inhalt));
    };

    text(28, 1450, 700, "Fahrzeugwaage");
    text(16, 1800, 1000, "Wiegeschein");
    linie(16, 1700, 1150, 2750, 1150);
    text(12, 1300, 1250, druckzeit);
    text(12, 700, 1470, "Kennzeichen:");
    feld(12, 1450, 1470, d.kennzeichen);
    text(12, 2500, 1470, "Spedition/Halter:");
    feld(12, 3550, 1470, d.halter);
    text(12, 700, 1600, "Kunde:");
    feld(12, 1450, 1600, d.kunde);
    text(12, 2500, 1600, "Material:");
    feld(12, 3550, 1600, d.material);
    text(14, 700, 1900, "Erstw\xE4gung:");
    feld(14, 1550, 1900, d.erstwaegung);
    if (d.mit_zweitwaegung) {
        text(14, 700, 2050, "Zweitw\xE4gung:");
        feld(14, 1550, 2050, d.zweitwaegung);
        text(14, 700, 2200, "Netto:");
        feld(14, 2950, 2200, d.netto);
    }
    feld(12, 1500, 2400, d.zusatz);
    // Between the extra text and the notices, where no ordinary ticket prints.
    if (d.eichfrist_abgelaufen)
        text(12, 700, 2550, d.unter_mindestlast ? "Eichfrist abgelaufen, unter Mindestlast \x96 nicht zur Abrechnung"
                                                : "Eichfrist abgelaufen \x96 nicht zur Abrechnung");
    else if (d.unter_mindestlast)
        text(12, 700, 2550, kUnterMindestlast);
    text(10, 800, 2700, "Messwerte aus frei programmierbarer Zusatzeinrichtung.");
    text(10, 850, 2850, "Die geeichten Messwerte k\xF6nnen eingesehen werden.");
    // The signature line grows 60 dots per character of the operator's name; ten characters end it
    // at 3800.
    linie(2, 2500, 3400, 3200 + 60 * static_cast<int>(bediener.size()), 3400);
    text(10, 2800, 3450, "(" + bediener + ")");

    // Needs the whole page, since a value's room ends at the nearest text to its right with
    // exactly the same y; changing the y of one half of a row would lose that limit. The plate at
    // 1450 has "Spedition/Halter:" at 2500, so 2500 - 30 - 1450 = 1020 dots, or 17 characters at
    // 12 pt. The haulier has no neighbour and gets 4792 - 3550 = 1242 dots up to the default right
    // edge.
    for (const std::size_t i : felder) {
        Seitenelement& e = s.elemente[i];
        int grenze = std::numeric_limits<int>::max();
        for (const Seitenelement& n : s.elemente)
            if (n.art == Seitenelement::Art::Text && n.y == e.y && n.x > e.x)
                grenze = std::min(grenze, n.x - kAbstand);
        if (grenze == std::numeric_limits<int>::max())
            grenze = rechter_rand;
        Eingepasst passend = Text_einpassen(e.text, e.groesse, grenze - e.x);
        e.groesse = passend.groesse;
        e.text = std::move(passend.text);
    }
    return s;
}

std::string Scheinname_anzeige(std::string datei)
{
    // The ending is matched in lower case only, and a name that is nothing but ".txt" stays whole.
    if (datei.size() > 4 && datei.compare(datei.size() - 4, 4, ".txt") == 0)
        datei.resize(datei.size() - 4);
    return datei;
}

std::string Stornozeit_anzeige(const std::string& zeit)
{
    // Checks the length and the two hyphens, not the digits. "2026-12-14 13:05:00" becomes
    // "14.12.2026 13:05:00"; `substr(10)` brings the blank before the time along.
    if (zeit.size() == 19 && zeit[4] == '-' && zeit[7] == '-')
        return zeit.substr(8, 2) + '.' + zeit.substr(5, 2) + '.' + zeit.substr(0, 4) + zeit.substr(10);
    return zeit;
}

std::string Stornovermerk_Text(const Seitenvermerke& v)
{
    std::string r = "am " + Stornozeit_anzeige(v.storno_zeit) + " von " + v.storno_bediener + ": " + v.storno_grund;
    if (!v.ersetzt_durch.empty())
        r += " \x96 ersetzt durch Wiegeschein " + Scheinname_anzeige(v.ersetzt_durch);
    return r;
}

std::string Ersatzvermerk_Text(const Seitenvermerke& v)
{
    return "Ersatz f\xFCr Wiegeschein " + Scheinname_anzeige(v.ersatz_fuer);
}

std::string Doppelvermerk_Text(const Seitenvermerke& v)
{
    std::string r = "Doppelter Abschluss \x96 nicht zur Abrechnung";
    // Without a station name the bracket is left out, even if the winning ticket is known.
    if (!v.sieger_station.empty())
        r += " (abgeschlossen an Station \"" + v.sieger_station + "\" mit Wiegeschein "
             + Scheinname_anzeige(v.sieger_schein) + ")";
    return r;
}

void Vermerke_anbringen(Wiegeschein_Seite& s, const Seitenvermerke& v, int rechter_rand)
{
    // Appends behind the page's own elements, so the marks are drawn last and the stamp lies over
    // the weighing rows.
    auto text = [&s](int punkt, int x, int y, std::string inhalt, int winkel = 0) {
        Seitenelement e{Seitenelement::Art::Text, x, y, 0, 0, punkt, std::move(inhalt)};
        e.winkel = winkel;
        s.elemente.push_back(std::move(e));
    };
    if (v.duplikat)
        text(20, 700, 250, "Duplikat");
    if (!v.ersatz_fuer.empty()) {
        const Eingepasst e = Text_einpassen(Ersatzvermerk_Text(v), 10, rechter_rand - 700);
        text(e.groesse, 700, 1370, e.text);
    }
    if (v.doppelt) {
        // Between "Duplikat" and the title, left of the logo: the mark, then who closed the visit.
        const int raum = s.logo.links - 100 - 700;
        // The room ends 100 dots before the logo, so the page's logo rectangle must already be
        // set. With the logo at 3400 that is 2600 dots; this text's 42 characters need 2520 and
        // keep 12 pt.
        const Eingepasst e = Text_einpassen("Doppelter Abschluss \x96 nicht zur Abrechnung", 12, raum);
        text(e.groesse, 700, 430, e.text);
        if (!v.sieger_station.empty()) {
            const Eingepasst d = Text_einpassen("abgeschlossen an Station \"" + v.sieger_station + "\": "
                                                    + Scheinname_anzeige(v.sieger_schein),
                                                10, raum);
            text(d.groesse, 700, 560, d.text);
        }
    }
    // The site is printed only together with an order.
    if (!v.auftrag.empty()) {
        // The free row between the details and the weighings.
        text(12, 700, 1750, "Auftrag:");
        const Eingepasst e = Text_einpassen(v.auftrag + (v.baustelle.empty() ? "" : ", " + v.baustelle), 12,
                                            rechter_rand - 1450);
        text(e.groesse, 1450, 1750, e.text);
    }
    if (v.storniert) {
        // Rising at 30 degrees from the lower left, over the weighing rows;
        // the details run parallel below the word.
        text(72, 1000, 2800, "STORNIERT", 30);
        // The 3800 dots run along the slope, not across the page: at 30 degrees they cover about
        // 3290 dots sideways and 1900 upwards, from 1320 to about 4610, which stays inside the
        // default right edge.
        const Eingepasst e = Text_einpassen(Stornovermerk_Text(v), 14, 3800);
        text(e.groesse, 1320, 3370, e.text, 30);
    }
}
