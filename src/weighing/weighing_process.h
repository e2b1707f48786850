#pragma once
// The weighing process at the gate: the plate check, whether a plate may be
// weighed in the current mode, the store command of a live weighing and the
// matching of the terminal's reply to it, the recording, and the print
// question that follows. Texts are Windows-1252; files are found below `basis`.
#include "weighing/plate_register.h"
#include "weighing/recording.h"

#include <filesystem>
#include <optional>
#include <string>

// Haulier, customer and material of a plate the register does not know, and its extra text.
inline constexpr const char* kUnbekannt = "- unbekannt -";
inline constexpr const char* kFahrt = "Fahrt von  nach ";
// A plate shorter than this (blanks at both ends not counted) is no first weighing.
inline constexpr std::size_t kMinKennzeichen = 3;

// The plate check: the details the register holds for the plate, or
// "- unbekannt -" and "Fahrt von  nach " for a plate it does not know;
// nothing when "Daten/Kennzeichen.txt" is missing.
std::optional<Registerwerte> Register_nachschlagen(const std::filesystem::path& basis, const std::string& kennzeichen);
// The plate's first-weighing line when it stands in the yard list.
std::optional<std::string> Erstwaegung_in_Hofliste(const std::filesystem::path& basis, const std::string& kennzeichen);

// Why the plate cannot be weighed in the current mode.
enum class Waegehindernis { keins, Kennzeichen_zu_kurz, nicht_in_Hofliste };
Waegehindernis Waegemodus_pruefen(const std::filesystem::path& basis, bool erstwaegung, const std::string& kennzeichen);
// The plate fits into the ticket file's name, with room for a suffix that
// tells tickets of the same name apart.
bool Scheinname_passt(const std::string& kennzeichen);

// The store command of "wiegen" in live operation and the screen it was sent from.
struct Speicherauftrag {
    std::string kennzeichen;
    bool erstwaegung = true;
    std::string stempel;
    bool tara = false; // "Tara speichern": the reply stores a tare, no ticket
};

// What the screen holds when a weighing is stored.
struct Waegeeingabe {
    bool erstwaegung = true;
    std::string kennzeichen;
    Registerwerte details;        // haulier, customer, material, extra text
    std::string stempel;          // "dd.mm.yyyy hh:mm"
    std::string daten;            // weight text, and in live operation the terminal's number
    char waage = 'A';
    std::string erstwaegung_zeile; // the first-weighing line shown, kept when the yard list has none
    bool live = false;             // for the intent: how it was weighed
    std::string bediener;          // and by whom, as the journal names the operator
    // A second weighing of another station's visit (its station and first
    // ticket): the first-weighing line is `erstwaegung_zeile`, the local yard list stays.
    std::string fremd_station;
    std::string fremd_schein;
    std::filesystem::path schein;  // the ticket's path when chosen before; empty: chosen now
};
struct Waegeergebnis {
    std::string erstwaegung;  // the first-weighing line
    std::string zeile;        // this weighing's line
    std::string netto;        // second weighing only
    bool einmal = false;      // completed in one pass with a stored tare
    std::filesystem::path schein;
};
// Adds the plate register's new content to the weighing's files; a missing
// register is left missing.
void Kennzeichen_eintragen(Aufzeichnung& a, const std::filesystem::path& basis, const std::string& kennzeichen,
                           const Registerwerte& werte);
// Records the weighing whole (ticket, plate register, yard list) or not at
// all; throws the file layer's error. The intent file stays until
// Waegung_abschliessen, called once the weighing is journalled.
Waegeergebnis Waegung_festhalten(const std::filesystem::path& basis, const Waegeeingabe& e);
void Waegung_abschliessen(const std::filesystem::path& basis);
// The free path the weighing's ticket gets; a taken name goes to "_2", "_3", ...
std::filesystem::path Scheinpfad_waehlen(const std::filesystem::path& basis, const std::string& stempel,
                                         bool erstwaegung, const std::string& kennzeichen);
// Adds the intent of recording `e` into `a.schein` to the weighing's files;
// `einmal`: a visit in one pass on a stored tare, which the yard list never sees.
void Absicht_eintragen(Aufzeichnung& a, const std::filesystem::path& basis, const Waegeeingabe& e, bool einmal = false);

// The state of the weighing on the main screen, as the rules read it.
class Waegevorgang {
public:
    // The buttons of the two modes as shown: first weighing is the mode while
    // "Erstwägung" is shown and "Zweitwägung" is not.
    bool Erstw_gezeigt = false;
    bool Zweitw_gezeigt = false;
    bool Erstwaegung_aktiv() const { return Erstw_gezeigt && !Zweitw_gezeigt; }

    bool Wiegen_angeboten = false;   // "wiegen" is shown
    bool Druckfrage = false;         // stored; "JA" offers the print
    bool Druck_wiederholen = false;  // the question asks for the print again
    bool Zweitwaegung_gezeigt = false;
    std::string Erstwaegung_Zeile = "Erstw\xE4gung:";
    std::string Zweitwaegung_Zeile = "Zweitw\xE4gung:";
    std::string Netto = "Netto:";

    std::string Waegestempel;
    std::filesystem::path Schein; // the stored ticket the print question prints
    std::optional<Speicherauftrag> Auftrag;
    std::string Auftrag_zuletzt; // plate of the last store command, for notices

    // The idle screen: the mode buttons as the rights allow; nothing weighed.
    void Grundstellung(bool erstwaegung_erlaubt, bool zweitwaegung_erlaubt);
    void Erstwaegung_waehlen() { Zweitw_gezeigt = false; }
    void Zweitwaegung_waehlen() { Erstw_gezeigt = false; }
    // A new plate is being typed: the details and any weighing leave the screen.
    void Kennzeichen_neu();
    // Back to the details with "wiegen": nothing of a weighing is on the screen.
    void Wiegen_wieder_anbieten();
    // "wiegen" in live operation: the store command goes out for this screen.
    void Auftrag_erteilen(const std::string& kennzeichen, const std::string& stempel, bool tara = false);
    // Stored: the screen shows the weighing and asks for the print.
    void Gespeichert(const Waegeergebnis& r);

    // The terminal's "AS" reply: it records only for the pending store
    // command, only once, and only while the screen still shows its vehicle.
    struct Zuordnung {
        bool passt = false;
        std::string stempel;      // the store command's stamp when it fits
        bool tara = false;        // it was sent by "Tara speichern"
        std::string kennzeichen;  // else the vehicle it was meant for, for the notice; may be empty
    };
    Zuordnung Speicherantwort_zuordnen(const std::string& kennzeichen_auf_schirm);
};
