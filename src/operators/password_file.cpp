/*
 * Searches and rewrites operator records purely in memory; reading and writing the file is left to
 * the caller. Lines are unscrambled one at a time by klartext, and the rewrites build a new body
 * of freshly scrambled lines. versiegelt comes last, because the seal is computed over the
 * scrambled lines as they will stand in the file.
 */
#include "operators/password_file.h"

#include "base/text_lines.h"
#include "operators/scrambler.h"

namespace {

// Lines before the seal line.
std::size_t koerperlaenge(const Zeilen& datei)
{
    // The empty case keeps the subtraction from wrapping around. Seven lines give 6, which is two
    // records.
    return datei.empty() ? 0 : datei.size() - 1;
}

// A fresh variable per line: a line too short to unscramble reads as empty.
std::string klartext(const Zeilen& datei, std::size_t i)
{
    std::string text;
    if (i < koerperlaenge(datei))
        Zeile_dekodieren(datei[i], text);
    return Trim_beide(text);
}

bool ist_name(const Zeilen& datei, std::size_t i, const std::string& name)
{
    // The index test keeps a password or rights line that happens to equal the name from being
    // taken for a record.
    return i % 3 == 0 && klartext(datei, i) == name;
}

Zeilen versiegelt(Zeilen koerper)
{
    koerper.push_back(Siegel_berechnen(koerper.data(), koerper.size()));
    return koerper;
}

// Copies the old body into `neu`, scrambled anew, leaving out records named `ohne`.
void abschreiben(const Zeilen& datei, const std::string& ohne, Zufall& zufall, Zeilen& neu)
{
    for (std::size_t i = 0; i < koerperlaenge(datei); ++i) {
        if (ist_name(datei, i, ohne)) {
            // With the loop's own step this lands on the next name line: from 3 to 5, then 6.
            i += 2; // the record's password and rights lines go with it
            continue;
        }
        neu.push_back(Zeile_kodieren(klartext(datei, i), zufall));
    }
}

} // namespace

// File text is trimmed before it is compared, so a `name` with blanks at its ends finds nothing.
std::optional<Bedienersatz> Bediener_suchen(const Zeilen& datei, const std::string& name)
{
    for (std::size_t i = 0; i < koerperlaenge(datei); i += 3) {
        if (klartext(datei, i) == name)
            return Bedienersatz{name, klartext(datei, i + 1), klartext(datei, i + 2)};
    }
    return std::nullopt;
}

std::size_t Bediener_anzahl(const Zeilen& datei, const std::string& name)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < koerperlaenge(datei); i += 3)
        n += klartext(datei, i) == name ? 1 : 0;
    return n;
}

Zeilen Datei_ohne_Bediener(const Zeilen& datei, const std::string& name, Zufall& zufall)
{
    Zeilen neu;
    abschreiben(datei, name, zufall, neu);
    return versiegelt(std::move(neu));
}

Zeilen Datei_mit_neuem_Passwort(const Zeilen& datei, const std::string& name, const std::string& passwort,
                                const std::string& rechte, Zufall& zufall)
{
    Zeilen neu;
    for (std::size_t i = 0; i < koerperlaenge(datei); ++i) {
        neu.push_back(Zeile_kodieren(klartext(datei, i), zufall));
        if (ist_name(datei, i, name)) {
            neu.push_back(Zeile_kodieren(passwort, zufall));
            neu.push_back(Zeile_kodieren(rechte, zufall));
            // Skips the old password and rights lines, whose replacements are already written.
            i += 2;
        }
    }
    return versiegelt(std::move(neu));
}

Zeilen Datei_mit_neuem_Bediener(const Zeilen& datei, const Bedienersatz& neu_satz, Zufall& zufall)
{
    Zeilen neu{Zeile_kodieren(neu_satz.name, zufall), Zeile_kodieren(neu_satz.passwort, zufall),
               Zeile_kodieren(neu_satz.rechte, zufall)};
    abschreiben(datei, neu_satz.name, zufall, neu);
    return versiegelt(std::move(neu));
}

bool Recht(const std::string& rechte, int position)
{
    // The range is tested before the access, so position 0, or 9 in a string of eight, is simply
    // no right.
    return position >= 1 && static_cast<std::size_t>(position) <= rechte.size() && rechte[position - 1] == '1';
}

bool Loeschen_sperrt_aus(const Zeilen& datei, const std::string& name)
{
    bool geht_weg = false, bleibt = false;
    for (std::size_t i = 0; i < koerperlaenge(datei); i += 3) {
        if (!Recht(klartext(datei, i + 2), 1))
            continue;
        (klartext(datei, i) == name ? geht_weg : bleibt) = true;
    }
    // If only A holds right 1, deleting A gives true; deleting B, who lacks it, gives false.
    return geht_weg && !bleibt;
}
