#pragma once
// Start-up in the working folder: enter it (created when missing), then make
// sure no other program works on its data.
#include "files/instance_lock.h"

#include <QString>
#include <optional>

// Why this start may not go on; the program turns it into its exit code.
enum class Startabbruch { Ordner_unbrauchbar, Laeuft_schon };

// Runs before the application object exists. `arbeitsordner` empty keeps the
// current folder. nullopt when this start may go on; otherwise why not, after
// a German message on stderr and, when a display is there, in a box.
// Functions that only read (--pdf, --export, --tagessummen, --help,
// --version) take no lock, so they run beside the program.
std::optional<Startabbruch> Start_im_Arbeitsordner(const QString& arbeitsordner, Instanzsperre& sperre, int argc, char** argv);
