/*
 * Pins down the byte protocol between gate and weighing terminal with fixed examples. The first
 * tests check the plain functions that frame a command, form its BCC and judge the fields of a
 * reply. The others feed bytes to a Rahmenleser, which keeps its state from one lesen call to the
 * next, and compare the events in order. BCC_bilden is tested against literal values first and
 * then helps to build parser input.
 */
#include "scale/terminal_protocol.h"

#include <gtest/gtest.h>

using namespace steuerzeichen;

namespace {
using E = Rahmenereignis;
E antwort(const std::string& n)
{
    return {E::Antwort, n};
}
const E bcc_fehler{E::BCC_Fehler, {}};
const E ende{E::Ende, {}};
} // namespace

TEST(TerminalProtocol, FrameOfSByteForByte)
{
    // The byte before the final 04 is the BCC, the XOR of the text and the closing 03: hex 53 ^ 03
    // = 50.
    EXPECT_EQ(Kommando_Rahmen("S"), std::string("\x01\x41\x02\x53\x03\x50\x04", 7));
    // Literals are split after \x01 and \x02 because a hex escape swallows every hex digit that
    // follows: \x01A would be the one byte 1A.
    EXPECT_EQ(Kommando_Rahmen("ABS14.12.2026 09:15"),
              "\x01" "A\x02" "ABS14.12.2026 09:15\x03" + BCC_bilden("ABS14.12.2026 09:15") + "\x04");
}

TEST(TerminalProtocol, BccExamples)
{
    // AB gives 41 ^ 42 ^ 03 = 0, and a zero BCC is sent as the character 0. AF gives 04, the same
    // byte as EOT.
    const struct {
        const char* text;
        char bcc;
    } faelle[] = {{"S", 0x50}, {"A0", 0x72}, {"B0", 0x71}, {"AN", 0x0C}, {"AB", '0'}, {"", 0x03}, {"AF", 0x04}};
    for (const auto& f : faelle)
        EXPECT_EQ(BCC_bilden(f.text), std::string(1, f.bcc)) << f.text;
}

TEST(TerminalProtocol, WeightFieldTable)
{
    // Six digits, then the digit k. The values fit a point set after k + 1 digits: 0123454# reads
    // as 01234.5, and with k = 0 the sixth digit is lost, giving 0.1234.
    const struct {
        const char* daten;
        double wert;
        bool gueltig_ab; // with status character
        bool gueltig_bb;
    } faelle[] = {
        {"0123455 ", 12345, true, true},
        {"0123454#", 1234.5, true, true},
        {"0123453", 123.45, false, true},
        {"0123450", 0.1234, false, true},
        {"0123459 ", 123450000, true, true},
        {"012345x ", 0.1234, false, false}, // k not a digit counts as 0
        {"0123", 0.123, false, false},
        {"01a3455 ", 1, false, false},
        {" 123455 ", 0, false, false},
        {"", 0, false, false},
        {"0000005 ", 0, true, true},
    };
    for (const auto& f : faelle) {
        // Damaged fields still yield a number, 0.1234 for 012345x, so a caller has to ask
        // Gewichtsfeld_gueltig as well.
        EXPECT_DOUBLE_EQ(Gewicht_auswerten(f.daten), f.wert) << f.daten;
        EXPECT_EQ(Gewichtsfeld_gueltig(f.daten, true), f.gueltig_ab) << f.daten;
        EXPECT_EQ(Gewichtsfeld_gueltig(f.daten, false), f.gueltig_bb) << f.daten;
    }
}

TEST(TerminalProtocol, StatusCharacter)
{
    // Bit 0 of the character means zero and bit 1 standstill: # is hex 23 and has both, a blank is
    // 20 and has neither.
    EXPECT_EQ(Status_auswerten('#').null, true);
    EXPECT_EQ(Status_auswerten('#').still, true);
    EXPECT_EQ(Status_auswerten(' ').null, false);
    EXPECT_EQ(Status_auswerten(' ').still, false);
    EXPECT_EQ(Status_auswerten('!').null, true);
    EXPECT_EQ(Status_auswerten('!').still, false);
    EXPECT_EQ(Status_auswerten('"').null, false);
    EXPECT_EQ(Status_auswerten('"').still, true);
}

TEST(TerminalProtocol, WeighingDataTable)
{
    using F = Waegedatenfehler;
    // Seven characters of weight, a blank, kg, then up to five digits of number. A wrong unit
    // counts as a weight that is no number, and -0 is not negative.
    const struct {
        const char* daten;
        F fehler;
    } faelle[] = {
        {"  12340 kg00017", F::keiner},
        {"  12340 kg    7", F::keiner},
        {"   12.5 kg12345", F::keiner},
        {"9999999 kg1", F::keiner}, // seven digits fill the field
        {"     -0 kg1", F::keiner},
        {" -12340 kg00017", F::Gewicht_negativ},
        {"    -20 kg1", F::Gewicht_negativ},
        {"   -0.5 kg1", F::Gewicht_negativ},
        {"  12340 kg", F::Nummer_fehlt},
        {"  12340 kg     ", F::Nummer_fehlt},
        {"  12340 kg123456", F::Nummer_ungueltig},
        {"  12340 kgABCDE", F::Nummer_ungueltig},
        {"  12340 kg12A45", F::Nummer_ungueltig},
        {"  ????? kg00017", F::Gewicht_keine_Zahl},
        {"  12340 t 00017", F::Gewicht_keine_Zahl},
        {"       kg00001", F::Gewicht_keine_Zahl},
        {"  12 40 kg00017", F::Gewicht_keine_Zahl},
        {"  123.  kg1", F::Gewicht_keine_Zahl},
        {"  1x340 kg00017", F::Gewicht_keine_Zahl},
        {"      - kg1", F::Gewicht_keine_Zahl},
        {"", F::Gewicht_keine_Zahl},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Waegedaten_pruefen(f.daten, true), f.fehler) << f.daten;

    // A weight text alone, as the simulation offers it.
    const struct {
        // Here the text has to end at kg; a number behind it fails the weight.
        const char* daten;
        F fehler;
    } ohne_nummer[] = {
        {"    980 kg", F::keiner},
        {"    -20 kg", F::Gewicht_negativ},
        {"  ????? kg", F::Gewicht_keine_Zahl},
        {"    980 kg1", F::Gewicht_keine_Zahl},
    };
    for (const auto& f : ohne_nummer)
        EXPECT_EQ(Waegedaten_pruefen(f.daten, false), f.fehler) << f.daten;
}

TEST(FrameParser, BccZeroIsTheCharacterZero)
{
    Rahmenleser l;
    EXPECT_EQ(l.lesen("\x02" "AB\x03" "0\x04"), (std::vector<E>{antwort("AB"), ende}));
    Rahmenleser l2;
    // The explicit length keeps the zero byte in the string. A raw zero is refused as BCC, and the
    // EOT after it is still reported.
    EXPECT_EQ(l2.lesen(std::string("\x02" "AB\x03\x00\x04", 6)), (std::vector<E>{bcc_fehler, ende}));
}

TEST(FrameParser, BccEqualToEotDoesNotEndTheTransmission)
{
    Rahmenleser l;
    // The byte after ETX is taken as the BCC whatever its value, so the first 04 belongs to AF and
    // reading goes on.
    EXPECT_EQ(l.lesen("\x02" "AF\x03\x04\x02" "CC\x03" + BCC_bilden("CC") + "\x04"),
              (std::vector<E>{antwort("AF"), antwort("CC"), ende}));
}

TEST(FrameParser, FrameSplitAnywhereIsHandledOnceItIsComplete)
{
    const std::string s = "\x02" "AB0123455#\x03" + BCC_bilden("AB0123455#") + "\x02" "BB0078204\x03"
                          + BCC_bilden("BB0078204") + "\x04";
    const std::vector<E> erwartet{antwort("AB0123455#"), antwort("BB0078204"), ende};
    for (std::size_t teil = 0; teil <= s.size(); ++teil) {
        Rahmenleser l;
        auto e = l.lesen(s.substr(0, teil));
        const auto rest = l.lesen(s.substr(teil));
        e.insert(e.end(), rest.begin(), rest.end());
        EXPECT_EQ(e, erwartet) << "split at " << teil;
    }
    // Byte by byte, as a slow line delivers it.
    Rahmenleser l;
    std::vector<E> e;
    for (char b : s)
        for (auto& x : l.lesen(std::string(1, b)))
            e.push_back(x);
    EXPECT_EQ(e, erwartet);
}

TEST(FrameParser, FrameWhoseEotComesLaterIsReportedOnce)
{
    Rahmenleser l;
    EXPECT_EQ(l.lesen("\x02" "AS  12340 kg00017\x03" + BCC_bilden("AS  12340 kg00017")),
              std::vector<E>{antwort("AS  12340 kg00017")});
    EXPECT_EQ(l.lesen("\x04"), std::vector<E>{ende});
}

TEST(FrameParser, BytesAfterEotAreDroppedAndTheFlagLetsOneByteThrough)
{
    Rahmenleser l;
    EXPECT_EQ(l.lesen("\x02" "AU\x03" + BCC_bilden("AU") + "\x04\x02" "AU\x03" + BCC_bilden("AU") + "\x04"),
              (std::vector<E>{antwort("AU"), ende}));
    EXPECT_TRUE(l.ende());
    // Still set: only the first byte (the STX) is looked at.
    EXPECT_TRUE(l.lesen("\x02" "AU\x03" + BCC_bilden("AU") + "\x04").empty());
    EXPECT_TRUE(l.nutzlast().empty());
    // ende() stays set until it is cleared here; a new reply can be read after that.
    l.ende_loeschen();
    EXPECT_EQ(l.lesen("\x02" "AU\x03" + BCC_bilden("AU")), std::vector<E>{antwort("AU")});
}

TEST(FrameParser, BytesBeforeStxAreDiscardedButCountWithoutOne)
{
    Rahmenleser l;
    EXPECT_EQ(l.lesen("xy\x02" "AU\x03" + BCC_bilden("AU")), std::vector<E>{antwort("AU")});
    EXPECT_EQ(l.lesen("AU\x03" + BCC_bilden("AU")), std::vector<E>{antwort("AU")})
        << "bytes without an STX form a payload as well";
}

TEST(FrameParser, EndlessBytesWithoutStxStayBounded)
{
    Rahmenleser l;
    const std::string block(1000, 'x');
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(l.lesen(block).empty());
    EXPECT_EQ(l.nutzlast().size(), Rahmenleser::kMaxNutzlast);
    // The BCC matches the bytes that were kept, so the refusal comes from the cut alone.
    EXPECT_EQ(l.lesen("\x03" + BCC_bilden(l.nutzlast())), std::vector<E>{bcc_fehler}) << "a cut payload is never acted on";
    EXPECT_EQ(l.lesen("\x02" "AU\x03" + BCC_bilden("AU")), std::vector<E>{antwort("AU")}) << "and the next frame is fine";
}
