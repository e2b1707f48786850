#pragma once
// The adapters of the gate's I/O module (Modbus TCP, libmodbus) and camera
// (HTTP(S), QtNetwork) live in the device module waage-geraete.so, so a
// station without them and every function without a window start without
// those libraries. The builders load the module when the station first asks
// for a device. A module that is missing or does not fit makes the device
// report a fault with the reason in German, as an unreachable one would: the
// gate stays in its safe state and the program runs on.
#include "platform/einaus.h"
#include "platform/kamera.h"

#include <QStringList>

struct Geraete_Bauer {
    EinAus_Bauer einaus;
    Kamera_Bauer kamera;
};

// Where the module is looked for, by absolute path only: beside the program
// (the build tree), then in the package's folder for it, relative to the
// program's. Needs the application object.
QStringList Geraetemodul_Orte();

// Builders that load the first of `orte` that exists, once; none given:
// Geraetemodul_Orte(), taken when the module is first needed.
Geraete_Bauer Geraete_aus_Modul(QStringList orte = {});
