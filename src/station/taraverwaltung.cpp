/*
 * Stores the weight of an empty vehicle as the tare of its plate, and lists and deletes such
 * tares. `speichern` triggers the weighing, `festhalten` takes the resulting data, checks it again
 * and writes the register before it journals, tells the gate and informs the operator.
 */
#include "station/taraverwaltung.h"

#include "base/text_lines.h"
#include "journal/journal.h"
#include "platform/dialogs.h"
#include "station/stationskontext.h"
#include "station/station_text.h"
#include "station/tor.h"
#include "station/waagen.h"
#include "station/verwiegung.h"
#include "tickets/ticket_file.h"

#include <cmath>

// `tor` is kept as a reference to the owning pointer, so each use sees whether a gate exists at
// that moment.
Taraverwaltung::Taraverwaltung(const Stationskontext& k, Waagen& waagen, Verwiegung& verwiegung,
                               const std::unique_ptr<Tor>& tor)
    : k_(k), waagen_(waagen), verwiegung_(verwiegung), tor_(tor)
{
}

bool Taraverwaltung::angeboten() const
{
    const Waegevorgang& v = verwiegung_.Vorgang();
    return v.Wiegen_angeboten && v.Erstwaegung_aktiv() && k_.darf(Berechtigung::Erstwaegung);
}

void Taraverwaltung::speichern()
{
    if (!angeboten() || !verwiegung_.wiegen_frei() || !verwiegung_.Waegung_zulaessig())
        return;
    verwiegung_.ausloesen(true);
}

void Taraverwaltung::festhalten(const std::string& daten)
{
    // The right is tested again because in live operation the data arrives with the scale's reply,
    // after `speichern` has returned. Each early exit has to offer "wiegen" again.
    if (!k_.darf(Berechtigung::Erstwaegung) || !verwiegung_.Vor_dem_Speichern(daten, QStringLiteral("Tara"))) {
        verwiegung_.Wiegen_wieder_anbieten();
        return;
    }
    const std::string kennzeichen = verwiegung_.Kennzeichen_text();
    const char waage = waagen_.Stand.AktiveWaage;
    const std::string zeile = Waegezeile(verwiegung_.Vorgang().Waegestempel, daten, waage);
    try {
        // Read, change and write sit in one try block: a failure in one of them leaves before the
        // journal line and the success notice.
        Tararegister_schreiben(k_.basis, Tara_eintragen(Tararegister_lesen(k_.basis), kennzeichen, zeile,
                                                        k_.Anmeldung.Bediener));
    } catch (const std::exception& ex) {
        k_.dialogs().fehler(QString::fromUtf8(ex.what()) + QStringLiteral("\nDie Tara wurde nicht gespeichert."));
        verwiegung_.Wiegen_wieder_anbieten();
        return;
    }
    k_.ereignis(ereignis::Tara_gespeichert, kennzeichen + ": " + Trim_beide(zeile));
    if (tor_)
        tor_->Waegung_gespeichert({}, waage); // no ticket: no picture
    const auto w = Waegezeile_lesen(zeile);
    // The day of weighing counts as the first valid day, hence the minus one: 30 days from 1 March
    // end on 30 March. If the line cannot be read back, the notice shows 0 kg and leaves out the
    // details.
    k_.dialogs().hinweis(
        QStringLiteral("Tara für \"%1\" gespeichert: %2 kg, gewogen am %3 auf Waage \"%4\"%5.\n"
                       "Gültig bis %6.")
            .arg(aus_cp1252(kennzeichen))
            .arg(w ? std::llround(w->gewicht_kg) : 0)
            .arg(w ? aus_cp1252(w->datum + " " + w->zeit) : QString(), QString(QChar::fromLatin1(waage)),
                 w && !w->nummer.empty() ? QStringLiteral(", Nr. %1").arg(aus_cp1252(w->nummer)) : QString(),
                 aus_cp1252(Tag_Text(Tag_plus(k_.heute(), k_.Einstellungen.tara_gueltig_tage - 1)))));
    waagen_.Istgewicht_setzen(aus_cp1252(daten.substr(0, 10)));
    emit geaendert(true);
}

std::vector<Tara> Taraverwaltung::liste() const
{
    return Taraliste(Tararegister_lesen(k_.basis));
}

bool Taraverwaltung::loeschen(const std::string& kennzeichen)
{
    if (!k_.darf(Berechtigung::Erstwaegung))
        return false;
    const Zeilen alt = Tararegister_lesen(k_.basis);
    const Zeilen neu = Tara_entfernen(alt, kennzeichen);
    // An equal line count means the plate had no entry, so nothing is written, journalled or
    // signalled.
    if (neu.size() == alt.size())
        return false;
    Tararegister_schreiben(k_.basis, neu);
    k_.ereignis(ereignis::Tara_geloescht, kennzeichen);
    emit geaendert(false);
    return true;
}
