#pragma once
// Start-up in the working folder: enter it (created when missing), then make
// sure no other program works on its data.
#include "files/instance_lock.h"

#include <QString>
#include <optional>

// Runs before the application object exists. `arbeitsordner` empty keeps the
// current folder. nullopt when this start may go on; otherwise the exit code,
// after a German message on stderr and, when a display is there, in a box.
// Functions that only read (--pdf, --export, --tagessummen, --help,
// --version) take no lock, so they run beside the program.
std::optional<int> Start_im_Arbeitsordner(const QString& arbeitsordner, Instanzsperre& sperre, int argc, char** argv);
