/*
 * Turns the lines of a ticket file into the store's fields. The ticket model parses, a ticket
 * without a first weighing of whole date and time is rejected, and both weighings share one
 * conversion.
 */
#include "store/schein_felder.h"

#include "tickets/ticket_file.h"

#include <cmath>

namespace {

// Only for a weighing whose time is whole.
Scheinwaegung waegung(const Waegung& w)
{
    Scheinwaegung s;
    s.zeit = *Scheinzeit(w);
    s.gewicht_kg = std::llround(w.gewicht_kg);
    s.waage = w.waage;
    s.nummer = w.nummer;
    return s;
}

} // namespace

std::optional<std::string> Scheinzeit(const Waegung& w)
{
    // datum "dd.mm.yyyy", zeit "hh:mm"
    if (w.datum.size() != 10 || w.zeit.size() != 5)
        return std::nullopt;
    // Cut out by position: "05.03.2024" and "07:45" give "2024-03-05 07:45:00", which sorts as
    // text in order of time.
    return w.datum.substr(6, 4) + "-" + w.datum.substr(3, 2) + "-" + w.datum.substr(0, 2) + " " + w.zeit + ":00";
}

std::optional<Scheinfelder> Scheinfelder_lesen(const Zeilen& zeilen)
{
    const Wiegeschein s = Wiegeschein_aus_Zeilen(zeilen);
    if (!s.gueltig() || !s.erst || !Scheinzeit(*s.erst))
        return std::nullopt;
    Scheinfelder f;
    f.kennzeichen = s.kennzeichen();
    f.halter = s.halter();
    f.kunde = s.kunde();
    f.material = s.material();
    f.zusatz = s.zusatz();
    f.erst = waegung(*s.erst);
    if (s.zweit) {
        // The second weighing may be missing, but one without a whole time rejects the ticket.
        if (!Scheinzeit(*s.zweit))
            return std::nullopt;
        f.zweit = waegung(*s.zweit);
    }
    f.netto_kg = s.netto_kg();
    return f;
}
