/*
 * Converts weighing tickets between text and values and handles their file names. Waegezeile and
 * Wiegeschein_Name build the fixed-column texts that Waegezeile_lesen and Wiegescheinname_lesen
 * take apart, so widths and positions must change on both sides together. The readers from text or
 * file all end in one Wiegeschein_aus_Zeilen, which reports a bad ticket in its fehler field
 * rather than by throwing. Wiegescheine_namen lists a folder newest first, with all names in one
 * shared buffer.
 */
#include "tickets/ticket_file.h"

#include "base/text_lines.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string_view>

namespace {

bool ziffern(std::string_view s, std::size_t von, std::size_t n, int& wert)
{
    // The length test comes first, so callers may pass any position. wert means something only
    // when the result is true.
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

// The weight text: blanks, a number with an optional sign and decimals, a
// blank and the unit "kg" or "t". A number of more than seven places is not
// cut when written, so it is read from wherever it starts.
std::optional<double> gewicht_lesen(std::string_view z, std::size_t& i)
{
    while (i < z.size() && z[i] == ' ')
        ++i;
    const std::size_t anfang = i;
    if (i < z.size() && (z[i] == '-' || z[i] == '+'))
        ++i;
    // A sign or a point alone is no number; at least one digit must appear.
    bool ziffer = false;
    while (i < z.size() && ((z[i] >= '0' && z[i] <= '9') || z[i] == '.')) {
        ziffer = ziffer || z[i] != '.';
        ++i;
    }
    if (!ziffer)
        return std::nullopt;
    const std::string zahl(z.substr(anfang, i - anfang));
    // strtod would stop at a second point and return the part before it, so "1.2.3" is refused
    // here.
    if (zahl.find('.') != zahl.rfind('.'))
        return std::nullopt;
    // The result is in kilograms whatever the unit: "12.5 t" gives 12500. The index i ends behind
    // the unit, where the caller goes on reading.
    double wert = std::strtod(zahl.c_str(), nullptr);
    if (z.substr(i, 3) == " kg") {
        i += 3;
    } else if (z.substr(i, 2) == " t") {
        i += 2;
        wert *= 1000;
    } else {
        return std::nullopt;
    }
    return wert;
}

bool leer(std::string_view s)
{
    return s.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

bool Tag_gueltig(int jahr, int monat, int tag)
{
    static constexpr int tage[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (jahr < 1 || monat < 1 || monat > 12 || tag < 1)
        return false;
    // The full Gregorian rule: 2000 is a leap year, 1900 is not.
    const bool schalt = (jahr % 4 == 0 && jahr % 100 != 0) || jahr % 400 == 0;
    return tag <= tage[monat - 1] + (monat == 2 && schalt ? 1 : 0);
}

std::string Waegestempel_bilden(int tag, int monat, int jahr, int stunde, int minute)
{
    char puffer[40];
    std::snprintf(puffer, sizeof puffer, "%02d.%02d.%04d %02d:%02d", tag, monat, jahr, stunde, minute);
    return puffer;
}

std::string Waegezeile(const std::string& stempel, const std::string& daten, char waage)
{
    // The first ten characters of daten are the weight with its unit, the next five the weighing
    // number. The stamp "05.03.2024 07:45" with "  12340 kg00017" and scale A gives "05.03.2024
    // 07:45     12340 kg (A00017)". Shorter daten leave the number out.
    const std::string gewicht = daten.substr(0, 10);
    const std::string nummer = daten.size() > 10 ? daten.substr(10, 5) : std::string();
    return stempel + "   " + gewicht + " (" + waage + nummer + ")";
}

std::string Tarazeile(const std::string& waegezeile)
{
    return waegezeile + kTaraMarke;
}

double Gewicht_aus_Waegezeile(const std::string& zeile)
{
    // Relies on the layout of Waegezeile: 16 characters of stamp and three blanks put the weight
    // at column 19, seven characters wide. The unit is not looked at, and a short line gives 0.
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
        // Each further digit counts a tenth of the one before: "12.5" is 12 + 5 * 0.1.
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
    // The difference is taken without sign, so it does not matter whether the vehicle came loaded
    // or empty. 12340 and 4100 give 8240, padded to six places as "  8240 kg E".
    const long long netto = std::llrint(a > b ? a - b : b - a);
    std::string zahl = std::to_string(netto);
    if (zahl.size() < 6)
        zahl.insert(0, 6 - zahl.size(), ' ');
    return zahl + " kg E";
}

std::optional<Waegung> Waegezeile_lesen(std::string_view zeile)
{
    // The yard list keeps a leading blank; a ticket line has none, but
    // accepting it costs nothing.
    const std::size_t anfang = zeile.find_first_not_of(' ');
    // A line of blanks becomes an empty view, which the length test below refuses.
    const std::string_view z = anfang == std::string_view::npos ? std::string_view() : zeile.substr(anfang);
    int tag, monat, jahr, stunde, minute;
    // The length test must stay first, as the separators are then read by index without further
    // checks.
    if (z.size() < 16 || !ziffern(z, 0, 2, tag) || z[2] != '.' || !ziffern(z, 3, 2, monat) || z[5] != '.'
        || !ziffern(z, 6, 4, jahr) || z[10] != ' ' || !ziffern(z, 11, 2, stunde) || z[13] != ':' || !ziffern(z, 14, 2, minute))
        return std::nullopt;
    if (!Tag_gueltig(jahr, monat, tag) || stunde > 23 || minute > 59)
        return std::nullopt;
    std::size_t i = 16;
    const auto gewicht = gewicht_lesen(z, i);
    if (!gewicht)
        return std::nullopt;
    Waegung w;
    // As yyyymmdd, days compare as plain numbers: 05.03.2024 becomes 20240305. The time 07:45
    // becomes minute 465.
    w.tag = jahr * 10000 + monat * 100 + tag;
    w.minute_des_tages = stunde * 60 + minute;
    w.datum = z.substr(0, 10);
    w.zeit = z.substr(11, 5);
    w.gewicht_kg = *gewicht;
    // "(", scale code, weighing number, ")": read when present.
    while (i < z.size() && z[i] == ' ')
        ++i;
    // "(A00017)" gives scale "A" and number "00017"; "(A)" has a scale but no number. Without
    // brackets the weighing is still valid and these fields keep their defaults.
    if (i + 1 < z.size() && z[i] == '(' && z[i + 1] != ')') {
        w.waage = z.substr(i + 1, 1);
        const std::size_t zu = z.rfind(')');
        if (zu != std::string_view::npos && zu > i + 2)
            w.nummer = Trim_beide(std::string(z.substr(i + 2, zu - i - 2)));
        // Only the mark itself: other text after the brackets stays ignored as ever.
        if (zu != std::string_view::npos)
            w.gespeicherte_tara = Trim_beide(std::string(z.substr(zu + 1))) == Trim_beide(kTaraMarke);
    }
    return w;
}

std::string Wiegeschein::netto_text() const
{
    return Netto_Text(zeile(kZeileErstwaegung), zeile(kZeileZweitwaegung));
}

long long Wiegeschein::netto_kg() const
{
    // 0 also stands for a missing weighing, so callers that must tell the cases apart have to look
    // at zweit.
    if (!erst || !zweit)
        return 0;
    return std::llround(std::fabs(erst->gewicht_kg - zweit->gewicht_kg));
}

Wiegeschein_Daten Wiegeschein::druckdaten() const
{
    Wiegeschein_Daten d;
    d.kennzeichen = zeile(kZeileKennzeichen);
    d.halter = zeile(kZeileHalter);
    d.kunde = zeile(kZeileKunde);
    d.material = zeile(kZeileMaterial);
    d.zusatz = zeile(kZeileZusatz);
    d.erstwaegung = zeile(kZeileErstwaegung);
    // The second weighing and the net are filled in only for a completed ticket; otherwise they
    // stay empty.
    d.mit_zweitwaegung = abgeschlossen();
    if (d.mit_zweitwaegung) {
        d.zweitwaegung = zeile(kZeileZweitwaegung);
        d.netto = netto_text();
    }
    return d;
}

Wiegeschein Wiegeschein_aus_Zeilen(Zeilen zeilen)
{
    return Wiegeschein_aus_Zeilen({}, std::move(zeilen));
}

Wiegeschein Wiegeschein_aus_Zeilen(std::string_view name, Zeilen zeilen)
{
    // Lines after the seventh are dropped, so they never count as an error.
    if (zeilen.size() > kZeileZweitwaegung)
        zeilen.resize(kZeileZweitwaegung);
    Wiegeschein s;
    s.name = name;
    s.zeilen = std::move(zeilen);
    const std::size_t n = s.zeilen.size();
    // Returning here keeps the index below within bounds. The lines stay in the ticket, with both
    // weighings unset.
    if (n < kZeileErstwaegung) {
        s.fehler = "nur " + std::to_string(n) + (n == 1 ? " Zeile" : " Zeilen") + ", ein Wiegeschein hat 6 oder 7";
        return s;
    }
    s.erst = Waegezeile_lesen(s.zeilen[kZeileErstwaegung - 1]);
    // A blank seventh line means that there is no second weighing yet, which is no error; only
    // text that cannot be read is one.
    if (n >= kZeileZweitwaegung && !leer(s.zeilen[kZeileZweitwaegung - 1]))
        s.zweit = Waegezeile_lesen(s.zeilen[kZeileZweitwaegung - 1]);
    if (!s.erst)
        s.fehler = "Zeile 6 ist keine W\xC3\xA4gezeile mit Datum, Zeit und Gewicht";
    else if (n >= kZeileZweitwaegung && !leer(s.zeilen[kZeileZweitwaegung - 1]) && !s.zweit)
        s.fehler = "Zeile 7 ist keine W\xC3\xA4gezeile mit Datum, Zeit und Gewicht";
    return s;
}

Wiegeschein Wiegeschein_aus_Text(std::string_view name, std::string_view inhalt)
{
    return Wiegeschein_aus_Zeilen(name, zeilen_trennen(std::string(inhalt)));
}

Wiegeschein Wiegeschein_lesen(const std::filesystem::path& datei)
{
    return Wiegeschein_aus_Zeilen(datei.filename().string(), zeilen_lesen(datei, kScheinGrenze));
}

std::optional<Wiegescheinname> Wiegescheinname_lesen(std::string_view name)
{
    // Only the date is required. A name with an unreadable time or kind is still accepted, with
    // those fields left at their defaults.
    const auto t = Tag_aus_Dateiname(name);
    if (!t)
        return std::nullopt;
    int stunde, minute;
    Wiegescheinname r;
    r.tag = *t;
    if (name.size() >= 16 && name[10] == ' ' && ziffern(name, 11, 2, stunde) && name[13] == '-'
        && ziffern(name, 14, 2, minute) && stunde <= 23 && minute <= 59)
        r.minute_des_tages = stunde * 60 + minute;
    // " (1) " or " (2) ", then the plate up to ".txt" and an optional "_n".
    if (name.size() >= 21 && name.substr(16, 2) == " (" && (name[18] == '1' || name[18] == '2')
        && name.substr(19, 2) == ") ") {
        // "2024.03.05 07-45 (1) B-XY 123_2.txt" gives kind '1' and plate "B-XY 123".
        r.art = name[18];
        std::string_view rest = name.substr(21);
        if (rest.size() >= 4 && rest.substr(rest.size() - 4) == ".txt")
            rest.remove_suffix(4);
        // The last underscore is cut only when nothing but digits follows it, so one inside a
        // plate stays.
        const std::size_t strich = rest.rfind('_');
        if (strich != std::string_view::npos && strich + 1 < rest.size()
            && rest.find_first_not_of("0123456789", strich + 1) == std::string_view::npos)
            rest = rest.substr(0, strich);
        r.kennzeichen = rest;
    }
    return r;
}

std::optional<Tag> Tag_aus_Dateiname(std::string_view name)
{
    int jahr, monat, tag;
    if (name.size() < 10 || !ziffern(name, 0, 4, jahr) || name[4] != '.' || !ziffern(name, 5, 2, monat)
        || name[7] != '.' || !ziffern(name, 8, 2, tag) || !Tag_gueltig(jahr, monat, tag))
        return std::nullopt;
    return jahr * 10000 + monat * 100 + tag;
}

std::string Dateiname_sicher(const std::string& name)
{
    std::string r = name;
    // Path separators must go because the plate becomes part of a file name. Each byte is replaced
    // by exactly one, so the length and the fixed positions stay.
    for (char& c : r) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    // A name of dots alone, such as "..", would mean a folder; it becomes "__". An empty name
    // stays empty.
    if (r.find_first_not_of('.') == std::string::npos)
        for (char& c : r)
            c = '_';
    return r;
}

std::string Wiegeschein_Name(const std::string& stempel, char art, const std::string& kennzeichen)
{
    // Padding to 16 characters keeps substr from throwing on a short stamp.
    const std::string s = stempel + std::string(stempel.size() < 16 ? 16 - stempel.size() : 0, ' ');
    // Puts the year first so that names sort by time: "05.03.2024 07:45" becomes "2024.03.05
    // 07-45". The colon turns into a hyphen, as it would not survive Dateiname_sicher.
    const std::string name = s.substr(6, 4) + s.substr(2, 4) + s.substr(0, 2) + s.substr(10, 3) + "-"
                             + s.substr(14, 2) + " (" + art + ") " + kennzeichen + ".txt";
    return Dateiname_sicher(name);
}

std::filesystem::path Wiegeschein_anlegen(const std::filesystem::path& datei, const Zeilen& zeilen)
{
    return zeilen_anlegen_frei(datei, zeilen);
}

namespace {

// Closes the folder on every way out, including the throws in Wiegescheine_namen. Copies are
// forbidden since both would close the same handle.
class Ordnerliste {
public:
    explicit Ordnerliste(const std::filesystem::path& p) : d_(::opendir(p.c_str())) {}
    ~Ordnerliste()
    {
        if (d_)
            ::closedir(d_);
    }
    Ordnerliste(const Ordnerliste&) = delete;
    Ordnerliste& operator=(const Ordnerliste&) = delete;
    DIR* get() const { return d_; }

private:
    DIR* d_;
};

} // namespace

namespace {

// A listed name in the shared buffer, with its first sixteen bytes as two
// big-endian numbers: ticket names differ there ("yyyy.mm.dd hh-mm"), so
// most comparisons never touch the buffer.
struct Name {
    std::uint64_t k1, k2;
    std::uint32_t anfang, laenge;
};

std::uint64_t schluessel(const char* p, std::size_t n)
{
    std::uint64_t k = 0;
    // A short name is filled up with zero bytes: "AB" gives 0x4142000000000000. The unsigned cast
    // makes the numbers compare in the same order as the bytes do.
    for (std::size_t i = 0; i < 8; ++i)
        k = k << 8 | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
    return k;
}

} // namespace

Wiegescheinnamen Wiegescheine_namen(const std::filesystem::path& ordner)
{
    Wiegescheinnamen ergebnis;
    const Ordnerliste liste(ordner);
    if (!liste.get()) {
        // A folder that is missing counts as one without tickets; other failures throw.
        if (errno == ENOENT || errno == ENOTDIR)
            return ergebnis;
        throw DateiFehler(ordner, "kann nicht aufgelistet werden", errno);
    }
    constexpr std::string_view endung = ".txt";
    std::string& puffer = ergebnis.puffer_;
    std::vector<Name> namen;
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells them apart, so it
        // has to be cleared before each call.
        errno = 0;
        const dirent* e = ::readdir(liste.get());
        if (!e) {
            if (errno != 0)
                throw DateiFehler(ordner, "kann nicht aufgelistet werden", errno);
            break;
        }
        const std::size_t n = std::strlen(e->d_name);
        if (n < endung.size() || std::string_view(e->d_name + n - endung.size(), endung.size()) != endung)
            continue;
        const std::size_t laenge = n - endung.size();
        // Offsets are stored instead of pointers because the buffer may move while it grows.
        namen.push_back({schluessel(e->d_name, laenge), laenge > 8 ? schluessel(e->d_name + 8, laenge - 8) : 0,
                         static_cast<std::uint32_t>(puffer.size()), static_cast<std::uint32_t>(laenge)});
        puffer.append(e->d_name, laenge);
    }
    const auto text = [&puffer](const Name& n) { return std::string_view(puffer.data() + n.anfang, n.laenge); };
    // Ascending byte order, then reversed: descending, so the newest ticket
    // stands first (names begin with the date and time of the weighing).
    std::sort(namen.begin(), namen.end(), [&text](const Name& a, const Name& b) {
        if (a.k1 != b.k1)
            return a.k1 > b.k1;
        if (a.k2 != b.k2)
            return a.k2 > b.k2;
        // Reached only when the first sixteen bytes agree, as for tickets of the same minute.
        return text(a) > text(b);
    });
    ergebnis.teile_.reserve(namen.size());
    for (const Name& n : namen)
        ergebnis.teile_.emplace_back(n.anfang, n.laenge);
    return ergebnis;
}

std::vector<std::string> Wiegescheine_auflisten(const std::filesystem::path& ordner)
{
    const Wiegescheinnamen namen = Wiegescheine_namen(ordner);
    std::vector<std::string> ergebnis;
    ergebnis.reserve(namen.size());
    // Copies each name into a string of its own, so the result does not depend on the shared
    // buffer, which ends with this function.
    for (std::size_t i = 0; i < namen.size(); ++i)
        ergebnis.emplace_back(namen[i]);
    return ergebnis;
}
