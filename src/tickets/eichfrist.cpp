/*
 * Compares days as yyyymmdd numbers; a weighing on the lapse day itself still passes.
 */
#include "tickets/eichfrist.h"

bool Eichfrist_abgelaufen(const Wiegeschein& schein, const Mindestlasten& grenzen)
{
    return grenzen.eichfrist_bis != 0 && schein.gueltig() && schein.letzte().tag > grenzen.eichfrist_bis;
}
