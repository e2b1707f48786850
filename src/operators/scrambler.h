#pragma once
// Line scrambler and file seal of the password file.
#include <filesystem>
#include <string>

class Zufall;

// Longest text that may be scrambled. Every pair character stays clear of CR
// and LF for all texts up to this length (see the constants in scrambler.cpp).
constexpr std::size_t kMaxZeilentext = 160;

// Line validity indicator: set by every Zeile_dekodieren of a line of two or
// more characters, read by Siegel_pruefen.
extern bool Zeile_gueltig;

std::string Zeile_kodieren(const std::string& text, Zufall& zufall);
void Zeile_dekodieren(const std::string& zeile, std::string& text);

void Datei_versiegeln(const std::filesystem::path& datei);
bool Siegel_pruefen(const std::filesystem::path& datei);

// The seal line over the given lines (exposed for tests and the seal operations).
std::string Siegel_berechnen(const std::string* zeilen, std::size_t anzahl);
