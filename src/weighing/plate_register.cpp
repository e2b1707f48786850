/*
 * Looks up and rebuilds the plate register as lines in memory; reading and writing the file is
 * left to the caller. Register_eintragen puts the newest record on top and Register_suchen takes
 * the first match, so a lookup yields the latest values.
 */
#include "weighing/plate_register.h"

#include "base/text_lines.h"

namespace {

constexpr std::size_t kSatzZeilen = 6;

} // namespace

std::optional<Registerwerte> Register_suchen(const Zeilen& datei, const std::string& kennzeichen)
{
    for (std::size_t i = 0; i < datei.size(); ++i) {
        // Only the file's side is trimmed: a plate passed with trailing blanks finds nothing.
        const std::string z = Trim_rechts(datei[i]);
        if (!ist_Kennzeichenzeile(z) || z != kennzeichen)
            continue;
        Registerwerte w;
        for (std::size_t k = 0; k < w.size(); ++k)
            w[k] = i + 1 + k < datei.size() ? Trim_beide(datei[i + 1 + k]) : std::string();
        return w;
    }
    return std::nullopt;
}

Zeilen Register_eintragen(const Zeilen& datei, const std::string& kennzeichen, const Registerwerte& werte,
                          std::size_t saetze)
{
    Zeilen neu;
    neu.push_back(kennzeichen);
    for (const auto& w : werte) {
        const std::string t = Trim_beide(w);
        neu.push_back(" " + (t.empty() ? std::string("?") : t));
    }
    neu.push_back(" -");

    // The new record counts as the first, so a limit of 2000 leaves room for 1999 others.
    std::size_t behalten = 1;
    for (std::size_t i = 0; i < datei.size();) {
        const std::string z = Trim_rechts(datei[i]);
        if (z.empty()) {
            ++i;
            continue;
        }
        if (!ist_Kennzeichenzeile(z)) {
            neu.push_back(z); // a detail line outside any record stays where it was
            ++i;
            continue;
        }
        // A record is its plate line and the five lines after it, as the lookup reads it.
        const std::size_t ende = std::min(datei.size(), i + kSatzZeilen);
        if (z != kennzeichen && behalten < saetze) {
            for (std::size_t k = i; k < ende; ++k)
                neu.push_back(Trim_rechts(datei[k]));
            ++behalten;
        }
        // Skips the whole record, kept or not, so no detail lines of a dropped one are left
        // behind.
        i = ende;
    }
    return neu;
}
