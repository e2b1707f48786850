#pragma once
// The legal limits as the station applies them: a weight above Max is
// refused, the lapse of the verification is noted on screen; each of them
// is journalled once a day (remembered in "Daten/Eichmeldungen.txt", so a
// restart does not journal it again).
#include <QString>

struct Programmkennung;
struct Stationskontext;

// Why the weight may not be recorded on `waage` (German); empty when it may.
QString Ueberlast_pruefen(const Stationskontext& k, char waage, double gewicht_kg);
// The main window's yellow note on the verification; empty while it holds.
QString Eichfrist_note(const Stationskontext& k);

// At start: the identification into the journal, and "Programm geändert"
// when it differs from the last start's (kept in "Daten/Programmkennung.txt").
void Programmkennung_melden(const Stationskontext& k, const Programmkennung& kennung);
