#pragma once
// The orders of a gate's tickets: "Daten/Auftragsbuchungen.txt", one
// tab-separated line per ticket weighed against an order, appended after the
// ticket and before its journal line, so the delivery carries the line to
// the store with its ticket. The ticket files stay as they are. Texts are
// Windows-1252 like every data file.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kAuftragsbuchungenDatei = "Daten/Auftragsbuchungen.txt";

struct Auftragsbuchung {
    std::string schein;      // the ticket's file name
    std::string auftrag;     // the order's number
    bool buchung = false;    // false: the visit's first weighing names its order; true: its net is booked
    std::string zeit;        // yyyy-mm-dd hh:mm:ss
    std::string kennzeichen; // the plate, and the first weighing's time as
    std::string erst_zeit;   // the yard list holds it: a second weighing finds its order by them
    std::string baustelle;   // the order's site when it was weighed, for the ticket and the exports
    bool offline = false;    // booked while the store was away (its quantity was a copy's)
    long long ueberschritten_kg = 0; // over the agreed quantity, confirmed by the operator
    std::string bediener;
};

std::string Auftragsbuchungszeile(const Auftragsbuchung& b);
std::optional<Auftragsbuchung> Auftragsbuchungszeile_lesen(const std::string& zeile);

// The lines of the file by ticket; a damaged line is left out. None without the file.
class Auftragsbuchungen {
public:
    static Auftragsbuchungen lesen(const std::filesystem::path& basis);
    // Adds lines of the file's text (appended text of an earlier read too).
    void aufnehmen(const std::string& text);
    const Auftragsbuchung* zu(const std::string& schein) const;
    // The first weighing's line of a visit in the yard list.
    const Auftragsbuchung* Erstwaegung(const std::string& kennzeichen, const std::string& erst_zeit) const;
    bool leer() const { return nach_schein_.empty(); }
    std::vector<Auftragsbuchung> alle() const;

private:
    std::map<std::string, Auftragsbuchung> nach_schein_;
};

// Appends the line (all or nothing, synced).
void Auftragsbuchung_anhaengen(const std::filesystem::path& basis, const Auftragsbuchung& b);

struct Seitenvermerke;
// The ticket's order on its page, when it has one.
void Auftrag_vermerken(Seitenvermerke& v, const Auftragsbuchungen& b, const std::string& schein);
