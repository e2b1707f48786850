#pragma once
// First-start set-up: creates whatever of the data folders and files is missing.
#include <filesystem>
#include <optional>
#include <string>

class Zufall;

struct Erstbediener {
    std::string name;                    // Windows-1252
    std::optional<std::string> passwort; // none: a random one is made when needed
};

struct Einrichtung {
    bool passwortdatei_angelegt = false;
    // Set when the password file was written with a generated password.
    std::string erzeugtes_passwort;
};

// True when the set-up has to run: a data folder or the password file is missing.
bool Einrichtung_noetig(const std::filesystem::path& basis);

// Each step acts only when its target is missing; with both folders present
// only the password file is written. A file-layer failure throws
// DateiFehler and leaves the later steps undone.
Einrichtung Daten_anlegen(const std::filesystem::path& basis, const Erstbediener& erst, Zufall& zufall);
