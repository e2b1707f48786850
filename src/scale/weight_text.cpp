#include "scale/weight_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::string Gewicht_Text(double wert, const std::string& einheit, unsigned nachkommastellen)
{
    if (einheit == "t")
        wert /= 1000;
    char puffer[400];
    // to_chars ignores the locale: always a point, never a thousands separator.
    const auto r = std::to_chars(puffer, puffer + sizeof puffer, wert, std::chars_format::fixed,
                                 static_cast<int>(nachkommastellen));
    std::string zahl(puffer, r.ec == std::errc() ? r.ptr : puffer);
    // A value that rounds to zero is shown without a sign.
    if (!zahl.empty() && zahl[0] == '-' && zahl.find_first_of("123456789") == std::string::npos)
        zahl.erase(0, 1);
    if (zahl.size() < 7)
        zahl.insert(0, 7 - zahl.size(), ' ');
    return zahl + " " + einheit;
}

long long Anzeige_runden(double wert)
{
    const long double geteilt = static_cast<long double>(wert) / 20;
    // The default rounding mode rounds to nearest, ties to even.
    return std::llrint(geteilt) * 20LL;
}

Simulationsanzeige Simulationsschritt(double& wert, bool aktiv, double ziel, double r1, double r2)
{
    long double x = static_cast<long double>(wert) + r1;
    x = x - r2;
    wert = static_cast<double>(x);
    if (aktiv) {
        x = (static_cast<long double>(wert) + ziel) / 2;
        wert = static_cast<double>(x);
    }
    return {Anzeige_runden(wert), std::fabs(wert) < 7};
}
