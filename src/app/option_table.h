#pragma once
// A program's command-line options as one table: what each option takes and
// what --help says about it. Each program keeps its table beside its main.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct Option {
    std::string_view name;   // "--zentrale"
    std::string_view werte;  // what follows the name in the help: "URL", "VON BIS"; empty for a switch
    int anzahl = 0;          // how many values follow the option
    std::string_view hilfe;  // its lines in the help, '\n' between them; empty: not listed
    unsigned waehlt = 0;     // the function the option asks for by itself (the program's marks)
    unsigned gilt_fuer = 0;  // the functions it belongs to (the program's marks)
};

// The table's entry of `name`, or nullptr.
const Option* Option_suchen(std::span<const Option> tabelle, std::string_view name);

// The options as --help lists them: two blanks, name and values, then the
// text from column `spalte`. A name too long for the column has its text two
// blanks after it, or on the next line when that line would pass 80 columns.
std::string Optionen_hilfe(std::span<const Option> tabelle, std::size_t spalte);
