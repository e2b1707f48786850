#pragma once
// The office's view of the legal side, from the journal in the store: a
// ticket's alibi numbers and its last check against the terminal, the
// tickets of a period never checked or not agreeing, and each station's
// program identification.
#include "store/buero_abfragen.h"

#include <map>
#include <string>
#include <vector>

// "Wiegeschein "<datei>":" as the check's journal text begins (UTF-8).
std::string Eichpruefung_anfang(const std::string& datei);

// Under the ticket page: its numbers and the last check of this station's ticket.
std::string Eichvermerk_html(const Schein& schein, const std::vector<Ereignis>& pruefungen);

struct Eichstand {
    std::string station, datei;
    long long id = 0;
    std::string nummern;   // "A00017, A00018"; empty: simulated
    std::string letzte;    // the last check's text; empty: never checked
    std::string zeit;      // when
    bool stimmt = false;
};
// The tickets of a period whose last check did not agree, or that were
// never checked, taken one by one as the store reads them: at most
// kEichstaendeHoechstens are kept (by station and name), all are counted.
inline constexpr std::size_t kEichstaendeHoechstens = 1000;
class Eichuebersicht {
public:
    Eichuebersicht(Tag von, Tag bis, const std::vector<Ereignis>& pruefungen);
    void nehmen(const Gespeicherter_Schein& g);
    const std::vector<Eichstand>& offen() const { return offen_; }
    long long anzahl() const { return anzahl_; }

private:
    Tag von_, bis_;
    std::map<std::pair<std::string, std::string>, Ereignis> letzte_;
    std::vector<Eichstand> offen_;
    long long anzahl_ = 0;
};

std::string Eichpruefungsseite(Tag von, Tag bis, const Eichuebersicht& uebersicht, const std::vector<Ereignis>& kennungen);
