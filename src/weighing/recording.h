#pragma once
// Storing a weighing: the ticket file, the plate register and the yard list as one step.
#include "files/text_file.h"
// Naming and storing the ticket file, and the weighing line, live with the ticket model.
#include "tickets/ticket_file.h"

#include <optional>
#include <string>

// The files one weighing changes. They are changed together or not at all.
struct Aufzeichnung {
    std::filesystem::path offen;         // the intent file; empty: none
    Zeilen offen_zeilen;
    std::filesystem::path schein;        // ticket: a free name (freier_name), never replaced
    Zeilen schein_zeilen;
    std::filesystem::path kennzeichen;   // plate register; empty: no register update
    Zeilen kennzeichen_alt;              // as read: what an undo writes back
    Zeilen kennzeichen_neu;
    std::filesystem::path hofliste;      // empty: the yard list is not touched
    Zeilen hofliste_anhaengen;           // first weighing: the vehicle's two lines
    std::optional<Zeilen> hofliste_neu;  // second weighing: the list without the vehicle
};

// Stores a weighing whole: the intent file (flushed), the ticket, then the
// plate register, then the yard list. When a write fails, the ones done
// before are undone, the intent goes and the failure is thrown on
// (DateiFehler, naming the file; if an undo fails as well, a
// std::runtime_error that names both files, and the intent stays for the
// next start). The intent stays after success too: the caller removes it
// once the weighing is journalled. Returns the ticket's path.
std::filesystem::path Waegung_aufzeichnen(const Aufzeichnung& a);
