/*
 * Finds an option by name in a program's table and prints the same table as the option part of
 * --help, so what is accepted and what is explained come from one place. Both functions keep no
 * state.
 */
#include "app/option_table.h"

namespace {

constexpr std::size_t kZeilenbreite = 80;

// Columns on a terminal: characters, not the bytes of their UTF-8.
std::size_t spalten(std::string_view utf8)
{
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ü" with its two bytes
    // counts as one column.
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

const Option* Option_suchen(std::span<const Option> tabelle, std::string_view name)
{
    // The result points into the caller's table, and the first of two equal names wins.
    for (const Option& o : tabelle)
        if (o.name == name)
            return &o;
    return nullptr;
}

std::string Optionen_hilfe(std::span<const Option> tabelle, std::size_t spalte)
{
    std::string aus;
    for (const Option& o : tabelle) {
        if (o.hilfe.empty())
            continue;
        std::string kopf = "  " + std::string(o.name);
        if (!o.werte.empty())
            kopf += " " + std::string(o.werte);
        const std::string_view erste = o.hilfe.substr(0, o.hilfe.find('\n'));
        aus += kopf;
        // With column 23, "  --arbeitsordner ORDNER" is 24 wide and does not fit; 24 + 2 + 47 for
        // its first text line is 73, within 80, so the text follows after two blanks.
        if (spalten(kopf) + 2 <= spalte)
            aus += std::string(spalte - spalten(kopf), ' ');
        else if (spalten(kopf) + 2 + spalten(erste) <= kZeilenbreite)
            aus += "  ";
        else
            aus += "\n" + std::string(spalte, ' ');
        std::string_view rest = o.hilfe;
        while (true) {
            const auto nl = rest.find('\n');
            aus += rest.substr(0, nl);
            aus += '\n';
            if (nl == std::string_view::npos)
                break;
            rest = rest.substr(nl + 1);
            aus += std::string(spalte, ' ');
        }
    }
    return aus;
}
