// The program's real serial adapter on a pseudo-terminal against the
// simulated weighing terminal, in real time.
#include "../gui/fixture.h"

#include "platform/qt_serial_line.h"

#include <QComboBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

namespace fs = std::filesystem;

// Runs the simulated terminal as a child process tied to this object's lifetime: destroying it
// takes the device away, which the first test does on purpose halfway through.
class Terminal {
public:
    QProcess prozess;
    std::string geraet;

    // Returns true once the process runs and has printed a path under /dev/. It gives up after 5
    // seconds without a start and after another 5 without a complete first line.
    bool starten(const fs::path& link)
    {
        prozess.setProgram(QStringLiteral(WAAGE_TERMINAL));
        // The alibi memory beside the link: each test's terminal starts from number 00001.
        prozess.setArguments({QStringLiteral("--link"), QString::fromStdString(link.string()), QStringLiteral("--alibi"),
                              QString::fromStdString((link.parent_path() / "alibi.txt").string())});
        prozess.start();
        if (!prozess.waitForStarted(5000))
            return false;
        // The first line names the device.
        if (!QTest::qWaitFor([this] { return prozess.canReadLine(); }, 5000))
            return false;
        // Taking the first line out here keeps it from turning up among the commands in
        // kommandos().
        geraet = prozess.readLine().trimmed().toStdString();
        return geraet.rfind("/dev/", 0) == 0;
    }
    // Returns without waiting for the terminal to react, so callers wait for the effect on a label
    // before they go on.
    void eingeben(const char* zeile)
    {
        prozess.write(zeile);
        prozess.write("\n");
    }
    // The commands it printed so far.
    QStringList kommandos()
    {
        // Reading drains the process's buffer, so the text is collected in empfangen and a command
        // seen once is still found by later calls. Splitting the whole text again also joins a
        // line that arrived in two pieces.
        empfangen += QString::fromLatin1(prozess.readAllStandardOutput());
        return empfangen.split('\n', Qt::SkipEmptyParts);
    }
    ~Terminal()
    {
        if (prozess.state() != QProcess::NotRunning) {
            // Asks the process to end by itself and gives it up to 3 seconds, so that the next
            // terminal can be started under the same link.
            prozess.terminate();
            prozess.waitForFinished(3000);
        }
    }

private:
    QString empfangen;
};

class LiveEndeZuEnde : public Fenstertest {
protected:
    QtSerialLine port;
    QTimer uhrwerk;
    fs::path link;

    // The path and the real line have to be set before the test calls starten(), which is why the
    // program is not started here.
    void SetUp() override
    {
        link = dir / "waage-tty";
        schnittstelle = link.string();
        echte_leitung = &port;
        // The clock runs in real time, so the send cycle comes once a second.
        uhr.zeit = QDateTime::currentDateTime();
        QObject::connect(&uhrwerk, &QTimer::timeout, [this] { uhr.zeit = QDateTime::currentDateTime(); });
        uhrwerk.start(50);
    }
    void TearDown() override
    {
        // Stops the cycle while port still exists: as a member of this class it is destroyed
        // before the base class part.
        haupt().Timer1.stop();
    }
    // Runs the event loop while it waits, so timers, the serial line and the child process make
    // progress. It returns as soon as the condition holds and gives false after ms milliseconds.
    bool warten(const std::function<bool()>& bedingung, int ms)
    {
        return QTest::qWaitFor(bedingung, ms);
    }
    // Returns the content of the first ticket whose file name contains the kind in brackets, such
    // as " (1) " for '1', or an empty string if there is none. The directory order is unspecified,
    // so the result is definite with one ticket of each kind.
    std::string schein(char art)
    {
        for (const auto& e : fs::directory_iterator(dir / "Wiegescheine"))
            if (e.path().filename().string().find(std::string(" (") + art + ") ") != std::string::npos)
                return datei_lesen(e.path());
        return {};
    }
};

TEST_F(LiveEndeZuEnde, WeighsInAndOutAndSurvivesARestartOfTheTerminal)
{
    auto terminal = std::make_unique<Terminal>();
    ASSERT_TRUE(terminal->starten(link));
    terminal->eingeben("A 12340");
    terminal->eingeben("B 7820");
    starten();
    anmelden();
    haupt().Timer1.start();

    // The number is right-aligned in seven characters: two spaces before 12340, three before 7820,
    // six before 0.
    ASSERT_TRUE(warten([&] { return text("Label_GewichtA") == "  12340 kg" && text("Label_GewichtB") == "   7820 kg"; },
                       10000))
        << text("Label_GewichtA").toStdString();
    EXPECT_FALSE(zu_sehen("Label_ComFehlerA"));
    EXPECT_FALSE(zu_sehen("Label_ComFehlerB"));
    EXPECT_TRUE(terminal->kommandos().contains("AN"));
    EXPECT_TRUE(terminal->kommandos().contains("S"));

    // Zeroing scale B through the terminal.
    klick("Button_Null_B");
    ASSERT_TRUE(warten([&] { return text("Label_GewichtB") == "      0 kg"; }, 5000));
    EXPECT_TRUE(terminal->kommandos().contains("B0"));

    // First weighing: the terminal stores it and answers with its number.
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "HH-WT 42");
    klick("Button_KennzP");
    ASSERT_TRUE(warten([&] { return zu_sehen("Label_Still_A"); }, 5000));
    klick("Button_wiegen");
    ASSERT_TRUE(warten([&] { return zu_sehen("Button_Ja"); }, 5000));
    // Copied now because the second weighing puts a new value into Waegestempel, while the first
    // line is needed again for the second ticket.
    const std::string stempel = haupt().Waegestempel;
    EXPECT_TRUE(terminal->kommandos().contains(QString::fromStdString("ABS" + stempel)));
    // On the ticket the weight takes ten characters: five spaces before 12340, six before 5000
    // further down.
    const std::string erste = stempel + "     12340 kg (A00001)";
    EXPECT_EQ(schein('1'), "HH-WT 42\r\n- unbekannt -\r\n- unbekannt -\r\n- unbekannt -\r\nFahrt von  nach \r\n"
                               + erste + "\r\n");
    klick("Button_nein");

    // The terminal goes away with its device: the line is closed, opening it
    // again fails, and scale A's label says which device and why.
    terminal.reset();
    ASSERT_TRUE(warten([&] { return zu_sehen("Label_ComFehlerA"); }, 10000));
    // The message names the path the program was given, that is the link, not the device path the
    // terminal printed.
    const QString geraet = QString::fromStdString(link.string());
    EXPECT_EQ(text("Label_ComFehlerA"), QStringLiteral("Schnittstelle %1:\nGerät nicht gefunden").arg(geraet))
        << text("Label_ComFehlerA").toStdString();
    EXPECT_EQ(text("Label_ComFehlerB"), "Kommunikationsfehler");
    EXPECT_EQ(text("Label_GewichtA"), "  ????? kg") << "no weight of a line that is gone";

    // Started again under the same path: the weights come back by themselves.
    terminal = std::make_unique<Terminal>();
    ASSERT_TRUE(terminal->starten(link));
    // Only scale A gets a weight this time; the error on scale B has to disappear as well, because
    // both share the line.
    terminal->eingeben("A 5000");
    ASSERT_TRUE(warten([&] { return text("Label_GewichtA") == "   5000 kg" && !zu_sehen("Label_ComFehlerA"); }, 15000))
        << text("Label_GewichtA").toStdString();
    EXPECT_FALSE(zu_sehen("Label_ComFehlerB"));

    // Second weighing: the restarted terminal goes on with the numbers of its alibi memory.
    klick("Button_Zweitw");
    c<QComboBox>("ComboBox_KennZ")->setEditText(QStringLiteral("HH-WT 42"));
    ASSERT_TRUE(warten([&] { return zu_sehen("Label_Still_A") && c("Button_wiegen")->isEnabled(); }, 5000));
    klick("Button_wiegen");
    ASSERT_TRUE(warten([&] { return zu_sehen("Label_NettoGew"); }, 5000));
    // 12340 - 5000 = 7340, right-aligned in six characters.
    EXPECT_EQ(text("Label_NettoGew"), "  7340 kg E");
    const std::string zweite = haupt().Waegestempel + "      5000 kg (A00002)";
    const std::string s2 = schein('2');
    // The second ticket repeats the first weighing's line unchanged, directly followed by the new
    // one.
    EXPECT_NE(s2.find(erste + "\r\n" + zweite + "\r\n"), std::string::npos) << s2;
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
}

// Stores an empty weight of 14980 kg as tare, then weighs the same vehicle loaded at 38460 kg, so
// that a single weighing yields the net weight.
TEST_F(LiveEndeZuEnde, StoredTareAndOnePassVisitTakeTheTerminalsNumbers)
{
    Terminal terminal;
    ASSERT_TRUE(terminal.starten(link));
    terminal.eingeben("A 14980");
    starten();
    anmelden();
    haupt().Timer1.start();
    ASSERT_TRUE(warten([&] { return text("Label_GewichtA") == "  14980 kg"; }, 10000));

    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "HH-PT 1");
    klick("Button_KennzP");
    ASSERT_TRUE(warten([&] { return zu_sehen("Label_Still_A") && zu_sehen("Button_Tara"); }, 5000));
    klick("Button_Tara");
    ASSERT_TRUE(warten([&] { return fs::exists(dir / "Daten/Tara.txt"); }, 5000));
    // Storing the tare uses up alibi number 00001, so the loaded weighing below gets 00002.
    const std::string tara = haupt().Waegestempel + "     14980 kg (A00001)";
    EXPECT_EQ(datei("Daten/Tara.txt"), "HH-PT 1\t" + tara + "\tAdmin\r\n");
    // The form has to be back at its start before the next visit is entered, or the clicks below
    // would meet the old one.
    ASSERT_TRUE(warten([&] { return zu_sehen("Button_Erstw") && !zu_sehen("Button_Tara"); }, 5000));

    terminal.eingeben("A 38460");
    ASSERT_TRUE(warten([&] { return text("Label_GewichtA") == "  38460 kg"; }, 5000));
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "HH-PT 1");
    klick("Button_KennzP");
    ASSERT_TRUE(warten([&] { return zu_sehen("Label_Still_A"); }, 5000));
    klick("Button_wiegen"); // the question says yes: one pass
    ASSERT_TRUE(warten([&] { return zu_sehen("Label_NettoGew"); }, 5000));
    // 38460 - 14980 = 23480.
    EXPECT_EQ(text("Label_NettoGew"), " 23480 kg E");
    const std::string s2 = schein('2');
    // The stored tare stands in for the first weighing, with its old stamp and number and " PT"
    // appended. Waegestempel by now belongs to the loaded weighing.
    EXPECT_NE(s2.find(tara + " PT\r\n" + haupt().Waegestempel + "     38460 kg (A00002)\r\n"), std::string::npos)
        << s2;
    // One pass writes no first ticket; schein() returns an empty string when it finds no file.
    EXPECT_TRUE(schein('1').empty());
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
}

} // namespace
