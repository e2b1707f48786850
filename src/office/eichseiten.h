#pragma once
// The office's view of the legal side, from the journal in the store: a
// ticket's alibi numbers and its last check against the terminal, the
// tickets of a period never checked or not agreeing, and each station's
// program identification.
#include "store/buero_abfragen.h"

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
// The tickets whose last check did not agree, or that were never checked.
std::vector<Eichstand> Ungepruefte_oder_abweichende(const std::vector<Gespeicherter_Schein>& scheine, Tag von, Tag bis,
                                                    const std::vector<Ereignis>& pruefungen);

std::string Eichpruefungsseite(Tag von, Tag bis, const std::vector<Eichstand>& offen,
                               const std::vector<Ereignis>& kennungen, const std::string& benutzer);
