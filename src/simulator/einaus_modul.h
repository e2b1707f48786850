#pragma once
// The simulated I/O module of the gate: a Modbus TCP server on libmodbus
// with 16 coils (lights, barrier) and 16 discrete inputs (position beams,
// all free at the start), driven by lines on stdin. For tests and for
// training without hardware.
#include <cstdio>
#include <string>

// Listens on `adresse`:`port` (0: a free port); false after telling why on
// `fehler`. Prints "bereit ADRESSE:PORT", then every change of the coils as
// "Spulen 10100000" (coil 0 first), and serves until "ende" or end of stdin.
bool Einausmodul_betreiben(const std::string& adresse, int port, std::FILE* aus, std::FILE* fehler);
