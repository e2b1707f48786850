#pragma once
// A stored ticket as a PDF file, from the command line.
#include "tickets/mindestlast.h"

#include <QDateTime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The ticket file, read as the archive reads it, as a one-page PDF drawn
// like the print (no print system involved). The target appears whole or
// not at all. A file that cannot be read or
// written throws DateiFehler; a file of fewer than six lines, or one whose
// weighing lines the ticket model refuses (as the exports do), throws
// std::runtime_error saying why.
// It is a copy: "Duplikat", and for a ticket in a station's "Wiegescheine"
// folder its void and the ticket it replaces from "Daten/Storno.txt" beside
// it; a damaged line there is told to `warnung` (German, UTF-8).
void Wiegeschein_als_pdf(const std::filesystem::path& ticket, const std::filesystem::path& ziel,
                         const std::string& bediener, const QDateTime& zeit,
                         const std::function<void(const std::string&)>& warnung = {},
                         const Mindestlasten& mindestlast = {0, 0});
