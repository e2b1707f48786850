/*
 * Works on a yard list held as lines in memory; loading and saving are left to the caller. The
 * lookup and the removal compare right-trimmed lines with the plate as given, so "K-A 1 " with a
 * trailing blank finds nothing. Hofliste_Eintrag puts the blank before the detail line by which
 * Hofliste_Anzeige tells it from a plate line.
 */
#include "weighing/yard_list.h"

#include "base/text_lines.h"

Zeilen Hofliste_Kennzeichen(const Zeilen& datei)
{
    Zeilen r;
    for (const auto& roh : datei) {
        const std::string z = Trim_rechts(roh);
        if (ist_Kennzeichenzeile(z))
            r.push_back(z);
    }
    return r;
}

std::optional<std::string> Hofliste_Erstwaegung(const Zeilen& datei, const std::string& kennzeichen)
{
    std::optional<std::string> gefunden;
    for (std::size_t i = 0; i < datei.size(); ++i) {
        if (Trim_rechts(datei[i]) != kennzeichen)
            continue;
        gefunden = i + 1 < datei.size() ? Trim_beide(datei[i + 1]) : std::string();
        ++i; // the detail line belongs to this record
    }
    return gefunden;
}

Zeilen Hofliste_ohne(const Zeilen& datei, const std::string& kennzeichen)
{
    Zeilen r;
    for (std::size_t i = 0; i < datei.size(); ++i) {
        const std::string z = Trim_rechts(datei[i]);
        // Drops the plate line and steps over its detail line unread; on the last line the step
        // just ends the loop.
        if (z == kennzeichen)
            ++i;
        else
            r.push_back(z);
    }
    return r;
}

Zeilen Hofliste_Anzeige(const Zeilen& datei)
{
    Zeilen r;
    // Holds the plate until its detail line comes: "HH-AB 1" becomes 7 characters and 8 blanks.
    std::string praefix;
    for (const auto& roh : datei) {
        const std::string z = Trim_rechts(roh);
        // Skips empty lines, a single blank and lines that begin with a control character.
        if (!(z > std::string(" ")))
            continue;
        if (z[0] == ' ')
            r.push_back(praefix + z);
        else
            praefix = (z + std::string(14, ' ')).substr(0, 15);
    }
    return r;
}

Zeilen Hofliste_Eintrag(const std::string& kennzeichen, const std::string& waegezeile)
{
    return {kennzeichen, " " + waegezeile};
}
