// The alibi read-back against the simulated terminal on a pseudo-terminal:
// the program's serial adapter asks, waage-terminal answers from its memory file.
#include "platform/qt_serial_line.h"
#include "scale/terminal_protocol.h"
#include "tickets/ticket_file.h"
#include "weighing/alibi_pruefung.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One short step of waiting: Qt handles pending events, among them those of the serial port and
// the process, then the thread sleeps half a millisecond so that polling does not take a whole
// core.
const auto warten = [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QThread::usleep(500);
};

class Alibirueckgabe : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QProcess terminal;
    QtSerialLine port;

    void starten()
    {
        terminal.setProgram(QStringLiteral(WAAGE_TERMINAL));
        // The memory file lies in the fixture's folder, so a second starten() within the same test
        // finds the records of the first.
        terminal.setArguments({QStringLiteral("--alibi"), dir.filePath(QStringLiteral("alibi.txt")),
                               QStringLiteral("--alibi-plaetze"), QStringLiteral("2")});
        terminal.start();
        ASSERT_TRUE(terminal.waitForStarted(5000));
        // The terminal's first output line is the path of its pseudo-terminal; the port cannot be
        // opened before it is there.
        ASSERT_TRUE(QTest::qWaitFor([this] { return terminal.canReadLine(); }, 5000));
        const std::string geraet = terminal.readLine().trimmed().toStdString();
        ASSERT_TRUE(port.oeffnen(geraet));
        port.einstellen(9600); // a pseudo-terminal may refuse the parity; the frames pass all the same
    }
    void beenden()
    {
        // Closes the port before the terminal is told to end, and waits for the exit, so that
        // starten() can be called again on the same objects.
        port.schliessen();
        terminal.write("ende\n");
        terminal.waitForFinished(3000);
    }
    void TearDown() override
    {
        // Ends a terminal that the test has left running.
        if (terminal.state() != QProcess::NotRunning) {
            terminal.kill();
            terminal.waitForFinished(3000);
        }
    }
    // The reply to one command, by its code.
    std::string fragen(const std::string& kommando, const std::string& code)
    {
        port.senden(Kommando_Rahmen(kommando));
        // Lives outside the polling step, so a frame that arrives in two reads is still put
        // together.
        Rahmenleser leser;
        std::string antwort;
        QTest::qWaitFor([&] {
            warten();
            const std::string b = port.lesen(4096);
            for (std::size_t i = 0; i < b.size(); ++i) {
                for (const auto& e : leser.lesen(std::string_view(b).substr(i, 1)))
                    if (e.art == Rahmenereignis::Antwort && e.nutzlast.rfind(code, 0) == 0)
                        antwort = e.nutzlast.substr(code.size());
                leser.ende_loeschen();
            }
            // Waiting goes on until something follows the code. If nothing has come after 5 s, the
            // caller gets an empty string.
            return !antwort.empty();
        }, 5000);
        return antwort;
    }
    // A weighing stored by the terminal on A: its "AS" data (weight text and number).
    std::string wiegen(long kg, const std::string& stempel)
    {
        terminal.write(("A " + std::to_string(kg) + "\n").c_str());
        terminal.waitForBytesWritten(1000);
        // Gives the terminal time to take the new weight from its input before the first query.
        QTest::qWait(100);
        fragen("S", "AB");
        fragen("S", "AB"); // standing still now
        return fragen("ABS" + stempel, "AS");
    }
    // Puts the weighing line into a ticket as its sixth line and has it checked; the lookup passed
    // along asks the terminal for the record with the ticket's number and waits at most
    // wartezeit_ms.
    Scheinpruefung pruefen(const std::string& zeile, int wartezeit_ms = 2000)
    {
        Wiegeschein s = Wiegeschein_aus_Zeilen({"HH-AB 1", "", "", "", "", zeile});
        s.name = "test.txt";
        return Schein_pruefen(s, [&](const std::string& nr) {
            return Alibi_abfragen(port, Alibiformat{}, nr, wartezeit_ms, warten);
        });
    }
};

TEST_F(Alibirueckgabe, TicketsAgreeDifferOrAreNotHeldAndTheMemorySurvivesARestart)
{
    starten();
    const std::string stempel = "18.12.2026 10:15";
    const std::string erste = wiegen(12340, stempel);
    // 10 characters of weight text and 5 digits of record number; the substr calls below rely on
    // this split.
    ASSERT_EQ(erste.size(), 15u);
    const std::string zeile = Waegezeile(stempel, erste, 'A');
    // A ticket edited by hand: the same line with another weight.
    std::string bearbeitet = zeile;
    // Five digits for five, so the columns of the line stay in place and only the weight differs.
    bearbeitet.replace(bearbeitet.find("12340"), 5, "12360");
    // Without its last 5 characters the data holds no record number, so there is nothing to ask
    // the terminal for.
    const std::string ohne_nummer = Waegezeile(stempel, erste.substr(0, 10), 'A');

    struct Fall {
        const char* was;
        std::string zeile;
        Pruefstand stand;
        const char* text;
    };
    const Fall faelle[] = {
        {"agrees", zeile, Pruefstand::stimmt, "stimmt \xFC" "berein"},
        {"weight edited", bearbeitet, Pruefstand::weicht_ab, "weicht ab: Gewicht 12360 kg statt 12340 kg"},
        {"simulated", ohne_nummer, Pruefstand::nicht_pruefbar, "ohne Alibinummer \x96 nicht pr\xFC" "fbar"},
    };
    for (const Fall& f : faelle) {
        const Scheinpruefung p = pruefen(f.zeile);
        EXPECT_EQ(p.stand, f.stand) << f.was;
        EXPECT_NE(p.text.find(f.text), std::string::npos) << f.was << ": " << p.text;
        // stimmt() must not be true for a ticket whose state is anything but agreement.
        EXPECT_FALSE(f.stand != Pruefstand::stimmt && p.stimmt()) << f.was;
    }

    // Restarted on the same file: the number goes on and the old weighing is still there.
    beenden();
    starten();
    EXPECT_EQ(pruefen(zeile).stand, Pruefstand::stimmt);
    const std::string zweite = wiegen(8000, "18.12.2026 10:20");
    // Counts on from 00001 of the first run, which shows that the number was taken from the memory
    // file.
    EXPECT_EQ(zweite.substr(10), "00002");
    // Two places: the third weighing pushes the first out of the memory.
    wiegen(9000, "18.12.2026 10:25");
    const Scheinpruefung weg = pruefen(zeile);
    // A record that was pushed out counts as a difference, not as a missing answer: the terminal
    // did reply.
    EXPECT_EQ(weg.stand, Pruefstand::weicht_ab);
    EXPECT_NE(weg.text.find("Nummer 00001 ist nicht (mehr) im Alibispeicher"), std::string::npos) << weg.text;
}

TEST_F(Alibirueckgabe, ASilentTerminalIsToldAfterABoundedWaitAndNeverAgrees)
{
    starten();
    // The weighing comes before the silence, because wiegen() itself needs replies.
    const std::string daten = wiegen(5000, "18.12.2026 11:00");
    terminal.write("stumm an\n");
    terminal.waitForBytesWritten(1000);
    QTest::qWait(100);
    // The wait runs out in full here, hence 300 ms instead of the usual 2000.
    const Scheinpruefung p = pruefen(Waegezeile("18.12.2026 11:00", daten, 'A'), 300);
    EXPECT_EQ(p.stand, Pruefstand::keine_antwort);
    EXPECT_NE(p.text.find("keine Antwort vom W\xE4geterminal"), std::string::npos) << p.text;
}

} // namespace
