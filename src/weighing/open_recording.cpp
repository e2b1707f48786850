/*
 * Turns the intent of a weighing into name=value lines and back, and finishes a recording that
 * stopped half way. Offene_Waegung_lesen refuses lines with a missing or unusable value.
 * Waegung_vollenden works from the ticket on disk: without one it stops, otherwise it brings the
 * plate register and the yard list up to it, comparing first so that finished steps are not
 * written again. It does not touch the intent file itself.
 */
#include "weighing/open_recording.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/text_lines.h"
#include "tickets/ticket_file.h"
#include "weighing/plate_register.h"
#include "weighing/yard_list.h"

#include <system_error>

namespace {

// A line break inside a value would start a new line, which wert could take for another name. The
// cast keeps Windows-1252 letters, negative where char is signed, from counting as control
// characters.
std::string ohne_steuerzeichen(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return s;
}

std::optional<std::string> wert(const Zeilen& zeilen, const std::string& name)
{
    const std::string anfang = name + "=";
    for (const auto& z : zeilen)
        if (z.compare(0, anfang.size(), anfang) == 0)
            return z.substr(anfang.size());
    return std::nullopt;
}

std::uintmax_t groesse(const std::filesystem::path& p)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(p, ec);
    return ec ? 0 : n;
}

} // namespace

Zeilen Offene_Waegung_Zeilen(const Offene_Waegung& w)
{
    // erstwaegung is tested before einmal and defaults to true, so a visit in one pass must clear
    // it or it is written as "1".
    Zeilen z{"Wiegeschein=" + ohne_steuerzeichen(w.schein),
            std::string("Art=") + (w.erstwaegung ? "1" : w.einmal ? "E" : "2"),
            "Kennzeichen=" + ohne_steuerzeichen(w.kennzeichen),
            "Stempel=" + ohne_steuerzeichen(w.stempel),
            "Daten=" + ohne_steuerzeichen(w.daten),
            std::string("Waage=") + w.waage,
            std::string("Betrieb=") + (w.live ? "live" : "simuliert"),
            "Bediener=" + ohne_steuerzeichen(w.bediener),
            "Hofliste=" + std::to_string(w.hofliste_vorher)};
    // Only a station of several gates writes these: a lone gate's file stays as it was.
    if (!w.fremd_station.empty()) {
        z.push_back("Fremdstation=" + ohne_steuerzeichen(w.fremd_station));
        z.push_back("Fremdschein=" + ohne_steuerzeichen(w.fremd_schein));
    }
    return z;
}

std::optional<Offene_Waegung> Offene_Waegung_lesen(const Zeilen& zeilen)
{
    const auto schein = wert(zeilen, "Wiegeschein"), art = wert(zeilen, "Art"),
               kennzeichen = wert(zeilen, "Kennzeichen"), stempel = wert(zeilen, "Stempel"),
               daten = wert(zeilen, "Daten"), waage = wert(zeilen, "Waage"), betrieb = wert(zeilen, "Betrieb"),
               bediener = wert(zeilen, "Bediener"), hofliste = wert(zeilen, "Hofliste");
    if (!schein || !art || !kennzeichen || !stempel || !daten || !waage || !betrieb || !bediener || !hofliste)
        return std::nullopt;
    // The name must stay a name inside "Wiegescheine".
    if (schein->empty() || schein->find('/') != std::string::npos || *schein == "." || *schein == "..")
        return std::nullopt;
    if ((*art != "1" && *art != "2" && *art != "E") || waage->size() != 1 || (*betrieb != "live" && *betrieb != "simuliert"))
        return std::nullopt;
    // Up to eighteen digits fit 64 bits, so std::stoull below cannot throw; the digit check also
    // keeps out a minus sign, which it would accept.
    if (hofliste->empty() || hofliste->size() > 18 || hofliste->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    Offene_Waegung w;
    w.schein = *schein;
    w.erstwaegung = *art == "1";
    w.einmal = *art == "E";
    w.kennzeichen = *kennzeichen;
    w.stempel = *stempel;
    w.daten = *daten;
    w.waage = (*waage)[0];
    w.live = *betrieb == "live";
    w.bediener = *bediener;
    w.hofliste_vorher = std::stoull(*hofliste);
    // Another station counts only for an ordinary second weighing; with "1" or "E" the line is
    // ignored. Once it counts, its ticket must be named too, or the whole intent is refused.
    if (const auto fremd = wert(zeilen, "Fremdstation"); fremd && !fremd->empty() && !w.erstwaegung && !w.einmal) {
        const auto schein_fremd = wert(zeilen, "Fremdschein");
        if (!schein_fremd || schein_fremd->empty())
            return std::nullopt;
        w.fremd_station = *fremd;
        w.fremd_schein = *schein_fremd;
    }
    return w;
}

Vollendung Waegung_vollenden(const std::filesystem::path& basis, const Offene_Waegung& w)
{
    Vollendung v;
    v.schein = basis / pfad::Wiegescheine / std::filesystem::u8path(cp1252_nach_utf8(w.schein));
    if (!datei_existiert(v.schein))
        return v;
    v.schein_da = true;
    v.schein_zeilen = zeilen_lesen(v.schein, kScheinGrenze);
    const Zeilen& s = v.schein_zeilen;
    // Ticket lines: 0 plate, 1 to 4 details, 5 first weighing, 6 second. A shorter ticket leaves
    // the line empty.
    v.zeile = s.size() > (w.erstwaegung ? 5u : 6u) ? s[w.erstwaegung ? 5 : 6] : std::string();
    // The ticket is what was stored: its plate and details count, not the intent's.
    const std::string kennzeichen = s.empty() ? w.kennzeichen : s[0];
    const auto zeile = [&](std::size_t i) { return i < s.size() ? s[i] : std::string(); };

    const auto register_datei = basis / pfad::Kennzeichen;
    if (datei_existiert(register_datei)) {
        const Zeilen alt = zeilen_lesen(register_datei);
        const Zeilen neu = Register_eintragen(alt, kennzeichen, {zeile(1), zeile(2), zeile(3), zeile(4)});
        // On a repeated run the record is already on top and the rebuilt register equals the old
        // one, so nothing is written.
        if (neu != alt) {
            sicher_neu_schreiben(register_datei, neu);
            v.geaendert = true;
        }
    }

    const auto hofliste = basis / pfad::Hofliste;
    const Zeilen hof = datei_existiert(hofliste) ? zeilen_lesen(hofliste) : Zeilen{};
    if (w.einmal || !w.fremd_station.empty()) {
        // never in this station's yard list
    } else if (w.erstwaegung) {
        // The append is one write: the list grew by it or not at all. A list
        // of the old size lacks it even if an older record reads the same.
        const bool angehaengt = datei_existiert(hofliste) && groesse(hofliste) != w.hofliste_vorher
                                && Hofliste_Erstwaegung(hof, kennzeichen) == Trim_beide(v.zeile);
        // With 120 bytes noted before the weighing, a list still at 120 gets the record; one at
        // 170 whose entry for the plate matches the ticket's line is left alone.
        if (!angehaengt) {
            zeilen_anhaengen(hofliste, Hofliste_Eintrag(kennzeichen, v.zeile));
            v.geaendert = true;
        }
    } else if (Hofliste_Erstwaegung(hof, kennzeichen)) {
        // Reached only while the plate is still listed, so a run after the visit has left the list
        // writes nothing.
        sicher_neu_schreiben(hofliste, Hofliste_ohne(hof, kennzeichen));
        v.geaendert = true;
    }
    return v;
}
