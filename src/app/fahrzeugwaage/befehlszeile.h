#pragma once
// The command line of fahrzeugwaage: its one option table, --help from it,
// and the functions that run without a window.
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What a command line asks for; one bit each, the marks of the option table.
enum class Funktion : unsigned {
    Fenster = 1u << 0,  // the weighbridge with its windows
    Hilfe = 1u << 1,
    Version = 1u << 2,
    Pdf = 1u << 3,
    Export = 1u << 4,
    Tagessummen = 1u << 5,
    Journal_pruefen = 1u << 6,
    Abgleich = 1u << 7,
    Sicherung = 1u << 8,
    Sicherung_pruefen = 1u << 9,
    Wiederherstellen = 1u << 10,
    Eichpruefung = 1u << 11,
};

std::string Hilfetext();

struct Aufruf {
    Funktion funktion = Funktion::Fenster;
    std::string fehler;                        // a wrong call: why, in German; empty when right
    std::map<std::string, std::string> werte;  // option name -> its value, the last one given
    std::vector<std::string> argumente;        // the values of --pdf, --export, --tagessummen, --sicherung, ...

    const std::string* wert(const std::string& name) const;
};

// Reads the command line. A function that needs no window goes first:
// --journal-pruefen or --abgleich, then --export or --tagessummen (each
// unless --help or --version is asked for), then --pdf; otherwise the
// window start's options.
Aufruf Aufruf_lesen(int argc, char** argv);

// Answers a wrong call, --help and --version, and runs --journal-pruefen,
// --abgleich, --export and --tagessummen; the exit code. nullopt for --pdf
// and the window start.
std::optional<int> Ohne_Fenster_ausfuehren(const Aufruf& aufruf, std::FILE* aus = stdout,
                                           std::FILE* fehler = stderr);

// The settings as the tables and --pdf need them: a bad minimum load stops
// them (told on `fehler`, the exit code), any other bad value is only a warning.
struct Einstellungslesung;
std::optional<int> Einstellungen_pruefen(const Einstellungslesung& e, std::FILE* fehler);

// A wrong call on `fehler`, with the hint where help is; the exit code.
int Aufruffehler(const Aufruf& aufruf, const std::string& text, std::FILE* fehler = stderr);

// The place of the store from --zentrale or WAAGE_ZENTRALE; warns on `fehler`
// when a password stands on the command line, where others can read it.
std::string Zentrale_Angabe(const Aufruf& aufruf, std::FILE* fehler);
