#pragma once
// A copy of the SQLite store while gates and the office use it (VACUUM INTO:
// one consistent state, whatever is written meanwhile). PostgreSQL is backed
// up with its own pg_dump; the installer's guide gives the commands.
#include "store/zentrale_ort.h"

#include <filesystem>

// Writes the copy to `ziel` (a folder: "Zentrale_<yyyy-mm-dd_hhmmss>.sqlite"
// in it), first under a temporary name, flushed, then renamed; never over an
// existing file. Returns the file written. Throws ZentraleFehler (German).
std::filesystem::path Zentrale_sichern(const Zentrale_Ort& ort, const std::filesystem::path& ziel);
