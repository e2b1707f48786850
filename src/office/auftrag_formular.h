#pragma once
// The order form's rules without a page: German decimals in and out, the
// checks of a form with their German messages, and the office users' rights.
#include "store/buero_auftraege.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// "400" -> 400 * 10^stellen, "12,5" -> 1250 for 2 places, "1.234,567" with
// dots between thousands. nullopt for anything else: a sign, more places
// than `stellen`, letters, an empty text, more than 12 digits before the comma.
std::optional<long long> Dezimal_lesen(const std::string& text, int stellen);
// The other way: 400000 with 3 places -> "400", 12345 -> "12,345", 1250 with
// 2 places -> "12,50" (a price keeps its cents); thousands dotted when `punkte`.
std::string Dezimal_text(long long wert, int stellen, bool punkte = true);

// "400 t", "12,345 t" from kg; "12,50 €" from cents.
std::string Menge_text(long long kg);
std::string Preis_text(long long cent);
// A journalled value (the store's units) as the page shows it.
std::string Aenderungswert_text(const std::string& feld, const std::string& wert);
// The German name of a journalled field ("menge_kg" -> "Menge").
std::string Feldname(const std::string& feld);

struct Formularpruefung {
    Auftragsdaten daten;
    std::vector<std::string> fehler; // German, one per field that is wrong; empty: the form holds
};
// The fields of the order form. `nummer` set: a change of that order (its
// number comes from the address, never from the form); unset: a new order.
Formularpruefung Auftragsformular_pruefen(const std::map<std::string, std::string>& felder,
                                          const std::optional<std::string>& nummer = std::nullopt);

// The rights the office knows, in the spelling the store keeps.
const std::vector<std::string>& Bekannte_rechte();
// "Aufträge" or "auftraege, ..." -> the known rights, each once; empty text:
// none. An unknown word sets `fehler` (German) and gives nothing.
std::vector<std::string> Rechte_lesen(const std::string& liste, std::string& fehler);
