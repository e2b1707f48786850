#pragma once
// The data files, relative to the working folder. Messages spell some of them
// with "\"; the code opens them with "/" everywhere.
namespace pfad {
inline constexpr const char* Daten = "Daten";
inline constexpr const char* Wiegescheine = "Wiegescheine";
inline constexpr const char* Passworte = "Daten/Passworte.BDX";
inline constexpr const char* Halter = "Daten/Halter.txt";
inline constexpr const char* Hofliste = "Daten/Hofliste.txt";
inline constexpr const char* Kennzeichen = "Daten/Kennzeichen.txt";
inline constexpr const char* Kunden = "Daten/Kunden.txt";
inline constexpr const char* Materialien = "Daten/Materialien.txt";
inline constexpr const char* Tara = "Daten/Tara.txt";
inline constexpr const char* Einstellungen = "Daten/Einstellungen.ini";
} // namespace pfad
