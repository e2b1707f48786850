#pragma once
// The office's verdict on one station's journal chain as the store holds it.
#include "store/buero_abfragen.h"

#include <string>
#include <vector>

// `ereignisse` in order of their numbers, texts UTF-8 as stored. The chain is
// the journal's own check; this names a break in the office's words.
Kettenstand Journalkette_pruefen(const std::string& station, const std::vector<Ereignis>& ereignisse);
// Goes on from `bisher` with the lines after it, so a long journal is checked
// once and then only as it grows. A broken chain stays broken.
Kettenstand Journalkette_fortsetzen(const Kettenstand& bisher, const std::vector<Ereignis>& neue);
