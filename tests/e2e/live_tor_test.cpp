// A truck through the gate in real time: the program live against the
// simulated weighing terminal, the simulated I/O module (waage-einaus) and a
// local camera, all as separate processes. Weight rising with the beams
// broken, then free, the weighing, the barrier opening, driving off, the
// module lost. With WAAGE_BILDSCHIRMFOTOS set to a folder (and a display),
// the screen is taken at each step with ImageMagick's "import".
#include "../gui/fixture.h"
#include "gui/Unit_Haupt.h"
#include "gui/Unit_WSchein.h"
#include "platform/qt_serial_line.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Wraps one helper process. After starten() the first line is still waiting and is taken with
// erste_zeile(); this must happen before zeilen() or zuletzt(), which drain the output into
// ausgabe.
class Prozess {
public:
    QProcess p;
    QString ausgabe;
    bool starten(const QString& programm, const QStringList& argumente)
    {
        // Error output goes straight to the test's own, so standard output holds just the lines
        // that are parsed here.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(programm, argumente);
        // A complete first line is taken as the sign that the helper is ready; canReadLine()
        // leaves it in the buffer.
        return p.waitForStarted(5000) && QTest::qWaitFor([this] { return p.canReadLine(); }, 10000);
    }
    QString erste_zeile() { return QString::fromUtf8(p.readLine()).trimmed(); }
    void eingeben(const char* zeile)
    {
        p.write(zeile);
        p.write("\n");
    }
    // Everything printed so far, one line each.
    QStringList zeilen()
    {
        ausgabe += QString::fromUtf8(p.readAllStandardOutput());
        return ausgabe.split('\n', Qt::SkipEmptyParts);
    }
    // Compares with the newest "Spulen " line and ignores other output. After 01100000 and then
    // 10100000 only the second matches, so a state that has passed cannot satisfy a wait. Without
    // such a line it is false for the states asked for here.
    bool zuletzt(const QString& zeile)
    {
        const QStringList z = zeilen();
        QString letzte;
        for (const QString& s : z)
            if (s.startsWith(QStringLiteral("Spulen ")))
                letzte = s;
        return letzte == zeile;
    }
    ~Prozess()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(3000);
        }
    }
};

class LiveTor : public Fenstertest {
protected:
    QtSerialLine port;
    QTimer uhrwerk;
    // Numbers the pictures in the order they are taken, so the first is 01-leer.png.
    int foto = 0;

    void SetUp() override
    {
        schnittstelle = (dir / "waage-tty").string();
        echte_leitung = &port;
        uhr.zeit = QDateTime::currentDateTime();
        QObject::connect(&uhrwerk, &QTimer::timeout, [this] { uhr.zeit = QDateTime::currentDateTime(); });
        uhrwerk.start(50);
    }
    void TearDown() override
    {
        // A test that fails before starten() has no program, and haupt() must not be used then.
        if (programm)
            haupt().Timer1.stop();
    }
    bool warten(const std::function<bool()>& bedingung, int ms = 8000) { return QTest::qWaitFor(bedingung, ms); }
    // Does nothing unless the folder is set. Otherwise it lets the event loop run for painting,
    // then blocks until the external command has finished.
    void bildschirmfoto(const char* name)
    {
        const QString ordner = qEnvironmentVariable("WAAGE_BILDSCHIRMFOTOS");
        if (ordner.isEmpty())
            return;
        QTest::qWait(400); // painted
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           QStringLiteral("%1/%2-%3.png").arg(ordner).arg(++foto, 2, 10, QLatin1Char('0')).arg(QString::fromLatin1(name))});
    }
    // Reads the file afresh on each call, so a wait on it notices new entries.
    std::string journal() { return datei("Daten/Journal.txt"); }
};

TEST_F(LiveTor, EinLastwagenFaehrtAufWirdGewogenUndFaehrtAb)
{
    Prozess terminal, modul, kamera;
    ASSERT_TRUE(terminal.starten(QStringLiteral(WAAGE_TERMINAL),
                                 {QStringLiteral("--link"), QString::fromStdString(schnittstelle), QStringLiteral("--alibi"),
                                  QString::fromStdString((dir / "alibi.txt").string())}));
    // The device name is dropped: the program opens the link in schnittstelle instead.
    terminal.erste_zeile();
    terminal.eingeben("A 0");
    // Port 0 lets the system choose a free port, which the module reports in its first line.
    ASSERT_TRUE(modul.starten(QStringLiteral(WAAGE_EINAUS), {QStringLiteral("--port"), QStringLiteral("0")}));
    const QString bereit = modul.erste_zeile();
    // Takes the number after the last colon: a line ending in ":40123" gives 40123. Text that is
    // no number gives 0 and fails the check below.
    const int modulport = bereit.mid(bereit.lastIndexOf(':') + 1).toInt();
    ASSERT_GT(modulport, 0) << bereit.toStdString();

    // The camera's picture: a real JPEG.
    QImage bild(640, 480, QImage::Format_RGB32);
    bild.fill(QColor(90, 120, 150));
    {
        // The inner block ends the painter before the image is saved.
        QPainter maler(&bild);
        maler.fillRect(120, 220, 400, 160, QColor(200, 60, 40));
        maler.fillRect(420, 170, 120, 210, QColor(230, 230, 230));
        maler.setPen(Qt::white);
        maler.setFont(QFont(QStringLiteral("Arial"), 28));
        maler.drawText(QRect(0, 20, 640, 60), Qt::AlignCenter, QStringLiteral("Kamera Waage A"));
    }
    const QString foto = QString::fromStdString((dir / "foto.jpg").string());
    ASSERT_TRUE(bild.save(foto, "JPEG"));
    ASSERT_TRUE(kamera.starten(QStringLiteral("/usr/bin/python3"), {QStringLiteral(WAAGE_TESTDATEN "/kamera_server.py"), foto}));
    const QString kamerazeile = kamera.erste_zeile();
    // Everything after the first space is the port.
    const QString kameraport = kamerazeile.section(QLatin1Char(' '), 1);

    std::filesystem::create_directories(dir / "Daten");
    // Written before starten(), so the program finds it when it starts; the temporary stream is
    // closed at the end of the statement. The coil numbers are the positions in the "Spulen"
    // lines, counted from 0 at the left: 01100000 has coils 1 and 2 on, entry green and exit red.
    std::ofstream(dir / "Daten/Einstellungen.ini")
        << "[EinAus]\r\nAdresse=127.0.0.1\r\nPort=" << modulport
        << "\r\nEinfahrt_Rot=0\r\nEinfahrt_Gruen=1\r\nAusfahrt_Rot=2\r\nAusfahrt_Gruen=3\r\nSchranke=4\r\n"
           "A_Vorne_Frei=0\r\nA_Hinten_Frei=1\r\nBelegt_ab=500\r\n[Kamera]\r\nA_Url=http://127.0.0.1:"
        << kameraport.toStdString() << "/foto.jpg\r\nBenutzer=waage\r\nPasswort=geheim-nie-zeigen\r\n";

    starten();
    anmelden();
    haupt().show();
    haupt().Timer1.start();
    ASSERT_TRUE(warten([&] { return text("Label_GewichtA") == "      0 kg"; }, 10000));
    // Empty scale: entry green, exit red, barrier closed.
    ASSERT_TRUE(warten([&] { return modul.zuletzt(QStringLiteral("Spulen 01100000")); })) << modul.ausgabe.toStdString();
    EXPECT_EQ(c<QLabel>("Label_EinAus")->text(), QStringLiteral("Ein-/Ausgänge: bereit"));
    bildschirmfoto("leer");

    // A truck drives on: the weight rises while it crosses the beams.
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "HH-LK 420");
    klick("Button_KennzP");
    // The beams are broken before the weight rises, so the loaded scale is not seen with free
    // beams first.
    modul.eingeben("unterbrochen");
    terminal.eingeben("A 6000");
    // Coils 0 and 2: both lights are red while the truck is driving on.
    ASSERT_TRUE(warten([&] { return modul.zuletzt(QStringLiteral("Spulen 10100000")); })) << "entry red";
    ASSERT_TRUE(warten([&] { return !c("Button_wiegen")->isEnabled(); }));
    terminal.eingeben("A 18420");
    ASSERT_TRUE(warten([&] { return text("Label_GewichtA") == "  18420 kg"; }));
    EXPECT_NE(c<QLabel>("Label_EinAus")->text().indexOf(QStringLiteral("„wiegen“ gesperrt")), -1);
    bildschirmfoto("lichtschranke-unterbrochen");

    // Fully on: the beams are free again and "wiegen" can weigh.
    modul.eingeben("frei");
    // Free beams alone are not enough; the scale must also show standstill before the click.
    ASSERT_TRUE(warten([&] { return c("Button_wiegen")->isEnabled() && zu_sehen("Label_Still_A"); }));
    klick("Button_wiegen");
    ASSERT_TRUE(warten([&] { return zu_sehen("Button_Ja"); }));
    // Coils 0, 3 and 4: the entry stays red while the exit is green and the barrier open.
    ASSERT_TRUE(warten([&] { return modul.zuletzt(QStringLiteral("Spulen 10011000")); })) << "exit green, barrier open";
    // The picture comes from another process, so its journal entry is waited for instead of being
    // expected right after the weighing.
    ASSERT_TRUE(warten([&] { return journal().find("\tBild\t") != std::string::npos; }));
    bildschirmfoto("gewogen-schranke-offen");
    EXPECT_NE(journal().find(": SHA-256 "), std::string::npos) << journal();

    // It drives off: the barrier closes, the entry turns green.
    terminal.eingeben("A 0");
    // The question from the weighing is still unanswered here, so the lights and the barrier must
    // follow the weight while it is open.
    ASSERT_TRUE(warten([&] { return modul.zuletzt(QStringLiteral("Spulen 01100000")); }));

    // The module is gone: the window says so and goes on.
    modul.p.kill();
    modul.p.waitForFinished(3000);
    ASSERT_TRUE(warten([&] {
        // Compares just the beginning, because the reason in the brackets is not fixed by this
        // test.
        return c<QLabel>("Label_EinAus")->text().startsWith(QStringLiteral("Ein-/Ausgänge: nicht erreichbar ("));
    }));
    bildschirmfoto("modul-weg");

    // The archive shows the picture beside the ticket.
    klick("Button_nein");
    klick("Button_WScheine");
    auto& archiv = *programm->Form_WSchein;
    archiv.move(20, 40);
    ASSERT_TRUE(warten([&] { return archiv.Eintraege.rowCount() == 1; }));
    archiv.ui.ListBox_WScheineNamen->setCurrentIndex(archiv.Eintraege.index(0));
    // The label is looked up by name on each try and may not exist at first, hence the null check.
    ASSERT_TRUE(warten([&] {
        auto* b = archiv.findChild<QLabel*>(QStringLiteral("Image_Bild"));
        return b && !b->isHidden();
    }));
    bildschirmfoto("archiv-mit-bild");

    const std::string j = journal();
    // The camera's password from the settings must not appear in the journal.
    EXPECT_EQ(j.find("geheim-nie-zeigen"), std::string::npos);
    EXPECT_NE(j.find("Ampel/Schranke"), std::string::npos);
    // Each comparison adds 0 or 1; one weighing must leave exactly one picture.
    int jpgs = 0;
    for (const auto& e : fs::directory_iterator(dir / "Wiegescheine"))
        jpgs += e.path().extension() == ".jpg";
    EXPECT_EQ(jpgs, 1);
}

} // namespace
