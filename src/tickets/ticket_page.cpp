#include "tickets/ticket_page.h"

#include <cstdio>

std::string Druckzeit_Text(int tag, int monat, int jahr, int stunde, int minute, int sekunde)
{
    char puffer[64];
    std::snprintf(puffer, sizeof puffer, "Gedruckt am: %02d.%02d.%04d %02d:%02d:%02d", tag, monat, jahr, stunde,
                  minute, sekunde);
    return puffer;
}

Wiegeschein_Seite Wiegeschein_Seite_bilden(const Wiegeschein_Daten& d, const std::string& bediener,
                                           const std::string& druckzeit, int logo_breite, int logo_hoehe)
{
    Wiegeschein_Seite s;
    s.logo = {3400, 100, 3400 + kLogoFaktor * logo_breite, 100 + kLogoFaktor * logo_hoehe};
    auto text = [&s](int punkt, int x, int y, std::string inhalt) {
        s.elemente.push_back({Seitenelement::Art::Text, x, y, 0, 0, punkt, std::move(inhalt)});
    };
    auto linie = [&s](int stift, int x, int y, int x2, int y2) {
        s.elemente.push_back({Seitenelement::Art::Linie, x, y, x2, y2, stift, {}});
    };

    text(28, 1450, 700, "Fahrzeugwaage");
    text(16, 1800, 1000, "Wiegeschein");
    linie(16, 1700, 1150, 2750, 1150);
    text(12, 1300, 1250, druckzeit);
    text(12, 700, 1470, "Kennzeichen:");
    text(12, 1450, 1470, d.kennzeichen);
    text(12, 2500, 1470, "Spedition/Halter:");
    text(12, 3550, 1470, d.halter);
    text(12, 700, 1600, "Kunde:");
    text(12, 1450, 1600, d.kunde);
    text(12, 2500, 1600, "Material:");
    text(12, 3550, 1600, d.material);
    text(14, 700, 1900, "Erstw\xE4gung:");
    text(14, 1550, 1900, d.erstwaegung);
    if (d.mit_zweitwaegung) {
        text(14, 700, 2050, "Zweitw\xE4gung:");
        text(14, 1550, 2050, d.zweitwaegung);
        text(14, 700, 2200, "Netto:");
        text(14, 2950, 2200, d.netto);
    }
    text(12, 1500, 2400, d.zusatz);
    text(10, 800, 2700, "Messwerte aus frei programmierbarer Zusatzeinrichtung.");
    text(10, 850, 2850, "Die geeichten Messwerte k\xF6nnen eingesehen werden.");
    linie(2, 2500, 3400, 3200 + 60 * static_cast<int>(bediener.size()), 3400);
    text(10, 2800, 3450, "(" + bediener + ")");
    return s;
}
