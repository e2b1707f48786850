#pragma once
// The program's identification: its version and one SHA-256 over the files
// that make up its legally relevant part, computed at start. Which files:
// the executable itself and the device module waage-geraete.so from the
// place the program loads it (the other shared libraries are the system's
// Qt and C++ runtime, not this project's).
#include "station/station.h"

#include <QString>
#include <QStringList>

// Version, hash (lower-case hex) and the files it covers, in that order. A
// file that cannot be read makes the hash "nicht lesbar: <file>".
Programmkennung Programmkennung_bilden(const QString& version, const QStringList& dateien);

// The running program's: needs the application object and its version.
Programmkennung Programmkennung_dieses_Programms();
