// The weighing's side of orders: the rules before "wiegen" and the order
// line of the stored ticket.
#include "station/verwiegung.h"

#include "base/cp1252.h"
#include "base/text_lines.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "station/auftragsbuch.h"
#include "station/stationskontext.h"
#include "station/waagen.h"
#include "tickets/ticket_file.h"

#include <cmath>

bool Verwiegung::Auftrag_zulassen()
{
    auftrag_ueber_kg_ = 0;
    // A first weighing has no net; a one-pass visit has one but no known
    // direction; a second weighing has both.
    const bool einmal = vorgang_.Erstwaegung_aktiv() && einmal_tara_;
    const bool zweit = !vorgang_.Erstwaegung_aktiv();
    std::optional<long long> netto;
    // The weight "wiegen" records: the standstill copy in simulation, the panel's live.
    const char waage = waagen_.Stand.AktiveWaage;
    const std::optional<double> gewicht =
        waagen_.Stand.Simulation
            ? std::optional<double>(Gewicht_aus_Waegezeile(
                  Waegezeile(std::string(16, ' '), nach_cp1252(waagen_.Istgewicht()), waage)))
            : waagen_.gewicht_kg(waage);
    if (gewicht && (einmal || zweit)) {
        if (einmal)
            netto = std::llround(*gewicht - einmal_tara_->waegung.gewicht_kg);
        else if (const auto w = Waegezeile_lesen(vorgang_.Erstwaegung_Zeile))
            netto = std::llround(*gewicht - w->gewicht_kg);
    }
    const Auftragspruefung p = auftraege_.pruefen(!zweit, netto);
    const std::string kennzeichen = Kennzeichen_text();
    if (!p.grund.isEmpty()) {
        k_.ereignis(ereignis::Auftrag_abgelehnt,
                    "Kennzeichen \"" + kennzeichen + "\": " + utf8_nach_cp1252(p.grund.toStdString()));
        k_.dialogs().hinweis(p.grund + QStringLiteral("\nEs wurde nicht gewogen."));
        return false;
    }
    if (p.ueber_kg <= 0)
        return true;
    const Auftrag& a = *auftraege_.gewaehlt();
    if (!k_.dialogs().frage(QStringLiteral("Auftrag %1 wird um %2 überschritten. Trotzdem wiegen?")
                                .arg(a.nummer, Tonnen_text(p.ueber_kg))))
        return false;
    // The journal line carries the operator's name.
    k_.ereignis(ereignis::Auftrag_ueberschritten,
                "Auftrag \"" + utf8_nach_cp1252(a.nummer.toStdString()) + "\" um "
                    + utf8_nach_cp1252(Tonnen_text(p.ueber_kg).toStdString()) + " \xFC" "berschritten, Kennzeichen \""
                    + kennzeichen + "\": gewogen auf Best\xE4tigung von " + k_.Anmeldung.Journalname());
    auftrag_ueber_kg_ = p.ueber_kg;
    return true;
}

void Verwiegung::Auftrag_buchen(const Waegeergebnis& r, bool buchung, const std::string& kennzeichen)
{
    const Auftrag* a = auftraege_.gewaehlt();
    if (!a)
        return;
    Auftragsbuchung b;
    const std::u8string name = r.schein.filename().u8string();
    b.schein = utf8_nach_cp1252(std::string(name.begin(), name.end()));
    b.auftrag = utf8_nach_cp1252(a->nummer.toStdString());
    b.buchung = buchung;
    b.zeit = k_.uhr->jetzt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    b.kennzeichen = Trim_beide(kennzeichen);
    if (const auto w = Waegezeile_lesen(buchung ? r.erstwaegung : r.zeile))
        b.erst_zeit = w->datum + " " + w->zeit;
    b.baustelle = utf8_nach_cp1252(a->baustelle.toStdString());
    b.ueberschritten_kg = buchung ? auftrag_ueber_kg_ : 0;
    b.bediener = k_.Anmeldung.Journalname();
    long long netto = 0;
    try {
        netto = std::llabs(std::stoll(Trim_beide(r.netto)));
    } catch (const std::exception&) {
    }
    try {
        auftraege_.buchen(std::move(b), netto);
    } catch (const std::exception& ex) {
        // The ticket stands; only its order is missing, and the operator knows.
        k_.dialogs().fehler(QStringLiteral("Der Auftrag %1 konnte zum Wiegeschein nicht vermerkt werden: %2")
                                .arg(a->nummer, QString::fromUtf8(ex.what())));
    }
    auftrag_ueber_kg_ = 0;
}
