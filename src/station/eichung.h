#pragma once
// The legal data of the two scales ([Eichung] in Daten/Einstellungen.ini):
// Max, Min and e per scale, the day the verification lapses, and how the
// terminal is asked for a weighing of its alibi memory. The rules here need
// no Qt: what the panel shows, what may be recorded, what the screen warns of.
#include "scale/alibi.h"
#include "tickets/ticket_file.h"

#include <map>
#include <string>

struct Waagen_Eichdaten {
    long long max = 0, min = 0, e = 0; // kg; 0: not set
    bool da() const { return max > 0 || min > 0 || e > 0; }
};

struct Eichdaten {
    Waagen_Eichdaten a, b;
    Tag gueltig_bis = 0; // the last day the verification holds; 0: not set
    Alibiformat alibi;   // Lesebefehl and the reply's layout
    const Waagen_Eichdaten& fuer(char waage) const { return waage == 'B' ? b : a; }
};

// "Max 60000 kg  Min 400 kg  e = 20 kg", leaving out what is not set; empty
// without any.
std::string Eichangabe(const Waagen_Eichdaten& w);

// Why a weight may not be recorded on a scale; empty when it may.
// Above Max: "Überlast: 40 kg über Max" (Windows-1252).
std::string Grenzverstoss(const Eichdaten& d, char waage, long long gewicht_kg);

// Days from 30 before the lapse on the screen warns; after the lapse every
// ticket carries its mark.
inline constexpr int kEichfristVorwarnungTage = 30;
enum class Eichfriststand { gilt, laeuft_ab, abgelaufen };
Eichfriststand Eichfrist_stand(const Eichdaten& d, Tag heute);
// The yellow note of the main window; empty while the verification holds.
std::string Eichfrist_hinweis(const Eichdaten& d, Tag heute);

// "dd.mm.yyyy" of a day yyyymmdd.
std::string Tag_text(Tag t);
// The day `tage` days before (negative: after) `t`.
Tag Tag_minus(Tag t, int tage);

// Each legal event (overload, the lapse near, the lapse passed) goes into
// the journal once a day: this remembers which were told on which day.
class Eichmeldungen {
public:
    // True the first time on `heute` for `art`; then false until the next day.
    bool melden(const std::string& art, Tag heute);
    // The days as "art<TAB>yyyymmdd" lines, so a restart does not journal again.
    Zeilen zeilen() const;
    void laden(const Zeilen& zeilen);

private:
    std::map<std::string, Tag> gemeldet_;
};
