/*
 * Wraps commands and replies in frames, cuts received bytes back into payloads, and evaluates the
 * fixed-position weight, status and number texts. One block check serves both directions: the
 * frame builders append it, and the reader recomputes it over the payload it collected. Only the
 * reader keeps state between calls, so a frame may arrive split over several reads; the other
 * functions work on their arguments alone.
 */
#include "scale/terminal_protocol.h"

#include <algorithm>
#include <charconv>

using namespace steuerzeichen;

std::string BCC_bilden(std::string_view text)
{
    // Starting at 3, the code of ETX, gives the same result as running the xor over the closing
    // ETX too: "S" gives 0x53 xor 3 = 0x50, "P".
    unsigned char bcc = 3;
    for (const char c : text)
        bcc ^= static_cast<unsigned char>(c);
    // The characters of "AB" xor to 3, which cancels the start value, so its BCC is "0".
    return std::string(1, bcc == 0 ? '0' : static_cast<char>(bcc));
}

std::string Kommando_Rahmen(std::string_view kommando)
{
    std::string r{SOH, 'A', STX};
    r.append(kommando);
    r += ETX;
    r += BCC_bilden(kommando);
    r += EOT;
    return r;
}

std::string Antwort_Rahmen(std::string_view nutzlast)
{
    std::string r(1, STX);
    r.append(nutzlast);
    r += ETX;
    r += BCC_bilden(nutzlast);
    return r;
}

namespace {
bool ziffer(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

double Gewicht_auswerten(std::string_view daten)
{
    const std::size_t k = daten.size() >= 7 && ziffer(daten[6]) ? static_cast<std::size_t>(daten[6] - '0') : 0;
    // The added zeros leave enough digits for a k up to 9. "0123453" has k = 3 and becomes "0123"
    // + "." + "4500", so 123.45.
    const std::string s = std::string(daten.substr(0, 6)) + "000000";
    const std::string zahl = s.substr(0, k + 1) + "." + s.substr(std::min(k + 1, s.size()), 4);
    double wert = 0;
    // Text that from_chars cannot read leaves wert at 0.
    std::from_chars(zahl.data(), zahl.data() + zahl.size(), wert);
    return wert;
}

bool Gewichtsfeld_gueltig(std::string_view daten, bool mit_status)
{
    if (daten.size() < (mit_status ? 8u : 7u))
        return false;
    // The status character only has to be present; its value is not checked.
    return std::all_of(daten.begin(), daten.begin() + 7, ziffer);
}

Waagenstatus Status_auswerten(char zeichen)
{
    const int flags = static_cast<unsigned char>(zeichen) - 32;
    // "#" has code 35, so flags is 3 and both are set; a blank sets neither.
    return {(flags & 1) != 0, (flags & 2) != 0};
}

Waegedatenfehler Waegedaten_pruefen(std::string_view daten, bool mit_nummer)
{
    using F = Waegedatenfehler;
    if (daten.size() < 10 || daten.substr(7, 3) != " kg")
        return F::Gewicht_keine_Zahl;
    // The number, right-aligned in seven: blanks, an optional sign, digits,
    // optionally a point and more digits.
    const std::size_t anfang = daten.find_first_not_of(' ');
    // The unit's "k" stands at index 8, so a blank number field yields 8 here and never npos.
    if (anfang >= 7)
        return F::Gewicht_keine_Zahl;
    const std::string_view zahl = daten.substr(anfang, 7 - anfang);
    const bool negativ = zahl[0] == '-';
    std::size_t i = negativ ? 1 : 0;
    const std::size_t ganz = i;
    while (i < zahl.size() && ziffer(zahl[i]))
        ++i;
    if (i == ganz)
        return F::Gewicht_keine_Zahl;
    if (i < zahl.size()) {
        if (zahl[i] != '.' || i + 1 == zahl.size())
            return F::Gewicht_keine_Zahl;
        if (!std::all_of(zahl.begin() + static_cast<long>(i) + 1, zahl.end(), ziffer))
            return F::Gewicht_keine_Zahl;
    }
    // "-0" is no load taken off the scale either way; any other minus is.
    if (negativ && zahl.find_first_not_of("-0.") != std::string_view::npos)
        return F::Gewicht_negativ;
    if (!mit_nummer)
        return daten.size() == 10 ? F::keiner : F::Gewicht_keine_Zahl;
    const std::string_view nummer = daten.substr(10);
    if (nummer.find_first_not_of(' ') == std::string_view::npos)
        return F::Nummer_fehlt;
    // Blanks may stand anywhere; the check before has ruled out a number of blanks only.
    if (nummer.size() > 5 || !std::all_of(nummer.begin(), nummer.end(), [](char c) { return c == ' ' || ziffer(c); }))
        return F::Nummer_ungueltig;
    return F::keiner;
}

std::vector<Rahmenereignis> Rahmenleser::lesen(std::string_view bytes)
{
    std::vector<Rahmenereignis> ereignisse;
    for (const char b : bytes) {
        // Tested before the control characters because a BCC can share their codes: the payload
        // "AF" gives 4, the code of EOT.
        if (bcc_folgt_) {
            bcc_folgt_ = false;
            // A frame is consumed by its BCC: its payload never counts again.
            if (!zu_lang_ && BCC_bilden(nutzlast_) == std::string(1, b))
                ereignisse.push_back({Rahmenereignis::Antwort, nutzlast_});
            else
                ereignisse.push_back({Rahmenereignis::BCC_Fehler, {}});
            nutzlast_.clear();
            zu_lang_ = false;
        } else if (b == STX) {
            nutzlast_.clear();
            zu_lang_ = false;
        } else if (b == ETX) {
            bcc_folgt_ = true;
        } else if (b == EOT) {
            ende_ = true;
            ereignisse.push_back({Rahmenereignis::Ende, {}});
        } else if (nutzlast_.size() < kMaxNutzlast) {
            nutzlast_ += b;
        } else {
            // Remembered so that the frame fails even if the BCC happens to match the cut payload.
            zu_lang_ = true;
        }
        // An ETX takes its BCC along before the flag ends the read.
        if (ende_ && !bcc_folgt_)
            break;
    }
    if (ende_)
        bcc_folgt_ = false; // the rest of the read is dropped, an ETX at its end too
    return ereignisse;
}
