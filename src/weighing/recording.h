#pragma once
// The recorded weighing: stamp, weighing line, net weight and ticket file.
#include "files/text_file.h"
// Naming and storing the ticket file live with the ticket model.
#include "tickets/ticket_file.h"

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
