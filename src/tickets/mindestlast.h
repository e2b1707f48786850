#pragma once
// The minimum load of a scale: a net weight below it may not be billed. The
// ticket is stored as always; every reader marks it and keeps it out of the
// billable sums.
#include "tickets/ticket_file.h"

#include <string>

// 20 scale intervals of 20 kg, the minimum of a class III truck scale.
inline constexpr long long kMindestlastStandard = 400;

struct Mindestlasten {
    long long a = kMindestlastStandard;
    long long b = kMindestlastStandard;
    // The last day of the scales' verification (yyyymmdd; 0: not set): a
    // ticket weighed after it may not be billed either (tickets/eichfrist.h).
    int eichfrist_bis = 0;
    long long fuer(const std::string& waage) const { return waage == "B" ? b : a; }
};

// A completed visit whose net weight is below the minimum load of the scale
// that took its last weighing. A first-weighing ticket has no net and is never below.
bool Unter_Mindestlast(const Wiegeschein& schein, const Mindestlasten& mindestlast);
