/*
 * Applies the rules of eichung.h at the station and puts what they find into the journal. The
 * overload and lapse checks return their text on every call, while einmal_taeglich lets the
 * journal entry through once a day per key, with the days kept in a file. Programmkennung_melden
 * compares the program's identification with the one stored at the last start. Trouble with these
 * files does not stop a check or the start.
 */
#include "station/eichaufsicht.h"

#include "files/text_file.h"
#include "journal/eichereignisse.h"
#include "station/eichung.h"
#include "station/station.h"
#include "station/stationskontext.h"
#include "station/station_text.h"

#include <cmath>

namespace {

constexpr const char* kMeldungen = "Daten/Eichmeldungen.txt";

// Journals `art` with `text` unless it was journalled today already.
void einmal_taeglich(const Stationskontext& k, const char* art, const std::string& schluessel, const std::string& text)
{
    Eichmeldungen m;
    const auto datei = k.datei(kMeldungen);
    try {
        if (datei_existiert(datei))
            m.laden(zeilen_lesen(datei));
        if (!m.melden(schluessel, k.heute()))
            return;
        // Journal first, then the file: if the entry was not taken, the day is not stored and the
        // next call tries again.
        if (k.ereignis(art, text))
            zeilen_schreiben(datei, m.zeilen());
    } catch (const std::exception&) {
        // Without the file the event is journalled again next time: more, never less.
        k.ereignis(art, text);
    }
}

} // namespace

QString Ueberlast_pruefen(const Stationskontext& k, char waage, double gewicht_kg)
{
    // Rounded to whole kilograms before comparing: with a Max of 60000, 60000.4 still passes and
    // 60000.5 is refused as 60001.
    const std::string grund = Grenzverstoss(k.Einstellungen.eichung, waage, std::llround(gewicht_kg));
    if (grund.empty())
        return {};
    // The scale is part of the key, so an overload on one does not hide one on the other that day.
    einmal_taeglich(k, ereignis::Ueberlast, std::string("Ueberlast ") + waage,
                    "Waage " + std::string(1, waage) + ": " + grund);
    return aus_cp1252(grund);
}

QString Eichfrist_note(const Stationskontext& k)
{
    const Eichdaten& d = k.Einstellungen.eichung;
    const std::string hinweis = Eichfrist_hinweis(d, k.heute());
    if (hinweis.empty())
        return {};
    const bool abgelaufen = Eichfrist_stand(d, k.heute()) == Eichfriststand::abgelaufen;
    // Two keys, so the lapse itself is journalled even if the warning already was on the same day.
    einmal_taeglich(k, ereignis::Eichfrist, abgelaufen ? "Eichfrist abgelaufen" : "Eichfrist bald", hinweis);
    return aus_cp1252(hinweis);
}

void Programmkennung_melden(const Stationskontext& k, const Programmkennung& kennung)
{
    if (kennung.version.empty())
        return;
    std::string dateien;
    for (const std::string& d : kennung.dateien)
        dateien += (dateien.empty() ? "" : ", ") + d;
    k.ereignis(ereignis::Programmkennung, kennung.text() + " (" + dateien + ")");
    const auto datei = k.datei("Daten/Programmkennung.txt");
    try {
        // No file or an empty one means there is nothing to compare with: the identification is
        // stored without reporting a change.
        const Zeilen alt = datei_existiert(datei) ? zeilen_lesen(datei) : Zeilen{};
        if (!alt.empty() && alt.front() != kennung.text())
            k.ereignis(ereignis::Programm_geaendert, "vorher " + alt.front() + ", jetzt " + kennung.text());
        // Overwritten only after the change was journalled, since the former identification is
        // read from this file.
        if (alt.empty() || alt.front() != kennung.text())
            zeilen_schreiben(datei, {kennung.text()});
    } catch (const std::exception& e) {
        // The start goes on; the journal says the comparison could not be made.
        k.ereignis(ereignis::Programm_geaendert, std::string("nicht feststellbar: ") + e.what());
    }
}
