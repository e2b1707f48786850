#pragma once
// The station's settings, "Daten/Einstellungen.ini": one INI file read
// through QSettings. A missing file or key gives the default; a bad value
// gives a German message naming the key and, for that key, the default.
#include "station/eichung.h"
#include "tickets/mindestlast.h"
#include "weighing/tara.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

// [EinAus]: the I/O module of lights, barrier and position beams (Modbus TCP).
// Coil and input numbers are Modbus addresses from 0; -1 where none is named.
struct EinAus_Einstellungen {
    bool da = false; // the section names a module
    std::string adresse;
    int port = 502;
    int einheit = 1;
    int einfahrt_rot = -1, einfahrt_gruen = -1, ausfahrt_rot = -1, ausfahrt_gruen = -1, schranke = -1;
    int a_vorne_frei = -1, a_hinten_frei = -1, b_vorne_frei = -1, b_hinten_frei = -1;
    int belegt_ab_kg = 200; // above this the scale counts as occupied
};

// [Kamera]: one snapshot URL per scale; user and password only from here.
struct Kamera_Einstellungen {
    std::string a_url, b_url;
    std::string benutzer, passwort;
    int aufbewahrung_tage = 90;
    int zeitlimit_ms = 4000;
};

// [Sicherung]: the daily backup of "Daten" and "Wiegescheine".
struct Sicherung_Einstellungen {
    std::string ziel;       // folder of the archives; empty: no daily backup
    int uhrzeit_min = 120;  // Uhrzeit "hh:mm", as minutes after midnight
    int aufbewahren = 7;    // archives of this station kept in the folder
};

struct Stationseinstellungen {
    int tara_gueltig_tage = kTaraGueltigTageStandard; // Tara/GueltigTage
    Mindestlasten mindestlast;                        // Mindestlast/A, Mindestlast/B (kg)
    EinAus_Einstellungen einaus;
    Kamera_Einstellungen kamera;
    Sicherung_Einstellungen sicherung;
    bool auftrag_pflicht = false;                     // Auftraege/Pflicht=1: no weighing without an order
    Eichdaten eichung;                                // [Eichung]
};

struct Einstellungslesung {
    Stationseinstellungen werte;
    QStringList fehler; // one German message per bad value; empty when all are good
    // Those of them about the minimum loads (or a file that cannot be read):
    // what decides what may be billed, so the tables and --pdf stop on them.
    QStringList fehler_mindestlast;
};

Einstellungslesung Einstellungen_lesen(const std::filesystem::path& basis);
