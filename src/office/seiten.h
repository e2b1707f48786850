#pragma once
// The office pages as HTML, rendered on the server. Every text that comes
// from the store goes through html(); nothing here reads or writes anything.
#include "office/ausfuhr.h"
#include "store/buero_abfragen.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// Minutes since 1970 of "JJJJ-MM-TT HH:MM[:SS]" read as it stands; nullopt
// for anything else.
std::optional<long long> Minuten_lesen(const std::string& zeit);
// "JJJJ-MM-TT HH:MM..." -> "TT.MM.JJJJ HH:MM"; other texts stay as they are.
std::string Zeit_anzeigen(const std::string& zeit);
// "45 min", "3 h 05 min", "2 Tage 4 h".
std::string Dauer_text(long long minuten);
// yyyymmdd -> "TT.MM.JJJJ".
std::string Tag_text(Tag tag);

// The frame of every page; `benutzer` empty: no menu (the login page).
std::string Seite(const std::string& titel, const std::string& inhalt, const std::string& benutzer);
std::string Fehlerseite(const std::string& titel, const std::string& text, const std::string& benutzer);
std::string Anmeldeseite(const std::string& meldung, const std::string& name);
std::string Abmeldeseite(const std::string& benutzer);

// `jetzt` is the local time "JJJJ-MM-TT HH:MM:SS".
std::string Uebersichtsseite(const std::vector<Hofeintrag>& hof, const Suchergebnis& heute, const std::string& jetzt,
                             const std::string& benutzer,
                             const std::vector<Konflikteintrag>& konflikte = {},
                             const std::string& auftragskonflikte = {});
std::string Scheinlistenseite(const Suche& suche, const Suchergebnis& ergebnis,
                              const std::vector<std::string>& stationen, const std::string& benutzer);
// `druckzeit` as the printed ticket shows it ("Gedruckt am: ..."); the page
// shows the logo from "/logo.png" when `mit_logo`.
// A net below `mindestlast` prints the mark as the gate's ticket does.
std::string Scheinseite(const Schein& schein, const std::string& druckzeit, const std::string& benutzer,
                        bool mit_logo = false, const Mindestlasten& mindestlast = {0, 0});
// `stornos_je_tag`: how many voided tickets each day of the period has (by
// the day of their last weighing). `unter_mindestlast`: per day, what may not
// be billed; shown apart and left out of the totals. `doppelt`: the same
// for closes that lost to another station's close of their visit.
// `je_auftrag` given: the billable tickets grouped by order instead of by
// customer and material ("nach Auftrag").
std::string Tagessummenseite(Tag von, Tag bis, const std::vector<Tagessumme>& summen,
                             const std::vector<std::string>& warnungen, const std::string& benutzer,
                             const std::map<Tag, long long>& stornos_je_tag = {},
                             const std::vector<Tagessumme>& unter_mindestlast = {},
                             const std::vector<Tagessumme>& doppelt = {},
                             const std::vector<Tagessumme>& eichfrist_abgelaufen = {},
                             const std::vector<Auftragssumme>* je_auftrag = nullptr);
std::string Journalseite(Tag von, Tag bis, const std::string& station, long long seite, const Journalauszug& auszug,
                         const std::vector<std::string>& stationen, const std::string& benutzer);

// A horizontal bar chart as inline SVG: one bar per label, scaled to the
// largest value; negative values count as 0.
std::string Balkendiagramm(const std::vector<std::pair<std::string, long long>>& werte);

// The totals page shows at most this many bars and table rows.
inline constexpr std::size_t kDiagrammBalken = 20;
inline constexpr std::size_t kTagessummenZeilen = 1000;
inline constexpr std::size_t kWarnungenHoechstens = 20;

extern const char* const kStilvorlage;
