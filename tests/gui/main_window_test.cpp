/*
 * Checks the program's windows from the outside: layout, fonts, focus order and stacking of the
 * main window, then start-up, error handling, closing and window frames. Fixed tables hold many of
 * the expected values, and loops compare each row with the live widget. Hauptfenster and
 * Fensterrahmen start the program in SetUp, whereas Erststart leaves that to its tests, because
 * they first prepare a broken folder, a failing random source or an operator without a password.
 * Message boxes go to the fixture's dialogs object, which records them and supplies the answers,
 * so no test waits for a user.
 */
#include "fixture.h"

#include "gui/Unit_Listen.h"
#include "gui/Unit_Bediener.h"
#include "gui/Unit_WSchein.h"
#include "gui/Unit_Hoflist.h"

#include <QCloseEvent>
#include <QFrame>
#include <QSignalSpy>
#include <QTest>

namespace {

// Expected state of one control. Positions count from the parent, so Label_GewA at (8, 8) in
// Panel_GewA at (16, 8) appears at (24, 16) in the window.
struct Steuerelement {
    const char* name;
    const char* klasse;
    int x, y, w, h; // w 0: the label takes the size of its caption
    // nullptr skips the comparison, while "" demands an empty text.
    const char* text;
    // The control's own flag: Label_EW counts as visible although its parent Panel_Waegung is
    // hidden.
    bool sichtbar;
};

// The main window as laid out, before any handler changes it.
const Steuerelement kLayout[] = {
    {"Panel_GewA", "QFrame", 16, 8, 297, 73, nullptr, true},
    {"Label_GewA", "QLabel", 8, 8, 0, 0, " Waage \"A\"", true},
    {"Label_GewichtA", "QLabel", 41, 8, 240, 56, "  ????? kg", true},
    {"Label_Null_A", "QLabel", 14, 24, 0, 0, "- 0 -", true},
    {"Label_Still_A", "QLabel", 16, 40, 0, 0, "> <", true},
    {"Panel_GewB", "QFrame", 320, 8, 297, 73, nullptr, true},
    {"Label_GewB", "QLabel", 8, 8, 0, 0, " Waage \"B\"", true},
    {"Label_GewichtB", "QLabel", 41, 8, 240, 56, "  ????? kg", true},
    {"Label_Null_B", "QLabel", 14, 24, 0, 0, "- 0 -", true},
    {"Label_Still_B", "QLabel", 16, 40, 0, 0, "> <", true},
    {"Button_Null_A", "QPushButton", 16, 88, 65, 17, "0 - stellen", true},
    {"Button_Null_B", "QPushButton", 320, 88, 65, 17, "0 - stellen", true},
    {"Label_ComFehlerA", "QLabel", 88, 86, 0, 0, nullptr, true},
    {"Label_ComFehlerB", "QLabel", 392, 86, 0, 0, nullptr, true},
    {"Label_AktWP", "QLabel", 576, 160, 0, 0, nullptr, true},
    {"Button_NeuStart", "QPushButton", 704, 8, 75, 25, "Neustart", false},
    {"Label_Status", "QLabel", 544, 424, 0, 0, "Status:", false},
    {"Label_Send", "QLabel", 544, 392, 0, 0, "Label_Send", false},
    {"Label_Empf", "QLabel", 544, 408, 0, 0, "Label_Empf", false},
    {"Image_Logo", "QLabel", 632, 17, 129, 65, nullptr, true},
    {"Image_LogoKunde", "QLabel", 656, 89, 105, 56, nullptr, false},
    {"Label_Bediener", "QLabel", 24, 128, 0, 0, "Bediener:", false},
    {"Label_BedName", "QLabel", 144, 128, 0, 0, "?", false},
    {"Button_abmelden", "QPushButton", 32, 168, 121, 25, "abmelden", false},
    {"Button_Anmelden", "QPushButton", 16, 176, 153, 41, "anmelden", true},
    {"Button_Erstw", "QPushButton", 24, 224, 137, 33, "Erstwägung", false},
    {"Button_Zweitw", "QPushButton", 24, 264, 137, 33, "Zweitwägung", false},
    {"Button_Hofliste", "QPushButton", 24, 312, 137, 25, "Hofliste", false},
    {"Button_WScheine", "QPushButton", 24, 352, 137, 25, "Wiegescheine", false},
    {"Label_Unterprogramm", "QLabel", 360, 128, 0, 0, nullptr, true},
    {"Button_zurueck", "QPushButton", 640, 496, 75, 25, "zurück", false},
    {"Label_Kennzeichen", "QLabel", 208, 200, 0, 0, "Kennzeichen:", false},
    {"Edit_Kennzeichen", "QLineEdit", 360, 192, 185, 35, "", false},
    {"ComboBox_KennZ", "QComboBox", 360, 200, 209, 27, "", false},
    {"Button_KennzP", "QPushButton", 560, 200, 75, 25, "prüfen", false},
    {"Label_imWerk", "QLabel", 360, 160, 0, 0, " Ist im Werk !!! ", false},
    {"Label_Halter", "QLabel", 208, 240, 0, 0, "Spedition/Halter:", false},
    {"Edit_Halter", "QLineEdit", 360, 232, 273, 35, "", false},
    {"Button_HalterW", "QPushButton", 640, 240, 75, 25, "wählen", false},
    {"Label_Kunde", "QLabel", 208, 280, 0, 0, "Kunde:", false},
    {"Edit_Kunde", "QLineEdit", 360, 272, 273, 35, "", false},
    {"Button_KundeW", "QPushButton", 640, 280, 75, 25, "wählen", false},
    {"Label_Material", "QLabel", 208, 320, 0, 0, "Material:", false},
    {"Edit_Material", "QLineEdit", 360, 312, 273, 35, "", false},
    {"Button_MatW", "QPushButton", 640, 320, 75, 25, "wählen", false},
    {"Label_Zusatz", "QLabel", 208, 360, 0, 0, "Zusatz:", false},
    {"Edit_Zusatz", "QLineEdit", 360, 352, 273, 30, "", false},
    {"Label_IstGew", "QLabel", 572, 184, 0, 0, nullptr, false},
    {"Button_wiegen", "QPushButton", 408, 432, 121, 33, "wiegen", false},
    {"Panel_Waegung", "QFrame", 16, 392, 353, 153, nullptr, false},
    {"Label_EW", "QLabel", 16, 8, 0, 0, "Erstwägung:", true},
    {"Label_EW_Dat_Gew", "QLabel", 16, 32, 0, 0, "Erstwägung:", true},
    {"Label_ZW", "QLabel", 16, 64, 0, 0, "Zweitwägung:", false},
    {"Label_ZW_Dat_Gew", "QLabel", 16, 88, 0, 0, "Zweitwägung:", false},
    {"Label_Netto", "QLabel", 16, 120, 0, 0, "Netto:", false},
    {"Label_NettoGew", "QLabel", 160, 120, 0, 0, "Netto:", false},
    {"Label_WKdrucken", "QLabel", 408, 464, 0, 0, "Wiegekarte drucken ?", false},
    {"Label_WKdru_2", "QLabel", 408, 456, 0, 0, "Druck wiederholen ?", false},
    {"Button_Ja", "QPushButton", 408, 496, 75, 25, "JA", false},
    {"Button_nein", "QPushButton", 520, 496, 75, 25, "nein", false},
};

class Hauptfenster : public Fenstertest {
protected:
    void SetUp() override { starten(); }
};

TEST_F(Hauptfenster, EveryControlHasItsKindPlaceSizeCaptionAndVisibility)
{
    EXPECT_EQ(haupt().windowTitle(), "Brimor, Fahrzeugwaage");
    EXPECT_EQ(haupt().size(), QSize(791, 563));
    EXPECT_EQ(haupt().pos(), QPoint(180, 97));
    EXPECT_EQ(haupt().minimumSize(), haupt().maximumSize()) << "fixed border";
    EXPECT_FALSE(haupt().windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(haupt().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(haupt().palette().color(QPalette::Window), QColor("teal"));
    for (const Steuerelement& s : kLayout) {
        QWidget* w = c(s.name);
        ASSERT_TRUE(w) << s.name;
        EXPECT_TRUE(w->inherits(s.klasse)) << s.name;
        EXPECT_EQ(w->pos(), QPoint(s.x, s.y)) << s.name;
        if (s.w) {
            EXPECT_EQ(w->size(), QSize(s.w, s.h)) << s.name;
        } else {
            // The cast holds because every row with width 0 is a QLabel; a row of another class
            // must state its size. sizeHint depends on the font, so a minimum is tested and not a
            // fixed number.
            EXPECT_GE(w->width(), static_cast<QLabel*>(w)->sizeHint().width()) << s.name << " cuts its caption";
        }
        if (s.text) {
            EXPECT_EQ(text(s.name), QString::fromUtf8(s.text)) << s.name;
        }
        EXPECT_EQ(sichtbar(w), s.sichtbar) << s.name;
    }
    EXPECT_EQ(c("Label_GewA")->parentWidget(), c("Panel_GewA"));
    EXPECT_EQ(c("Label_Still_B")->parentWidget(), c("Panel_GewB"));
    EXPECT_EQ(c("Label_NettoGew")->parentWidget(), c("Panel_Waegung"));
    EXPECT_EQ(c<QComboBox>("ComboBox_KennZ")->maxVisibleItems(), 15);
    EXPECT_TRUE(c<QComboBox>("ComboBox_KennZ")->isEditable());
    EXPECT_EQ(haupt().Timer1.interval(), 200);
    // A coarse timer, Qt's default, may be off by 5 percent, which is 10 ms here.
    EXPECT_EQ(haupt().Timer1.timerType(), Qt::PreciseTimer);
}

TEST_F(Hauptfenster, FontsAndColours)
{
    const struct {
        const char* name;
        const char* familie;
        int pixel;
        bool fett;
        const char* farbe;
    } faelle[] = {
        {"Label_GewichtA", "Arial", 48, true, nullptr},
        {"Label_Null_B", "Arial", 16, true, nullptr},
        {"Label_ComFehlerA", "Arial", 19, true, "white"},
        {"Label_AktWP", "Arial", 21, false, "yellow"},
        {"Label_Bediener", "Arial", 24, true, "lime"},
        {"Button_Anmelden", "Arial", 24, false, nullptr},
        {"Button_Erstw", "Arial", 16, true, nullptr},
        {"Label_Unterprogramm", "Arial", 19, false, "aqua"},
        {"Label_imWerk", "Arial", 21, true, "red"},
        {"Edit_Kennzeichen", "Arial", 24, false, nullptr},
        {"ComboBox_KennZ", "Arial", 16, true, nullptr},
        {"Edit_Zusatz", "Arial", 19, false, nullptr},
        {"Label_IstGew", "Arial", 37, true, "yellow"},
        {"Label_EW", "Courier New", 19, true, "maroon"},
        {"Label_ZW_Dat_Gew", "Courier New", 13, true, "maroon"},
        {"Label_WKdrucken", "Arial", 21, false, "maroon"},
        {"Label_WKdru_2", "Arial", 21, false, "aqua"},
        {"Button_Ja", "Arial", 11, true, nullptr},
        {"Button_nein", "Arial", 13, true, nullptr},
        {"Button_KennzP", "Arial", 11, false, nullptr},
        {"Label_Halter", "Arial", 19, false, "black"},
    };
    for (const auto& f : faelle) {
        QWidget* w = c(f.name);
        // Style settings may not reach font() before the widget is first shown; this applies them
        // now.
        w->ensurePolished();
        EXPECT_EQ(w->font().family(), f.familie) << f.name;
        // pixelSize gives -1 for a font set in points, so this also demands sizes set in pixels,
        // independent of the screen's resolution.
        EXPECT_EQ(w->font().pixelSize(), f.pixel) << f.name;
        EXPECT_EQ(w->font().bold(), f.fett) << f.name;
        if (f.farbe) {
            EXPECT_EQ(schriftfarbe(w), QColor(f.farbe)) << f.name;
        }
    }
    auto* imWerk = c("Label_imWerk");
    EXPECT_EQ(imWerk->palette().color(QPalette::Window), QColor("lime"));
    EXPECT_EQ(c<QLabel>("Label_GewichtA")->alignment() & Qt::AlignRight, Qt::AlignRight);
}

TEST_F(Hauptfenster, NoLabelCoversAControlItOverlaps)
{
    // "6740 kg" beside "prüfen" must not take the click meant for the button.
    const auto kinder = haupt().findChildren<QWidget*>();
    // Controls that are hidden at the start are shown too, so an overlap counts whatever state the
    // program would be in.
    for (QWidget* w : kinder)
        w->setVisible(true);
    for (QWidget* w : kinder) {
        // Labels are tested as what covers, not as what is covered. childAt expects coordinates of
        // the main window, and geometry() gives these only for its direct children. The names in
        // kLayout all contain an underscore, so the last condition drops widgets without such a
        // name.
        if (qobject_cast<QLabel*>(w) || w->parentWidget() != &haupt() || !w->objectName().contains('_'))
            continue;
        QWidget* getroffen = haupt().childAt(w->geometry().center());
        ASSERT_TRUE(getroffen) << w->objectName().toStdString();
        // childAt may return a grandchild. For Panel_GewA the centre is (164, 44), where its own
        // Label_GewichtA lies; isAncestorOf keeps a panel's own labels from counting as covering
        // it.
        const bool label = qobject_cast<QLabel*>(getroffen) && !w->isAncestorOf(getroffen);
        EXPECT_FALSE(label) << getroffen->objectName().toStdString() << " covers " << w->objectName().toStdString();
    }
}

TEST_F(Hauptfenster, TabOrder)
{
    const char* reihenfolge[] = {
        "Button_Anmelden", "Button_abmelden", "Button_Erstw",   "Button_Zweitw", "Button_Hofliste",
        "Edit_Kennzeichen", "ComboBox_KennZ", "Button_KennzP",  "Edit_Halter",   "Button_HalterW",
        "Edit_Kunde",      "Button_KundeW",   "Edit_Material",  "Button_MatW",   "Edit_Zusatz",
        "Button_wiegen",   "Button_Ja",       "Button_nein",    "Button_zurueck", "Button_NeuStart",
        "Button_Null_A",   "Button_WScheine", "Button_Null_B",
    };
    QStringList erwartet;
    for (const char* n : reihenfolge)
        erwartet << QString::fromLatin1(n);
    QStringList kette;
    QWidget* w = c("Button_Anmelden");
    // The focus chain is a ring through the window's widgets, including ones that are not in the
    // list. The loop starts at a known button, keeps the expected names in the order of first
    // meeting, and stops at 23 names or after 200 steps. If a name is missing, the comparison
    // fails instead of the loop running for ever.
    for (int i = 0; i < 200 && kette.size() < erwartet.size(); ++i) {
        if (erwartet.contains(w->objectName()) && !kette.contains(w->objectName()))
            kette << w->objectName();
        w = w->nextInFocusChain();
    }
    EXPECT_EQ(kette, erwartet);
}

TEST_F(Hauptfenster, CreationSetsTheStateItems)
{
    EXPECT_EQ(haupt().Rechte, "00000000");
    EXPECT_EQ(haupt().Einheit, "kg");
    EXPECT_EQ(haupt().Nachkommastellen, 0);
    EXPECT_TRUE(haupt().Simulation);
    EXPECT_EQ(haupt().Kommando, "");
    EXPECT_EQ(haupt().NullSperreA + haupt().NullSperreB, 0);
    EXPECT_TRUE(dialogs.boxen.empty());
}

TEST_F(Hauptfenster, SecondaryWindowsHaveTheirCaptionPlaceAndColour)
{
    const struct {
        // A common base pointer for forms of different classes; the conversion needs their
        // complete types, hence the gui headers.
        QWidget* fenster;
        const char* titel;
        QRect geometrie;
        const char* farbe;
    } faelle[] = {
        {static_cast<QWidget*>(programm->Form_Bediener), "Bedienerverwaltung", QRect(29, 22, 719, 384),
         "yellow"},
        {static_cast<QWidget*>(programm->Form_Halter), "Speditionsliste / Halter", QRect(692, 44, 320, 518),
         "green"},
        {static_cast<QWidget*>(programm->Form_Kunden), "Kundenliste", QRect(692, 77, 320, 518), "navy"},
        {static_cast<QWidget*>(programm->Form_Materialien), "Materialienliste", QRect(692, 112, 320, 518),
         "maroon"},
        {static_cast<QWidget*>(programm->Form_Hoflist), "Hofliste", QRect(1, 1, 584, 738), "olive"},
        {static_cast<QWidget*>(programm->Form_WSchein), "Wiegescheine", QRect(80, 313, 939, 405), "silver"},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(f.fenster->windowTitle(), QString::fromUtf8(f.titel));
        // Read while the windows are still hidden. For Form_Hoflist and Form_WSchein the same
        // numbers are expected of the outer frame once they are shown.
        EXPECT_EQ(f.fenster->geometry(), f.geometrie) << f.titel;
        EXPECT_EQ(f.fenster->palette().color(QPalette::Window), QColor(f.farbe)) << f.titel;
        EXPECT_FALSE(f.fenster->isVisible()) << f.titel;
    }
}

TEST_F(Hauptfenster, CloseAsksAndNoKeepsTheProgramRunning)
{
    QSignalSpy ende(&haupt(), &TForm_Haupt::Programmende);
    // One answer per question, in this order: the first close is refused, the second is confirmed.
    dialogs.antworten = {false, true};
    // A QCloseEvent starts out accepted, so the window has to ignore it to stay open. sendEvent
    // runs the handler at once and closes nothing by itself.
    QCloseEvent nein;
    QApplication::sendEvent(&haupt(), &nein);
    EXPECT_FALSE(nein.isAccepted());
    EXPECT_EQ(ende.count(), 0);
    QCloseEvent ja;
    QApplication::sendEvent(&haupt(), &ja);
    EXPECT_TRUE(ja.isAccepted());
    EXPECT_EQ(ende.count(), 1);
    ASSERT_EQ(dialogs.boxen.size(), 2u);
    EXPECT_EQ(dialogs.boxen[0].art, "frage");
    EXPECT_EQ(dialogs.boxen[0].text, "Programm beenden?");
}

class Erststart : public Fenstertest {};

TEST_F(Erststart, UnwritableFolderStillBringsUpTheWindowWithTheErrorBox)
{
    // A file named "Daten" makes the folder impossible to create, for root too.
    zeilen_schreiben(dir / "Daten", {});
    // The password file is created during start-up, and here its folder cannot be made. The
    // failure ends the remaining steps of the main window, but the program goes on to create the
    // other forms.
    starten();
    ASSERT_EQ(dialogs.boxen.size(), 1u);
    EXPECT_EQ(dialogs.boxen[0].art, "fehler");
    EXPECT_TRUE(dialogs.boxen[0].text.contains("Daten/Passworte.BDX")) << dialogs.boxen[0].text.toStdString();
    EXPECT_TRUE(programm->Form_Haupt);
    EXPECT_TRUE(programm->Form_WSchein) << "the other windows are created all the same";
    EXPECT_EQ(haupt().AktiveWaage, ' ') << "the steps after the failure did not run";
}

// A failure that is not a file error: the memory for a hash or a draw is not there.
class KaputterZufall : public Zufall {
public:
    // Read at each draw, so a test can switch the failure on and off while the program runs with a
    // pointer to this object.
    bool werfen = true;
    double ziehen() override
    {
        if (werfen)
            throw std::bad_alloc();
        return 0.5;
    }
};

TEST_F(Erststart, NonFileFailureAtStartAndInAHandlerEndsInTheErrorBox)
{
    KaputterZufall kaputt;
    Umgebung u;
    u.basis = dir.pfad();
    u.dialogs = &dialogs;
    u.uhr = &uhr;
    u.zufall = &kaputt;
    u.erstbediener = {"Admin", std::string(kErstPasswort)};
    programm = std::make_unique<Programm>(u);
    ASSERT_EQ(dialogs.boxen.size(), 1u);
    EXPECT_EQ(dialogs.boxen[0].art, "fehler");
    // std::bad_alloc gets a text of its own; there is no file name to report.
    EXPECT_EQ(dialogs.boxen[0].text, "Nicht genügend Arbeitsspeicher frei.");
    EXPECT_TRUE(programm->Form_WSchein) << "the other windows are created all the same";

    // The program runs on: with the draws back, a later start-up step works.
    kaputt.werfen = false;
    // The old program is destroyed before the new one is built; an assignment alone would
    // construct the second while the first still existed on the same folder. Clearing the boxes
    // lets the count start from zero.
    programm.reset();
    dialogs.boxen.clear();
    programm = std::make_unique<Programm>(u);
    EXPECT_TRUE(dialogs.boxen.empty());
    // Switched on only after a start without errors, so the next exception comes from a click
    // handler. Exceptions must not pass through Qt's event delivery, so it has to be caught and
    // turned into a box.
    kaputt.werfen = true;
    anmelden(); // the screen reset after the login draws a new simulation target
    ASSERT_EQ(boxtexte("fehler").size(), 1u);
    EXPECT_EQ(haupt().Rechte, "11111111") << "the handler ended at the failure";
    kaputt.werfen = false;
    // Logging out works and adds no box, so the failed handler left the program usable.
    klick("Button_abmelden");
    EXPECT_EQ(haupt().Rechte, "00000000");
    EXPECT_EQ(boxtexte("fehler").size(), 1u);
}

TEST_F(Erststart, GeneratedPasswordIsToldOnceOnConsoleAndInANotice)
{
    Umgebung u;
    u.basis = dir.pfad();
    u.dialogs = &dialogs;
    u.uhr = &uhr;
    u.zufall = &zufall;
    // Without a password here the program makes one up, and the test can learn it only from what
    // is reported.
    u.erstbediener = {"Admin", std::nullopt};
    QStringList konsole;
    u.konsole = [&](const QString& t) { konsole << t; };
    programm = std::make_unique<Programm>(u);
    ASSERT_EQ(konsole.size(), 1);
    ASSERT_EQ(boxtexte("hinweis").size(), 1u);
    // section with index 1 returns all text after the first separator; without the separator it is
    // empty and the length check fails.
    const QString pw = konsole[0].section(QStringLiteral("Passwort: "), 1);
    EXPECT_GE(pw.size(), 10);
    EXPECT_TRUE(boxtexte("hinweis")[0].contains(pw));
    EXPECT_EQ(dialogs.hinweistitel, std::vector<QString>{"Erster Bediener"}) << "a title of its own";

    // A second start with the file in place tells nothing.
    konsole.clear();
    dialogs.boxen.clear();
    programm.reset();
    // The environment still asks for a generated password, so it is the existing file that keeps
    // this start silent.
    programm = std::make_unique<Programm>(u);
    EXPECT_TRUE(konsole.isEmpty());
    EXPECT_TRUE(dialogs.boxen.empty());
}

} // namespace

namespace {

class Fensterrahmen : public Fenstertest {
protected:
    void SetUp() override { starten(); }
};

TEST_F(Fensterrahmen, ResizableWindowsGetTheirOuterPlaceAndSizeFixedOnesTheirClientArea)
{
    const struct {
        QWidget* fenster;
        QRect aussen;
    } faelle[] = {
        {programm->Form_Hoflist, QRect(1, 1, 584, 738)},
        {programm->Form_WSchein, QRect(80, 313, 939, 405)},
    };
    for (const auto& f : faelle) {
        f.fenster->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.fenster));
        // The platform may add the frame and correct the position after the window is exposed, so
        // the event loop runs a little longer before both rectangles are read.
        QTest::qWait(300);
        const QRect innen = f.fenster->geometry();
        const QRect rahmen = f.fenster->frameGeometry();
        EXPECT_EQ(rahmen, f.aussen) << f.fenster->windowTitle().toStdString();
        // contains also accepts equal rectangles, which is what a platform without window frames
        // gives.
        EXPECT_TRUE(f.aussen.contains(innen));
        f.fenster->hide();
    }
    // The login window's operations set its outer width.
    QWidget* anmeldung = programm->Form_Bediener;
    anmeldung->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(anmeldung));
    QTest::qWait(300);
    // Only the width changes, from 719 to an outer 240; place and height must stay as they were.
    aussenbreite_setzen(anmeldung, 240);
    EXPECT_EQ(anmeldung->frameGeometry(), QRect(29, 22, 240, 384));
    anmeldung->hide();

    haupt().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&haupt()));
    // Unlike the resizable windows, the main window counts its 791 by 563 without the frame, so
    // geometry is tested here and not frameGeometry.
    EXPECT_EQ(haupt().geometry(), QRect(180, 97, 791, 563));
    haupt().hide();
}

} // namespace
