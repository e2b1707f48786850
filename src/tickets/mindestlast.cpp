/*
 * Compares the net with the last scale's minimum; a net exactly at it passes.
 */
#include "tickets/mindestlast.h"

bool Unter_Mindestlast(const Wiegeschein& schein, const Mindestlasten& mindestlast)
{
    if (!schein.gueltig() || !schein.zweit)
        return false;
    return schein.netto_kg() < mindestlast.fuer(schein.zweit->waage);
}
