#pragma once
// The journal of the gate, "Daten/Journal.txt": one event a line, appended
// all or nothing, each line chained to the one before by a SHA-256 check
// value, so a line changed or removed at the gate is found. It is also the
// outbox of the delivery to the central store.
//
// A line (Windows-1252, fields separated by a tab):
//   nr  zeit  station  bediener  art  text  pruefwert
// zeit is "yyyy-mm-dd hh:mm:ss"; pruefwert is the hex SHA-256 of the previous
// line's pruefwert, a tab and this line up to the tab before its pruefwert
// (64 zeros before the first line). Details never hold a password or hash.
#include "files/text_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The kinds of event, in Windows-1252 like the journal.
namespace ereignis {
inline constexpr const char* Programmstart = "Programmstart";
inline constexpr const char* Programmende = "Programmende";
inline constexpr const char* Anmeldung = "Anmeldung";
inline constexpr const char* Abmeldung = "Abmeldung";
inline constexpr const char* Anmeldung_fehlgeschlagen = "Anmeldung fehlgeschlagen";
inline constexpr const char* Erstwiegung = "Erstw\xE4gung";
inline constexpr const char* Zweitwiegung = "Zweitw\xE4gung";
// The same kinds as journals written before the screen's words were taken.
inline constexpr const char* Erstwiegung_frueher = "Erstwiegung";
inline constexpr const char* Zweitwiegung_frueher = "Zweitwiegung";
inline constexpr const char* Druck = "Druck";
inline constexpr const char* Nachdruck = "Nachdruck";
inline constexpr const char* Nullstellung = "Nullstellung";
inline constexpr const char* Leitung_verloren = "Leitung verloren";
inline constexpr const char* Leitung_zurueck = "Leitung zur\xFC" "ck";
inline constexpr const char* Liste_geaendert = "Liste ge\xE4" "ndert";
inline constexpr const char* Tara_gespeichert = "Tara gespeichert";
inline constexpr const char* Tara_geloescht = "Tara gel\xF6" "scht";
inline constexpr const char* Bediener_geaendert = "Bediener ge\xE4" "ndert";
// A weighing journalled after the fact: completed at a start after a crash,
// or a ticket found without its line. Names its ticket like a weighing.
inline constexpr const char* Nachgetragen = "nachgetragen";
// A weighing cut off before its ticket was stored: nothing of it stands.
inline constexpr const char* Verworfen = "verworfen";
inline constexpr const char* Storno = "Storno";
// The gate's lights and barrier: each switch, the module lost and back, the
// operator's word that a vehicle stands fully on the scale.
inline constexpr const char* Tor_geschaltet = "Ampel/Schranke";
inline constexpr const char* EinAus_gestoert = "Ein-/Ausg\xE4" "nge gest\xF6" "rt";
inline constexpr const char* EinAus_zurueck = "Ein-/Ausg\xE4" "nge zur\xFC" "ck";
inline constexpr const char* Stellung_bestaetigt = "Stellung best\xE4" "tigt";
// The camera's picture of a weighing (its SHA-256) or why there is none;
// pictures deleted after their time.
inline constexpr const char* Bild = "Bild";
inline constexpr const char* Bilder_geloescht = "Bilder gel\xF6" "scht";
// Several gates: a visit of this station weighed out at another one left the
// yard list; a close made offline found its visit closed elsewhere.
inline constexpr const char* Abgang = "Abgang an anderer Station";
inline constexpr const char* Abschlusskonflikt = "Abschlusskonflikt";
// A live store command cut off by the program's end; the terminal's answer
// to no store command of this screen (it may have stored a weighing).
inline constexpr const char* Wiegeauftrag_unterbrochen = "Wiegeauftrag unterbrochen";
inline constexpr const char* Waegung_ohne_Auftrag = "W\xE4gung ohne Auftrag";
// The central store out of reach or refusing, with its whole reason, and back.
inline constexpr const char* Zentrale_gestoert = "Zentrale gest\xF6" "rt";
inline constexpr const char* Zentrale_zurueck = "Zentrale zur\xFC" "ck";
// A claim whose ticket was never written (cut off by a crash) was given back.
inline constexpr const char* Abschluss_freigegeben = "Abschluss freigegeben";
// The daily backup written (its archive) or not (why); tickets and their
// lines brought back from the store after a restore.
inline constexpr const char* Sicherung = "Sicherung";
inline constexpr const char* Sicherung_fehlgeschlagen = "Sicherung fehlgeschlagen";
// Orders: a weighing taking its order over the agreed quantity, confirmed by
// the operator; one refused for its order; the copy of the orders unreadable.
inline constexpr const char* Auftrag_ueberschritten = "Auftrag \xFC" "berschritten";
inline constexpr const char* Auftrag_abgelehnt = "Auftrag abgelehnt";
inline constexpr const char* Auftragskopie_beschaedigt = "Auftragskopie besch\xE4" "digt";
} // namespace ereignis

// The kinds whose line names a ticket that goes to the store with it.
bool Scheinereignis(const std::string& art);

inline constexpr const char* kJournalDatei = "Daten/Journal.txt";

struct Journalzeile {
    long long nr = 0;
    std::string zeit, station, bediener, art, text, pruefwert;
};

// Control characters (tab, CR, LF, ...) become a blank, so a field stays a field.
std::string Journalfeld(const std::string& text);

// The line without its check value, and the check value chained to `vorheriger`.
std::string Journalzeile_ohne_pruefwert(const Journalzeile& z);
std::string Pruefwert_bilden(const std::string& vorheriger, const std::string& zeile_ohne_pruefwert);
inline const std::string kErsterVorgaenger(64, '0');

// nullopt when the line does not have the seven fields or a number.
std::optional<Journalzeile> Journalzeile_lesen(const std::string& zeile);

// The chain over a journal's lines in order: numbers run from 1 without a
// gap, and each check value follows from the one before. The one check of
// the chain, for the gate's file and for the lines the store holds.
class Journalkette {
public:
    enum class Bruch { keiner, nummer, pruefwert };
    Journalkette() = default;
    // Goes on after line `erwartet - 1`, whose check value was `vorheriger`.
    Journalkette(std::string vorheriger, long long erwartet)
        : vorheriger_(std::move(vorheriger)), erwartet_(erwartet)
    {
    }
    // Takes the next line. On a break the chain stays where it was.
    Bruch weiter(const Journalzeile& z);
    // The number the next line must have.
    long long erwartet() const { return erwartet_; }

private:
    std::string vorheriger_ = kErsterVorgaenger;
    long long erwartet_ = 1;
};

struct Journalpruefung {
    bool in_ordnung = true;
    long long zeilen = 0;
    long long kaputte_zeile = 0;  // 1-based line of the file, 0 when in order
    std::string grund;            // German
};
// Checks the lines of the file from the first on: form, numbering and chain.
Journalpruefung Journal_pruefen(const Zeilen& zeilen);

// --journal-pruefen: checks "Daten/Journal.txt" of `ordner` and reports on
// `aus`, or on `fehler` when the file cannot be read.
enum class Journalbefund { in_ordnung, gebrochen, unlesbar };
Journalbefund Journaldatei_pruefen(const std::filesystem::path& ordner, std::FILE* aus, std::FILE* fehler);

// Appends events. Not thread-safe: one object, on one thread, per journal.
class Journal {
public:
    // Continues the numbering and the chain of the file's last line. With
    // Sicherung::spaeter a line is written in one call but not flushed: the
    // caller flushes it (datei_sichern) before it counts as delivered.
    Journal(std::filesystem::path datei, std::string station, Sicherung sicherung = Sicherung::sofort);

    // Appends one line and returns it; throws DateiFehler and then stays as it
    // was, so the next event takes the same number.
    Journalzeile schreiben(const std::string& zeit, const std::string& bediener, const std::string& art,
                           const std::string& text);

    long long letzte_nr() const { return letzte_nr_; }
    const std::filesystem::path& datei() const { return datei_; }
    const std::string& station() const { return station_; }

private:
    std::filesystem::path datei_;
    std::string station_;
    Sicherung sicherung_;
    long long letzte_nr_ = 0;
    std::string letzter_pruefwert_ = kErsterVorgaenger;
};

// Reads the complete lines (ended by LF) after byte `ab` and moves `ab` past
// them; a line still being written stays for the next call. A file shorter
// than `ab` was replaced: reading starts again at 0.
std::vector<std::string> Journal_lesen_ab(const std::filesystem::path& datei, std::uint64_t& ab);

// The details of a weighing event: the ticket file, plate, scale, weight, the
// terminal's number and whether the scale was live or simulated.
std::string Wiegeereignis_text(const std::string& datei, const std::string& kennzeichen, char waage,
                               long long gewicht_kg, const std::string& nummer, bool live);
// The weight of a weighing line in whole kg, as a weighing event tells it;
// nullopt without a weight.
std::optional<long long> Gewicht_kg_aus_Waegezeile(const std::string& zeile);
// The ticket file named by a weighing event; nullopt for other events.
std::optional<std::string> Scheindatei_aus_Ereignis(const std::string& text);

// A picture's line: "<picture file>: SHA-256 <64 hex>"; nullopt for any other
// text (a "kein Bild" line among them).
inline constexpr std::size_t kBildGrenze = 10 * 1024 * 1024; // bytes of one picture
struct Bildereignis {
    std::string datei, sha256;
};
std::string Bildereignis_text(const std::string& datei, const std::string& sha256);
std::optional<Bildereignis> Bildereignis_lesen(const std::string& text);
// "<n> Bilder älter als <tage> Tage": the days, nullopt for another text.
std::string Bilder_geloescht_text(long long anzahl, int tage);
std::optional<int> Bilder_geloescht_tage(const std::string& text);
// The SHA-256 of `daten` in lower-case hex.
std::string Sha256_hex(const std::string& daten);
// The details of a void event: the voided ticket, the replacement (empty
// when none), the time of the void and, last because it is free text, the reason.
std::string Stornoereignis_text(const std::string& datei, const std::string& ersatz, const std::string& zeit,
                                const std::string& grund);
struct Stornoereignis {
    std::string datei, ersatz, zeit, grund;
};
// nullopt when the text is not of that form.
std::optional<Stornoereignis> Stornoereignis_lesen(const std::string& text);
// "live" or "simuliert" from a weighing event, else empty.
std::string Betriebsart_aus_Ereignis(const std::string& text);

// The ticket files (UTF-8 names) that the weighing events of the journal
// name, replacements named by their void included; a missing journal names
// none. With `stornos`, also the tickets whose void it holds. Throws DateiFehler.
std::set<std::string> Scheine_im_Journal(const std::filesystem::path& journal,
                                         std::set<std::string>* stornos = nullptr);
// The tickets of the folder (regular files named like one) that no weighing
// event names, sorted by name, so in the order they were weighed.
std::vector<std::string> Scheine_ohne_Journalzeile(const std::filesystem::path& ordner,
                                                   const std::set<std::string>& im_journal);
