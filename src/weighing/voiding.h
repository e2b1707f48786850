#pragma once
// Voiding a stored ticket and replacing one whose details were wrong. A
// ticket file is never changed: the void is a line of "Daten/Storno.txt",
// and a replacement is a new ticket carrying the voided ticket's weighing
// lines with corrected details. Every file a void touches changes together
// or not at all, also across a crash: the void writes down what it is about
// to change first ("Daten/Storno_laufend.txt"), and the next start takes an
// unfinished void back (Storno_aufraeumen).
#include "files/text_file.h"
#include "tickets/storno.h"
#include "weighing/plate_register.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

inline constexpr const char* kStornoLaufend = "Daten/Storno_laufend.txt";

// A void refused by its rules; the message is German (UTF-8) and nothing has
// been written.
class Stornofehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Stornoauftrag {
    std::string schein;    // file name inside "Wiegescheine" with ".txt", Windows-1252
    std::string zeit;      // "yyyy-mm-dd hh:mm:ss"
    std::string bediener;
    std::string grund;
    // Replacement: haulier/holder, customer, material, extra text as corrected.
    std::optional<Registerwerte> ersatz;
};

// One detail a replacement corrects: its index in Registerwerte (haulier/holder,
// customer, material, extra text) and its text before and after, Windows-1252.
struct Angabenaenderung {
    std::size_t feld = 0;
    std::string alt, neu;
};

struct Stornoergebnis {
    Storno storno;              // as written to "Daten/Storno.txt"
    std::vector<Angabenaenderung> aenderungen;  // a replacement's corrected details
    std::string kennzeichen;    // the ticket's plate
    bool zweitwaegung = false;  // a second-weighing ticket: the visit is void
    bool hofliste = false;      // the yard list changed
    std::vector<std::string> warnungen;  // damaged lines of the void file (UTF-8)
};

// The reason as it is stored: control characters a blank, trimmed on both sides.
std::string Stornogrund(const std::string& grund);

// Checks a void against its rules without writing: throws Stornofehler when
// it is refused (no reason, a ticket that is missing, no ticket, or already
// void; a first weighing whose visit was completed by a second weighing that
// still counts), DateiFehler when a file cannot be read.
Stornoergebnis Storno_pruefen(const std::filesystem::path& basis, const Stornoauftrag& a);
// The same checks but the reason's: whether the ticket may be voided at all,
// asked before the operator types a reason for it.
Stornoergebnis Storno_vorpruefen(const std::filesystem::path& basis, const Stornoauftrag& a);

// Voids the ticket (and writes its replacement) in one step: the
// replacement ticket, the plate register, the yard list, then the line of
// the void file. When a write fails, the ones before are taken back and the
// failure is thrown on.
Stornoergebnis Schein_stornieren(const std::filesystem::path& basis, const Stornoauftrag& a);

// Takes back what a void that did not finish (a crash) wrote, or lets it
// stand when its line reached the void file. True when a void was found.
bool Storno_aufraeumen(const std::filesystem::path& basis);
