#pragma once
// The station's settings, "Daten/Einstellungen.ini": one INI file read
// through QSettings. A missing file or key gives the default; a bad value
// gives a German message naming the key and, for that key, the default.
#include "tickets/mindestlast.h"
#include "weighing/tara.h"

#include <QString>
#include <QStringList>
#include <filesystem>

struct Stationseinstellungen {
    int tara_gueltig_tage = kTaraGueltigTageStandard; // Tara/GueltigTage
    Mindestlasten mindestlast;                        // Mindestlast/A, Mindestlast/B (kg)
};

struct Einstellungslesung {
    Stationseinstellungen werte;
    QStringList fehler; // one German message per bad value; empty when all are good
};

Einstellungslesung Einstellungen_lesen(const std::filesystem::path& basis);
