#pragma once
// The one ticket model: a ticket file's name, its lines and the fields read
// from them, the folder listing, and storing a new ticket. Texts stay
// Windows-1252 as the file holds them. Nothing here needs the file: a
// ticket's name and lines from anywhere (a database, a network) give the
// same fields as the file.
//
// A ticket file has six lines for a first weighing and a seventh for the
// completed weighing: plate, haulier/holder, customer, material, extra
// text, first-weighing line, second-weighing line.
#include "files/text_file.h"
#include "tickets/ticket_page.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Lines of a ticket file, counted from 1.
enum Wiegescheinzeile : std::size_t {
    kZeileKennzeichen = 1,
    kZeileHalter = 2,
    kZeileKunde = 3,
    kZeileMaterial = 4,
    kZeileZusatz = 5,
    kZeileErstwaegung = 6,
    kZeileZweitwaegung = 7,
};

// A calendar day as yyyymmdd, so days compare as numbers.
using Tag = int;
bool Tag_gueltig(int jahr, int monat, int tag);

// One weighing line: stamp "dd.mm.yyyy hh:mm", the weight text, " (", the
// scale code, the weighing number, ")".
struct Waegung {
    Tag tag = 0;
    int minute_des_tages = 0;
    std::string datum;   // "dd.mm.yyyy"
    std::string zeit;    // "hh:mm"
    double gewicht_kg = 0;
    std::string waage;   // "A" or "B"; empty when the line has no brackets
    std::string nummer;  // the terminal's weighing number, empty in simulation
    bool gespeicherte_tara = false; // a stored tare, marked " PT" after the brackets
    // Scale and number as the ticket shows them: "A00017".
    std::string waage_nummer() const { return waage + nummer; }
};

// The weighing stamp "dd.mm.yyyy hh:mm", 16 characters.
std::string Waegestempel_bilden(int tag, int monat, int jahr, int stunde, int minute);

// Stamp, three blanks, characters 1 to 10 of the weighing data (the weight
// text), " (", the scale code, characters 11 to 15 (the weighing number), ")".
std::string Waegezeile(const std::string& stempel, const std::string& daten, char waage);

// A stored tare stands in a ticket as its own weighing line followed by
// " PT". Readers that know nothing of it still read stamp, weight, scale and
// number from the line.
inline constexpr const char* kTaraMarke = " PT";
std::string Tarazeile(const std::string& waegezeile);

// The weight of a weighing line: the number in its 7-character weight field
// (characters 20 to 26), leading blanks skipped, reading up to the first
// character that cannot continue a number; 0 when there is none.
double Gewicht_aus_Waegezeile(const std::string& zeile);

// The net weight of two weighing lines, whole kg right-aligned in 6, " kg E".
std::string Netto_Text(const std::string& erste, const std::string& zweite);

// A weighing line read into its parts; nullopt when it holds no valid stamp
// or no weight. A leading blank (as in the yard list) is allowed.
std::optional<Waegung> Waegezeile_lesen(std::string_view zeile);

struct Wiegeschein {
    // The file name inside "Wiegescheine" (with ".txt"); empty when the lines
    // came without one.
    std::string name;
    // The lines as stored, without trimming; at most seven, later ones are ignored.
    Zeilen zeilen;
    // Lines 6 and 7 read as weighing lines (empty when missing or unreadable).
    std::optional<Waegung> erst, zweit;
    // Empty for a ticket the exports can use; else why the lines are none,
    // in German ("Zeile 6 ist keine Wägezeile ...").
    std::string fehler;

    bool gueltig() const { return fehler.empty(); }
    // Line `nr` (from 1), empty when the file is shorter.
    std::string zeile(std::size_t nr) const { return nr >= 1 && nr <= zeilen.size() ? zeilen[nr - 1] : std::string(); }
    std::string kennzeichen() const { return zeile(kZeileKennzeichen); }
    std::string halter() const { return zeile(kZeileHalter); }
    std::string kunde() const { return zeile(kZeileKunde); }
    std::string material() const { return zeile(kZeileMaterial); }
    std::string zusatz() const { return zeile(kZeileZusatz); }
    // A completed weighing: the file has its second-weighing line.
    bool abgeschlossen() const { return zeilen.size() >= kZeileZweitwaegung; }
    // A visit completed in one pass: one of its weighings is a stored tare.
    bool einmalwaegung() const { return (erst && erst->gespeicherte_tara) || (zweit && zweit->gespeicherte_tara); }
    // The weighing that finished the ticket: the second, else the first
    // (a valid ticket only).
    const Waegung& letzte() const { return zweit ? *zweit : *erst; }

    // The net weight as the archive shows and prints it: characters 21 to 26
    // of the two weighing lines, whole kg right-aligned in 6, " kg E"; for a
    // completed weighing only.
    std::string netto_text() const;
    // The net weight for the exports: the absolute difference of the two
    // weights read whole, in kg; 0 without a second weighing.
    long long netto_kg() const;
    // What the archive passes to the print: the lines, the net text and the
    // second-weighing flag.
    Wiegeschein_Daten druckdaten() const;
};

// A ticket from its lines (Windows-1252). Always gives the lines; `fehler`
// says when they are no ticket (fewer than six lines, no weighing in line 6,
// a line 7 that is no weighing).
Wiegeschein Wiegeschein_aus_Zeilen(Zeilen zeilen);
Wiegeschein Wiegeschein_aus_Zeilen(std::string_view name, Zeilen zeilen);
// The same from the file's text (CR LF or LF line ends).
Wiegeschein Wiegeschein_aus_Text(std::string_view name, std::string_view inhalt);

// Reads a ticket file, at most kScheinGrenze bytes of a regular file; one
// that cannot be opened or read, is no regular file or is larger throws
// DateiFehler.
Wiegeschein Wiegeschein_lesen(const std::filesystem::path& datei);

// What a ticket's name tells: "2026.12.14 13-05 (1) AB-CD 123.txt" (a "_2"
// before ".txt" when the name was taken).
struct Wiegescheinname {
    Tag tag = 0;
    int minute_des_tages = 0;
    char art = 0;              // '1' first weighing, '2' second weighing, 0 not told
    std::string kennzeichen;   // the plate as the name holds it, without "_2"
};
// nullopt for a name that does not start with a valid "yyyy.mm.dd hh-mm".
std::optional<Wiegescheinname> Wiegescheinname_lesen(std::string_view name);
// The day in a ticket's name; nullopt for a name that does not start like one.
std::optional<Tag> Tag_aus_Dateiname(std::string_view name);

// "Wiegescheine" file name: year.month.day, hour-minute, the kind (1 or 2)
// and the plate. Characters a file name cannot hold become "_", so every
// ticket lands inside the folder.
std::string Wiegeschein_Name(const std::string& stempel, char art, const std::string& kennzeichen);

// Makes a text usable as one file name: no separators, no characters that
// Windows forbids, no control characters, never only dots.
std::string Dateiname_sicher(const std::string& name);

// Stores a ticket file under `datei` (a path built from Wiegeschein_Name). It
// appears complete or not at all, and a stored ticket is never replaced: when
// the name is taken (same plate and kind in the same minute) the ticket goes
// to "<name>_2.txt", "<name>_3.txt", ... Returns the path used.
std::filesystem::path Wiegeschein_anlegen(const std::filesystem::path& datei, const Zeilen& zeilen);

// The archive's list: every name in `ordner` ending in ".txt" (files, folders,
// hidden ones alike) without that ending, in descending byte order, so the
// newest ticket stands first. A missing folder gives an empty list; a folder
// that cannot be read throws DateiFehler.
std::vector<std::string> Wiegescheine_auflisten(const std::filesystem::path& ordner);

// The same list kept in one buffer, for a folder of many thousand tickets.
class Wiegescheinnamen {
public:
    std::size_t size() const { return teile_.size(); }
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(puffer_.data() + teile_[i].first, teile_[i].second);
    }

private:
    friend Wiegescheinnamen Wiegescheine_namen(const std::filesystem::path& ordner);
    std::string puffer_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> teile_; // start and length
};
Wiegescheinnamen Wiegescheine_namen(const std::filesystem::path& ordner);
