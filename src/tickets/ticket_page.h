#pragma once
// The printed weigh ticket as data: every text with its size and place, the
// two pen lines and the logo rectangle, in dots of a 600 dpi page whose
// origin is the top left of the printable area.
#include <string>
#include <vector>

struct Seitenelement {
    enum class Art { Text, Linie };
    Art art = Art::Text;
    int x = 0, y = 0;   // text: top left of its text cell; line: start
    int x2 = 0, y2 = 0; // line: end
    int groesse = 0;    // text: font size in points; line: pen width in dots
    std::string text;   // Windows-1252, printed as it is

    bool operator==(const Seitenelement&) const = default;
};

struct Rechteck {
    int links = 0, oben = 0, rechts = 0, unten = 0;
    bool operator==(const Rechteck&) const = default;
};

struct Wiegeschein_Seite {
    Rechteck logo;                      // the logo bitmap, stretched into it
    std::vector<Seitenelement> elemente; // drawn in this order, top to bottom
};

// What a ticket prints, as the main window or the archive passes it.
struct Wiegeschein_Daten {
    std::string kennzeichen, halter, kunde, material;
    std::string erstwaegung, zweitwaegung, netto, zusatz;
    bool mit_zweitwaegung = false; // the second-weighing and net rows
};

inline constexpr const char* kSchriftart = "Courier New";
inline constexpr int kLogoFaktor = 8;

// "Gedruckt am: dd.mm.yyyy hh:mm:ss".
std::string Druckzeit_Text(int tag, int monat, int jahr, int stunde, int minute, int sekunde);

// The page of one ticket. `bediener` is the operator name under the signature
// line, `druckzeit` the whole print-time text; the logo is `logo_breite` x
// `logo_hoehe` pixels.
Wiegeschein_Seite Wiegeschein_Seite_bilden(const Wiegeschein_Daten& daten, const std::string& bediener,
                                           const std::string& druckzeit, int logo_breite = 129,
                                           int logo_hoehe = 63);
