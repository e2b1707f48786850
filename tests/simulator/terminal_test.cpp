// The simulated terminal as the gate hears it: its replies go through the
// gate's own frame parser.
#include "simulator/terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A terminal whose replies land in a pipe.
class Simulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Non-blocking, so that reading a silent terminal returns at once instead of hanging.
        ASSERT_EQ(::pipe2(rohr_, O_NONBLOCK), 0);
        // The terminal writes its replies to the descriptor in master; the test reads the other
        // end.
        t.master = rohr_[1];
    }
    void TearDown() override
    {
        ::close(rohr_[0]);
        ::close(rohr_[1]);
    }

    // Sends one command frame, with its BCC spoiled when asked, and returns
    // the payloads of the reply; "<BCC>" for a frame with a wrong BCC.
    std::vector<std::string> fragen(const std::string& kommando, bool bcc_gut = true)
    {
        std::string rahmen = Kommando_Rahmen(kommando);
        // The frame ends with BCC and EOT, so size - 2 is the BCC; flipping one bit is enough to
        // spoil it.
        if (!bcc_gut)
            rahmen[rahmen.size() - 2] ^= 0x20;
        // Each finished command is answered inside this loop, so the reply is already in the pipe
        // when it is read.
        for (const char c : rahmen)
            leser_.byte(c, [this](const std::string& k, bool gut) { t.kommando(k, gut); });
        std::string bytes(4096, '\0');
        const ssize_t n = ::read(rohr_[0], bytes.data(), bytes.size());
        // read gives -1 when nothing was sent; the empty string then yields no events.
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        // A new parser for each reply, because one that has seen EOT drops what follows until its
        // flag is cleared.
        Rahmenleser gate;
        std::vector<std::string> r;
        for (const Rahmenereignis& e : gate.lesen(bytes))
            r.push_back(e.art == Rahmenereignis::Antwort ? e.nutzlast : e.art == Rahmenereignis::BCC_Fehler ? "<BCC>" : "<EOT>");
        return r;
    }

    Terminal t;

private:
    int rohr_[2] = {-1, -1};
    Kommandoleser leser_;
};

using Antworten = std::vector<std::string>;

TEST_F(Simulator, WeighingIsStoredOnlyOnceTheLoadStandsStill)
{
    ASSERT_TRUE(Zeile_ausfuehren(t, "A 12340"));
    ASSERT_TRUE(Zeile_ausfuehren(t, "B 7820"));
    EXPECT_EQ(fragen("ABS14.12.2026 09:15"), (Antworten{"AU", "<EOT>"})) << "the load has just changed";
    // A weight reply after the change shows it moving, the next one still.
    EXPECT_EQ(fragen("S"), (Antworten{"AB0123405 ", "BB0078205", "<EOT>"}));
    EXPECT_EQ(fragen("S"), (Antworten{"AB0123405\"", "BB0078205", "<EOT>"}));
    // The two replies above have used up the movement, so the same command now stores. The refused
    // one took no number: counting starts at 00001.
    const Antworten gespeichert = fragen("ABS14.12.2026 09:15");
    ASSERT_EQ(gespeichert.size(), 2u);
    EXPECT_EQ(Waegedaten_pruefen(gespeichert[0].substr(2), true), Waegedatenfehler::keiner) << gespeichert[0];
    EXPECT_EQ(gespeichert[0], "AS  12340 kg00001");
    EXPECT_EQ(fragen("ABS14.12.2026 09:16").front(), "AS  12340 kg00002") << "the number counts on";
}

TEST_F(Simulator, ZeroingAndFaultsAsTheConsoleSetsThem)
{
    Zeile_ausfuehren(t, "A 500");
    // Takes the moving reply out of the way, so that the zeroing below finds the load still.
    fragen("S");
    EXPECT_EQ(fragen("A0"), (Antworten{"AB0000005#", "BB0000005", "<EOT>"})) << "zero and still";
    EXPECT_EQ(fragen("AN"), (Antworten{"AN", "<EOT>"}));
    EXPECT_EQ(fragen("S", false), (Antworten{"CC", "<EOT>"})) << "a command with a wrong BCC";
    Zeile_ausfuehren(t, "AF an");
    EXPECT_EQ(fragen("S"), (Antworten{"AF", "BB0000005", "<EOT>"}));
    Zeile_ausfuehren(t, "bcc an");
    EXPECT_EQ(fragen("AN"), (Antworten{"<BCC>", "<EOT>"}));
    // Switched off again, or the next reply would arrive with a wrong BCC too.
    Zeile_ausfuehren(t, "bcc aus");
    // Everything after the one blank is sent as it stands, including the second blank.
    Zeile_ausfuehren(t, "as  -12340 kg00017");
    EXPECT_EQ(fragen("ABS14.12.2026 09:15"), (Antworten{"AS -12340 kg00017", "<EOT>"})) << "an absurd reply on demand";
    Zeile_ausfuehren(t, "stumm an");
    EXPECT_EQ(fragen("S"), Antworten{});
}

TEST(SimulatorKonsole, LinesItUnderstandsAndLinesItRefuses)
{
    // Case does not matter for the scale letter: B above, b here. A weight has to be a plain
    // number of limited size, so 1e3 and 1000000 are refused. spaet takes fractions but neither -1
    // nor 3601.
    const struct {
        const char* zeile;
        bool verstanden;
    } faelle[] = {
        {"", true},           {"A 12340", true},      {"b -20", true},          {"A 1e3", false},
        {"A 1000000", false}, {"A", false},           {"AF an", true},          {"CC 1", true},
        {"teilen aus", true}, {"AF vielleicht", false}, {"spaet 1.5", true},    {"spaet 3601", false},
        {"spaet -1", false},  {"as", true},           {"schicke", false},       {"waage an", false},
    };
    for (const auto& f : faelle) {
        Terminal t;
        EXPECT_EQ(Zeile_ausfuehren(t, f.zeile), f.verstanden) << f.zeile;
    }
    Terminal t;
    Zeile_ausfuehren(t, "ende");
    EXPECT_TRUE(t.ende);
}

} // namespace
