/*
 * Collects a ticket's print data, adds the two not-billable marks and lays out the page.
 */
#include "tickets/ticket_druck.h"

#include "tickets/eichfrist.h"

Wiegeschein_Seite Wiegeschein_Seite_aus_Schein(const Wiegeschein& schein, const std::string& bediener,
                                               const std::string& druckzeit, const Seitenvermerke& vermerke,
                                               const Mindestlasten& mindestlast, int logo_breite, int logo_hoehe)
{
    Wiegeschein_Daten druck = schein.druckdaten();
    // A first weighing alone has no net to measure against the minimum, while the lapse check
    // below applies to it too.
    if (druck.mit_zweitwaegung)
        druck.unter_mindestlast = Unter_Mindestlast(schein, mindestlast);
    druck.eichfrist_abgelaufen = Eichfrist_abgelaufen(schein, mindestlast);
    Wiegeschein_Seite seite = Wiegeschein_Seite_bilden(druck, bediener, druckzeit, logo_breite, logo_hoehe);
    // Works on the finished page, so it must follow Wiegeschein_Seite_bilden.
    Vermerke_anbringen(seite, vermerke);
    return seite;
}
