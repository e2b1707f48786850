// The gate's devices against real peers: the Modbus adapter against a
// pymodbus server playing the I/O module, the camera against a local HTTP
// server (a good JPEG, one behind a password, one that hangs, one of 50 MB,
// one that is no JPEG). Both peers are started here on free ports. At the
// end both come out of the device module as the program loads it.
#include "platform/geraete_laden.h"
#include "platform/kamera_http.h"
#include "platform/modbus_einaus.h"

#include "modulserver.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Keeps the latest report of each kind from an I/O module. erreichbar stays empty until the first
// state report, which lets a test tell "nothing said yet" from "not reachable".
struct Beobachter {
    std::optional<bool> erreichbar;
    std::string grund;
    std::vector<bool> eingaenge;
    int geschrieben = 0;
    // The callbacks capture this, so the observer must stay at its address for as long as events
    // are processed. The tests attach it before they run the event loop, so the first report
    // already finds its callback.
    void an(EinAusModul& m)
    {
        m.bei_zustand = [this](bool da, const std::string& g) {
            erreichbar = da;
            grund = g;
        };
        m.bei_eingaengen = [this](const std::vector<bool>& w) { eingaenge = w; };
        m.bei_geschrieben = [this](const Spulen&) { ++geschrieben; };
    }
};

// Describes a module with inputs 0 and 1 and a safe state in which coils 0 and 2 are on and 1, 3
// and 4 are off. The peers print that as "101" followed by zeros, the text the tests look for.
EinAus_Ort ort_auf(quint16 port)
{
    EinAus_Ort o;
    o.adresse = "127.0.0.1";
    o.port = port;
    o.eingaenge = {0, 1};
    o.sicher = {Spulen{{0, true}, {1, false}, {2, true}, {3, false}, {4, false}}};
    return o;
}

// An answer limit of 300 ms and pauses of 100 to 400 ms are far below the 10 s the tests allow for
// a change of state, so several attempts fit into one wait.
Modbus_Zeiten schnell()
{
    Modbus_Zeiten z;
    z.antwort = std::chrono::milliseconds(300);
    z.erste_pause = std::chrono::milliseconds(100);
    z.laengste_pause = std::chrono::milliseconds(400);
    return z;
}

// Follows one adapter through a whole life: safe state, a write, an input change, the loss of the
// server and its return on the same port.
TEST(Modbusmodul, SchaltetLiestUndKommtSicherZurueck)
{
    if (!pymodbus_da())
        GTEST_SKIP() << "python3-pymodbus fehlt: kein Modbus-Server für diesen Test";
    const quint16 port = freier_port();
    auto server = std::make_unique<Modulserver>(port);
    auto modul = Modbus_EinAus(ort_auf(port), schnell());
    Beobachter b;
    b.an(*modul);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == true; }, 10000));
    // Asked right after the wait without waiting again: the safe state must already be written
    // when the adapter reports the module as reachable.
    EXPECT_EQ(server->spulen(), "co 1010000000000000") << "safe state first";
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.eingaenge.size() == 2; }, 5000));
    EXPECT_EQ(b.eingaenge, (std::vector<bool>{true, true}));

    // Names coils 0 and 1 only. Coil 2 keeps its value from the safe state, so 1010... becomes
    // 0110... and not 0100...
    modul->setzen({Spulen{{0, false}, {1, true}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->spulen() == "co 0110000000000000"; }, 5000));
    // Writing the safe state counts as a report too, so this write brings the number to 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.geschrieben >= 2; }, 5000)) << "the write is reported";

    EXPECT_EQ(server->befehl("di 1 0"), "ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.eingaenge == std::vector<bool>{true, false}; }, 5000));

    // The module goes: reported with its reason; back, it starts safe again.
    server->stoppen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == false; }, 10000));
    EXPECT_FALSE(b.grund.empty());
    server->starten();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == true; }, 10000));
    EXPECT_EQ(server->spulen(), "co 1010000000000000");
    // Nothing wanted before the loss comes back on its own.
    QTest::qWait(400);
    // The 400 ms before this check equal the longest pause in schnell(), which gives a late repeat
    // of the earlier 0110... time to show.
    EXPECT_EQ(server->spulen(), "co 1010000000000000");
}

// The connection works here, but the server answers the read with a Modbus exception. The adapter
// has to report that as an outage with its own reason instead of passing on input values.
TEST(Modbusmodul, AusnahmeDesModulsIstEinFehler)
{
    if (!pymodbus_da())
        GTEST_SKIP() << "python3-pymodbus fehlt: kein Modbus-Server für diesen Test";
    const quint16 port = freier_port();
    Modulserver server(port);
    EinAus_Ort o = ort_auf(port);
    o.eingaenge = {500}; // beyond the module's inputs
    auto modul = Modbus_EinAus(o, schnell());
    Beobachter b;
    b.an(*modul);
    // An empty optional is not equal to false, so this waits for a real report and cannot pass
    // before the adapter has said anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == false && !b.grund.empty(); }, 10000));
    EXPECT_NE(b.grund.find("Ausnahme des Moduls"), std::string::npos) << b.grund;
}

// On the local machine a port without a listener refuses the connection, so the reason is a
// refusal and not a time-out.
TEST(Modbusmodul, NiemandDaGibtGrundUndWartet)
{
    const quint16 port = freier_port(); // nobody listens there
    auto modul = Modbus_EinAus(ort_auf(port), schnell());
    Beobachter b;
    b.an(*modul);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar.has_value(); }, 10000));
    EXPECT_FALSE(*b.erreichbar);
    EXPECT_EQ(b.grund, "Verbindung abgelehnt");
    // Setting while it is gone never waits and is not lost.
    modul->setzen({Spulen{{4, true}}});
}

// ---------------------------------------------------------------- camera

class Kameraserver {
public:
    // Starts the script and reads its first line, "bereit" and a port number, because the script
    // tells its port itself. If no such line comes within 10 s, port stays 0.
    Kameraserver()
    {
        // The script's errors go to the stderr of the test run, which keeps them out of the output
        // parsed below.
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.start(QString::fromLatin1(kPython), {QStringLiteral(WAAGE_TESTDATEN "/kamera_server.py")});
        QDeadlineTimer frist(10000);
        // Output can arrive in pieces, so a single wait is not enough; the loop goes on until a
        // whole line is there. The slices of 100 ms let it look at the deadline in between.
        while (!p_.canReadLine() && !frist.hasExpired())
            p_.waitForReadyRead(100);
        const QList<QByteArray> teile = p_.readLine().trimmed().split(' ');
        if (teile.size() == 2 && teile[0] == "bereit")
            port = teile[1].toUShort();
    }
    // Waits after the kill, so that the QProcess is not destroyed while its process still runs.
    ~Kameraserver()
    {
        p_.kill();
        p_.waitForFinished(5000);
    }
    std::string url(const char* pfad) const { return "http://127.0.0.1:" + std::to_string(port) + pfad; }
    quint16 port = 0;

private:
    QProcess p_;
};

struct Bild {
    bool fertig = false;
    std::string jpeg, fehler;
};

// Turns the camera's callback into a plain call: starts the request, then runs the event loop
// until the answer comes or 20 s have passed. The result is shared with the callback, since after
// a time-out this function returns while the request may still be open, and a late answer must
// find memory that still exists. A time-out marks the test as failed and returns an unfinished
// Bild.
Bild holen(Kamera& k, const Kamera_Auftrag& a)
{
    auto b = std::make_shared<Bild>();
    k.holen(a, [b](const std::string& jpeg, const std::string& fehler) {
        b->fertig = true;
        b->jpeg = jpeg;
        b->fehler = fehler;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->fertig; }, 20000)) << a.url;
    return *b;
}

TEST(Kamera, HoltJpegUndLehntAllesAndereAb)
{
    Kameraserver server;
    ASSERT_NE(server.port, 0);
    auto kamera = Kamera_Http();
    struct Fall {
        const char* pfad;
        const char* fehler; // empty: a picture
    };
    const Fall faelle[] = {
        {"/bild.jpg", ""},
        {"/kein_jpeg", "Antwort ist kein JPEG"},
        {"/gross", "Bild größer als 10 MB"},
        {"/haengt", "keine Antwort in 1.5 s"},
        {"/fehlt", "HTTP 404"},
        {"/geschuetzt", "Anmeldung abgelehnt"},
    };
    // One camera object serves the six requests in turn, so the refused, oversized or hanging
    // answer of one row must not disturb the next.
    for (const Fall& f : faelle) {
        Kamera_Auftrag a;
        a.url = server.url(f.pfad);
        // The limit appears in the expected text as "1.5 s". It has to stay well below the 20 s
        // that holen() waits, or the hanging row would end there instead.
        a.zeitlimit_ms = 1500;
        const Bild b = holen(*kamera, a);
        EXPECT_EQ(b.fehler, f.fehler) << f.pfad;
        if (!*f.fehler) {
            ASSERT_GE(b.jpeg.size(), 4u);
            // A JPEG begins with the bytes FF D8.
            EXPECT_EQ(b.jpeg.substr(0, 2), "\xFF\xD8");
        } else {
            EXPECT_TRUE(b.jpeg.empty()) << f.pfad;
        }
    }
}

TEST(Kamera, AnmeldungAusDenEinstellungen)
{
    Kameraserver server;
    auto kamera = Kamera_Http();
    Kamera_Auftrag a;
    // The table above asks for the same path without a login and is refused, so success here comes
    // from the user name and password.
    a.url = server.url("/geschuetzt");
    a.benutzer = "cam";
    a.passwort = "geheim";
    const Bild b = holen(*kamera, a);
    EXPECT_EQ(b.fehler, "");
    EXPECT_FALSE(b.jpeg.empty());
    a.passwort = "falsch";
    auto neu = Kamera_Http(); // new settings come with a new station start
    EXPECT_EQ(holen(*neu, a).fehler, "Anmeldung abgelehnt");
}

TEST(Kamera, NiemandDa)
{
    auto kamera = Kamera_Http();
    Kamera_Auftrag a;
    a.url = "http://127.0.0.1:" + std::to_string(freier_port()) + "/bild.jpg";
    EXPECT_EQ(holen(*kamera, a).fehler, "Verbindung abgelehnt");
}

} // namespace

// ---------------------------------------------------------------- the simulated module

namespace {

// Runs the simulated I/O module as a child process, with commands on its stdin and state lines on
// its stdout. zeile() blocks without running the event loop, so it suits lines the program prints
// by itself, such as those at its start. Lines that follow from the adapter's work need
// warte_auf(), which keeps the loop going so that the adapter in this process can do that work.
class Simulator {
public:
    Simulator()
    {
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 leaves the choice of a free port to the program, which names it in its first
        // line.
        p_.start(QStringLiteral(WAAGE_EINAUS), {QStringLiteral("--port"), QStringLiteral("0")});
        const std::string z = zeile();
        // rfind with position 0 tests only the start of the text. The prefix has 17 characters, so
        // substr(17) leaves the port number. With another line, or none, port stays 0 and the
        // tests stop.
        if (z.rfind("bereit 127.0.0.1:", 0) == 0)
            port = static_cast<quint16>(std::stoi(z.substr(17)));
    }
    // Asks the program to end on its own and kills it only if it is still running after 3 s.
    ~Simulator()
    {
        p_.write("ende\n");
        if (!p_.waitForFinished(3000))
            p_.kill();
    }
    void schreiben(const char* z) { p_.write(z); }
    // The next line on its stdout ("" after 5 s).
    std::string zeile()
    {
        QDeadlineTimer frist(5000);
        while (!p_.canReadLine() && !frist.hasExpired())
            p_.waitForReadyRead(50);
        return p_.readLine().trimmed().toStdString();
    }
    // Waits for a line; processes the event loop meanwhile.
    bool warte_auf(const std::string& erwartet)
    {
        return QTest::qWaitFor(
            [&] {
                // Lines that do not match are read and dropped. States in between therefore pass
                // unchecked, and a line skipped here is gone for a later call.
                while (p_.canReadLine())
                    if (p_.readLine().trimmed().toStdString() == erwartet)
                        return true;
                return false;
            },
            5000);
    }
    quint16 port = 0;

private:
    QProcess p_;
};

TEST(Einausmodul, SimulatorSpieltDasModul)
{
    Simulator sim;
    ASSERT_NE(sim.port, 0);
    // The program reports its eight coils once at the start, all off. Taking that line first shows
    // that the safe state seen later was written by the adapter.
    EXPECT_EQ(sim.zeile(), "Spulen 00000000");
    auto modul = Modbus_EinAus(ort_auf(sim.port), schnell());
    Beobachter b;
    b.an(*modul);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == true; }, 10000));
    EXPECT_TRUE(sim.warte_auf("Spulen 10100000")) << "safe state first";
    modul->setzen({Spulen{{0, false}, {1, true}}});
    EXPECT_TRUE(sim.warte_auf("Spulen 01100000"));
    // Input 0 goes off and input 1 stays on, hence {false, true}.
    sim.schreiben("e 0 0\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.eingaenge == std::vector<bool>{false, true}; }, 5000));
    sim.schreiben("ausnahme an\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == false; }, 10000));
    EXPECT_NE(b.grund.find("Ausnahme des Moduls"), std::string::npos) << b.grund;
    sim.schreiben("ausnahme aus\n");
    // The test makes no call to reconnect; the adapter has to find out by itself that the module
    // answers properly again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == true; }, 10000));
    // A module that hangs is a fault as well, within the time-out.
    sim.schreiben("stumm an\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == false; }, 10000));
    // The text sets a silent module apart from a refused connection and from an exception. It is
    // due once the answer limit from schnell() has run out.
    EXPECT_EQ(b.grund, "keine Antwort");
}

} // namespace

// ---------------------------------------------------------------- the device module

namespace {

// Repeats the checks from above with objects built by the loaded module: bauer.einaus and
// bauer.kamera stand in for Modbus_EinAus and Kamera_Http. No times are passed, so those of
// schnell() do not apply here.
TEST(Geraetemodul, GeladenSchaltetDasModulUndHoltDasBild)
{
    Simulator sim;
    ASSERT_NE(sim.port, 0);
    EXPECT_EQ(sim.zeile(), "Spulen 00000000");
    Kameraserver server;
    ASSERT_NE(server.port, 0);
    // The first place that exists is taken.
    const Geraete_Bauer bauer =
        Geraete_aus_Modul({QDir::tempPath() + QStringLiteral("/gibt-es-nicht/waage-geraete.so"),
                           QStringLiteral(WAAGE_GERAETEMODUL)});
    auto modul = bauer.einaus(ort_auf(sim.port));
    Beobachter b;
    b.an(*modul);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar == true; }, 10000)) << b.grund;
    EXPECT_TRUE(sim.warte_auf("Spulen 10100000")) << "safe state first";
    modul->setzen({Spulen{{0, false}, {1, true}}});
    EXPECT_TRUE(sim.warte_auf("Spulen 01100000"));

    auto kamera = bauer.kamera();
    Kamera_Auftrag a;
    a.url = server.url("/bild.jpg");
    const Bild bild = holen(*kamera, a);
    EXPECT_EQ(bild.fehler, "");
    EXPECT_EQ(bild.jpeg.substr(0, 2), "\xFF\xD8");
}

// Tries four places that yield no usable module: a missing file, a bare name without a path, a
// file that is no library, and a genuine library that is not a device module. The builder still
// hands out objects in each case, and these report the reason as an outage, so a caller needs no
// separate error path.
TEST(Geraetemodul, OhnePassendesModulMeldenDieGeraeteEineStoerung)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kaputt = dir.filePath(QStringLiteral("kaputt.so"));
    {
        // The enclosing block closes the file, so its text is on disk before anything tries to
        // load it.
        QFile f(kaputt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kein Programmcode");
    }
    // A module lying in the working folder, named without a path.
    ASSERT_TRUE(QFile::copy(QStringLiteral(WAAGE_GERAETEMODUL), dir.filePath(QStringLiteral("waage-geraete.so"))));
    // Returns to the old working folder however the test ends, as a failed ASSERT leaves the
    // function early. It must be created before setCurrent, because it notes the folder at that
    // moment. Declared after dir, it is destroyed first, so the process has left the temporary
    // folder before that is removed.
    struct Zurueck {
        QString ordner = QDir::currentPath();
        ~Zurueck() { QDir::setCurrent(ordner); }
    } zurueck;
    // From here the bare name of the second row points at a real module in the working folder.
    // That the row still expects "fehlt" shows that such a place is not accepted.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    struct Fall {
        QStringList orte;
        std::string grund;
    };
    const Fall faelle[] = {
        {{dir.filePath(QStringLiteral("fehlt/waage-geraete.so"))}, "Gerätemodul waage-geraete.so fehlt"},
        {{QStringLiteral("waage-geraete.so")}, "Gerätemodul waage-geraete.so fehlt"},
        {{kaputt}, "Gerätemodul waage-geraete.so nicht ladbar"},
        {{QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6")},
         "Gerätemodul waage-geraete.so passt nicht zu diesem Programm"},
    };
    for (const Fall& f : faelle) {
        const Geraete_Bauer bauer = Geraete_aus_Modul(f.orte);
        auto modul = bauer.einaus(ort_auf(502));
        Beobachter b;
        b.an(*modul);
        // The observer is attached after einaus() has returned, so a report made during building
        // would have reached nobody.
        EXPECT_FALSE(b.erreichbar.has_value()) << "told through the event loop, not at once";
        ASSERT_TRUE(QTest::qWaitFor([&] { return b.erreichbar.has_value(); }, 5000)) << f.grund;
        EXPECT_FALSE(*b.erreichbar);
        EXPECT_EQ(b.grund, f.grund);
        modul->setzen({Spulen{{0, true}}}); // goes nowhere, never waits

        auto kamera = bauer.kamera();
        Kamera_Auftrag a;
        a.url = "http://127.0.0.1:1/bild.jpg";
        const Bild bild = holen(*kamera, a);
        // The camera names the same reason as the I/O module, not a connection error.
        EXPECT_EQ(bild.fehler, f.grund);
        EXPECT_TRUE(bild.jpeg.empty());
    }
}

} // namespace
