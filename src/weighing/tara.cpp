/*
 * Keeps a register of empty weights by plate, one tab-separated line each, and records a visit in
 * one pass against such a tare. The line functions work on lists in memory; Tararegister_lesen and
 * Tararegister_schreiben connect them to the file. Gueltige_Tara picks the tare still valid today,
 * and Einmalwaegung_festhalten puts a tare on the ticket as the first weighing.
 */
#include "weighing/tara.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/text_lines.h"

#include <cstdio>

namespace {

// Tabs separate the fields and each record is one line, so a tab or line break inside a value
// would shift or split the record.
std::string feld(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = ' ';
    return r;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long tage_seit_1970(int j, int m, int t)
{
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before. 1 March 2024 gives era 5, yoe 24, doy 0, doe 8766 and so day
    // 19783.
    j -= m <= 2;
    const long long era = (j >= 0 ? j : j - 399) / 400;
    const int yoe = j - static_cast<int>(era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The reverse of tage_seit_1970, packed as year, month, day: 19783 gives 20240301.
Tag tag_aus_tagen(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int t = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    const long long j = yoe + era * 400 + (m <= 2);
    return static_cast<Tag>(j * 10000 + m * 100 + t);
}

bool gleiches_kennzeichen(const std::string& dateizeile, const std::string& kennzeichen)
{
    const std::size_t tab = dateizeile.find('\t');
    return tab != std::string::npos && Trim_beide(dateizeile.substr(0, tab)) == Trim_beide(kennzeichen);
}

} // namespace

std::string Tara_Dateizeile(const std::string& kennzeichen, const std::string& zeile, const std::string& bediener)
{
    return feld(Trim_beide(kennzeichen)) + '\t' + feld(zeile) + '\t' + feld(bediener);
}

std::optional<Tara> Tara_lesen(const std::string& dateizeile)
{
    const std::size_t a = dateizeile.find('\t');
    if (a == std::string::npos)
        return std::nullopt;
    const std::size_t b = dateizeile.find('\t', a + 1);
    if (b == std::string::npos)
        return std::nullopt;
    Tara t;
    t.kennzeichen = dateizeile.substr(0, a);
    t.zeile = dateizeile.substr(a + 1, b - a - 1);
    t.bediener = dateizeile.substr(b + 1);
    if (Trim_beide(t.kennzeichen).empty())
        return std::nullopt;
    const auto w = Waegezeile_lesen(t.zeile);
    // A tare is an empty vehicle's real weight: never negative, never a
    // stored tare itself.
    if (!w || w->gewicht_kg < 0 || w->gespeicherte_tara)
        return std::nullopt;
    t.waegung = *w;
    return t;
}

std::vector<Tara> Taraliste(const Zeilen& datei)
{
    std::vector<Tara> r;
    for (const std::string& z : datei)
        if (auto t = Tara_lesen(z))
            r.push_back(std::move(*t));
    return r;
}

// Drops each line of the plate, readable or not, and keeps the lines of others even where
// Tara_lesen would refuse them.
Zeilen Tara_entfernen(const Zeilen& datei, const std::string& kennzeichen)
{
    Zeilen r;
    r.reserve(datei.size());
    for (const std::string& z : datei)
        if (!gleiches_kennzeichen(z, kennzeichen))
            r.push_back(z);
    return r;
}

Zeilen Tara_eintragen(const Zeilen& datei, const std::string& kennzeichen, const std::string& zeile,
                      const std::string& bediener)
{
    Zeilen r = Tara_entfernen(datei, kennzeichen);
    r.push_back(Tara_Dateizeile(kennzeichen, zeile, bediener));
    return r;
}

Tag Tag_plus(Tag tag, int tage)
{
    // Goes through day numbers so that month ends and leap years come out right: 20240228 plus 2
    // is 20240301.
    return tag_aus_tagen(tage_seit_1970(tag / 10000, tag / 100 % 100, tag % 100) + tage);
}

std::string Tag_Text(Tag tag)
{
    char puffer[16];
    std::snprintf(puffer, sizeof puffer, "%02d.%02d.%04d", tag % 100, tag / 100 % 100, tag / 10000);
    return puffer;
}

Tag Tara_gueltig_bis(const Tara& tara, int gueltig_tage)
{
    // The day of weighing counts as the first: a tare of 20240228 valid for 3 days ends on
    // 20240301.
    return Tag_plus(tara.waegung.tag, gueltig_tage - 1);
}

// A Tag holds year, month and day in one number, so plain comparison follows the calendar. With
// zero or fewer days no tare is valid.
bool Tara_gueltig(const Tara& tara, Tag heute, int gueltig_tage)
{
    // A tare dated after today comes from a wrong clock: not offered.
    return gueltig_tage > 0 && tara.waegung.tag <= heute && heute <= Tara_gueltig_bis(tara, gueltig_tage);
}

std::optional<Tara> Gueltige_Tara(const Zeilen& datei, const std::string& kennzeichen, Tag heute, int gueltig_tage)
{
    std::optional<Tara> r;
    for (const std::string& z : datei)
        if (gleiches_kennzeichen(z, kennzeichen))
            if (auto t = Tara_lesen(z))
                r = std::move(t); // the last one of the plate, should the file hold two
    // Validity is tested only on the last readable entry; if that has expired, an earlier one
    // still valid is not used instead.
    if (r && !Tara_gueltig(*r, heute, gueltig_tage))
        return std::nullopt;
    return r;
}

Zeilen Tararegister_lesen(const std::filesystem::path& basis)
{
    const auto datei = basis / pfad::Tara;
    if (!datei_existiert(datei))
        return {};
    return zeilen_lesen(datei);
}

void Tararegister_schreiben(const std::filesystem::path& basis, const Zeilen& datei)
{
    zeilen_schreiben(basis / pfad::Tara, datei);
}

// The tare's validity is not tested here, so it has to be settled before the call, as
// Gueltige_Tara does.
Waegeergebnis Einmalwaegung_festhalten(const std::filesystem::path& basis, const Waegeeingabe& e, const Tara& tara)
{
    Waegeergebnis r;
    r.zeile = Waegezeile(e.stempel, e.daten, e.waage);
    r.erstwaegung = Tarazeile(tara.zeile);
    r.netto = Netto_Text(r.erstwaegung, r.zeile);
    r.einmal = true;
    Aufzeichnung a;
    // Waegung_vollenden reads a ticket by position: plate at 0, details at 1 to 4, this weighing
    // at 6. The order here must match, or a completion after a crash would take the wrong lines.
    a.schein_zeilen = {e.kennzeichen, e.details[0], e.details[1], e.details[2], e.details[3], r.erstwaegung, r.zeile};
    const std::string name = Wiegeschein_Name(e.stempel, '2', e.kennzeichen);
    // A taken name goes to "_2", "_3", ...: chosen now, so the intent names the file.
    a.schein = freier_name(basis / pfad::Wiegescheine / std::filesystem::u8path(cp1252_nach_utf8(name)));
    Kennzeichen_eintragen(a, basis, e.kennzeichen, e.details);
    // No yard list: the vehicle never enters it. The intent lets a start
    // complete the register after a crash, as for any weighing.
    Absicht_eintragen(a, basis, e, true);
    r.schein = Waegung_aufzeichnen(a);
    return r;
}
