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
};

// `station` is UTF-8. Reports progress on `aus`.
Abgleichausgang Abgleich_ausfuehren(const std::filesystem::path& ordner, const Zentrale_Ort& ort,
                                    const std::string& station, std::FILE* aus, std::FILE* fehler);
