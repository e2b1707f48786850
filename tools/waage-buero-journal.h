#pragma once
// The check of one station's journal chain as the office shows it.
#include "office/daten.h"

#include <string>
#include <vector>

// Numbers must run without a gap; each check value must follow from the
// line before it.
Kettenstand Journalkette_pruefen(const std::string& station, const std::vector<Ereignis>& ereignisse);
