#include "setup/first_start.h"

#include "base/data_paths.h"
#include "files/text_file.h"
#include "base/text_lines.h"
#include "operators/password_hash.h"
#include "operators/scrambler.h"

namespace fs = std::filesystem;

namespace {

bool ordner_da(const fs::path& basis)
{
    return ordner_existiert(basis / pfad::Daten) && ordner_existiert(basis / pfad::Wiegescheine);
}

} // namespace

bool Einrichtung_noetig(const fs::path& basis)
{
    return !ordner_da(basis) || !datei_existiert(basis / pfad::Passworte);
}

Einrichtung Daten_anlegen(const fs::path& basis, const Erstbediener& erst, Zufall& zufall)
{
    Einrichtung ergebnis;
    // With both folders in place only a missing password file is written
    // again: that recovers a station without operators, and every other file
    // is left as it is.
    const bool nur_passworte = ordner_da(basis);
    if (!ordner_existiert(basis / pfad::Daten))
        ordner_anlegen(basis / pfad::Daten);

    const fs::path passworte = basis / pfad::Passworte;
    if (!datei_existiert(passworte)) {
        const std::string passwort = erst.passwort ? *erst.passwort : Passwort_erzeugen();
        Zeilen zeilen = {Zeile_kodieren(erst.name, zufall),
                         Zeile_kodieren(Passwort_hashen(Trim_beide(passwort)), zufall),
                         Zeile_kodieren("11111111", zufall)};
        // The seal goes in with the record, so the file never exists unsealed.
        zeilen.push_back(Siegel_berechnen(zeilen.data(), zeilen.size()));
        ergebnis.passwortdatei_angelegt = zeilen_neu_anlegen(passworte, zeilen);
        if (ergebnis.passwortdatei_angelegt && !erst.passwort)
            ergebnis.erzeugtes_passwort = passwort;
    }
    if (nur_passworte)
        return ergebnis;

    const auto anlegen = [&](const char* datei, const Zeilen& zeilen) {
        if (!datei_existiert(basis / datei))
            zeilen_neu_anlegen(basis / datei, zeilen);
    };
    anlegen(pfad::Halter, {"LKW-Besitzer"});
    anlegen(pfad::Hofliste, {});
    anlegen(pfad::Kennzeichen, {});
    anlegen(pfad::Kunden, {});
    anlegen(pfad::Materialien, {});

    if (!ordner_existiert(basis / pfad::Wiegescheine))
        ordner_anlegen(basis / pfad::Wiegescheine);
    return ergebnis;
}
