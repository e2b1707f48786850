#include "export/ticket_reader.h"

#include "base/text_lines.h"

#include <cmath>

namespace {

// Reads exactly `n` digits from `von`; signs and blanks fail. A true result also proves that the
// text reaches to `von + n`, so callers may look at the character right behind: at the end of a
// std::string that is the terminating zero, which matches no separator.
bool ziffern(const std::string& s, std::size_t von, std::size_t n, int& wert)
{
    if (s.size() < von + n)
        return false;
    wert = 0;
    for (std::size_t i = von; i < von + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        wert = wert * 10 + (s[i] - '0');
    }
    return true;
}

} // namespace

bool Tag_gueltig(int jahr, int monat, int tag)
{
    static constexpr int tage[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (jahr < 1 || monat < 1 || monat > 12 || tag < 1)
        return false;
    // Leap years: 2024 and 2000 have a 29 February, 1900 has none.
    const bool schalt = (jahr % 4 == 0 && jahr % 100 != 0) || jahr % 400 == 0;
    return tag <= tage[monat - 1] + (monat == 2 && schalt ? 1 : 0);
}

namespace {

// The weight text: blanks, a number with an optional sign and decimals, a
// blank and the unit "kg" or "t". A number of more than seven places is not
// cut when written, so it is read from wherever it starts.
std::optional<double> gewicht_lesen(const std::string& z, std::size_t& i)
{
    while (i < z.size() && z[i] == ' ')
        ++i;
    const std::size_t anfang = i;
    if (i < z.size() && (z[i] == '-' || z[i] == '+'))
        ++i;
    // A sign or a dot alone is no number, so at least one digit must have been seen.
    bool ziffer = false;
    while (i < z.size() && ((z[i] >= '0' && z[i] <= '9') || z[i] == '.')) {
        ziffer = ziffer || z[i] != '.';
        ++i;
    }
    if (!ziffer)
        return std::nullopt;
    const std::string zahl = z.substr(anfang, i - anfang);
    // First and last dot differ only when there are two or more, as in "1.2.3"; without a dot both
    // searches give npos and the number passes.
    if (zahl.find('.') != zahl.rfind('.'))
        return std::nullopt;
    double wert = std::strtod(zahl.c_str(), nullptr);
    if (z.compare(i, 3, " kg") == 0) {
        i += 3;
    } else if (z.compare(i, 2, " t") == 0) {
        i += 2;
        // The result is in kilograms whatever the unit: "12.34 t" gives 12340.
        wert *= 1000;
    } else {
        return std::nullopt;
    }
    return wert;
}

} // namespace

long long Exportschein::netto_kg() const
{
    if (!zweit)
        return 0;
    // The absolute difference makes the order of loaded and empty weighing irrelevant: 12000 then
    // 38500 gives 26500, and so does the reverse.
    return std::llround(std::fabs(erst.gewicht_kg - zweit->gewicht_kg));
}

std::optional<Waegung> Waegezeile_lesen(const std::string& zeile)
{
    // The yard list keeps a leading blank; a ticket line has none, but
    // accepting it costs nothing.
    const std::size_t anfang = zeile.find_first_not_of(' ');
    const std::string z = anfang == std::string::npos ? std::string() : zeile.substr(anfang);
    int tag, monat, jahr, stunde, minute;
    // The checks run left to right and stop at the first failure, so the numbers are used only
    // once all five have been read.
    if (!ziffern(z, 0, 2, tag) || z[2] != '.' || !ziffern(z, 3, 2, monat) || z[5] != '.' || !ziffern(z, 6, 4, jahr)
        || z[10] != ' ' || !ziffern(z, 11, 2, stunde) || z[13] != ':' || !ziffern(z, 14, 2, minute))
        return std::nullopt;
    if (!Tag_gueltig(jahr, monat, tag) || stunde > 23 || minute > 59)
        return std::nullopt;
    // "dd.mm.yyyy hh:mm" takes 16 characters; the weight follows.
    std::size_t i = 16;
    const auto gewicht = gewicht_lesen(z, i);
    if (!gewicht)
        return std::nullopt;
    Waegung w;
    // 05.03.2024 becomes 20240305, so comparing the numbers compares the days.
    w.tag = jahr * 10000 + monat * 100 + tag;
    w.minute_des_tages = stunde * 60 + minute;
    w.datum = z.substr(0, 10);
    w.zeit = z.substr(11, 5);
    w.gewicht_kg = *gewicht;
    // "(", scale code, weighing number, ")": read when present.
    while (i < z.size() && z[i] == ' ')
        ++i;
    // "(A12)" gives scale "A" and number "12"; "(A)" gives the scale alone, and "()" leaves both
    // fields as they are. A missing closing bracket loses only the number, not the weighing.
    if (i + 1 < z.size() && z[i] == '(' && z[i + 1] != ')') {
        w.waage = z.substr(i + 1, 1);
        const std::size_t zu = z.rfind(')');
        if (zu != std::string::npos && zu > i + 2)
            w.nummer = Trim_beide(z.substr(i + 2, zu - i - 2));
    }
    return w;
}

Scheinergebnis Exportschein_lesen(const Zeilen& zeilen)
{
    Scheinergebnis r;
    // Must come first: the code below reads indexes 0 to 5 unchecked.
    if (zeilen.size() < 6) {
        r.fehler = "nur " + std::to_string(zeilen.size()) + (zeilen.size() == 1 ? " Zeile" : " Zeilen")
                   + ", ein Wiegeschein hat 6 oder 7";
        return r;
    }
    const auto erst = Waegezeile_lesen(zeilen[5]);
    if (!erst) {
        r.fehler = "Zeile 6 ist keine Wägezeile mit Datum, Zeit und Gewicht";
        return r;
    }
    std::optional<Waegung> zweit;
    if (zeilen.size() >= 7 && !Trim_beide(zeilen[6]).empty()) {
        zweit = Waegezeile_lesen(zeilen[6]);
        if (!zweit) {
            r.fehler = "Zeile 7 ist keine Wägezeile mit Datum, Zeit und Gewicht";
            return r;
        }
    }
    Exportschein s;
    s.kennzeichen = zeilen[0];
    s.halter = zeilen[1];
    s.kunde = zeilen[2];
    s.material = zeilen[3];
    s.zusatz = zeilen[4];
    s.erst = *erst;
    s.zweit = zweit;
    r.schein = std::move(s);
    return r;
}

// Only the first ten characters count: a name starting "2024.03.05" gives 20240305, whatever
// follows.
std::optional<Tag> Tag_aus_Dateiname(const std::string& name)
{
    int jahr, monat, tag;
    if (!ziffern(name, 0, 4, jahr) || name[4] != '.' || !ziffern(name, 5, 2, monat) || name[7] != '.'
        || !ziffern(name, 8, 2, tag) || !Tag_gueltig(jahr, monat, tag))
        return std::nullopt;
    return jahr * 10000 + monat * 100 + tag;
}
