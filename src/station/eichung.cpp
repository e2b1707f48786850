/*
 * Holds the rules for the scales' legal limits and the lapse of their verification, as plain
 * functions of the settings and a day given by the caller. Days are whole numbers of the form
 * yyyymmdd, which compare like the calendar; only arithmetic with them goes through chrono.
 * Eichmeldungen remembers per key the last day an event was told and turns this into lines and
 * back.
 */
#include "station/eichung.h"

#include "base/text_lines.h"

#include <chrono>
#include <cstdio>

std::string Eichangabe(const Waagen_Eichdaten& w)
{
    std::string r;
    const auto teil = [&r](const char* was, long long kg) {
        if (kg <= 0)
            return;
        if (!r.empty())
            r += "  ";
        r += was + std::to_string(kg) + " kg";
    };
    teil("Max ", w.max);
    teil("Min ", w.min);
    teil("e = ", w.e);
    return r;
}

std::string Grenzverstoss(const Eichdaten& d, char waage, long long gewicht_kg)
{
    const Waagen_Eichdaten& w = d.fuer(waage);
    // A Max of 0 sets no limit, and exactly Max is still allowed: 60040 against 60000 gives 40 kg
    // over.
    if (w.max > 0 && gewicht_kg > w.max)
        return "\xDC" "berlast: " + std::to_string(gewicht_kg - w.max) + " kg \xFC" "ber Max";
    return {};
}

namespace {

// The number must be a real day; 0 for "not set" has to be caught before, as Eichfrist_stand does.
std::chrono::sys_days tage(Tag t)
{
    return std::chrono::year_month_day{std::chrono::year{t / 10000}, std::chrono::month{unsigned(t / 100 % 100)},
                                       std::chrono::day{unsigned(t % 100)}};
}

} // namespace

Tag Tag_minus(Tag t, int n)
{
    // Counting in days crosses months and leap years correctly: the 1st of March less one day is
    // the last of February.
    const std::chrono::year_month_day y{tage(t) - std::chrono::days{n}};
    return int(y.year()) * 10000 + int(unsigned(y.month())) * 100 + int(unsigned(y.day()));
}

std::string Tag_text(Tag t)
{
    char p[16];
    std::snprintf(p, sizeof p, "%02d.%02d.%04d", t % 100, t / 100 % 100, t / 10000);
    return p;
}

Eichfriststand Eichfrist_stand(const Eichdaten& d, Tag heute)
{
    if (d.gueltig_bis == 0)
        return Eichfriststand::gilt;
    if (heute > d.gueltig_bis)
        return Eichfriststand::abgelaufen;
    // Both ends belong to the warning: if the last valid day is the 31st, it starts on the 1st of
    // that month and still shows on the 31st.
    if (heute >= Tag_minus(d.gueltig_bis, kEichfristVorwarnungTage))
        return Eichfriststand::laeuft_ab;
    return Eichfriststand::gilt;
}

std::string Eichfrist_hinweis(const Eichdaten& d, Tag heute)
{
    switch (Eichfrist_stand(d, heute)) {
    case Eichfriststand::laeuft_ab:
        return "Eichfrist l\xE4uft am " + Tag_text(d.gueltig_bis) + " ab.";
    case Eichfriststand::abgelaufen:
        return "Eichfrist abgelaufen am " + Tag_text(d.gueltig_bis) + " \x96 nicht zur Abrechnung.";
    case Eichfriststand::gilt:
        break;
    }
    return {};
}

bool Eichmeldungen::melden(const std::string& art, Tag heute)
{
    // A new key starts with day 0, which equals no real day, so its first call is let through.
    Tag& t = gemeldet_[art];
    if (t == heute)
        return false;
    t = heute;
    return true;
}

Zeilen Eichmeldungen::zeilen() const
{
    Zeilen r;
    for (const auto& [art, tag] : gemeldet_)
        r.push_back(art + "\t" + std::to_string(tag));
    return r;
}

void Eichmeldungen::laden(const Zeilen& zeilen)
{
    for (const std::string& z : zeilen) {
        const auto tab = z.find('\t');
        if (tab == std::string::npos)
            continue;
        try {
            // The number is converted before the entry is made, so a damaged line leaves no entry
            // behind. Of two lines with the same key the later one counts.
            gemeldet_[z.substr(0, tab)] = std::stoi(z.substr(tab + 1));
        } catch (const std::exception&) {
            // A damaged line only means the event may be journalled once more today.
        }
    }
}
