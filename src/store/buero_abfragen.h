#pragma once
// The office's questions to the central store: what its pages show, and the
// one interface through which they get it (Speicherquelle over Qt SQL, a fake
// in the office's tests). Texts are UTF-8; times are local times as the store
// keeps them, "JJJJ-MM-TT HH:MM[:SS]".
#include "store/zentrale_fehler.h"
#include "tickets/ticket_file.h" // Tag

#include <algorithm>
#include <climits>
#include <functional>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

// A void as the store keeps it.
struct Stornoeintrag {
    std::string station, datei, zeit, bediener, grund, ersatz;
};

struct Scheinkopf {
    long long id = 0;
    std::string station, datei, kennzeichen, halter, kunde, material;
    std::string erst_zeit, zweit_zeit; // zweit_zeit empty for a first weighing
    long long erst_gewicht = 0, zweit_gewicht = 0;
    std::optional<long long> netto;
    std::string bediener;
    std::optional<Stornoeintrag> storno;  // the ticket is void
    std::string ersatz_fuer;              // the file of the voided ticket this one replaces
    std::optional<long long> ersatz_id;   // the replacement of a voided ticket, when the store has it
    std::string eingang;                  // several gates: the station the visit came in at, when another
    // Several gates: a close made offline that lost to another station's
    // close of the same visit; billed nowhere.
    bool doppelt = false;
    std::string sieger_station, sieger_datei;
    std::string zeitpunkt;                // its last weighing as the store holds it: the key of a page
};

struct Hofeintrag {
    std::string station, kennzeichen, halter, kunde, material, erst_zeit;
    long long erst_gewicht = 0;
};

// Several gates: a close made offline whose visit another station had closed.
struct Konflikteintrag {
    std::string station, datei;            // the station that closed it offline, its ticket
    std::string erst_station, erst_datei;  // the visit
    std::string sieger_station, sieger_datei, zeit;
};

// Tickets whose last weighing falls on a day from `von` to `bis`, newest
// first; `text` is searched in plate, haulier, customer and material.
// A page is found by key, never by OFFSET: the rows after (or before) the
// last (first) row of the page seen, by the time of its last weighing and its id.
struct Seitenschluessel {
    std::string zeit; // as the store gives it back (Scheinkopf::zeitpunkt)
    long long id = 0;
    bool rueckwaerts = false; // the page before this row
};
struct Suche {
    Tag von = 0, bis = 0;
    std::string text, station;
    long long seite = 1; // pages of kSeitengroesse, from 1: the number shown; without a key, the page read
    std::optional<Seitenschluessel> schluessel;
};
inline constexpr long long kSeitengroesse = 100;
// A page number without a key is read by OFFSET only this far.
inline constexpr long long kSeitenOhneSchluessel = 20;

struct Suchergebnis {
    std::vector<Scheinkopf> scheine; // the one page asked for
    long long anzahl = 0;            // of the whole period
    long long netto = 0;             // net sum of the whole period
    // A search text matched more than kZaehlgrenze tickets: they were not
    // all counted, `anzahl` is the bound and `netto` unknown.
    bool begrenzt = false;
    bool weitere = false; // rows follow this page
    bool vorige = false;  // rows come before this page
};
inline constexpr long long kZaehlgrenze = 10000;

struct Schein {
    Scheinkopf kopf;
    std::string inhalt; // the ticket file's text, CR LF line ends
    std::vector<long long> bilder; // ids of the camera's pictures of it
    std::string auftrag, baustelle; // the order it was weighed against, and its site; empty: none
};

// A ticket as the exports need it.
struct Gespeicherter_Schein {
    std::string station, datei, inhalt;
    bool storniert = false;
    bool doppelt = false; // a close that lost to another station's close of its visit
    bool zweit = false; // a second weighing (set by the ordered read)
    // The order that names the ticket and its site; `bucht`: the order takes its net.
    std::string auftrag, baustelle;
    bool bucht = false;
};

struct Ereignis {
    std::string station;
    long long nr = 0;
    std::string zeit, bediener, art, text, pruefwert;
};

// The chain of one station's journal as far as the store holds it.
struct Kettenstand {
    std::string station;
    bool in_ordnung = true;
    long long geprueft = 0;
    std::string befund; // German, why the chain is broken
    long long bis_nr = 0;  // the last line checked in order
    std::string pruefwert; // its check value; empty before the first line
    bool vollstaendig = true; // false: the check has not yet reached the last line
};

struct Journalauszug {
    std::vector<Ereignis> ereignisse; // of the period, by station and number: one page
    std::vector<Kettenstand> ketten;  // one per station shown
    bool weitere = false;             // more pages follow
    bool vorige = false;              // pages come before
};
// The line after which (or, backwards, before which) a journal page starts.
struct Journalschluessel {
    std::string station;
    long long nr = 0;
    bool rueckwaerts = false;
};
inline constexpr long long kJournalseite = 500;

// A store out of reach or answering with an error throws ZentraleFehler.
class Datenquelle {
public:
    virtual ~Datenquelle() = default;
    // The Argon2id hash string of an office user, nullopt for an unknown name.
    virtual std::optional<std::string> benutzer_hash(const std::string& name) = 0;
    virtual std::vector<std::string> stationen() = 0;
    virtual std::vector<Hofeintrag> hofliste() = 0;
    // Closes that found their visit closed elsewhere, newest first.
    virtual std::vector<Konflikteintrag> abschlusskonflikte() { return {}; }
    virtual Suchergebnis suchen(const Suche& suche) = 0;
    virtual std::optional<Schein> schein(long long id) = 0;
    // Every ticket whose last weighing falls in the period, and every
    // second-weighing ticket whose first weighing does (it may close a visit
    // of the period after its end); each once, in no particular order.
    virtual void scheine_fuer_ausfuhr(Tag von, Tag bis, const std::function<void(const Gespeicherter_Schein&)>& je) = 0;
    // The same tickets in the folder export's order: those with a day of the
    // period in their name by ascending name (byte order), then station; then
    // those without a day in their name, in the same order; a ticket whose
    // name has a day outside the period is left out, as the folder export
    // does not open it. `nur_zweite`: every second-weighing ticket, in any order. The store reads them in
    // batches, so a long period never lies in memory whole.
    virtual void scheine_fuer_ausfuhr_geordnet(Tag von, Tag bis, bool nur_zweite,
                                               const std::function<void(const Gespeicherter_Schein&)>& je);
    // Page `seite` (from 1) of kJournalseite lines; the chain of each station
    // is checked over its whole journal.
    virtual Journalauszug journal(Tag von, Tag bis, const std::string& station, long long seite = 1) = 0;
    // The page after (or before) a line, by key: a deep page costs what the first does.
    virtual Journalauszug journal_ab(Tag von, Tag bis, const std::string& station, const Journalschluessel& nach)
    {
        (void)nach;
        return journal(von, bis, station, 1);
    }
    // A camera's picture (JPEG bytes) by its id; nullopt when there is none.
    virtual std::optional<std::string> bild(long long id)
    {
        (void)id;
        return std::nullopt;
    }
    // The journal's events of one kind whose text begins with `anfang`, by
    // station and number, at most kEreignisseHoechstens (the newest of them):
    // the alibi checks and the programs' identifications.
    virtual std::vector<Ereignis> ereignisse_der_art(const std::string& art, const std::string& anfang = {})
    {
        (void)art;
        (void)anfang;
        return {};
    }
};
inline constexpr long long kEreignisseHoechstens = 20000;

// For a source without an ordered read (the tests' fakes): the unordered
// read, sorted in memory.
inline void Datenquelle::scheine_fuer_ausfuhr_geordnet(Tag von, Tag bis, bool nur_zweite,
                                                       const std::function<void(const Gespeicherter_Schein&)>& je)
{
    std::vector<std::pair<int, Gespeicherter_Schein>> alle;
    scheine_fuer_ausfuhr(von, bis, [&](const Gespeicherter_Schein& g) {
        Gespeicherter_Schein s = g;
        s.zweit = Wiegeschein_aus_Text(s.datei, s.inhalt).zweit.has_value();
        const auto t = Tag_aus_Dateiname(s.datei);
        if (nur_zweite ? s.zweit : (!t || (*t >= von && *t <= bis)))
            alle.emplace_back(t ? 0 : 1, std::move(s));
    });
    std::stable_sort(alle.begin(), alle.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.datei, a.second.station) < std::tie(b.first, b.second.datei, b.second.station);
    });
    for (const auto& [rang, g] : alle)
        je(g);
}
