#pragma once
// The recorded weighing: stamp, weighing line, net weight and ticket file.
#include "files/text_file.h"
// Naming and storing the ticket file live with the ticket model.
#include "tickets/ticket_file.h"

#include <optional>
#include <string>

// "dd.mm.yyyy hh:mm", 16 characters.
std::string Waegestempel_bilden(int tag, int monat, int jahr, int stunde, int minute);

// Stamp, three blanks, characters 1 to 10 of the weighing data (the weight
// text), " (", the scale code, characters 11 to 15 (the weighing number), ")".
std::string Waegezeile(const std::string& stempel, const std::string& daten, char waage);

// The weight of a weighing line: the number in its 7-character weight field
// (characters 20 to 26), leading blanks skipped, reading up to the first
// character that cannot continue a number; 0 when there is none.
double Gewicht_aus_Waegezeile(const std::string& zeile);

// The net weight of two weighing lines, whole kg right-aligned in 6, " kg E".
std::string Netto_Text(const std::string& erste, const std::string& zweite);

// The files one weighing changes. They are changed together or not at all.
struct Aufzeichnung {
    std::filesystem::path schein;        // ticket, named by Wiegeschein_Name
    Zeilen schein_zeilen;
    std::filesystem::path kennzeichen;   // plate register; empty: no register update
    Zeilen kennzeichen_alt;              // as read: what an undo writes back
    Zeilen kennzeichen_neu;
    std::filesystem::path hofliste;
    Zeilen hofliste_anhaengen;           // first weighing: the vehicle's two lines
    std::optional<Zeilen> hofliste_neu;  // second weighing: the list without the vehicle
};

// Stores a weighing whole: the ticket, then the plate register, then the
// yard list. When a write fails, the ones done before are undone and the
// failure is thrown on (DateiFehler, naming the file; if an undo fails as
// well, a std::runtime_error that names both files). Returns the ticket's path.
std::filesystem::path Waegung_aufzeichnen(const Aufzeichnung& a);
