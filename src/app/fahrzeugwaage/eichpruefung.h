#pragma once
// fahrzeugwaage --eichpruefung VON BIS and --version: the functions without
// a window that need the serial line or the program's own files.
struct Aufruf;

// Every ticket of the period against the live terminal's alibi memory; the exit code.
int Eichpruefung_ausfuehren(const Aufruf& aufruf, int argc, char** argv);
// The version and the SHA-256 of the program's files; the exit code.
int Version_zeigen(int argc, char** argv);
