#pragma once
// The fields of a ticket file as the central store keeps them. The one place
// where the store reads tickets, so it follows the ticket model alone.
#include "files/text_file.h"

#include <optional>
#include <string>

struct Scheinwaegung {
    std::string zeit;  // "yyyy-mm-dd hh:mm:00"
    long long gewicht_kg = 0;
    std::string waage, nummer;
};

// Texts stay Windows-1252.
struct Scheinfelder {
    std::string kennzeichen, halter, kunde, material, zusatz;
    Scheinwaegung erst;
    std::optional<Scheinwaegung> zweit;
    long long netto_kg = 0;
};

// nullopt when the lines are no ticket.
std::optional<Scheinfelder> Scheinfelder_lesen(const Zeilen& zeilen);

// A weighing's time as the store keeps it, "yyyy-mm-dd hh:mm:00"; nullopt
// when its date or time is not whole.
struct Waegung;
std::optional<std::string> Scheinzeit(const Waegung& w);
