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
    int winkel = 0;     // text: turned by this many degrees counter-clockwise about its point, drawn as a stamp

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
    bool unter_mindestlast = false; // the net may not be billed: the page says so
    bool eichfrist_abgelaufen = false; // weighed after the verification lapsed: nor this
};

// What a ticket and every copy of it say below the minimum load.
inline constexpr const char* kUnterMindestlast = "unter Mindestlast \x96 nicht zur Abrechnung";

inline constexpr const char* kSchriftart = "Courier New";
inline constexpr int kLogoFaktor = 8;

// Fitting a text into its room. The font is monospaced with an advance of
// 0.6 em; the em is the point size at 600 dpi in whole dots, as the painter
// sets it (12 pt: 100 dots, a character 60 dots wide; 8 pt: 67 and 40.2).
inline constexpr int kKleinsteGroesse = 8;  // texts shrink no further
inline constexpr char kAuslassung = '\x85'; // the ellipsis in Windows-1252

// Width in dots of `text` at `punkt` points, rounded up; blanks at its end
// draw nothing and are not counted.
int Textbreite(const std::string& text, int punkt);

struct Eingepasst {
    int groesse = 0;  // points
    std::string text; // the text, or its cut start ending with the ellipsis
    bool operator==(const Eingepasst&) const = default;
};

// `text` at the largest size from `punkt` down to 8 pt at which it is at most
// `raum` dots wide; a text too wide even at 8 pt is cut at 8 pt so that it
// ends with the ellipsis and fits. A text that fits keeps size and bytes; one
// that starts below 8 pt only keeps or loses characters.
Eingepasst Text_einpassen(const std::string& text, int punkt, int raum);

// What a fitted text keeps clear before the next element of its row: the
// gap the page table leaves after 17 characters at 12 pt.
inline constexpr int kAbstand = 30;

// Right edge of the printable area of an A4 page at 600 dpi as the PDF is
// drawn: the page rectangle inside Qt's default margins of 3.5 mm.
inline constexpr int kRechterRand = 4792;

// "Gedruckt am: dd.mm.yyyy hh:mm:ss".
std::string Druckzeit_Text(int tag, int monat, int jahr, int stunde, int minute, int sekunde);

// The page of one ticket. `bediener` is the operator name under the signature
// line, `druckzeit` the whole print-time text; the logo is `logo_breite` x
// `logo_hoehe` pixels. Every element keeps its place; a passed text that
// would come closer than kAbstand to the next element of its row, or pass
// `rechter_rand` where none follows, is fitted into its room (Text_einpassen).
Wiegeschein_Seite Wiegeschein_Seite_bilden(const Wiegeschein_Daten& daten, const std::string& bediener,
                                           const std::string& druckzeit, int logo_breite = 129,
                                           int logo_hoehe = 63, int rechter_rand = kRechterRand);

// What a copy carries beside the ticket: "Duplikat" on every reprint, the
// void across the page, and on a replacement the ticket it stands in for.
// Nothing of the page moves for them.
struct Seitenvermerke {
    bool duplikat = false;
    bool storniert = false;
    std::string storno_zeit, storno_bediener, storno_grund;  // Windows-1252
    std::string ersatz_fuer;  // file name of the voided ticket, Windows-1252
    std::string ersetzt_durch;  // file name of the replacement of this voided ticket
    bool doppelt = false;       // a close that lost to another gate's close of the visit
    std::string sieger_station, sieger_schein;
    std::string auftrag, baustelle; // the order the ticket was weighed against, and its site
};

// "am <dd.mm.yyyy hh:mm:ss> von <operator>: <reason>" (after "STORNIERT"),
// naming the replacement when there is one; and the like, in Windows-1252.
std::string Stornovermerk_Text(const Seitenvermerke& v);
std::string Ersatzvermerk_Text(const Seitenvermerke& v);
std::string Doppelvermerk_Text(const Seitenvermerke& v);
// A ticket's file name as the archive lists it: without ".txt".
std::string Scheinname_anzeige(std::string datei);
// A void's time "yyyy-mm-dd hh:mm:ss" as the ticket's own dates read:
// "dd.mm.yyyy hh:mm:ss"; anything else as it stands.
std::string Stornozeit_anzeige(const std::string& zeit);

// Adds the marks to a page built by Wiegeschein_Seite_bilden, into room the
// page leaves free: "Duplikat" above the title, the replacement note between
// the print time and the plate row, the void as a turned stamp across the
// middle of the page.
void Vermerke_anbringen(Wiegeschein_Seite& seite, const Seitenvermerke& v, int rechter_rand = kRechterRand);
