#pragma once
// Reading the password file: operator records of three scrambled lines
// (name, password hash, rights) followed by the seal line.
#include "files/text_file.h"

#include <optional>
#include <string>

struct Bedienersatz {
    std::string name;
    std::string passwort; // Argon2id hash string
    std::string rechte;
};

// The record walk: every line but the last (the seal) is unscrambled and
// trimmed; only name lines (1, 4, 7, ...) are compared, exactly. The first
// record with the name wins; lines missing at the end read as empty.
std::optional<Bedienersatz> Bediener_suchen(const Zeilen& datei, const std::string& name);

// A position (1 to 8) grants its right only when it holds "1".
bool Recht(const std::string& rechte, int position);
