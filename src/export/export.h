#pragma once
// The office exports over the folder "Wiegescheine": one row per vehicle
// visit (--export) and the daily totals per customer and material
// (--tagessummen). They only read, and they stream: the tickets are read a
// slice of days at a time and each row is written as soon as it is known, so
// memory does not grow with the number of tickets.
//
// A vehicle visit is the first-weighing ticket and, once the vehicle has
// left, the second-weighing ticket of the same plate that repeats the same
// first-weighing line. A second-weighing ticket gives the row of the
// completed visit; a first-weighing ticket gives a row only when no
// second-weighing ticket of its visit is in the folder (the vehicle is still
// inside or was never weighed out).
#include "tickets/auftragsbuchungen.h"
#include "tickets/mindestlast.h"
#include "tickets/ticket_file.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// "dd.mm.yyyy" (also d.m.yyyy) or "yyyy-mm-dd"; nullopt for anything else or
// a day the calendar does not have.
std::optional<Tag> Tag_lesen(const std::string& text);

enum class Exportart { Export, Tagessummen };

// Receives the table piece by piece (UTF-8 bytes).
using Exportausgabe = std::function<void(std::string_view)>;

// The visit a ticket belongs to: its plate and its first-weighing line, both
// trimmed. Equal for the two tickets of one visit.
std::string Besuch(const Wiegeschein& schein);

// The table of --export or --tagessummen, fed one ticket at a time. Another
// program that holds tickets elsewhere (not in a folder) gets the same bytes
// as the command line when it feeds the same tickets in the same order:
// ascending day in the name (Tag_aus_Dateiname), then ascending byte order
// of the name; names without a day last, in byte order.
class Exporttabelle {
public:
    // Writes the byte-order mark and the head row at once. A voided ticket
    // gives no row and counts in no sum; `mit_stornierten` (--export only)
    // gives it its row, with a last column "Storniert" saying "ja". A visit
    // whose net is below `mindestlast` is marked and kept out of the billable
    // sums (shown apart); without one, none is below.
    // With `auftraege` (--mit-auftrag) each row ends with the ticket's order
    // and site, and the day totals are kept per order too.
    Exporttabelle(Exportart art, Tag von, Tag bis, Exportausgabe ausgabe, bool mit_stornierten = false,
                  Mindestlasten mindestlast = {0, 0}, const Auftragsbuchungen* auftraege = nullptr);

    // One ticket. A ticket whose last weighing lies outside VON..BIS is left
    // out. `besuch_abgeschlossen`: a second-weighing ticket of the same visit
    // (same Besuch) exists; a first-weighing ticket then gives no row.
    // Returns why the ticket was skipped when it is no ticket (German), else
    // nullopt.
    // A first-weighing ticket whose visit a voided second-weighing ticket
    // closed gives no row either: the visit is void. `storniert`: the ticket is void.
    // `doppelt`: a close that lost to another gate's close of the same visit;
    // its row is marked and it counts in no billable sum (shown apart).
    std::optional<std::string> schein(const Wiegeschein& schein, bool besuch_abgeschlossen, bool storniert = false,
                                      bool doppelt = false);
    std::optional<std::string> schein(std::string_view name, Zeilen zeilen, bool besuch_abgeschlossen,
                                      bool storniert = false, bool doppelt = false);

    // Ends the table: for --tagessummen the rows per day with a total line
    // per day and the grand total; nothing more for --export.
    void abschliessen();

private:
    struct Summe {
        std::string datum, kunde, material, auftrag, baustelle;
        long long anzahl = 0, netto = 0;
    };
    // Day, then customer and material in the order of the master lists, then the order.
    using Schluessel = std::tuple<Tag, std::string, std::string, std::string, std::string, std::string>;
    // The sum rows' order columns, when the table has them.
    std::vector<std::string> auftragsspalten(const Summe& z) const;

    Exportart art_;
    bool mit_stornierten_;
    Tag von_, bis_;
    Exportausgabe ausgabe_;
    Mindestlasten mindestlast_;
    const Auftragsbuchungen* auftraege_;
    std::map<Schluessel, Summe> summen_;
    std::map<Tag, Summe> unter_mindestlast_; // per day, not billable
    std::map<Tag, Summe> eichfrist_abgelaufen_; // per day, weighed after the verification lapsed
    std::map<Tag, Summe> doppelt_;           // per day, not billable
};

struct Exportergebnis {
    std::size_t warnungen = 0;  // tickets skipped with a warning
};

// Every ticket in `ordner` whose last weighing falls on a day from `von` to
// `bis`, as the table of `art`, written to `ausgabe`; a ticket that cannot be
// read or is no ticket is skipped with one warning line (without line end)
// to `warnung`. A ticket whose name carries a day outside the range is not
// opened, except a second-weighing ticket that may close a visit of the
// range. Throws DateiFehler when the folder cannot be listed; then nothing
// has been written to `ausgabe`. The voids come from "Daten/Storno.txt"
// beside the folder; each damaged line of it is one warning.
Exportergebnis Wiegescheine_exportieren(const std::filesystem::path& ordner, Tag von, Tag bis, Exportart art,
                                        const Exportausgabe& ausgabe,
                                        const std::function<void(const std::string&)>& warnung,
                                        bool mit_stornierten = false,
                                        const Mindestlasten& mindestlast = {0, 0}, bool mit_auftraegen = false);

// The whole table as one text, with the warnings collected (for tests and
// small folders).
std::string Export_Text(const std::filesystem::path& ordner, Tag von, Tag bis, Exportart art,
                        std::vector<std::string>* warnungen = nullptr, const Mindestlasten& mindestlast = {0, 0});
