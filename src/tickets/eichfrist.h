#pragma once
// A ticket whose last weighing was taken after the scales' verification had
// lapsed may not be billed. The ticket's lines stay as they are; every reader
// derives the mark from the weighing's day and the lapse date, as it does
// for a net below the minimum load.
#include "tickets/mindestlast.h"
#include "tickets/ticket_file.h"

inline constexpr const char* kEichfristAbgelaufen = "Eichfrist abgelaufen \x96 nicht zur Abrechnung";
// The same for the tables and pages, which are UTF-8.
inline constexpr const char* kEichfristAbgelaufenUtf8 = "Eichfrist abgelaufen \u2013 nicht zur Abrechnung";

bool Eichfrist_abgelaufen(const Wiegeschein& schein, const Mindestlasten& grenzen);
// Not billable for either reason.
inline bool Nicht_abrechenbar(const Wiegeschein& schein, const Mindestlasten& grenzen)
{
    return Unter_Mindestlast(schein, grenzen) || Eichfrist_abgelaufen(schein, grenzen);
}
