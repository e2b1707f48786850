/*
 * Carries a weighing from the form to the stored ticket. wiegen() checks position and form and
 * asks its questions; ausloesen() then records the simulated weight at once or orders the terminal
 * to store, whose answer comes back through Speicherantwort(). Either way a vehicle weighing
 * reaches speichern(), which checks again and lets Abschluss_klaeren() take over before
 * schreiben() records it. The steps share vorgang_ with mode, stamp and open order, as well as
 * fremd_, einmal_tara_ and wartet_, so Grundstellung() has to clear them before the next vehicle.
 */
#include "station/verwiegung.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/text_lines.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "station/Ereignisbuch.h"
#include "station/eichaufsicht.h"
#include "station/stationskontext.h"
#include "station/station_text.h"
#include "station/tor.h"
#include "station/torverbund.h"
#include "station/auftragsbuch.h"
#include "station/waagen.h"
#include "tickets/ticket_file.h"
#include "weighing/open_recording.h"

#include <cmath>
#include <utility>

// tor_ is a reference to the owner's pointer, not to the object behind it. It may be empty now and
// filled later, which is why the methods test it at the moment of use.
Verwiegung::Verwiegung(const Stationskontext& k, Waagen& waagen, const std::unique_ptr<Tor>& tor, Torverbund& tore,
                       Auftragsbuch& auftraege)
    : k_(k), waagen_(waagen), tor_(tor), tore_(tore), auftraege_(auftraege)
{
}

Verwiegung::~Verwiegung() = default;

void Verwiegung::Feld_setzen(Feld f, const QString& text)
{
    felder_[f] = text;
}

void Verwiegung::Formular_setzen(const Formular& f)
{
    // The order must be that of the enum Feld, because felder_ is indexed with it elsewhere; a
    // swapped pair would put the customer into the haulier's place.
    felder_ = {f.kennzeichen, f.halter, f.kunde, f.material, f.zusatz};
}

std::string Verwiegung::feldtext(Feld f) const
{
    // As it may go into a line file: Windows-1252, no control characters.
    return ohne_Steuerzeichen(nach_cp1252(felder_[f]));
}

// The trimmed form used for lookups and comparisons. schreiben() passes on the untrimmed
// feldtext(Kennzeichen) instead.
std::string Verwiegung::Kennzeichen_text() const
{
    return Trim_beide(feldtext(Kennzeichen));
}

bool Verwiegung::wiegen_frei() const
{
    return waagen_.frei() && !(tor_ && tor_->gesperrt());
}

// ---------------------------------------------------------------- the screen's mode

void Verwiegung::Grundstellung()
{
    tarahinweis_.clear();
    if (tor_)
        tor_->Waegung_abgebrochen();
    fremd_.reset();
    // Ends the wait for a claim. A number left standing here would make the next wiegen() report
    // wartet_auf_zentrale although its own weighing waits for nothing.
    wartet_ = 0;
    // Two different orders are dropped here: first the store order to the scale, then the order
    // chosen in the Auftragsbuch.
    Auftrag_verwerfen();
    auftraege_.abwaehlen();
    auftrag_ueber_kg_ = 0;
    einmal_tara_.reset();
    waagen_.Simziel_setzen(9);
    vorgang_.Grundstellung(k_.darf(Berechtigung::Erstwaegung), k_.darf(Berechtigung::Zweitwaegung));
    emit geaendert();
}

void Verwiegung::Erstwaegung_waehlen()
{
    waagen_.Simziel_setzen(45000);
    vorgang_.Erstwaegung_waehlen();
    emit geaendert();
}

void Verwiegung::Zweitwaegung_waehlen()
{
    waagen_.Simziel_setzen(48000);
    vorgang_.Zweitwaegung_waehlen();
    emit geaendert();
}

void Verwiegung::Kennzeichen_neu()
{
    // Foreign visit, one-pass tare and tare hint belong to the previous plate. A foreign visit
    // must therefore be set after this call, as durchfuehren() does, or it is lost again.
    fremd_.reset();
    einmal_tara_.reset();
    tarahinweis_.clear();
    vorgang_.Kennzeichen_neu();
    emit geaendert();
}

void Verwiegung::Fremden_Besuch_waehlen(std::optional<Offener_Besuch> besuch)
{
    fremd_ = std::move(besuch);
}

void Verwiegung::Druckfrage_stellen(bool wiederholen)
{
    vorgang_.Druck_wiederholen = wiederholen;
    emit geaendert();
}

// ---------------------------------------------------------------- plate check

std::optional<Kennzeichenpruefung> Verwiegung::Kennzeichen_pruefen()
{
    // "?" in place of such a character would make it another vehicle's plate.
    if (const QString m = nicht_speicherbar(felder_[Kennzeichen], QStringLiteral("im Kennzeichen")); !m.isEmpty()) {
        // Refused before the field is rewritten or anything is looked up, so form and mode stay as
        // they were.
        k_.dialogs().hinweis(m);
        return std::nullopt;
    }
    Kennzeichenpruefung p;
    p.kennzeichen = Kennzeichen_text();
    // The cleaned plate goes back into the field, so that the form shows what the lookups use: "
    // AB 12 " becomes "AB 12".
    felder_[Kennzeichen] = aus_cp1252(p.kennzeichen);
    const bool fremd = fremd_ && fremd_->kennzeichen == p.kennzeichen;
    if (fremd) {
        // The details come from the visit itself, since the vehicle was taken in at another
        // station and this station's register may not know it.
        p.werte = Registerwerte{fremd_->halter, fremd_->kunde, fremd_->material, fremd_->zusatz};
    } else {
        p.werte = Register_nachschlagen(k_.basis, p.kennzeichen);
        if (!p.werte)
            k_.dialogs().bestaetigung(QStringLiteral("Datei \"Daten\\Kennzeichen.txt\" nicht vorhanden!"));
    }
    vorgang_.Wiegen_angeboten = true;
    // An empty result is valid and only means that no first weighing was found for the plate;
    // whether weighing is allowed is decided later by Waegung_zulaessig().
    p.erstwaegung = fremd ? std::optional(fremd_->erst_zeile) : Erstwaegung_in_Hofliste(k_.basis, p.kennzeichen);
    // A first-weighing line of another vehicle must not stay behind for this one.
    vorgang_.Erstwaegung_Zeile = p.erstwaegung ? *p.erstwaegung : std::string();
    // The order the visit came in with, unless one is chosen already.
    if (p.erstwaegung && !fremd && !auftraege_.gewaehlt())
        if (const auto w = Waegezeile_lesen(*p.erstwaegung))
            if (const auto nr = auftraege_.Auftrag_der_Erstwaegung(p.kennzeichen, w->datum + " " + w->zeit))
                if (const QString grund = auftraege_.waehlen(aus_cp1252(*nr)); !grund.isEmpty())
                    k_.dialogs().hinweis(grund);
    // Has to follow the rewriting of the plate field, because the hint is looked up with the plate
    // in the form.
    Tarahinweis_bestimmen();
    emit geaendert();
    return p;
}

void Verwiegung::Tarahinweis_bestimmen()
{
    tarahinweis_.clear();
    if (!vorgang_.Erstwaegung_aktiv())
        return;
    const std::string kennzeichen = Kennzeichen_text();
    const int tage = k_.Einstellungen.tara_gueltig_tage;
    const Zeilen register_ = Tararegister_lesen(k_.basis);
    // A valid tare needs no hint here: vorbereiten() offers it for weighing in one pass.
    if (Gueltige_Tara(register_, kennzeichen, k_.heute(), tage))
        return;
    // One that has lapsed is said beside the plate, not passed over in silence.
    for (const Tara& t : Taraliste(register_))
        if (Trim_beide(t.kennzeichen) == Trim_beide(kennzeichen))
            tarahinweis_ = QStringLiteral("Gespeicherte Tara abgelaufen (gültig bis %1): Erst- und Zweitwägung")
                               .arg(aus_cp1252(Tag_Text(Tara_gueltig_bis(t, tage))));
}

// Decides by the form alone whether a weighing may be recorded, and shows the first reason against
// it. It runs twice for each recorded weighing: in wiegen() and, through Vor_dem_Speichern(), once
// the weight is there.
bool Verwiegung::Waegung_zulaessig()
{
    const std::string kennzeichen = Kennzeichen_text();
    QString grund;
    switch (Waegemodus_pruefen(k_.basis, vorgang_.Erstwaegung_aktiv(), kennzeichen)) {
    case Waegehindernis::keins:
        break;
    case Waegehindernis::Kennzeichen_zu_kurz:
        grund = QStringLiteral("Das Kennzeichen muss mindestens %1 Zeichen haben "
                               "(Leerzeichen am Anfang und am Ende zählen nicht).")
                    .arg(kMinKennzeichen);
        break;
    case Waegehindernis::nicht_in_Hofliste:
        if (fremd_ && fremd_->kennzeichen == kennzeichen && !vorgang_.Erstwaegung_aktiv())
            break; // another station's visit, chosen from the list
        grund = QStringLiteral("Das Fahrzeug \"%1\" steht nicht in der Hofliste.").arg(aus_cp1252(kennzeichen));
        break;
    }
    const std::pair<Feld, const char*> felder[] = {{Kennzeichen, "im Kennzeichen"},
                                                   {Halter, "bei Spedition/Halter"},
                                                   {Kunde, "beim Kunden"},
                                                   {Material, "beim Material"},
                                                   {Zusatz, "im Zusatz"}};
    for (const auto& [feld, wo] : felder)
        if (grund.isEmpty()) {
            // Asks about the raw field text. feldtext() has already converted to Windows-1252,
            // where a character that cannot be stored would no longer be recognised.
            grund = nicht_speicherbar(felder_[feld], QString::fromUtf8(wo));
            if (!grund.isEmpty()) {
                k_.dialogs().hinweis(grund);
                return false;
            }
        }
    if (grund.isEmpty() && !Scheinname_passt(kennzeichen))
        grund = QStringLiteral("Das Kennzeichen ist zu lang für den Namen des Wiegescheins.");
    if (grund.isEmpty())
        return true;
    k_.dialogs().hinweis(grund + QStringLiteral("\nEs wurde nichts gewogen und nichts gespeichert."));
    return false;
}

// Without a gate there is no position to check and weighing is free. With the answer bestaetigen
// the operator decides: a yes is journalled with the reason, a no ends the attempt.
bool Verwiegung::Stellung_pruefen()
{
    if (!tor_)
        return true;
    const Wiegefreigabe f = tor_->freigabe();
    switch (f.art) {
    case Wiegefreigabe::frei:
        return true;
    case Wiegefreigabe::gesperrt:
        k_.dialogs().hinweis(QString::fromUtf8(f.grund.c_str()) + QStringLiteral("\nEs wurde nicht gewogen."));
        return false;
    case Wiegefreigabe::bestaetigen:
        break;
    }
    if (!k_.dialogs().frage(QString::fromUtf8(f.grund.c_str())
                            + QStringLiteral(".\nSteht das Fahrzeug ganz auf der Waage?")))
        return false;
    k_.ereignis(ereignis::Stellung_bestaetigt, utf8_nach_cp1252(f.grund));
    return true;
}

// ---------------------------------------------------------------- "wiegen"

Waegeausgang Verwiegung::wiegen()
{
    // The position is checked before the form, so the journal may hold a confirmed position for
    // which the form was then refused.
    if (!Stellung_pruefen() || !Waegung_zulaessig())
        return Waegeausgang::abgelehnt;
    // Live, an overload is refused before the terminal stores it under a number.
    if (const auto kg = waagen_.gewicht_kg(waagen_.Stand.AktiveWaage); kg && !waagen_.Stand.Simulation)
        if (const QString grund = Ueberlast_pruefen(k_, waagen_.Stand.AktiveWaage, *kg); !grund.isEmpty()) {
            // Simulation does not pass through here; for both modes Vor_dem_Speichern() tests the
            // overload again with the data to be recorded.
            k_.dialogs().hinweis(QStringLiteral("W\u00e4gung nicht gespeichert: %1").arg(grund));
            return Waegeausgang::abgelehnt;
        }
    emit begonnen();
    vorbereiten();
    if (!Auftrag_zulassen()) {
        // The gate has not yet been told of a weighing at this point, but the one-pass tare
        // accepted in vorbereiten() must be dropped again.
        Wiegen_wieder_anbieten();
        return Waegeausgang::abgelehnt;
    }
    ausloesen(false);
    // ausloesen() returns nothing, so the outcome is read from the shared state: a pending claim
    // first, then an open order to the terminal, and last whether a print is on offer, which tells
    // stored from not stored.
    if (wartet_ != 0)
        return Waegeausgang::wartet_auf_zentrale;
    if (vorgang_.Auftrag)
        return Waegeausgang::wartet_auf_waage;
    return vorgang_.Druckfrage ? Waegeausgang::gespeichert : Waegeausgang::nicht_gespeichert;
}

// Runs a whole weighing from given values through the steps the screen takes. Their order counts:
// Grundstellung() resets the mode before one is chosen, and Kennzeichen_neu() clears fremd_, so
// the foreign visit is set after it and before Kennzeichen_pruefen() reads it.
Waegeausgang Verwiegung::durchfuehren(bool erstwaegung, const Formular& f, std::optional<Offener_Besuch> fremd)
{
    Grundstellung();
    if (erstwaegung)
        Erstwaegung_waehlen();
    else
        Zweitwaegung_waehlen();
    Formular_setzen(f);
    Kennzeichen_neu();
    Fremden_Besuch_waehlen(std::move(fremd));
    if (!Kennzeichen_pruefen())
        return Waegeausgang::abgelehnt;
    return wiegen();
}

void Verwiegung::vorbereiten()
{
    // Both questions come before anything is recorded: the recording is one
    // step and, in live operation, runs later inside the poll.
    const auto register_datei = k_.datei(pfad::Kennzeichen);
    if (!datei_existiert(register_datei)
        && k_.dialogs().frage(QStringLiteral("Datei \"Daten\\Kennzeichen.txt\" nicht vorhanden! Neue Datei anlagen?")))
        zeilen_schreiben(register_datei, {});
    // A no does not stop the weighing here. speichern() then finds no yard list, records nothing
    // and offers the weighing again.
    const auto hofliste = k_.datei(pfad::Hofliste);
    if (vorgang_.Erstwaegung_aktiv() && !datei_existiert(hofliste)
        && k_.dialogs().frage(QStringLiteral("Datei \"Daten\\Hofliste.txt\" nicht vorhanden! Neue Datei anlagen?")))
        zeilen_schreiben(hofliste, {});
    // A vehicle with a valid stored tare may finish its visit in this one pass.
    einmal_tara_.reset();
    // A second weighing already has its counterpart in the first one, so a stored tare is offered
    // only for a first weighing.
    if (!vorgang_.Erstwaegung_aktiv())
        return;
    const std::string kennzeichen = Kennzeichen_text();
    const int tage = k_.Einstellungen.tara_gueltig_tage;
    // A yes keeps the tare in einmal_tara_ and makes schreiben() record both weighings in one
    // pass. After a no it stays empty and the vehicle gets an ordinary first weighing.
    auto tara = Gueltige_Tara(Tararegister_lesen(k_.basis), kennzeichen, k_.heute(), tage);
    if (tara
        && k_.dialogs().frage(
            QStringLiteral("Für \"%1\" ist eine Tara gespeichert: %2 kg vom %3 (gültig bis %4).\n"
                           "In einem Durchgang wiegen? Die gespeicherte Tara wird die andere Wägung, "
                           "das Fahrzeug kommt nicht in die Hofliste.")
                .arg(aus_cp1252(kennzeichen))
                .arg(static_cast<long long>(std::llround(tara->waegung.gewicht_kg)))
                .arg(aus_cp1252(tara->waegung.datum + " " + tara->waegung.zeit),
                     aus_cp1252(Tag_Text(Tara_gueltig_bis(*tara, tage))))))
        einmal_tara_ = std::move(tara);
}

void Verwiegung::ausloesen(bool tara)
{
    // The clock is read once, so that date and time belong to the same instant. Two reads around
    // midnight could pair the old day with 00:00 of the new one.
    const QDateTime jetzt = k_.uhr->jetzt();
    vorgang_.Waegestempel = Waegestempel_bilden(jetzt.date().day(), jetzt.date().month(), jetzt.date().year(),
                                                jetzt.time().hour(), jetzt.time().minute());
    vorgang_.Wiegen_angeboten = false;
    emit geaendert();
    if (tor_)
        tor_->Waegung_begonnen();
    // In simulation the recording, or at least its claim, happens within this call; there is no
    // open order and no note on disk.
    if (waagen_.Stand.Simulation) {
        const std::string daten = nach_cp1252(waagen_.Istgewicht());
        if (tara)
            tara_festhalten(daten);
        else
            speichern(daten);
        return;
    }
    // Noted before it goes out: a crash before the answer leaves the vehicle's name.
    zeilen_schreiben(k_.datei(pfad::Wiegeauftrag_offen),
                     {Journalfeld(Kennzeichen_text()) + '\t' + vorgang_.Waegestempel + '\t'
                      + std::string(1, waagen_.Stand.AktiveWaage) + '\t'
                      + (tara ? "Tara" : vorgang_.Erstwaegung_aktiv() ? "Erstw\xE4gung" : "Zweitw\xE4gung")});
    waagen_.Verbindung.Kommando = "ABS" + vorgang_.Waegestempel;
    // Plate, stamp and kind are kept with the order, because the form may show something else by
    // the time Speicherantwort() has to match the answer.
    vorgang_.Auftrag_erteilen(Kennzeichen_text(), vorgang_.Waegestempel, tara);
}

void Verwiegung::Auftrag_erledigt()
{
    // Never in the way of the answer: a note left behind only names a vehicle at the next start.
    try {
        datei_entfernen(k_.datei(pfad::Wiegeauftrag_offen));
    } catch (const DateiFehler&) {
    }
}

void Verwiegung::Unterbrochenen_Auftrag_melden()
{
    const auto datei = k_.datei(pfad::Wiegeauftrag_offen);
    if (!datei_existiert(datei))
        return;
    const Zeilen z = zeilen_lesen(datei);
    std::vector<std::string> f = z.empty() ? std::vector<std::string>{} : Tabfelder(z[0]);
    // The fields are those ausloesen() wrote: plate, stamp, scale and kind of weighing. A note cut
    // short is filled up with empty fields, so that f[3] exists even for an empty file.
    f.resize(4);
    if (!f[0].empty())
        vorgang_.Auftrag_zuletzt = f[0];
    k_.ereignis(ereignis::Wiegeauftrag_unterbrochen,
                "Kennzeichen \"" + f[0] + "\", " + f[3] + ", Waage " + f[2] + ", Auftrag vom " + f[1]
                    + ": die Waage hat die W\xE4gung vielleicht gespeichert, hier wurde nichts gespeichert");
    // Removed only after the journal call: if the program ends in between, the order is reported
    // twice rather than not at all.
    datei_entfernen(datei);
}

// ---------------------------------------------------------------- the terminal's answer

void Verwiegung::Speicherantwort(const std::string& daten)
{
    const Waegevorgang::Zuordnung z = vorgang_.Speicherantwort_zuordnen(feldtext(Kennzeichen));
    // The note goes even when the answer fits no order, since the terminal has replied and nothing
    // is left hanging.
    Auftrag_erledigt();
    if (!z.passt) {
        // The first ten characters hold the weight, the rest the number. The length test is needed
        // because substr(10) throws on a shorter text; an answer of exactly ten characters gives
        // an empty number, shown as "-".
        const QString nummer = aus_cp1252(daten.size() > 10 ? daten.substr(10) : std::string()).trimmed();
        // The terminal may hold this weighing in its memory: the journal says so.
        k_.ereignis(ereignis::Waegung_ohne_Auftrag,
                    "Kennzeichen \"" + (z.kennzeichen.empty() ? std::string("-") : z.kennzeichen) + "\", Gewicht "
                        + Trim_beide(daten.substr(0, 10)) + ", Nummer "
                        + (nummer.isEmpty() ? std::string("-") : nach_cp1252(nummer)) + ", nichts gespeichert");
        k_.dialogs().hinweis(
            QStringLiteral("Die Waage meldet eine gespeicherte Wägung, die zu keinem offenen Wiegeauftrag passt "
                           "(Kennzeichen \"%1\", Gewicht %2, Nr. %3).\nEs wurde nichts gespeichert.")
                .arg(z.kennzeichen.empty() ? QStringLiteral("-") : aus_cp1252(z.kennzeichen),
                     aus_cp1252(daten.substr(0, 10)).trimmed(), nummer.isEmpty() ? QStringLiteral("-") : nummer));
        return;
    }
    // The stamp of the matched order is put back, because the checks and the record build the
    // weighing line from vorgang_.Waegestempel.
    vorgang_.Waegestempel = z.stempel;
    if (z.tara)
        tara_festhalten(daten);
    else
        speichern(daten);
}

void Verwiegung::abgelehnt()
{
    Auftrag_erledigt();
    // Not stored: the exit stays shut.
    if (tor_)
        tor_->Waegung_abgebrochen();
    // Only the order is dropped. The form keeps its content, so the operator can weigh the same
    // vehicle again straight away.
    vorgang_.Auftrag.reset();
    vorgang_.Wiegen_angeboten = true;
    emit geaendert();
}

// With the order gone, an answer still on its way has nothing to fit in Speicherantwort() and is
// journalled there instead of being recorded for the wrong vehicle.
void Verwiegung::Auftrag_verwerfen()
{
    vorgang_.Auftrag.reset();
    // A store command that has not gone out yet goes with it.
    waagen_.Verbindung.Speicherkommando_verwerfen();
}

void Verwiegung::Wiegen_wieder_anbieten()
{
    if (tor_)
        tor_->Waegung_abgebrochen();
    // The consent to the stored tare held for this attempt only; the next one asks again in
    // vorbereiten().
    einmal_tara_.reset();
    vorgang_.Wiegen_wieder_anbieten();
    emit geaendert();
    emit wieder_angeboten();
}

// ---------------------------------------------------------------- recording

bool Verwiegung::Vor_dem_Speichern(const std::string& daten, const QString& was)
{
    // In live operation the screen may have changed since "wiegen".
    if (!Waegung_zulaessig())
        return false;
    // A vehicle not fully on the platform gives a wrong weight.
    QString mangel;
    // The order of the tests matters: the position first, then the form of the data, and only then
    // the weight read from that data. In one pass, 13900 kg against a stored tare of 14200 kg is
    // refused, while a weight equal to the tare passes.
    if (tor_ && tor_->gesperrt())
        mangel = QString::fromUtf8(tor_->freigabe().grund.c_str());
    else if (const auto m = Waegedaten_pruefen(daten, !waagen_.Stand.Simulation); m != Waegedatenfehler::keiner)
        mangel = Waegedaten_Mangeltext(m, daten);
    else if (const double brutto = Gewicht_aus_Waegezeile(Waegezeile(vorgang_.Waegestempel, daten, waagen_.Stand.AktiveWaage));
             vorgang_.Erstwaegung_aktiv() && einmal_tara_ && brutto < einmal_tara_->waegung.gewicht_kg)
        // An empty vehicle cannot weigh less than its tare: the tare is old, or the wrong vehicle.
        mangel = QStringLiteral("Bruttogewicht unter der gespeicherten Tara (%1 kg < %2 kg). Bitte die Tara neu "
                                "wiegen oder mit Erst- und Zweitwägung wiegen.")
                     .arg(static_cast<long long>(std::llround(brutto)))
                     .arg(static_cast<long long>(std::llround(einmal_tara_->waegung.gewicht_kg)));
    // Tested last and only without an earlier reason, so the weight is taken from data that has
    // already passed its check.
    if (mangel.isEmpty())
        mangel = Ueberlast_pruefen(k_, waagen_.Stand.AktiveWaage,
                                   Gewicht_aus_Waegezeile(Waegezeile(vorgang_.Waegestempel, daten, waagen_.Stand.AktiveWaage)));
    if (mangel.isEmpty())
        return true;
    k_.dialogs().hinweis(was + QStringLiteral(" nicht gespeichert: %1\nBitte erneut wiegen.").arg(mangel));
    return false;
}

void Verwiegung::speichern(const std::string& daten)
{
    // The yard list must exist for every weighing that comes through here, even one that would not
    // add to it. Both refusals offer the weighing again, which also tells the gate that it was
    // broken off.
    if (!datei_existiert(k_.datei(pfad::Hofliste)) || !Vor_dem_Speichern(daten, QStringLiteral("Wägung"))) {
        Wiegen_wieder_anbieten();
        return;
    }
    // True means that the claim has taken over and the recording follows with its answer, or not
    // at all; writing here as well would store the weighing twice.
    if (Abschluss_klaeren(daten))
        return;
    schreiben(daten, {});
}

void Verwiegung::schreiben(const std::string& daten, const Abschlussangaben& abschluss)
{
    const char waage = waagen_.Stand.AktiveWaage;
    const bool live = !waagen_.Stand.Simulation;
    // Collects everything the recording needs into one value, so the journal text further down is
    // built from the same data even after vorgang_ has moved on.
    Waegeeingabe e;
    e.erstwaegung = vorgang_.Erstwaegung_aktiv();
    e.kennzeichen = feldtext(Kennzeichen);
    e.details = {feldtext(Halter), feldtext(Kunde), feldtext(Material), feldtext(Zusatz)};
    e.stempel = vorgang_.Waegestempel;
    e.daten = daten;
    e.waage = waage;
    e.erstwaegung_zeile = vorgang_.Erstwaegung_Zeile;
    e.live = live;
    e.bediener = k_.Anmeldung.Journalname();
    e.fremd_station = abschluss.fremd_station;
    e.fremd_schein = abschluss.fremd_schein;
    e.schein = abschluss.schein;
    // Tells the three cases apart from here on. A first weighing without a tare stays a first
    // weighing; one with a tare completes the visit and counts as a second weighing, as does a
    // real second one. Hence the repeated test "e.erstwaegung && !einmal".
    const bool einmal = e.erstwaegung && einmal_tara_;
    Waegeergebnis r;
    // If the recording throws, the function ends here: no order is booked, no print is offered and
    // no weighing is journalled.
    try {
        r = einmal ? Einmalwaegung_festhalten(k_.basis, e, *einmal_tara_) : Waegung_festhalten(k_.basis, e);
    } catch (const std::exception& ex) {
        k_.dialogs().fehler(QString::fromUtf8(ex.what()) + QStringLiteral("\nDie Wägung wurde nicht gespeichert."));
        Wiegen_wieder_anbieten();
        return;
    }

    // The second argument is true when the visit is complete, thus for a second weighing and for
    // one pass with a stored tare.
    Auftrag_buchen(r, !(e.erstwaegung && !einmal), e.kennzeichen);
    // Stored: now the screen shows it and offers the print.
    vorgang_.Gespeichert(r);
    // May be cleared now, because einmal and r already hold what the remaining steps need.
    einmal_tara_.reset();
    // A one-pass visit is complete: the screen and the journal treat it as a second weighing.
    emit gespeichert(e.erstwaegung && !einmal);
    emit geaendert();
    std::string text = Wiegung_text(r.schein, e.kennzeichen, waage, r.zeile, daten, live);
    if (einmal)
        Vor_Betriebsart_einfuegen(text, ", gespeicherte Tara \"" + Trim_beide(r.erstwaegung) + "\"");
    if (!e.fremd_station.empty())
        Vor_Betriebsart_einfuegen(text, Fremdabschluss_text(e.fremd_station, e.fremd_schein));
    // Journalled, the weighing is complete; else the next start journals it.
    if (k_.ereignis(e.erstwaegung && !einmal ? ereignis::Erstwiegung : ereignis::Zweitwiegung, text)) {
        try {
            Waegung_abschliessen(k_.basis);
        } catch (const std::exception&) {
            // Left behind, it is found complete at the next start and removed then.
        }
    }
    // The gate hears of success only after the recording; the failing path above reports a
    // broken-off weighing through Wiegen_wieder_anbieten() instead.
    if (tor_)
        tor_->Waegung_gespeichert(r.schein, waage);
    waagen_.Istgewicht_setzen(aus_cp1252(daten.substr(0, 10)));
    if (!e.fremd_station.empty()) {
        // The visit is closed, so the choice is forgotten and a poll fetches the other stations'
        // open visits anew.
        fremd_.reset();
        tore_.abfragen();
    }
    // A visit done in one pass never enters the yard list, so there is no change to announce.
    if (!einmal)
        emit Hofliste_geaendert();
}
