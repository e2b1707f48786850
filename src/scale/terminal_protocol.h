#pragma once
// The framed text protocol of the weighing terminal: block check character,
// command frame, weight field, and the parser that cuts received bytes into
// reply payloads.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace steuerzeichen {
inline constexpr char SOH = 0x01;
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char EOT = 0x04;
} // namespace steuerzeichen

// 3 xor every character of the text; a result of 0 becomes "0".
std::string BCC_bilden(std::string_view text);

// SOH "A" STX command ETX BCC EOT.
std::string Kommando_Rahmen(std::string_view kommando);

// A reply frame as the terminal sends it: STX payload ETX BCC (no EOT).
std::string Antwort_Rahmen(std::string_view nutzlast);

// The weight of an "AB"/"BB" weight field: six digits, then k, the number of
// whole digits minus one. A k that is not a digit counts as 0.
double Gewicht_auswerten(std::string_view daten);

// Six digits and a digit; with `mit_status` also the status character of "AB".
bool Gewichtsfeld_gueltig(std::string_view daten, bool mit_status);

struct Waagenstatus {
    bool null;  // flag 1: at zero
    bool still; // flag 2: standstill
};
// The status character's code minus 32 holds the two flags.
Waagenstatus Status_auswerten(char zeichen);

// What keeps weighing data from being stored. The data is a weight text in kg
// (10 characters: the number right-aligned in seven, " kg"); with
// `mit_nummer` (the terminal's "AS" data) a weighing number of one to five
// characters follows, holding at least one digit and otherwise blanks.
// A negative weight cannot be a load; seven digits are a weight the field carries.
enum class Waegedatenfehler { keiner, Gewicht_keine_Zahl, Gewicht_negativ, Nummer_fehlt, Nummer_ungueltig };
Waegedatenfehler Waegedaten_pruefen(std::string_view daten, bool mit_nummer);

struct Rahmenereignis {
    enum Art { Antwort, BCC_Fehler, Ende };
    Art art;
    std::string nutzlast; // for Antwort
    bool operator==(const Rahmenereignis&) const = default;
};

// Fed with the bytes of each read, in order. Every byte is looked at once at
// most, so a frame is reported once however the bytes are split.
// Bytes other than STX, ETX and EOT are payload characters, also those in
// front of an STX, which discards them; the byte after an ETX is the BCC,
// whatever it is. An EOT sets the end flag and ends the read: the rest of
// it is dropped. While the flag is set, a read has only its first byte
// looked at. The poll clears the flag after the first quiet tick.
class Rahmenleser {
public:
    // Payloads longer than this are cut off and their frame reported as a BCC error.
    static constexpr std::size_t kMaxNutzlast = 4096;

    std::vector<Rahmenereignis> lesen(std::string_view bytes);
    bool ende() const { return ende_; }
    void ende_loeschen() { ende_ = false; }
    // The payload collected so far (bounded by kMaxNutzlast).
    const std::string& nutzlast() const { return nutzlast_; }

private:
    std::string nutzlast_;
    bool zu_lang_ = false;
    bool bcc_folgt_ = false;
    bool ende_ = false;
};
