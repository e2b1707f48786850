#pragma once
// The check of one station's journal chain as the store holds it.
#include "office/daten.h"

#include <string>
#include <vector>

// `ereignisse` in order of their numbers, texts UTF-8 as stored. Numbers
// must run from 1 without a gap, and each check value must follow from the
// one before, as the gate wrote them.
Kettenstand Journalkette_pruefen(const std::string& station, const std::vector<Ereignis>& ereignisse);
