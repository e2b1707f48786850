#pragma once
// The exports of the command line, made from the tickets of the store. The
// one place where the office meets the export rules.
#include "export/export.h"
#include "store/buero_abfragen.h"

#include <map>
#include <string>
#include <vector>

struct Ausfuhr {
    std::string text;                   // the CSV file, UTF-8
    std::vector<std::string> warnungen; // tickets skipped, German
};

// The table of --export or --tagessummen over the stored tickets of the
// period: the bytes the command line writes for a folder holding the same
// tickets of one station. A first-weighing ticket gives no row when a
// second-weighing ticket of its visit at the same station is stored, even
// one weighed out after the period.
// Voided tickets give no row and no sum; `mit_stornierten` (--export's
// table only) gives them their rows, marked. Visits below the scale's
// `mindestlast` are marked and summed apart.
Ausfuhr Ausfuhr_aus_Speicher(Datenquelle& quelle, Exportart art, Tag von, Tag bis, bool mit_stornierten = false,
                             const Mindestlasten& mindestlast = {0, 0});
// The same bytes handed on piece by piece as they are made, for a download
// that never holds the whole file.
void Ausfuhr_streamen(Datenquelle& quelle, Exportart art, Tag von, Tag bis, const Exportausgabe& ausgabe,
                      bool mit_stornierten = false, const Mindestlasten& mindestlast = {0, 0});

struct Tagessumme {
    Tag tag = 0;
    std::string datum, kunde, material; // UTF-8
    long long anzahl = 0, netto = 0;
};
// The billable tickets of a period by the order that took their net.
struct Auftragssumme {
    std::string auftrag, baustelle; // UTF-8; auftrag empty: tickets without an order
    long long anzahl = 0, netto = 0;
};

struct Tagessummen {
    std::vector<Tagessumme> summen; // the rows of --tagessummen, in its order, without the totals
    std::vector<std::string> warnungen;
    std::map<Tag, long long> stornos_je_tag; // voided tickets by the day of their last weighing
    // Per day, the completed visits below the minimum load: apart, not billable (no customer, no material).
    std::vector<Tagessumme> unter_mindestlast;
    // Per day, the closes that lost to another station's close of their visit: apart, not billable.
    std::vector<Tagessumme> doppelt;
    // The rows of `summen` again, by order (ascending number), those without one last.
    std::vector<Auftragssumme> je_auftrag;
    // Per day, the visits weighed after the verification lapsed: apart, not billable.
    std::vector<Tagessumme> eichfrist_abgelaufen;
};
Tagessummen Tagessummen_aus_Speicher(Datenquelle& quelle, Tag von, Tag bis, const Mindestlasten& mindestlast = {0, 0});

// The totals by order as a CSV file (head, a row per order, the total).
std::string Auftragssummen_csv(const std::vector<Auftragssumme>& summen);
