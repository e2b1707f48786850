#pragma once
// The text form of a weight and the simulated scales' arithmetic.
#include <string>

// The number with `nachkommastellen` decimals and a point, left-padded with
// blanks to 7 characters (a longer number is not cut), a blank and the unit.
// With the unit "t" the value is shown in tonnes.
std::string Gewicht_Text(double wert, const std::string& einheit, unsigned nachkommastellen);

// The shown weight of a simulated scale: the nearest multiple of 20, a value
// exactly halfway going to the even multiple.
long long Anzeige_runden(double wert);

struct Simulationsanzeige {
    long long gewicht; // shown weight, a multiple of 20
    bool null;         // zero indicator: |value| below 7
};

// One tick of one simulated scale: a random walk by r1 - r2 and, for the
// active scale, half of the way to the target. Computed in extended
// precision and stored back as a double after each of the two steps.
Simulationsanzeige Simulationsschritt(double& wert, bool aktiv, double ziel, double r1, double r2);
