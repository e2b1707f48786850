/*
 * Decides whether a working folder still needs its set-up and carries it out: the two data
 * folders, the password file with the first operator, and the starting lists. Files already there
 * are kept, so the set-up can run again over a half-finished folder.
 */
#include "app/first_start.h"

#include "app/data_paths.h"
#include "files/text_file.h"
#include "app/text_lines.h"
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
        std::string passwort;
        if (erst.passwort) {
            passwort = *erst.passwort;
        } else {
            passwort = Passwort_erzeugen();
            // The file gets only the hash, so the result is the caller's one chance to show the
            // generated password.
            ergebnis.erzeugtes_passwort = passwort;
        }
        // The password is trimmed before hashing: " abc " is stored as the hash of "abc".
        zeilen_schreiben(passworte, {Zeile_kodieren(erst.name, zufall),
                                     Zeile_kodieren(Passwort_hashen(Trim_beide(passwort)), zufall),
                                     Zeile_kodieren("11111111", zufall)});
        Datei_versiegeln(passworte);
        ergebnis.passwortdatei_angelegt = true;
    }
    if (nur_passworte)
        return ergebnis;

    const auto anlegen = [&](const char* datei, const Zeilen& zeilen) {
        if (!datei_existiert(basis / datei))
            zeilen_schreiben(basis / datei, zeilen);
    };
    anlegen(pfad::Halter, {"LKW-Besitzer"});
    anlegen(pfad::Hofliste, {});
    anlegen(pfad::Kennzeichen, {});
    anlegen(pfad::Kunden, {});
    anlegen(pfad::Materialien, {});

    // Made last: where this folder was missing, a set-up that breaks off earlier leaves it
    // missing, and Einrichtung_noetig then asks for another run.
    if (!ordner_existiert(basis / pfad::Wiegescheine))
        ordner_anlegen(basis / pfad::Wiegescheine);
    return ergebnis;
}
