#pragma once
// --export and --tagessummen once the command line is read: the table of the
// working folder's tickets to a file or to the standard output.
#include "export/export.h"

#include <cstdio>
#include <filesystem>
#include <optional>

struct Exportauftrag {
    Exportart art = Exportart::Export;
    Tag von = 0, bis = 0;
    std::filesystem::path arbeitsordner;
    std::optional<std::filesystem::path> ausgabe;  // none: the standard output
    bool mit_stornierten = false;                   // --export: voided visits too, marked
    Mindestlasten mindestlast{0, 0};               // the station's, from its settings
    bool mit_auftraegen = false;                    // --mit-auftrag: order and site columns
};

enum class Exportausgang {
    geschrieben,
    mit_warnungen,  // written, unreadable tickets skipped (a warning each on `fehler`)
    nicht_nutzbar,  // "Wiegescheine" or the output file not usable (told on `fehler`)
};

Exportausgang Export_ausfuehren(const Exportauftrag& auftrag, std::FILE* aus, std::FILE* fehler);
