#pragma once
// The one way from a ticket of the model to its printed page: the main
// window's print, the archive's, --pdf and the office's PDF all build it here.
#include "tickets/mindestlast.h"
#include "tickets/ticket_file.h"
#include "tickets/ticket_page.h"

#include <string>

// The page of `schein` with `bediener` (Windows-1252) under the signature line
// and `druckzeit` (Druckzeit_Text) as the print time; a net below the scale's
// `mindestlast` is marked as not billable; `vermerke` are a copy's marks.
Wiegeschein_Seite Wiegeschein_Seite_aus_Schein(const Wiegeschein& schein, const std::string& bediener,
                                               const std::string& druckzeit, const Seitenvermerke& vermerke,
                                               const Mindestlasten& mindestlast, int logo_breite, int logo_hoehe);
