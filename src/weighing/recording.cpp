#include "weighing/recording.h"

#include <cmath>
#include <stdexcept>
#include <system_error>
#include <cstdio>

std::string Waegestempel_bilden(int tag, int monat, int jahr, int stunde, int minute)
{
    char puffer[40];
    std::snprintf(puffer, sizeof puffer, "%02d.%02d.%04d %02d:%02d", tag, monat, jahr, stunde, minute);
    return puffer;
}

std::string Waegezeile(const std::string& stempel, const std::string& daten, char waage)
{
    const std::string gewicht = daten.substr(0, 10);
    const std::string nummer = daten.size() > 10 ? daten.substr(10, 5) : std::string();
    return stempel + "   " + gewicht + " (" + waage + nummer + ")";
}

double Gewicht_aus_Waegezeile(const std::string& zeile)
{
    const std::string feld = zeile.size() > 19 ? zeile.substr(19, 7) : std::string();
    std::size_t i = 0;
    while (i < feld.size() && feld[i] == ' ')
        ++i;
    bool negativ = false;
    if (i < feld.size() && (feld[i] == '-' || feld[i] == '+'))
        negativ = feld[i++] == '-';
    double wert = 0;
    bool ziffern = false;
    for (; i < feld.size() && feld[i] >= '0' && feld[i] <= '9'; ++i, ziffern = true)
        wert = wert * 10 + (feld[i] - '0');
    if (i < feld.size() && feld[i] == '.') {
        double stelle = 0.1;
        for (++i; i < feld.size() && feld[i] >= '0' && feld[i] <= '9'; ++i, stelle /= 10, ziffern = true)
            wert += (feld[i] - '0') * stelle;
    }
    if (!ziffern)
        return 0;
    return negativ ? -wert : wert;
}

std::string Netto_Text(const std::string& erste, const std::string& zweite)
{
    const double a = Gewicht_aus_Waegezeile(erste);
    const double b = Gewicht_aus_Waegezeile(zweite);
    const long long netto = std::llrint(a > b ? a - b : b - a);
    std::string zahl = std::to_string(netto);
    if (zahl.size() < 6)
        zahl.insert(0, 6 - zahl.size(), ' ');
    return zahl + " kg E";
}

std::filesystem::path Waegung_aufzeichnen(const Aufzeichnung& a)
{
    // The ticket is new, so taking it back needs no room on the disk; the
    // yard list goes last, so it never has to be taken back.
    const std::filesystem::path schein = Wiegeschein_anlegen(a.schein, a.schein_zeilen);
    const Zeilen* register_vorher = nullptr;
    const auto zuruecknehmen = [&](const std::exception& ursache) {
        std::string nachtrag;
        try {
            if (register_vorher)
                zeilen_schreiben(a.kennzeichen, *register_vorher);
        } catch (const std::exception& e) {
            nachtrag = e.what();
        }
        std::error_code ec;
        if (!std::filesystem::remove(schein, ec) && ec && nachtrag.empty())
            nachtrag = DateiFehler(schein, "kann nicht entfernt werden", ec.value()).what();
        if (!nachtrag.empty())
            throw std::runtime_error(std::string(ursache.what()) + "\nZurücknehmen gescheitert: " + nachtrag);
    };
    try {
        if (!a.kennzeichen.empty()) {
            sicher_neu_schreiben(a.kennzeichen, a.kennzeichen_neu);
            register_vorher = &a.kennzeichen_alt;
        }
        if (a.hofliste_neu)
            sicher_neu_schreiben(a.hofliste, *a.hofliste_neu);
        else
            zeilen_anhaengen(a.hofliste, a.hofliste_anhaengen);
    } catch (const std::exception& e) {
        zuruecknehmen(e);
        throw;
    }
    return schein;
}
