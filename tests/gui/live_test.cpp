// The live poll against a fake serial line, tick by tick.
#include "fixture.h"

#include "scale/terminal_protocol.h"
#include "journal/journal.h"
#include "weighing/recording.h"

#include <filesystem>
#include <functional>

// googletest finds this overload by argument-dependent lookup, so it stands in the global
// namespace like QString and not in the unnamed one below. Failed comparisons then print readable
// text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Runs the program with a device name set, so it polls the fake line `leitung` instead of
// simulating. Tests put bytes into `eingang`, advance the timer by hand and look at the labels, at
// `gesendet` and at the journal.
class Live : public Fenstertest {
protected:
    void SetUp() override
    {
        // The device must be set before the start: without one the program simulates and opens no
        // port.
        schnittstelle = "/dev/ttyUSB0";
        starten();
    }
    // One tick is 200 ms, so five make a second. The clock moves before the timer handler runs, so
    // the handler sees the time of its own tick.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            uhr.zeit = uhr.zeit.addMSecs(200);
            haupt().Timer1Timer();
        }
    }
    // Ten ticks complete the start-up without sending anything; the first "AN" goes out with the
    // eleventh.
    void anlaufen() { tick(10); }
    // Queues one transmission: the frames and an EOT.
    void antwort(std::initializer_list<std::string> nutzlasten)
    {
        // The bytes are appended, so several replies can be queued before the poll reads them.
        for (const auto& n : nutzlasten)
            leitung.eingang += Antwort_Rahmen(n);
        leitung.eingang += steuerzeichen::EOT;
    }
    // Returns the payloads of the sent frames by cutting three bytes off each end: for "AN" the
    // frame has eight bytes and substr(3, 2) remains. Framing the payload again and comparing
    // checks the cut-off bytes as well.
    std::vector<std::string> kommandos() const
    {
        std::vector<std::string> r;
        for (const auto& f : leitung.gesendet) {
            EXPECT_EQ(Kommando_Rahmen(f.substr(3, f.size() - 6)), f);
            r.push_back(f.substr(3, f.size() - 6));
        }
        return r;
    }
    // Ticks until a send cycle has run.
    void bis_gesendet()
    {
        // A send cycle comes every fifth tick, so six are enough from any starting point. The
        // ASSERT ends only this helper; the calling test goes on.
        const auto n = leitung.gesendet.size();
        for (int i = 0; i < 6 && leitung.gesendet.size() == n; ++i)
            tick();
        ASSERT_GT(leitung.gesendet.size(), n);
    }
    // Needs at least one sent frame, so call it after bis_gesendet.
    std::string letztes() const { return kommandos().back(); }
    // How often the journal holds an event of this kind.
    long ereignisse(const char* art) const
    {
        // The comparison adds 0 or 1. Lines that cannot be read as journal entries are skipped.
        long n = 0;
        for (const auto& roh : zeilen_lesen(dir / kJournalDatei))
            if (const auto z = Journalzeile_lesen(roh))
                n += z->art == art;
        return n;
    }
};

TEST_F(Live, StartUpTicksOpenAndSetTheLineAndSendNothing)
{
    EXPECT_FALSE(haupt().Simulation);
    // The tick numbers count from the start, and the loop advances by the difference to the
    // previous row, so rows must stay in ascending order. The port is open from tick 4 and set up
    // from tick 6, and the label goes at tick 9.
    const struct {
        int tick;
        const char* text;
        bool sichtbar;
    } schritte[] = {{1, "Schnittstelle", true},
                    {3, "Schnittstelle", true},
                    {4, "Schnittstelle geöffnet", true},
                    {5, "Schnittstelle geöffnet", true},
                    {6, "Schnittstelle initialisiert", true},
                    {8, "Schnittstelle initialisiert", true},
                    {9, "Schnittstelle initialisiert", false},
                    {10, "Schnittstelle initialisiert", false}};
    int bisher = 0;
    for (const auto& s : schritte) {
        tick(s.tick - bisher);
        bisher = s.tick;
        EXPECT_EQ(text("Label_ComFehlerA"), QString::fromUtf8(s.text)) << "tick " << s.tick;
        EXPECT_EQ(zu_sehen("Label_ComFehlerA"), s.sichtbar) << "tick " << s.tick;
    }
    EXPECT_EQ(leitung.geraet, "/dev/ttyUSB0");
    EXPECT_EQ(leitung.baud, 9600);
    EXPECT_TRUE(leitung.gesendet.empty());
    EXPECT_EQ(text("Label_GewichtA"), "  ????? kg") << "no simulation";

    tick();
    EXPECT_EQ(kommandos(), std::vector<std::string>{"AN"}) << "the first send cycle";
    EXPECT_EQ(text("Label_Send"), "AN");
    tick(5);
    EXPECT_EQ(kommandos(), (std::vector<std::string>{"AN", "S"})) << "once a second";
}

TEST_F(Live, PortThatDoesNotOpenNamesTheDeviceAndTheReason)
{
    // The port is tried at the fourth tick, hence the unchanged label after three. A normal
    // start-up would hide the label at tick 9; with a failed port it has to stay, and the later
    // loss of communication must not overwrite the reason.
    leitung.oeffnen_geht = false;
    leitung.grund = "Gerät nicht gefunden";
    const QString meldung = QStringLiteral("Schnittstelle /dev/ttyUSB0:\nGerät nicht gefunden");
    tick(3);
    EXPECT_EQ(text("Label_ComFehlerA"), "Schnittstelle");
    tick();
    EXPECT_EQ(text("Label_ComFehlerA"), meldung);
    tick(6);
    EXPECT_TRUE(zu_sehen("Label_ComFehlerA")) << "the reason stays after the start-up";
    EXPECT_TRUE(leitung.gesendet.empty());
    tick(40);
    EXPECT_EQ(text("Label_ComFehlerA"), meldung) << "not only \"Kommunikationsfehler\"";
    EXPECT_TRUE(zu_sehen("Label_ComFehlerA"));
}

// The status texts under the scales keep to their places: a device name too
// long for scale A's place loses its start, so its end (the number) stays
// readable; the label never reaches the control beside it; the label's text
// and tooltip are the whole text. Under the fixed fonts the cut is exact.
TEST_F(Live, StatusTextsUnderTheScalesKeepToTheirPlace)
{
    // Two null lines mean the label has to paint its whole text. Otherwise zeile1 and zeile2 are
    // the painted lines: the first is shortened within the device name, the second at its end.
    const struct {
        const char* geraet;
        const char* grund;
        const char* zeile1; // as painted; null: the text fits whole
        const char* zeile2;
    } faelle[] = {
        {"/dev/ttyS0", "Gerät nicht gefunden", nullptr, nullptr},
        {"/dev/ttyS10", "Gerät nicht gefunden", nullptr, nullptr},
        {"/dev/ttyUSB0", "Gerät nicht gefunden", "Schnittstelle …/ttyUSB0:", "Gerät nicht gefunden"},
        {"/dev/ttyNOPE9", "keine Berechtigung", "Schnittstelle …tyNOPE9:", "keine Berechtigung"},
        {"/dev/serial/by-id/usb-Waage_Terminal_RS232_0042A1-if00-port0", "Gerät nicht gefunden",
         "Schnittstelle …f00-port0:", "Gerät nicht gefunden"},
        {"/dev/ttyS0", "kann nicht geöffnet werden (Input/output error)", "Schnittstelle /dev/ttyS0:",
         "kann nicht geöffnet we…"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.geraet);
        // Each row needs a fresh start, because the device name is read at the start and the
        // failed opening belongs to the start-up. The old program is ended before its line is
        // replaced.
        programm.reset();
        leitung = FakeLeitung();
        leitung.oeffnen_geht = false;
        leitung.grund = f.grund;
        schnittstelle = f.geraet;
        starten();
        anmelden(); // the operator's name stands below scale A
        haupt().Zentrale_zeigen(QStringLiteral("Zentrale: verbunden"));
        // Ten ticks of start-up and more than 31 quiet ones after it, which is the limit for
        // reporting lost communication.
        tick(45); // the line counts as lost: B reports it too

        const auto* a = dynamic_cast<Statuslabel*>(c("Label_ComFehlerA"));
        ASSERT_TRUE(a);
        const QString ganz = QStringLiteral("Schnittstelle %1:\n%2").arg(QString::fromUtf8(f.geraet), QString::fromUtf8(f.grund));
        EXPECT_EQ(a->text(), ganz) << "the station's text, byte for byte";
        EXPECT_EQ(a->toolTip(), ganz);
        const QString soll = f.zeile1 ? QString::fromUtf8(f.zeile1) + '\n' + QString::fromUtf8(f.zeile2) : ganz;
        EXPECT_EQ(a->angezeigt().toStdString(), soll.toStdString());

        EXPECT_EQ(text("Label_ComFehlerB"), "Kommunikationsfehler");
        // Every status label within its place: clear of every other control
        // shown, and wide enough for what it paints.
        for (const char* name : {"Label_ComFehlerA", "Label_ComFehlerB", "Label_Zentrale"}) {
            SCOPED_TRACE(name);
            const auto* l = dynamic_cast<Statuslabel*>(c(name));
            ASSERT_TRUE(l);
            ASSERT_TRUE(zu_sehen(name));
            // Two separate checks: the label is as wide as it asks to be, and each painted line
            // fits between its margins. A label could pass the first and still clip its text.
            EXPECT_GE(l->width(), l->sizeHint().width());
            for (const QString& zeile : l->angezeigt().split('\n'))
                EXPECT_LE(l->fontMetrics().horizontalAdvance(zeile), l->contentsRect().width()) << zeile.toStdString();
            EXPECT_TRUE(haupt().rect().contains(l->geometry()));
            // The operator's name below scale A may begin in the blank room
            // under the last line's descenders, no higher.
            const QRect zeilen = l->geometry().adjusted(0, 0, 0, -l->fontMetrics().descent());
            // Only direct children are compared, because their geometry is in the same coordinates
            // as the label's. Hidden and unnamed widgets take no part.
            for (QWidget* w : haupt().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (w == l || !sichtbar(w) || w->objectName().isEmpty())
                    continue;
                const QRect platz = qobject_cast<QLabel*>(w) ? zeilen : l->geometry();
                EXPECT_FALSE(platz.intersects(w->geometry())) << "runs under " << w->objectName().toStdString();
            }
        }
        EXPECT_LT(a->geometry().right(), c("Button_Null_B")->x());
    }
}

// The store's status below the working area: a long reason loses its end,
// within the window's margin; the tooltip holds the whole text.
TEST_F(Live, StoreStatusKeepsToTheWindow)
{
    const QString lang = QStringLiteral("Zentrale: nicht erreichbar (%1)").arg(QString(300, 'x'));
    const struct {
        QString text;
        bool gekuerzt;
    } faelle[] = {{QStringLiteral("Zentrale: verbunden"), false}, {lang, true}};
    // The same label shows first the short and then the long text, so its width has to be worked
    // out anew with each text.
    auto* l = dynamic_cast<Statuslabel*>(c("Label_Zentrale"));
    ASSERT_TRUE(l);
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text.left(30).toStdString());
        haupt().Zentrale_zeigen(f.text);
        EXPECT_EQ(l->text(), f.text);
        EXPECT_EQ(l->toolTip(), f.text);
        EXPECT_EQ(l->angezeigt() != f.text, f.gekuerzt);
        if (f.gekuerzt) {
            EXPECT_TRUE(l->angezeigt().startsWith(QStringLiteral("Zentrale: nicht erreichbar (xxx")));
            EXPECT_TRUE(l->angezeigt().endsWith(QStringLiteral("…")));
        }
        // The right margin must be at least as wide as the left one, which is the label's x.
        EXPECT_LE(l->geometry().right(), haupt().width() - l->x());
        EXPECT_GE(l->width(), l->sizeHint().width());
    }
}

TEST_F(Live, NoStaleWeightWhileNoValidFrameArrives)
{
    // Three ways in which no valid frame arrives. Bytes alone must not count as life: noise and
    // frames with a wrong check character have to lead to the same loss as silence. The literal is
    // split after \x02 because "A" is a hex digit and would be taken into the escape.
    const struct {
        const char* fall;
        std::string bytes; // what the line brings at every tick
    } faelle[] = {
        {"silent", ""},
        {"bytes without a frame", "\x7f\x7fxyz"},
        {"frames with a wrong BCC", std::string("\x02" "AB0123455#\x03" "x")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        programm.reset();
        leitung = FakeLeitung();
        starten();
        anlaufen();
        // Puts a real weight on both scales first, so the test can show that it disappears. The
        // first of the two ticks reads the frames, the second is already a quiet one.
        antwort({"AB0123455#", "BB0078204"});
        tick(2);
        ASSERT_EQ(text("Label_GewichtA"), "  12345 kg");
        ASSERT_TRUE(zu_sehen("Label_Still_A"));
        // The cases share one journal.
        const long verloren = ereignisse(ereignis::Leitung_verloren), zurueck = ereignisse(ereignis::Leitung_zurueck);
        // With the quiet tick above this makes 31, the last at which the old weight may still
        // stand. The ticks after it go past the limit.
        for (int i = 0; i < 30; ++i) {
            leitung.eingang += f.bytes;
            tick();
        }
        EXPECT_EQ(text("Label_GewichtA"), "  12345 kg") << "still within the allowed ticks";
        for (int i = 0; i < 3; ++i) {
            leitung.eingang += f.bytes;
            tick();
        }
        tick(); // a BCC error shows until the next tick
        EXPECT_EQ(text("Label_ComFehlerA"), "Kommunikationsfehler");
        EXPECT_TRUE(zu_sehen("Label_ComFehlerA"));
        for (const char* n : {"Label_GewichtA", "Label_GewichtB"})
            EXPECT_EQ(text(n), "  ????? kg") << n;
        for (const char* n : {"Label_Still_A", "Label_Null_A", "Label_Still_B", "Label_Null_B"})
            EXPECT_FALSE(zu_sehen(n)) << n;
        // The button is updated in the send cycle, so its state is reliable only after five ticks.
        tick(5); // a send cycle locks "wiegen"
        EXPECT_FALSE(c("Button_wiegen")->isEnabled());
        // The journal tells the loss once, though the port stays open.
        tick(40);
        EXPECT_EQ(ereignisse(ereignis::Leitung_verloren), verloren + 1);
        EXPECT_EQ(ereignisse(ereignis::Leitung_zurueck), zurueck);

        // One valid frame brings back the weight, removes the error label and enters the return in
        // the journal once. Until then the open port alone must not count as a return.
        antwort({"AB0000305\""}); // a valid frame ends it
        tick(2);
        EXPECT_EQ(text("Label_GewichtA"), "     30 kg");
        EXPECT_FALSE(zu_sehen("Label_ComFehlerA"));
        EXPECT_EQ(ereignisse(ereignis::Leitung_verloren), verloren + 1);
        EXPECT_EQ(ereignisse(ereignis::Leitung_zurueck), zurueck + 1);
    }
}

TEST_F(Live, SilentLineShowsKommunikationsfehlerAfter31QuietTicksOnBothScales)
{
    anlaufen();
    // The quiet ticks are counted from the end of the start-up: 31 are allowed, and the next one
    // reports the loss on both scales.
    tick(31);
    EXPECT_FALSE(zu_sehen("Label_ComFehlerA"));
    EXPECT_FALSE(zu_sehen("Label_ComFehlerB")) << "a working line reports no fault on B";
    EXPECT_TRUE(c("Button_wiegen")->isEnabled());
    tick();
    for (const char* n : {"Label_ComFehlerA", "Label_ComFehlerB"}) {
        EXPECT_TRUE(zu_sehen(n)) << n;
        EXPECT_EQ(text(n), "Kommunikationsfehler") << n;
    }
    // While the line counts as lost, two send cycles send "AN" twice and leave the operator's
    // command pending. It must neither be lost nor go out to a terminal that does not answer.
    haupt().Kommando = "A0";
    leitung.gesendet.clear();
    tick(10);
    EXPECT_EQ(kommandos(), (std::vector<std::string>{"AN", "AN"})) << "the pending command waits";
    EXPECT_EQ(haupt().Kommando, "A0");
    EXPECT_FALSE(c("Button_wiegen")->isEnabled());

    antwort({"AN"});
    tick();
    EXPECT_TRUE(zu_sehen("Label_ComFehlerA")) << "bytes reset the counter; the label goes at the next tick";
    tick();
    EXPECT_FALSE(zu_sehen("Label_ComFehlerA"));
    EXPECT_FALSE(zu_sehen("Label_ComFehlerB"));
    // The first cycle after the return still sends "AN"; the pending "A0" follows with the next
    // and leaves Kommando empty.
    bis_gesendet();
    EXPECT_EQ(letztes(), "AN") << "after a quiet tick";
    bis_gesendet();
    EXPECT_EQ(letztes(), "A0");
    EXPECT_TRUE(haupt().Kommando.empty());
    EXPECT_TRUE(c("Button_wiegen")->isEnabled());
}

TEST_F(Live, ErrorLabelsBlinkRedAndYellowOncePerSecond)
{
    anlaufen();
    tick(32);
    bis_gesendet();
    // Which colour comes first is left open. The test requires only that the next send cycle shows
    // the other one and that both labels change together.
    const QColor erste = schriftfarbe(c("Label_ComFehlerB"));
    EXPECT_TRUE(erste == QColor("red") || erste == QColor("yellow"));
    bis_gesendet();
    EXPECT_EQ(schriftfarbe(c("Label_ComFehlerB")), erste == QColor("red") ? QColor("yellow") : QColor("red"));
    EXPECT_EQ(schriftfarbe(c("Label_ComFehlerA")), schriftfarbe(c("Label_ComFehlerB")));
    c<QLabel>("Label_ComFehlerA")->ensurePolished();
    EXPECT_EQ(c("Label_ComFehlerA")->font().pixelSize(), 19) << "only the colour changes";
    EXPECT_TRUE(c("Label_ComFehlerA")->font().bold());
}

TEST_F(Live, JaBlinksItsFontSize)
{
    anlaufen();
    // The button is shown by hand because no weighing has been recorded. Its size changes with
    // each send cycle, 16 and 11 pixels in turn, and it stays bold in the small one.
    c("Button_Ja")->setVisible(true);
    bis_gesendet();
    EXPECT_EQ(c("Button_Ja")->font().pixelSize(), 16);
    bis_gesendet();
    EXPECT_EQ(c("Button_Ja")->font().pixelSize(), 11);
    EXPECT_TRUE(c("Button_Ja")->font().bold());
}

TEST_F(Live, FailedSendShowsSchnittstellenfehlerDropsTheCommandAndSendsAN)
{
    anlaufen();
    // Gets the start-up "AN" out first; otherwise that would be the command that fails, not "A0".
    tick(); // "AN" is out
    haupt().Kommando = "A0";
    leitung.senden_geht = false;
    for (int i = 0; i < 6 && !zu_sehen("Label_ComFehlerA"); ++i)
        tick();
    EXPECT_TRUE(zu_sehen("Label_ComFehlerA"));
    EXPECT_EQ(text("Label_ComFehlerA"), "Schnittstellenfehler");
    // A command whose sending fails is not repeated. The frames recorded at the end are "AN" and
    // "AN", so "A0" never went out, not even after the line worked again.
    EXPECT_TRUE(haupt().Kommando.empty()) << "moved to the send slot and dropped there";
    leitung.senden_geht = true;
    antwort({"AN"});
    tick();
    EXPECT_FALSE(zu_sehen("Label_ComFehlerA")) << "until the next tick";
    bis_gesendet();
    EXPECT_EQ(kommandos(), (std::vector<std::string>{"AN", "AN"}));
}

TEST_F(Live, ZeroButtonReplacesAPendingStoreCommand)
{
    anlaufen();
    // There is a single place for a pending command, so the zero command takes it from the store
    // command. Hiding the button and setting NullSperreA happen in the click itself, before any
    // tick.
    haupt().Kommando = "ABS14.12.2026 13:05";
    klick("Button_Null_A");
    EXPECT_EQ(haupt().Kommando, "A0");
    EXPECT_FALSE(zu_sehen("Button_Null_A"));
    EXPECT_EQ(haupt().NullSperreA, 20);
    // The "AN" was already waiting to be sent and is not displaced; "A0" goes out one cycle later.
    tick(); // "AN" from the start-up goes first
    bis_gesendet();
    EXPECT_EQ(kommandos(), (std::vector<std::string>{"AN", "A0"}));
}

// Walks through the reply of scale A. Six digits carry the weight and the seventh places the
// decimal point: "0123455" is 12345 kg, "0123444" is 1234.4 kg. The last character is the status:
// '#' means zero and standstill, '"' standstill only, a blank neither.
TEST_F(Live, WeightRepliesOfScaleA)
{
    anlaufen();
    antwort({"AB0123455#"});
    tick();
    EXPECT_EQ(text("Label_Empf"), "AB0123455#");
    EXPECT_EQ(text("Label_GewichtA"), "  12345 kg");
    EXPECT_TRUE(zu_sehen("Label_Null_A"));
    EXPECT_TRUE(zu_sehen("Label_Still_A"));
    EXPECT_EQ(text("Label_IstGew"), "  12345 kg") << "standstill copy";
    EXPECT_FALSE(zu_sehen("Button_Null_A")) << "zero indicator on";

    tick(); // a quiet tick ends the transmission
    antwort({"AB0000305\""}); // 30 kg, standstill, not at zero
    tick(2);
    EXPECT_FALSE(zu_sehen("Label_Null_A"));
    // Zeroing is offered only at standstill and away from zero. The frame before had the zero
    // indicator on, the next one reports movement, and in both cases the button is hidden.
    EXPECT_TRUE(zu_sehen("Button_Null_A"));

    antwort({"AB0003005 "}); // 300 kg, moving
    tick(2);
    EXPECT_EQ(text("Label_GewichtA"), "    300 kg");
    EXPECT_FALSE(zu_sehen("Label_Still_A"));
    EXPECT_EQ(text("Label_IstGew"), "     30 kg") << "no copy while moving";
    EXPECT_FALSE(zu_sehen("Button_Null_A"));

    antwort({"AB0123444\""}); // 1234.4 kg shown with 0 decimals
    tick(2);
    EXPECT_EQ(text("Label_GewichtA"), "   1234 kg");
}

TEST_F(Live, MalformedWeightFieldsShowThePlaceholder)
{
    anlaufen();
    // A reply of scale A needs a status character after its seven digits, one of scale B does not:
    // "0123455" is malformed for A and valid for B. Each scale has its own placeholder, and
    // neither is the one for a lost line.
    const struct {
        const char* antwort;
        const char* label;
        const char* text;
    } faelle[] = {
        {"AB0123455", "Label_GewichtA", "  ???? kg"},   // no status character
        {"AB01x3455#", "Label_GewichtA", "  ???? kg"},  // not a digit
        {"AB", "Label_GewichtA", "  ???? kg"},
        {"BB01234", "Label_GewichtB", "  ??.?? t"},
        {"BB 123455", "Label_GewichtB", "  ??.?? t"},
        {"BB0123455", "Label_GewichtB", "  12345 kg"},
    };
    for (const auto& f : faelle) {
        // Both labels get a text no reply produces, so each row proves that its own reply wrote
        // the label.
        c<QLabel>("Label_GewichtA")->setText("x");
        c<QLabel>("Label_GewichtB")->setText("x");
        antwort({f.antwort});
        tick(2);
        EXPECT_EQ(text(f.label), f.text) << f.antwort;
    }
}

TEST_F(Live, BBTouchesNothingButBsWeight)
{
    anlaufen();
    // The three controls and the copy are set to states that are easy to recognise, and scale B is
    // made active. If handling "BB" treated B like A, one of them would change.
    c("Button_Null_B")->setVisible(false);
    c("Label_Still_B")->setVisible(true);
    c("Label_Null_B")->setVisible(false);
    haupt().Waage_B_aktiv();
    c<QLabel>("Label_IstGew")->setText("unverändert");
    antwort({"BB0000005"});
    tick();
    EXPECT_EQ(text("Label_GewichtB"), "      0 kg");
    EXPECT_FALSE(zu_sehen("Button_Null_B"));
    EXPECT_TRUE(zu_sehen("Label_Still_B"));
    EXPECT_FALSE(zu_sehen("Label_Null_B"));
    EXPECT_EQ(text("Label_IstGew"), "unverändert");
}

TEST_F(Live, TerminalErrorReports)
{
    anlaufen();
    // The terminal reports a weight error for A. It lasts as long as the placeholder is displayed,
    // here over three quiet ticks, and goes with the next valid weight.
    antwort({"AF"});
    tick();
    EXPECT_EQ(text("Label_GewichtA"), "  ???? kg");
    EXPECT_EQ(text("Label_ComFehlerA"), "Gewichts-Fehler");
    tick(3);
    EXPECT_TRUE(zu_sehen("Label_ComFehlerA")) << "stays while the display shows the weight error";
    antwort({"AB0123455\""});
    tick(2);
    EXPECT_FALSE(zu_sehen("Label_ComFehlerA"));

    antwort({"BF"});
    tick();
    EXPECT_EQ(text("Label_GewichtB"), "  ??.?? t");
    EXPECT_EQ(text("Label_ComFehlerB"), "Gewichts-Fehler");
    EXPECT_TRUE(zu_sehen("Label_ComFehlerB"));

    tick();
    // "CC" is the terminal's own report of a damaged transmission. The program finding a wrong
    // check character itself has a different text, tested below.
    antwort({"CC"});
    tick();
    EXPECT_EQ(text("Label_ComFehlerA"), QString::fromUtf8("Übertragungsfehler (BCC)"));
    EXPECT_TRUE(zu_sehen("Label_ComFehlerA"));

    tick();
    // The "x" stands where the check character belongs and does not match the frame; \x04 is the
    // EOT.
    leitung.eingang = std::string("\x02" "AB0123455#\x03" "x\x04");
    tick();
    EXPECT_EQ(text("Label_ComFehlerA"), "BCC-Fehler");
    EXPECT_EQ(text("Label_GewichtA"), "  12345 kg") << "from the frame before, not this one";
}

TEST_F(Live, WiegenIsEnabledOnlyWithAActiveAndItsLabelHidden)
{
    anlaufen();
    // The button follows the active scale and the error label in the send cycle, so each change
    // below needs a cycle before it can be checked.
    bis_gesendet();
    EXPECT_TRUE(c("Button_wiegen")->isEnabled());
    haupt().Waage_B_aktiv();
    bis_gesendet();
    EXPECT_FALSE(c("Button_wiegen")->isEnabled()) << "the store command names no scale";
    haupt().Waage_A_aktiv();
    antwort({"AF"});
    tick();
    bis_gesendet();
    EXPECT_FALSE(c("Button_wiegen")->isEnabled());
}

TEST_F(Live, LiveWeighingRecordsTheTerminalsWeightAndNumberOnce)
{
    anmelden();
    anlaufen();
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "AB-CD 123");
    klick("Button_KennzP");
    klick("Button_wiegen");
    EXPECT_FALSE(zu_sehen("Button_wiegen"));
    // Read right after the click, because the clock moves with the ticks. The command, the yard
    // list and the slip must all carry this one stamp.
    const std::string stempel = haupt().Waegestempel;
    EXPECT_EQ(haupt().Kommando, "ABS" + stempel);
    tick(); // the start-up "AN"
    bis_gesendet();
    EXPECT_EQ(letztes(), "ABS" + stempel);

    // The frame arrives, its EOT only with a later read.
    leitung.eingang = Antwort_Rahmen("AS  12340 kg00017");
    // The reply is split over two reads, and three more ticks run after it is handled. The yard
    // list must still hold the weighing just once.
    tick();
    leitung.eingang = std::string(1, steuerzeichen::EOT);
    tick(3);
    // The reply's ten characters of weight follow the stamp after three blanks, and the terminal's
    // number 00017 is put in brackets behind an "A" for the scale.
    const std::string zeile = stempel + "     12340 kg (A00017)";
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "AB-CD 123\r\n " + zeile + "\r\n");
    EXPECT_EQ(text("Label_EW_Dat_Gew").toStdString(), zeile);
    EXPECT_TRUE(zu_sehen("Button_Ja"));
    EXPECT_EQ(text("Label_IstGew"), "  12340 kg");
    // The slip's name is built from the same stamp, the digit 1 for a first weighing and the
    // plate.
    const std::string schein = datei(("Wiegescheine/" + Wiegeschein_Name(stempel, '1', "AB-CD 123")).c_str());
    EXPECT_NE(schein.find(zeile + "\r\n"), std::string::npos) << schein;
}

// A logged-in operator at a live scale, the line running.
class LiveWaegung : public Live {
protected:
    // The login comes before the ticks. The extra tick sends the start-up "AN", so the next
    // bis_gesendet sends the command of the test.
    void SetUp() override
    {
        Live::SetUp();
        anmelden();
        anlaufen();
        tick(); // the start-up "AN" is out
    }
    // Brings the screen to where "wiegen" is offered for this plate. No store command exists yet.
    void pruefen(const QString& kennzeichen)
    {
        klick("Button_Erstw");
        tippen("Edit_Kennzeichen", kennzeichen);
        klick("Button_KennzP");
    }
    // Plays one "AS" reply and lets the poll handle it.
    void speicherantwort(const std::string& daten)
    {
        // The first tick reads the reply, the second is a quiet one that lets the display settle.
        antwort({"AS" + daten});
        tick(2);
    }
    std::vector<std::string> scheine()
    {
        // Directory order is unspecified, so use the result for its size or search it, not by
        // position.
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(dir / "Wiegescheine"))
            r.push_back(e.path().filename().string());
        return r;
    }
    // The notices the poll showed; none of them may wait for its OK.
    std::vector<QString> hinweise()
    {
        // A box that waited for its OK inside the timer handler would hold up the poll, so each
        // box shown so far is checked, not only the notices.
        for (const auto& b : dialogs.boxen)
            EXPECT_FALSE(b.wartet) << "a box in the poll waits: " << b.text.toStdString();
        return boxtexte("hinweis");
    }
};

TEST_F(LiveWaegung, ReplyWithoutAStoreCommandRecordsNothing)
{
    pruefen("AB-CD 123");
    // Four equal replies, none of them asked for. Repetition must not turn one into a weighing.
    // How many notices appear is left open; at least one must name the weight and the plate.
    for (int i = 0; i < 4; ++i)
        speicherantwort("  12340 kg00017");
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
    EXPECT_TRUE(scheine().empty());
    EXPECT_TRUE(zu_sehen("Button_wiegen")) << "the screen stays as it is";
    EXPECT_FALSE(zu_sehen("Button_Ja"));
    const auto h = hinweise();
    ASSERT_FALSE(h.empty());
    EXPECT_TRUE(h[0].contains("12340 kg")) << h[0].toStdString();
    EXPECT_TRUE(h[0].contains("nichts gespeichert")) << h[0].toStdString();
    EXPECT_TRUE(h[0].contains("\"AB-CD 123\"")) << "the plate on the screen: " << h[0].toStdString();
}

TEST_F(LiveWaegung, RepeatedReplyRecordsOnce)
{
    pruefen("AB-CD 123");
    klick("Button_wiegen");
    bis_gesendet();
    // The first reply uses up the store command, so the second is treated like one nobody asked
    // for. One truck takes two lines in the yard list: the plate and the weighing.
    speicherantwort("  12340 kg00017");
    speicherantwort("  12340 kg00017");
    EXPECT_EQ(scheine().size(), 1u);
    EXPECT_EQ(zeilen_lesen(dir / "Daten/Hofliste.txt").size(), 2u);
    EXPECT_TRUE(zu_sehen("Button_Ja"));
    const auto h = hinweise();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_TRUE(h[0].contains("\"AB-CD 123\"")) << h[0].toStdString();
    EXPECT_TRUE(h[0].contains("12340 kg"));
    EXPECT_TRUE(h[0].contains("nichts gespeichert"));
}

TEST_F(LiveWaegung, LateReplyAfterTheScreenChangedRecordsNothing)
{
    // Each row leaves the truck after "wiegen" in a different way and ends with another plate on
    // the screen. The late reply belongs to the first truck and must not be booked on the second.
    const struct {
        const char* fall;
        bool gesendet; // the store command went out before the operator left
        std::function<void()> danach;
    } faelle[] = {
        {"another plate after zurueck", true, [this] { klick("Button_zurueck"), pruefen("XY-Z 9"); }},
        {"zurueck before sending", false, [this] { klick("Button_zurueck"), pruefen("XY-Z 9"); }},
        {"logout and login", true, [this] { klick("Button_abmelden"), anmelden(), pruefen("XY-Z 9"); }},
        {"plate edited", true, [this] { tippen("Edit_Kennzeichen", "XY-Z 9"), klick("Button_KennzP"); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // From the second row on the screen still shows the previous truck; this goes back to the
        // start. Notices and sent commands are cleared so that each row is judged alone.
        if (zu_sehen("Button_zurueck"))
            klick("Button_zurueck");
        dialogs.boxen.clear();
        leitung.gesendet.clear();
        pruefen("AB-CD 123");
        klick("Button_wiegen");
        if (f.gesendet)
            bis_gesendet();
        // Forgets what went out before the screen changed. The six ticks below contain a send
        // cycle, so a store command still pending would show up in kommandos.
        leitung.gesendet.clear();
        f.danach();
        tick(6);
        for (const auto& k : kommandos())
            EXPECT_NE(k.substr(0, 3), "ABS") << "a store command that has not gone out is dropped";
        speicherantwort("  12340 kg00017");
        EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
        EXPECT_TRUE(scheine().empty());
        EXPECT_EQ(text("Edit_Kennzeichen"), "XY-Z 9");
        EXPECT_TRUE(zu_sehen("Button_wiegen")) << "the other truck's screen stays";
        EXPECT_FALSE(zu_sehen("Button_Ja"));
        const auto h = hinweise();
        ASSERT_EQ(h.size(), 1u);
        EXPECT_TRUE(h[0].contains("12340 kg")) << h[0].toStdString();
        EXPECT_TRUE(h[0].contains("nichts gespeichert"));
        // Once the command was sent, the notice names the plate it was for. In the other row it
        // was dropped unsent, so the plate is not checked.
        if (f.gesendet) {
            EXPECT_TRUE(h[0].contains("\"AB-CD 123\"")) << h[0].toStdString();
        }
    }
}

TEST_F(LiveWaegung, WeighingDataThatCannotBeALoadIsNotStored)
{
    // The data are ten characters of weight and unit followed by a five-digit number. The rows
    // break one part at a time: sign, digits, a missing number, a number made of letters, and a
    // text too short for either.
    const struct {
        const char* daten;
        const char* grund;
    } faelle[] = {
        {" -12340 kg00017", "negativ"},
        {"  ????? kg00017", "keine Zahl"},
        {"  12a40 kg00017", "keine Zahl"},
        {"  12340 kg", "Wägenummer fehlt"},
        {"  12340 kgABCDE", "Wägenummer \"ABCDE\""},
        {"xx", "keine Zahl"},
    };
    pruefen("AB-CD 123");
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.daten);
        dialogs.boxen.clear();
        // Each row clicks "wiegen" again without entering the plate anew, so it also relies on the
        // refusal before it having left the screen ready.
        klick("Button_wiegen");
        bis_gesendet();
        speicherantwort(f.daten);
        EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
        EXPECT_TRUE(scheine().empty());
        EXPECT_TRUE(zu_sehen("Button_wiegen")) << "offered again";
        EXPECT_FALSE(zu_sehen("Button_Ja"));
        const auto h = hinweise();
        ASSERT_EQ(h.size(), 1u);
        EXPECT_TRUE(h[0].startsWith(QString::fromUtf8("Wägung nicht gespeichert: "))) << h[0].toStdString();
        EXPECT_TRUE(h[0].contains(QString::fromUtf8(f.grund))) << h[0].toStdString();
    }
    // The largest weight the field carries is a load.
    dialogs.boxen.clear();
    klick("Button_wiegen");
    bis_gesendet();
    // Seven digits fill the weight field without a leading blank. It is the limit of the format,
    // and no smaller bound may reject it.
    speicherantwort("9999999 kg00018");
    EXPECT_EQ(scheine().size(), 1u);
    EXPECT_TRUE(boxtexte("hinweis").empty());
    EXPECT_NE(datei("Daten/Hofliste.txt").find("9999999 kg (A00018)"), std::string::npos);
}

TEST_F(LiveWaegung, AURefusalDropsTheStoreCommand)
{
    pruefen("AB-CD 123");
    klick("Button_wiegen");
    bis_gesendet();
    // The refusal ends the open store command. A weight that arrives afterwards is therefore one
    // without a command and leaves no slip.
    antwort({"AU"});
    tick(2);
    EXPECT_TRUE(zu_sehen("Button_wiegen"));
    EXPECT_FALSE(zu_sehen("Button_Ja"));
    speicherantwort("  12340 kg00017");
    EXPECT_TRUE(scheine().empty()) << "the refused command is not answered later";
}

TEST_F(LiveWaegung, TheSendCycleGoesOnWhileANoticeStands)
{
    pruefen("AB-CD 123");
    leitung.gesendet.clear();
    // Fifty ticks are ten seconds and ten send cycles; nine are required, which leaves room for
    // where the first one falls. The notices caused by the unrequested replies must not slow the
    // sending.
    for (int i = 0; i < 10; ++i) {
        antwort({"AS  12340 kg00017"});
        tick(5);
    }
    EXPECT_GE(leitung.gesendet.size(), 9u) << "one command a second";
    EXPECT_FALSE(hinweise().empty());
}

TEST_F(LiveWaegung, WithScaleBActiveAShortTextSaysWhyWiegenIsLocked)
{
    // The text depends on two things: scale B is active and "wiegen" is shown. The test takes away
    // first one and then the other. The text follows within one tick, while the lock of the button
    // waits for the send cycle.
    EXPECT_FALSE(zu_sehen("Label_nurWaageA"));
    pruefen("AB-CD 123");
    haupt().Waage_B_aktiv();
    bis_gesendet();
    EXPECT_FALSE(c("Button_wiegen")->isEnabled());
    EXPECT_TRUE(zu_sehen("Label_nurWaageA"));
    EXPECT_EQ(text("Label_nurWaageA"), "wiegen nur mit Waage \"A\"");
    haupt().Waage_A_aktiv();
    tick();
    EXPECT_FALSE(zu_sehen("Label_nurWaageA"));
    haupt().Waage_B_aktiv();
    klick("Button_zurueck");
    tick();
    EXPECT_FALSE(zu_sehen("Label_nurWaageA")) << "only beside a shown \"wiegen\"";
}

TEST_F(Live, LostPortIsOpenedAgainEveryFewSeconds)
{
    anlaufen();
    // A valid reply first, so that the line counts as working and its loss is an event for the
    // journal.
    antwort({"AN"});
    tick();
    leitung.weg = true; // adapter pulled
    leitung.oeffnen_geht = false;
    // The fake notes the device at each attempt to open. Clearing the name makes the next attempt
    // visible, and the same is done before the second one.
    leitung.geraet.clear();
    tick();
    EXPECT_FALSE(leitung.ist_offen) << "closed at once";
    EXPECT_EQ(ereignisse(ereignis::Leitung_verloren), 1) << "journalled at once";
    // The tick that noticed the loss, these 23 and the next one make 25, which is five seconds.
    // Later attempts follow at the same distance.
    tick(23);
    EXPECT_TRUE(leitung.geraet.empty());
    tick();
    EXPECT_EQ(leitung.geraet, "/dev/ttyUSB0") << "first attempt after 5 s";
    leitung.geraet.clear();
    tick(25);
    EXPECT_EQ(leitung.geraet, "/dev/ttyUSB0") << "and again";
    EXPECT_EQ(text("Label_ComFehlerA"), "Kommunikationsfehler");

    leitung.oeffnen_geht = true; // plugged in again
    // Reset so that the check below proves the speed is set again on the reopened port, not left
    // over from the start.
    leitung.baud = 0;
    tick(25);
    EXPECT_TRUE(leitung.ist_offen);
    EXPECT_EQ(leitung.baud, 9600);
    leitung.gesendet.clear();
    bis_gesendet();
    EXPECT_EQ(letztes(), "AN");
    EXPECT_EQ(ereignisse(ereignis::Leitung_zurueck), 0) << "an open port is not yet an answering terminal";
    // The journal enters the return here, with the first valid frame, and the weight display
    // recovers with it.
    antwort({"AB0000125#"});
    tick(2);
    EXPECT_FALSE(zu_sehen("Label_ComFehlerA"));
    EXPECT_EQ(text("Label_GewichtA"), "     12 kg");
    EXPECT_EQ(ereignisse(ereignis::Leitung_verloren), 1);
    EXPECT_EQ(ereignisse(ereignis::Leitung_zurueck), 1);
}

TEST_F(Live, NeustartHidesItselfAndTheErrorLabel)
{
    // Shown by hand, so the test covers the click alone and not the condition under which the
    // button appears.
    c("Button_NeuStart")->setVisible(true);
    klick("Button_NeuStart");
    EXPECT_FALSE(zu_sehen("Button_NeuStart"));
    EXPECT_FALSE(zu_sehen("Label_ComFehlerA"));
}

// Derives from Fenstertest and not from Live, whose SetUp would name a device.
class OhneGeraet : public Fenstertest {};

TEST_F(OhneGeraet, SimulatesAndOpensNoPort)
{
    starten();
    // Forty ticks go past the start-up and the limit for a silent line, so neither may open a port
    // or send anything in the simulation.
    for (int i = 0; i < 40; ++i)
        haupt().Timer1Timer();
    EXPECT_TRUE(haupt().Simulation);
    EXPECT_TRUE(leitung.geraet.empty());
    EXPECT_TRUE(leitung.gesendet.empty());
}

} // namespace
