#pragma once
// --abgleich: delivers what the store lacks of a gate's working folder, once,
// without a window.
#include "store/zentrale_ort.h"

#include <cstdio>
#include <filesystem>
#include <string>

enum class Abgleichausgang {
    geliefert,
    kein_datenordner,  // the working folder has no "Daten" (told on `fehler`)
    nicht_erreichbar,  // the store is out of reach (told on `fehler`)
    zentrale_fehler,   // the store refused or a statement failed (told on `fehler`)
    weicht_ab,         // the folder's journal and the store's disagree: nothing brought back
};

// `station` is UTF-8. Reports progress on `aus`, and names the tickets the
// store holds that the folder lacks (written after the folder's backup, say).
// With `zurueckholen` those tickets, their pictures and the journal lines after
// the folder's last one come back from the store first, byte for byte, each
// line chained on to the folder's journal.
Abgleichausgang Abgleich_ausfuehren(const std::filesystem::path& ordner, const Zentrale_Ort& ort,
                                    const std::string& station, std::FILE* aus, std::FILE* fehler,
                                    bool zurueckholen = false);
