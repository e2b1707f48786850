// The terminal link over a fake serial line: what each tick reports, for
// reply frames, silent ticks, a refused send and a lost port.
#include "scale/terminal_link.h"

#include "fake_serial_line.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// One tick's events in a short form, blank-separated.
std::string kurz(const std::vector<Verbindungsereignis>& ereignisse)
{
    std::string r;
    for (const auto& e : ereignisse) {
        // The blank goes in front of each event but the first, so a tick without events gives "",
        // as the tables expect.
        if (!r.empty())
            r += ' ';
        switch (e.art) {
        case Verbindungsereignis::Geoeffnet: r += "auf"; break;
        case Verbindungsereignis::Nicht_geoeffnet: r += "zu:" + e.text; break;
        // A fixed text that does not come from the event; the rate itself is checked in the
        // reopening test.
        case Verbindungsereignis::Eingestellt: r += "9600"; break;
        case Verbindungsereignis::Anlauf_fertig: r += "bereit"; break;
        case Verbindungsereignis::Leitung_da: r += "da"; break;
        case Verbindungsereignis::Leitung_weg: r += "weg"; break;
        case Verbindungsereignis::Verloren: r += "verloren:" + e.text; break;
        case Verbindungsereignis::Lebt: r += "lebt"; break;
        case Verbindungsereignis::Sendezyklus: r += "zyklus"; break;
        case Verbindungsereignis::Senden: r += "senden:" + e.text; break;
        case Verbindungsereignis::Sendefehler: r += "sendefehler"; break;
        // Shows how many bytes were read, not which, so a tick that read nothing gives
        // "gelesen:0".
        case Verbindungsereignis::Gelesen: r += "gelesen:" + std::to_string(e.text.size()); break;
        case Verbindungsereignis::Antwort: r += "antwort:" + e.text; break;
        case Verbindungsereignis::BCC_Fehler: r += "bcc"; break;
        }
    }
    return r;
}

std::string frame(const std::string& nutzlast)
{
    return Antwort_Rahmen(nutzlast);
}
const std::string EOT(1, steuerzeichen::EOT);

// With mal above 1 the input is added again for each repetition, so {"\x7f\x7fxyz", ..., false,
// 30} delivers five bytes on each of 30 ticks. neue_sekunde likewise moves the clock on each time.
struct Schritt {
    std::string eingang;       // bytes that arrive before the tick
    std::string erwartet;      // the tick's events
    bool neue_sekunde = false; // the clock's seconds digit moved on: a send cycle
    int mal = 1;               // the same tick this often
};

// vorher runs after the start-up, when the record of sent frames has been cleared, so gesendet
// holds only what the steps themselves send.
struct Fall {
    const char* name;
    bool angelaufen;                            // start after the ten start-up ticks
    std::function<void(FakeSerialLine&, Terminalverbindung&)> vorher;
    std::vector<Schritt> schritte;
    std::vector<std::string> gesendet;          // the commands that went out, unframed
};

// An ordinary tick: the line is there, nothing arrives and no send cycle is due.
const std::string leer = "da lebt gelesen:0";

// In the start-up the 4th tick opens the port, the 6th sets it and the 9th reports ready; a port
// that fails to open skips the last two. "gelesen:14" counts 10 characters of text, the start and
// end characters, the check character and the EOT. A reply shows in the line state one tick later:
// the tick that reads "AN" still begins with "weg", the next one with "da".
const Fall faelle[] = {
    {"start-up opens, sets the line, sends nothing", false, nullptr,
     {{"", "", false, 3}, {"", "auf"}, {"", ""}, {"", "9600"}, {"", "", false, 2}, {"", "bereit"}, {"", ""},
      {"", "da lebt zyklus senden:AN gelesen:0", true}, {"", leer, false, 4},
      {"", "da lebt zyklus senden:S gelesen:0", true}},
     {"AN", "S"}},
    {"a port that does not open says why and is not ready", false,
     [](FakeSerialLine& l, Terminalverbindung&) { l.oeffnen_geht = false, l.grund = "Gerät nicht gefunden"; },
     {{"", "", false, 3}, {"", "zu:Gerät nicht gefunden"}, {"", "", false, 6},
      {"", "weg lebt zyklus senden:AN gelesen:0", true}},
     {}},
    {"a weight reply keeps the line; a wrong BCC does not", true, nullptr,
     {{frame("AB0123455#") + EOT, "da lebt gelesen:14 antwort:AB0123455#"},
      {"", leer},
      {std::string("\x02" "AB0123455#\x03" "x") + EOT, "da lebt gelesen:14 bcc"},
      {"", leer}, // a quiet tick ends the transmission
      {frame("BB0078204") + frame("AS  12340 kg00017"), "da lebt gelesen:32 antwort:BB0078204 antwort:AS  12340 kg00017"}},
     {}},
    {"31 silent ticks are allowed, the 32nd reports the line lost and sends AN", true,
     [](FakeSerialLine&, Terminalverbindung& v) { v.Kommando = "A0"; },
     {{"", leer, false, 30}, {"", "weg verloren: gelesen:0"},
      {"", "weg verloren: zyklus senden:AN gelesen:0", true},
      {frame("AN") + EOT, "weg verloren: gelesen:6 antwort:AN"},
      {"", leer},
      {"", "da lebt zyklus senden:AN gelesen:0", true}, // what the lost line left in the send slot
      {"", "da lebt zyklus senden:A0 gelesen:0", true}},
     {"AN", "AN", "A0"}},
    {"bytes without a frame do not keep the line", true, nullptr,
     {{"\x7f\x7fxyz", "da lebt gelesen:5", false, 30}, {"\x7f", "weg verloren: gelesen:1"}},
     {}},
    {"a send the line refuses drops the command and sends AN next", true,
     [](FakeSerialLine& l, Terminalverbindung& v) { v.Kommando = "B0", l.senden_geht = false; },
     {{"", "da lebt zyklus senden:B0 sendefehler gelesen:0", true}},
     {}},
    {"a lost port is closed and opened again every 25 ticks", true,
     [](FakeSerialLine& l, Terminalverbindung&) { l.weg = true, l.oeffnen_geht = false, l.grund = "weg"; },
     {{"", "weg lebt gelesen:0", false, 24}, {"", "weg lebt gelesen:0"}, {"", "weg lebt gelesen:0", false, 5},
      {"", "weg verloren:weg gelesen:0", false, 1}},
     {}},
};

// GoogleTest finds this function through the type of its argument. Without it a failing case would
// be printed as raw bytes.
void PrintTo(const Fall& f, std::ostream* os)
{
    *os << f.name;
}

class Terminalverbindungstest : public ::testing::TestWithParam<Fall> {};

TEST_P(Terminalverbindungstest, EventsPerTick)
{
    const Fall& f = GetParam();
    FakeSerialLine leitung;
    Terminalverbindung v(&leitung, "/dev/ttyUSB0");
    int sekunde = 0;
    // Ten ticks in one second run the start-up, and the eleventh opens the first send cycle. That
    // eleventh tick gets no answer and is already the first silent one, so 30 quiet steps make 31
    // and the next step is the 32nd, which reports the loss.
    if (f.angelaufen) {
        for (int i = 0; i < 10; ++i)
            v.Takt(sekunde);
        v.Takt(++sekunde); // the first send cycle sends the start-up "AN"
        leitung.gesendet.clear();
    }
    // Rows with nullptr have nothing to prepare, and calling an empty std::function would throw.
    if (f.vorher)
        f.vorher(leitung, v);
    int tick = 0;
    for (const Schritt& s : f.schritte)
        for (int i = 0; i < s.mal; ++i) {
            leitung.eingang += s.eingang;
            if (s.neue_sekunde)
                ++sekunde;
            ++tick;
            EXPECT_EQ(kurz(v.Takt(sekunde)), s.erwartet) << "tick " << tick;
        }
    std::vector<std::string> kommandos;
    for (const auto& r : leitung.gesendet) {
        // A frame has three characters before the command and three after it, so "AN" goes out as
        // 8 and 8 - 6 = 2 are cut out. Framing the result again and comparing checks the
        // characters around it as well.
        const std::string k = r.substr(3, r.size() - 6);
        EXPECT_EQ(Kommando_Rahmen(k), r);
        kommandos.push_back(k);
    }
    EXPECT_EQ(kommandos, f.gesendet);
}

// The case names contain blanks, which GoogleTest does not allow in test names, so the index is
// used: "Fall0" is the first row.
INSTANTIATE_TEST_SUITE_P(Faelle, Terminalverbindungstest, ::testing::ValuesIn(faelle),
                         [](const auto& info) { return "Fall" + std::to_string(info.index); });

TEST(Terminalverbindung, ReopensALostPortAfterFiveSecondsAndSetsIt)
{
    FakeSerialLine leitung;
    Terminalverbindung v(&leitung, "/dev/ttyUSB0");
    // i / 10 is 0 for ten ticks and 1 for the eleventh, which completes the start-up and the first
    // send cycle.
    for (int i = 0; i < 11; ++i)
        v.Takt(i / 10);
    leitung.weg = true;
    leitung.oeffnen_geht = false;
    // The fake notes the device name on each attempt to open, even a failed one, so the cleared
    // name shows when the link tries again.
    leitung.geraet.clear();
    v.Takt(1);
    EXPECT_FALSE(leitung.ist_offen) << "closed at once";
    // The closing tick, these 23 and the one after them make 25, and the attempt must come on the
    // last.
    for (int i = 0; i < 23; ++i)
        v.Takt(1);
    EXPECT_TRUE(leitung.geraet.empty());
    v.Takt(1);
    EXPECT_EQ(leitung.geraet, "/dev/ttyUSB0") << "first attempt after 25 ticks";
    leitung.oeffnen_geht = true;
    leitung.baud = 0;
    // The next attempt is due 25 ticks after the failed one and now succeeds. As baud was cleared,
    // 9600 proves that the port was also set again.
    for (int i = 0; i < 25; ++i)
        v.Takt(1);
    EXPECT_TRUE(leitung.ist_offen);
    EXPECT_EQ(leitung.baud, 9600);
}

// While the line check counts up, the tick still tells why a port that did
// not open is closed, so the screen need not hide the reason meanwhile.
TEST(Terminalverbindung, TheLineCheckCarriesTheReasonOfAPortThatDidNotOpen)
{
    const struct {
        const char* fall;
        bool oeffnen_geht;
        std::string grund;     // the line's reason for a failed open
        std::string erwartet;  // the text of every "lebt" from tick 11 on
    } faelle[] = {
        {"did not open", false, "Gerät nicht gefunden", "Gerät nicht gefunden"},
        {"opened", true, "", ""},
        {"did not open, the line tells no reason", false, "", ""},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        FakeSerialLine leitung;
        leitung.oeffnen_geht = f.oeffnen_geht;
        leitung.grund = f.grund;
        Terminalverbindung v(&leitung, "/dev/ttyUSB0");
        for (int i = 0; i < 10; ++i)
            v.Takt(0);
        // Ticks 11 to 41 are the 31 silent ticks allowed before the line is reported lost. tick /
        // 5 moves the second on after every five ticks.
        for (int tick = 11; tick <= 41; ++tick) {
            int lebt = 0;
            for (const auto& e : v.Takt(tick / 5))
                if (e.art == Verbindungsereignis::Lebt) {
                    ++lebt;
                    EXPECT_EQ(e.text, f.erwartet) << "tick " << tick;
                }
            // Without this count a tick that reported no "lebt" at all would pass, since the text
            // check above would not run.
            EXPECT_EQ(lebt, 1) << "tick " << tick;
        }
    }
}

TEST(Terminalverbindung, AStoreCommandNotYetSentIsDropped)
{
    // The store command has to go from whichever of the two fields holds it, while other commands
    // stay. "A0" and "AN" share its first letter, so a comparison of that letter alone would fail
    // the last row.
    const struct {
        const char* kommando;
        const char* sendefach;
        const char* kommando_danach;
        const char* sendefach_danach;
    } faelle[] = {
        {"ABS14.12.2026 13:05", "", "", ""},
        {"", "ABS14.12.2026 13:05", "", ""},
        {"A0", "AN", "A0", "AN"},
    };
    for (const auto& f : faelle) {
        // No tick runs in this test, so the link needs no line.
        Terminalverbindung v(nullptr, "");
        v.Kommando = f.kommando;
        v.Sendefach = f.sendefach;
        v.Speicherkommando_verwerfen();
        EXPECT_EQ(v.Kommando, f.kommando_danach) << f.kommando;
        EXPECT_EQ(v.Sendefach, f.sendefach_danach) << f.sendefach;
    }
}

TEST(Terminalverbindung, WithoutALineNothingIsSentOrRead)
{
    Terminalverbindung v(nullptr, "/dev/ttyUSB0");
    // i counts from 0, so the port is due at the 4th tick and "bereit" at the 9th, as in the
    // table. No reason follows "zu:", and the link becomes ready although nothing was opened.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(kurz(v.Takt(0)), i == 3 ? "zu:" : i == 8 ? "bereit" : "") << i;
    // Neither "da" nor "weg" appears without a line, yet the send cycle still runs and reports its
    // command.
    EXPECT_EQ(kurz(v.Takt(1)), "lebt zyklus senden:AN gelesen:0");
}

} // namespace
