#pragma once
// The voids of tickets, "Daten/Storno.txt": append-only, one line a void,
// fields separated by a tab: ticket file name, time "yyyy-mm-dd hh:mm:ss",
// operator, reason and the replacing ticket's file name (empty when none).
// A stored ticket is never changed; whether it counts is read from here.
#include "files/text_file.h"
#include "tickets/ticket_page.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kStornoDatei = "Daten/Storno.txt";
// The closes of this gate that lost to another gate's close of the same visit,
// learnt from the store: append-only, one line each, fields separated by a tab:
// ticket file name, time "yyyy-mm-dd hh:mm:ss", the winning station and its
// ticket's file name. Such a ticket stays but is billed nowhere.
inline constexpr const char* kDoppelabschlussDatei = "Daten/Doppelabschluss.txt";
inline constexpr const char* kDoppelabschlussText = "Doppelter Abschluss – nicht zur Abrechnung"; // UTF-8
// The shortest reason a void takes, counted after trimming.
inline constexpr std::size_t kGrundMindestens = 4;

struct Storno {
    std::string schein;    // file name inside "Wiegescheine", with ".txt"
    std::string zeit;      // "yyyy-mm-dd hh:mm:ss"
    std::string bediener;
    std::string grund;
    std::string ersatz;    // file name of the replacement, empty when none
    bool operator==(const Storno&) const = default;
};

struct Doppelabschluss {
    std::string schein;  // file name inside "Wiegescheine", with ".txt"
    std::string zeit;    // when this gate learnt it, "yyyy-mm-dd hh:mm:ss"
    std::string sieger_station, sieger_schein;
    bool operator==(const Doppelabschluss&) const = default;
};
std::string Doppelabschlusszeile(const Doppelabschluss& d);
std::optional<Doppelabschluss> Doppelabschlusszeile_lesen(const std::string& zeile);

// Control characters become a blank, so a field stays one field of one line.
std::string Stornofeld(const std::string& text);
// The line as the file holds it (fields cleaned by Stornofeld).
std::string Stornozeile(const Storno& s);
// nullopt for a damaged line: not five fields, no ticket name ending in
// ".txt", a time not of the form "yyyy-mm-dd hh:mm:ss", an empty reason.
std::optional<Storno> Stornozeile_lesen(const std::string& zeile);

// Whether `zeit` is "yyyy-mm-dd hh:mm:ss" with digits where digits belong.
bool Stornozeit_gueltig(const std::string& zeit);

// The voids read from the file, with the lines refused.
class Stornoliste {
public:
    // The void of a ticket (by file name, with ".txt"), nullptr when it counts.
    const Storno* storno(const std::string& schein) const;
    bool storniert(const std::string& schein) const { return storno(schein) != nullptr; }
    // The ticket a replacement stands in for, empty when it is none.
    std::string ersetzt(const std::string& ersatz) const;
    const std::vector<Storno>& eintraege() const { return eintraege_; }
    // German warnings (UTF-8), one per damaged line.
    const std::vector<std::string>& warnungen() const { return warnungen_; }

    // The lost close of a ticket, nullptr when it is none.
    const Doppelabschluss* doppelt(const std::string& schein) const;
    // Voided or a lost close: the ticket is billed nowhere.
    bool zaehlt_nicht(const std::string& schein) const { return storniert(schein) || doppelt(schein); }
    bool leer() const { return eintraege_.empty() && doppelte_.empty(); }

    void hinzufuegen(Storno s);
    void hinzufuegen(Doppelabschluss d);
    void warnen(std::string text) { warnungen_.push_back(std::move(text)); }

private:
    std::map<std::string, Doppelabschluss> doppelte_;
    std::vector<Storno> eintraege_;
    std::vector<std::string> warnungen_;
    std::map<std::string, std::size_t> nach_schein_, nach_ersatz_;
};

// Reads the lines; each damaged line is left out with a warning naming it.
// A second void of the same ticket is a damaged line too: the first counts.
Stornoliste Stornos_aus_Zeilen(const Zeilen& zeilen);
// Reads "Daten/Storno.txt" and "Daten/Doppelabschluss.txt" of the working
// folder `basis`; a missing file is an empty list. Throws DateiFehler when
// one cannot be read.
Stornoliste Stornos_lesen(const std::filesystem::path& basis);

// Appends the lost close unless the file names the ticket already; false then.
// Throws DateiFehler.
bool Doppelabschluss_vermerken(const std::filesystem::path& basis, const Doppelabschluss& d);

// The marks of a copy of the ticket `schein` (file name with ".txt"):
// "Duplikat", its void, the ticket it replaces or that replaces it, and a lost close.
Seitenvermerke Kopievermerke(const Stornoliste& stornos, const std::string& schein);
