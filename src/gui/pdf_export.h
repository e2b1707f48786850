#pragma once
// A stored ticket as a PDF file, from the command line.
#include "tickets/mindestlast.h"

#include <QDateTime>
#include <filesystem>
#include <optional>
#include <string>

// The ticket file, read as the archive reads it, as a one-page PDF drawn
// like the print (no print system involved). The target appears whole or
// not at all. A file that cannot be read or
// written throws DateiFehler; a file of fewer than six lines, or one whose
// weighing lines the ticket model refuses (as the exports do), throws
// std::runtime_error saying why.
void Wiegeschein_als_pdf(const std::filesystem::path& ticket, const std::filesystem::path& ziel,
                         const std::string& bediener, const QDateTime& zeit, const Mindestlasten& mindestlast = {0, 0});
