#pragma once
// Reading and rewriting the password file: operator records of three
// scrambled lines (name, password hash, rights) followed by the seal line.
#include "files/text_file.h"

#include <optional>
#include <string>

class Zufall;

struct Bedienersatz {
    std::string name;
    std::string passwort; // Argon2id hash string
    std::string rechte;
};

// The record walk: every line but the last (the seal) is unscrambled and
// trimmed; only name lines (1, 4, 7, ...) are compared, exactly. The first
// record with the name wins; lines missing at the end read as empty.
std::optional<Bedienersatz> Bediener_suchen(const Zeilen& datei, const std::string& name);
// How many records carry the name.
std::size_t Bediener_anzahl(const Zeilen& datei, const std::string& name);

// Whether removing every record named `name` leaves no operator who may
// create operators (right 1) while one of them holds it now: nobody could
// create or repair an operator afterwards.
bool Loeschen_sperrt_aus(const Zeilen& datei, const std::string& name);

// The rewrites. Each takes the lines of the old file (seal line last) and
// returns the complete new content, seal line included, to be written in one
// safe replace. Every line copied from the old file is unscrambled, trimmed
// and scrambled anew; only name lines are compared.

// Drops every record named `name`; the others keep their order.
Zeilen Datei_ohne_Bediener(const Zeilen& datei, const std::string& name, Zufall& zufall);
// Every record named `name` keeps its place and gets the new password and rights lines.
Zeilen Datei_mit_neuem_Passwort(const Zeilen& datei, const std::string& name, const std::string& passwort,
                                const std::string& rechte, Zufall& zufall);
// The new record first, then all old records but those of the same name.
Zeilen Datei_mit_neuem_Bediener(const Zeilen& datei, const Bedienersatz& neu, Zufall& zufall);

// A position (1 to 8) grants its right only when it holds "1".
bool Recht(const std::string& rechte, int position);
