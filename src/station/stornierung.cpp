/*
 * Voids a ticket for the logged-in operator, with or without a replacement. Preview, early check
 * and the void itself all build their order through `auftrag`, so one right check covers the three
 * of them. After a void the replacement is booked first, then the event is journalled, then the
 * yard list's change is signalled.
 */
#include "station/stornierung.h"

#include "journal/journal.h"
#include "platform/dialogs.h"
#include "tickets/auftragsbuchungen.h"
#include "platform/clock.h"
#include "station/stationskontext.h"

#include <QDateTime>

Stornoauftrag Stornierung::auftrag(const std::string& schein, const std::string& grund,
                                   const std::optional<Registerwerte>& ersatz) const
{
    if (!k_.darf(Berechtigung::Bediener_anlegen))
        throw Stornofehler("Stornieren darf nur, wer Bediener anlegen darf.");
    Stornoauftrag a;
    a.schein = schein;
    // Taken anew on each call, so the order of a `pruefen` carries an earlier time than that of
    // the `stornieren` after it.
    a.zeit = k_.uhr->jetzt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    a.bediener = k_.Anmeldung.Bediener;
    a.grund = grund;
    a.ersatz = ersatz;
    return a;
}

Stornoergebnis Stornierung::pruefen(const std::string& schein, const std::string& grund,
                                    const std::optional<Registerwerte>& ersatz) const
{
    return Storno_pruefen(k_.basis, auftrag(schein, grund, ersatz));
}

void Stornierung::vorpruefen(const std::string& schein, const std::optional<Registerwerte>& ersatz) const
{
    Storno_vorpruefen(k_.basis, auftrag(schein, {}, ersatz));
}

Stornoergebnis Stornierung::stornieren(const std::string& schein, const std::string& grund,
                                       const std::optional<Registerwerte>& ersatz)
{
    // When this throws, nothing below runs: no booking, no journal line, no signal.
    const Stornoergebnis e = Schein_stornieren(k_.basis, auftrag(schein, grund, ersatz));
    Ersatz_dem_Auftrag_buchen(e.storno);
    k_.ereignis(ereignis::Storno, Stornoereignis_text(e.storno.schein, e.storno.ersatz, e.storno.zeit, e.storno.grund));
    if (e.hofliste)
        emit Hofliste_geaendert();
    return e;
}

void Stornierung::Ersatz_dem_Auftrag_buchen(const Storno& s)
{
    // The void takes the net off the order (the store counts no voided
    // ticket); its replacement books it again, before the void's journal line
    // that carries the replacement to the store.
    if (s.ersatz.empty())
        return;
    try {
        const Auftragsbuchungen b = Auftragsbuchungen::lesen(k_.basis);
        const Auftragsbuchung* alt = b.zu(s.schein);
        // Without a booking for the old ticket there is no order to carry over; one that already
        // names the replacement must not be booked twice.
        if (!alt || b.zu(s.ersatz))
            return;
        // The copy keeps the order's details; just ticket, time and operator are replaced.
        Auftragsbuchung neu = *alt;
        neu.schein = s.ersatz;
        neu.zeit = s.zeit;
        neu.bediener = k_.Anmeldung.Journalname();
        Auftragsbuchung_anhaengen(k_.basis, neu);
    } catch (const std::exception& ex) {
        // The void already stands at this point, so the failure is shown and not passed on; the
        // journal line and the signal still follow.
        k_.dialogs().fehler(QStringLiteral("Der Ersatzschein wurde gespeichert, sein Auftrag aber nicht vermerkt: %1")
                                .arg(QString::fromUtf8(ex.what())));
    }
}

void Stornierung::aufraeumen()
{
    Storno_aufraeumen(k_.basis);
}
