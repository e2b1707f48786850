/*
 * Drives the three list windows of the running program the way an operator does: fill the edit
 * field or pick a row, click a button, then read back the file bytes, the rows, the field and the
 * message boxes. SetUp starts the program, so the windows exist and have loaded their files before
 * a test body begins. What a test changes afterwards in a file or in the main window's rights
 * reaches a list window when it is opened or activated, hence the fixed order of writing, opening,
 * acting and checking. The last tests carry list entries on into the main window and onto a
 * weighing slip.
 */
#include "fixture.h"

#include "gui/Unit_Listen.h"

#include <QEvent>
#include <QListWidget>
#include <QToolButton>

namespace {

namespace fs = std::filesystem;

// The helpers take the window as a parameter, so one test body can run over Halter, Kunden and
// Materialien, which are instances of the same class.
class Listenfenster : public Fenstertest {
protected:
    void SetUp() override { starten(); }

    TForm_Liste& halter() { return *programm->Form_Halter; }
    TForm_Liste& kunden() { return *programm->Form_Kunden; }
    TForm_Liste& materialien() { return *programm->Form_Materialien; }
    std::vector<TForm_Liste*> alle() { return {&halter(), &kunden(), &materialien()}; }

    QListWidget* liste(TForm_Liste& f) { return in<QListWidget>(&f, "ListBox_alle"); }
    QLineEdit* zeile(TForm_Liste& f) { return in<QLineEdit>(&f, "Edit_Zeile"); }
    // Rows come in display order and empty ones are kept, so comparing with a QStringList also
    // checks the order and the number of rows.
    QStringList eintraege(TForm_Liste& f)
    {
        QStringList r;
        for (int i = 0; i < liste(f)->count(); ++i)
            r << liste(f)->item(i)->text();
        return r;
    }
    // Which of "übernehmen", "speichern", "löschen" are offered, as "u s l".
    std::string knoepfe(TForm_Liste& f)
    {
        // Each button has a fixed place and a hidden one gives '-': "u-l" means take over and
        // delete are offered, save is not.
        std::string r;
        r += sichtbar(in(&f, "Button_uebertr")) ? 'u' : '-';
        r += sichtbar(in(&f, "SpeedButton_Speich")) ? 's' : '-';
        r += sichtbar(in(&f, "SpeedButton_loesch")) ? 'l' : '-';
        return r;
    }
    // Rows count from 0. Selecting a row also copies its text into the edit field, which the
    // button rules then react to.
    void waehlen(TForm_Liste& f, int zeile) { liste(f)->setCurrentRow(zeile); }
    // The rights string as a login leaves it; the login itself has its own tests.
    void mit_rechten(const std::string& rechte) { haupt().Rechte = rechte; }
    // Opens the window after the files are in place, as "wählen" does.
    void oeffnen(TForm_Liste& f) { fenster_zeigen(&f); }
    // The event is delivered synchronously, so the reload is done when this returns. It needs no
    // real change of focus, which a test display may not provide.
    void aktivieren(TForm_Liste& f)
    {
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(&f, &e);
    }
};

TEST_F(Listenfenster, ThreeInstancesByTheTable)
{
    // Equal minimum and maximum size is what keeps the operator from resizing the window, so both
    // are compared with the start size.
    const struct {
        TForm_Liste* f;
        const char* name;
        const char* titel;
        const char* farbe;
        QPoint platz;
    } faelle[] = {
        {&halter(), "TForm_Halter", "Speditionsliste / Halter", "green", {692, 44}},
        {&kunden(), "TForm_Kunden", "Kundenliste", "navy", {692, 77}},
        {&materialien(), "TForm_Materialien", "Materialienliste", "maroon", {692, 112}},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(f.f->objectName(), f.name);
        EXPECT_EQ(f.f->windowTitle(), QString::fromUtf8(f.titel)) << f.name;
        EXPECT_EQ(f.f->geometry(), QRect(f.platz, QSize(320, 518))) << f.name;
        EXPECT_EQ(f.f->minimumSize(), QSize(320, 518)) << f.name;
        EXPECT_EQ(f.f->maximumSize(), QSize(320, 518)) << f.name;
        EXPECT_EQ(f.f->palette().color(QPalette::Window), QColor(f.farbe)) << f.name;
        // The mask holds both hints, so this fails as soon as either button is present.
        EXPECT_FALSE(f.f->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << f.name;
        EXPECT_TRUE(f.f->windowFlags() & Qt::WindowSystemMenuHint) << f.name;
        EXPECT_TRUE(f.f->isHidden()) << f.name;
    }
}

TEST_F(Listenfenster, DesignTable)
{
    // A null text or colour means the value is not compared. An empty text is compared: the edit
    // field must start empty. The three buttons must start hidden.
    const struct {
        const char* name;
        const char* klasse;
        QRect geometrie;
        const char* text;
        const char* familie;
        int pixel;
        bool fett;
        const char* farbe;
        bool sichtbar;
    } faelle[] = {
        {"ListBox_alle", "QListWidget", {16, 16, 289, 417}, nullptr, "Courier New", 19, true, "green", true},
        {"Edit_Zeile", "QLineEdit", {16, 448, 289, 24}, "", "Arial", 13, true, nullptr, true},
        {"Button_uebertr", "QPushButton", {16, 480, 89, 25}, "übernehmen", "Arial", 11, false, nullptr, false},
        {"SpeedButton_Speich", "QToolButton", {144, 480, 81, 25}, "speichern", "Arial", 13, true, "navy", false},
        {"SpeedButton_loesch", "QToolButton", {224, 480, 81, 25}, "löschen", "Arial", 13, true, "red", false},
    };
    for (TForm_Liste* f : alle()) {
        for (const auto& s : faelle) {
            QWidget* w = in(f, s.name);
            ASSERT_TRUE(w) << s.name;
            w->ensurePolished();
            const std::string wo = f->objectName().toStdString() + " " + s.name;
            EXPECT_TRUE(w->inherits(s.klasse)) << wo;
            EXPECT_EQ(w->geometry(), s.geometrie) << wo;
            if (s.text) {
                // A row with a text must name a line edit or a button: whatever is not a QLineEdit
                // is cast to QAbstractButton unchecked. A label added to the table would need a
                // branch of its own.
                const QString t = qobject_cast<QLineEdit*>(w) ? static_cast<QLineEdit*>(w)->text()
                                                              : static_cast<QAbstractButton*>(w)->text();
                EXPECT_EQ(t, QString::fromUtf8(s.text)) << wo;
            }
            EXPECT_EQ(w->font().family(), s.familie) << wo;
            EXPECT_EQ(w->font().pixelSize(), s.pixel) << wo;
            EXPECT_EQ(w->font().bold(), s.fett) << wo;
            if (s.farbe) {
                // Buttons draw their caption with ButtonText, the list and the field with Text;
                // the wrong role would read a colour that is not on the screen.
                const auto rolle = qobject_cast<QAbstractButton*>(w) ? QPalette::ButtonText : QPalette::Text;
                EXPECT_EQ(w->palette().color(rolle), QColor(s.farbe)) << wo;
            }
            EXPECT_EQ(sichtbar(w), s.sichtbar) << wo;
        }
        EXPECT_FALSE(liste(*f)->isSortingEnabled());
    }
    // Speed buttons take no focus, so typing stays in the edit field.
    EXPECT_EQ(in(&halter(), "SpeedButton_Speich")->focusPolicy(), Qt::NoFocus);

    // The row height can be measured only on an existing item, so the window is opened and the
    // count asserted before item(0) is used.
    oeffnen(halter());
    ASSERT_GE(liste(halter())->count(), 1);
    EXPECT_EQ(liste(halter())->visualItemRect(liste(halter())->item(0)).height(), 22);
}

TEST_F(Listenfenster, LoadingShowsTrimmedLinesInFileOrderWithEmptyOnes)
{
    // These two checks come before any opening, so they see what the windows loaded when the
    // program started.
    EXPECT_EQ(eintraege(halter()), QStringList{"LKW-Besitzer"}) << "loaded at creation";
    EXPECT_TRUE(eintraege(kunden()).isEmpty());

    // Five lines must give five rows: the blank ones are trimmed to "" but not dropped. The file
    // holds one byte per character, so \xFC must come out as "ü".
    zeilen_schreiben(dir / "Daten/Kunden.txt", {"  Zeta Bau  ", "", "   ", "M\xFCller", "Alpha"});
    fs::remove(dir / "Daten/Materialien.txt");
    oeffnen(kunden());
    oeffnen(materialien());
    EXPECT_EQ(eintraege(kunden()), (QStringList{"Zeta Bau", "", "", "Müller", "Alpha"}));
    EXPECT_TRUE(eintraege(materialien()).isEmpty());
    EXPECT_TRUE(dialogs.boxen.empty()) << "a missing file is no message";
    EXPECT_FALSE(fs::exists(dir / "Daten/Materialien.txt"));
}

TEST_F(Listenfenster, EveryActivationReloadsFileAndRights)
{
    // A list window holds its own copy of the main window's rights. The test follows that copy
    // through creation, login, opening and logout: it changes on opening and activation, not at
    // the login itself.
    EXPECT_EQ(halter().Rechte, "00000000") << "the main window's rights at creation";
    passwortdatei({{"Admin", kErstPasswort, "11111111"}});
    anmelden();
    EXPECT_EQ(halter().Rechte, "00000000") << "not loaded since the login";
    oeffnen(halter());
    EXPECT_EQ(halter().Rechte, "11111111");

    // The window is still open here. The new file content and the logout both become visible
    // through the one activation that follows.
    zeilen_schreiben(dir / "Daten/Halter.txt", {"Neu"});
    klick("Button_abmelden");
    aktivieren(halter());
    EXPECT_EQ(eintraege(halter()), QStringList{"Neu"});
    EXPECT_EQ(halter().Rechte, "00000000");
}

TEST_F(Listenfenster, ButtonsByRightsSelectionAndEditing)
{
    zeilen_schreiben(dir / "Daten/Halter.txt", {"Alpha", "", "Beta"});
    zeilen_schreiben(dir / "Daten/Kunden.txt", {"Alpha", "", "Beta"});
    zeilen_schreiben(dir / "Daten/Materialien.txt", {"Alpha", "", "Beta"});
    // The sixth character is 1 while the fifth, seventh and eighth are 0. The rights are set
    // before oeffnen because the window takes its copy while opening.
    mit_rechten("11110100"); // the customer list only
    const struct {
        TForm_Liste* f;
        bool recht;
    } faelle[] = {{&halter(), false}, {&kunden(), true}, {&materialien(), false}};
    for (const auto& f : faelle) {
        oeffnen(*f.f);
        const std::string wo = f.f->objectName().toStdString();
        EXPECT_EQ(knoepfe(*f.f), "---") << wo << " start";
        // The rules read off these steps: take over needs text but no right, save needs the right
        // and a text changed since the last selection, delete needs the right and a selected
        // entry. Typing after selecting swaps delete for save, and selecting swaps them back.
        zeile(*f.f)->setText("Gamma");
        EXPECT_EQ(knoepfe(*f.f), f.recht ? "us-" : "u--") << wo << " typed";
        waehlen(*f.f, 2);
        EXPECT_EQ(zeile(*f.f)->text(), "Beta");
        EXPECT_EQ(knoepfe(*f.f), f.recht ? "u-l" : "u--") << wo << " selected";
        zeile(*f.f)->setText("Beta 2");
        EXPECT_EQ(knoepfe(*f.f), f.recht ? "us-" : "u--") << wo << " edited after selecting";
        waehlen(*f.f, 1);
        EXPECT_EQ(zeile(*f.f)->text(), "");
        EXPECT_EQ(knoepfe(*f.f), f.recht ? "--l" : "---") << wo << " empty entry selected";
        // Selecting the entry that is in the field already changes no text.
        waehlen(*f.f, 0);
        // clearSelection leaves row 0 the current row, and the field already reads "Alpha" when it
        // is chosen again. Neither the text nor the current row changes then, only the selection,
        // and that alone has to swap save for delete.
        zeile(*f.f)->setText("Gamma");
        liste(*f.f)->clearSelection();
        zeile(*f.f)->setText("Alpha");
        waehlen(*f.f, 0);
        EXPECT_EQ(knoepfe(*f.f), f.recht ? "u-l" : "u--") << wo << " same text selected";
    }
}

TEST_F(Listenfenster, TakeOverIsOfferedForATextBeginningAboveBlank)
{
    // Two leading blanks do not prevent the offer, a leading tab does, since its code lies below
    // the blank's. Digits and umlauts lie above it.
    const struct {
        const char* text;
        bool angeboten;
    } faelle[] = {{"", false}, {"    ", false}, {"\tKies", false}, {"  Kies  ", true}, {"Übersee", true}, {"1", true}};
    for (const auto& f : faelle) {
        // QLineEdit signals no change when the same text is set again. Going through "x" makes the
        // rule run for each row, also for the empty text in a field that is empty already.
        zeile(materialien())->setText("x");
        zeile(materialien())->setText(QString::fromUtf8(f.text));
        EXPECT_EQ(sichtbar(in(&materialien(), "Button_uebertr")), f.angeboten) << f.text;
    }
}

TEST_F(Listenfenster, SavingTrimsReplacesSafelyAndReloads)
{
    mit_rechten("11111111");
    oeffnen(halter());
    zeile(halter())->setText("  Müller & Söhne  ");
    klick(&halter(), "SpeedButton_Speich");
    // Lines end in CR LF and an umlaut is one byte. The escapes may stand inside the literal
    // because "l" and "h" are not hex digits and end them.
    const std::string erwartet = "LKW-Besitzer\r\nM\xFCller & S\xF6hne\r\n";
    EXPECT_EQ(datei("Daten/Halter.txt"), erwartet);
    EXPECT_EQ(datei("Daten/Halter_alt.txt"), erwartet) << "the work file stays";
    // Saving writes the trimmed text back into the field. That is a text change, which brings the
    // save button back; the second click finds nothing to trim, so the button stays hidden.
    EXPECT_EQ(zeile(halter())->text(), "Müller & Söhne");
    EXPECT_EQ(eintraege(halter()), (QStringList{"LKW-Besitzer", "Müller & Söhne"}));
    EXPECT_EQ(knoepfe(halter()), "us-") << "trimming changed the text, so the change rule ran";

    klick(&halter(), "SpeedButton_Speich");
    EXPECT_EQ(datei("Daten/Halter.txt"), erwartet) << "an exact duplicate replaces the line";
    EXPECT_EQ(knoepfe(halter()), "u--") << "the text stayed, so speichern stays hidden";

    // The order follows the byte values: "Mueller" comes before "Müller" because 'u' is 0x75 and
    // the umlaut 0xFC. The two spellings are different entries, so neither replaces the other.
    zeile(halter())->setText("Mueller & Soehne");
    klick(&halter(), "SpeedButton_Speich");
    EXPECT_EQ(datei("Daten/Halter.txt"), "LKW-Besitzer\r\nMueller & Soehne\r\nM\xFCller & S\xF6hne\r\n");
    EXPECT_TRUE(dialogs.boxen.empty());
}

TEST_F(Listenfenster, AnEntryReachesTheFileWithoutControlCharacters)
{
    mit_rechten("11111111");
    oeffnen(kunden());
    // The tab becomes one blank, CR and LF become one each, which gives the two blanks before
    // "Nord", and the trailing \x01 leaves nothing. A line break kept in the entry would split it
    // into two lines of the file.
    zeile(kunden())->setText("Bau\tGmbH\r\nNord\x01");
    klick(&kunden(), "SpeedButton_Speich");
    EXPECT_EQ(datei("Daten/Kunden.txt"), "Bau GmbH  Nord\r\n");
    EXPECT_EQ(zeile(kunden())->text(), "Bau GmbH  Nord");
}

TEST_F(Listenfenster, EmptyEditTextSavesAnEmptyFirstLineThatTheNextSaveDrops)
{
    mit_rechten("11111111");
    oeffnen(halter());
    // The field starts empty, so setting "" directly would be no change and save would not be
    // offered. The detour over "x" produces the change.
    zeile(halter())->setText("x");
    zeile(halter())->setText("");
    klick(&halter(), "SpeedButton_Speich");
    EXPECT_EQ(datei("Daten/Halter.txt"), "\r\nLKW-Besitzer\r\n");
    EXPECT_EQ(eintraege(halter()), (QStringList{"", "LKW-Besitzer"}));
    // The empty entry sorted to the front of the file; after this save it is gone, and '1' sorts
    // before 'L'.
    zeile(halter())->setText("1. FC Spedition");
    klick(&halter(), "SpeedButton_Speich");
    EXPECT_EQ(datei("Daten/Halter.txt"), "1. FC Spedition\r\nLKW-Besitzer\r\n");
}

TEST_F(Listenfenster, MissingFileAtSavingAsksFirst)
{
    mit_rechten("11111111");
    fs::remove(dir / "Daten/Materialien.txt");
    oeffnen(materialien());
    // Scripted answer for the next question box. With No neither the list file nor the work file
    // may appear, so the question has to come before the first write.
    dialogs.antworten = {false};
    zeile(materialien())->setText(" Sand ");
    klick(&materialien(), "SpeedButton_Speich");
    EXPECT_EQ(boxtexte("frage"),
              std::vector<QString>{"Datei \"Daten\\Materialien.txt\" nicht vorhanden! Neue Datei anlagen?"});
    EXPECT_FALSE(fs::exists(dir / "Daten/Materialien.txt")) << "No writes nothing";
    EXPECT_FALSE(fs::exists(dir / "Daten/Materialien_alt.txt"));
    EXPECT_EQ(zeile(materialien())->text(), "Sand") << "the field was trimmed before the question";

    dialogs.antworten = {true};
    // Save is still offered because trimming " Sand " changed the text after the click. The boxes
    // add up over the test, so the count at the end is two.
    klick(&materialien(), "SpeedButton_Speich");
    EXPECT_EQ(datei("Daten/Materialien.txt"), "Sand\r\n");
    EXPECT_EQ(eintraege(materialien()), QStringList{"Sand"});
    EXPECT_EQ(boxtexte("frage").size(), 2u);
}

TEST_F(Listenfenster, FailedWriteShowsTheErrorBoxAndKeepsTheList)
{
    mit_rechten("11111111");
    oeffnen(halter());
    // A directory of that name blocks opening the file for writing even for a user whom file
    // permissions would not stop. The work file is written first, so the failure comes before the
    // list itself is touched.
    fs::create_directory(dir / "Daten/Halter_alt.txt"); // the work file cannot be written
    zeile(halter())->setText("Neu");
    klick(&halter(), "SpeedButton_Speich");
    ASSERT_EQ(boxtexte("fehler").size(), 1u);
    EXPECT_TRUE(boxtexte("fehler")[0].contains("Halter_alt.txt"));
    EXPECT_EQ(datei("Daten/Halter.txt"), "LKW-Besitzer\r\n");
}

TEST_F(Listenfenster, DeletingRemovesEveryEqualLineAndKeepsEmptyOnes)
{
    // "Alpha  " equals the selected "Alpha" after trimming and goes too, while "alpha" differs in
    // case and stays. The remaining lines keep their file order: unlike saving, deleting does not
    // sort.
    zeilen_schreiben(dir / "Daten/Kunden.txt", {"Alpha", "", "Beta", "Alpha  ", "alpha", "Gamma"});
    mit_rechten("11111111");
    oeffnen(kunden());
    waehlen(kunden(), 0);
    klick(&kunden(), "SpeedButton_loesch");
    EXPECT_EQ(datei("Daten/Kunden.txt"), "\r\nBeta\r\nalpha\r\nGamma\r\n");
    EXPECT_EQ(datei("Daten/Kunden_alt.txt"), "\r\nBeta\r\nalpha\r\nGamma\r\n");
    EXPECT_EQ(eintraege(kunden()), (QStringList{"", "Beta", "alpha", "Gamma"}));
    EXPECT_EQ(zeile(kunden())->text(), "Alpha") << "the field keeps the deleted text";
    EXPECT_EQ(knoepfe(kunden()), "u--");
}

TEST_F(Listenfenster, MissingFileAtDeletingIsAnErrorAndWritesNothing)
{
    mit_rechten("11111111");
    oeffnen(halter());
    // The row is selected while the file still exists, so delete is offered. Removing the file
    // afterwards leaves the window with a list that has no file behind it. Unlike saving, deleting
    // does not offer to create one.
    waehlen(halter(), 0);
    fs::remove(dir / "Daten/Halter.txt");
    klick(&halter(), "SpeedButton_loesch");
    ASSERT_EQ(boxtexte("fehler").size(), 1u);
    EXPECT_TRUE(boxtexte("fehler")[0].contains("Halter.txt"));
    EXPECT_FALSE(fs::exists(dir / "Daten/Halter.txt"));
    EXPECT_FALSE(fs::exists(dir / "Daten/Halter_alt.txt"));
}

TEST_F(Listenfenster, AfterLogoutAShowingButtonChangesNothing)
{
    anmelden();
    oeffnen(halter());
    oeffnen(kunden());
    zeile(halter())->setText(" Neu ");
    // Kunden needs an entry to select. The window is already open, so an activation has to load
    // the new file before row 0 can be chosen.
    zeilen_schreiben(dir / "Daten/Kunden.txt", {"Alpha"});
    aktivieren(kunden());
    waehlen(kunden(), 0);
    ASSERT_EQ(knoepfe(halter()), "us-");
    ASSERT_EQ(knoepfe(kunden()), "u-l");

    klick("Button_abmelden");
    EXPECT_EQ(knoepfe(halter()), "us-") << "a logout hides no button";
    // The buttons still reflect the rights from before the logout, so the click has to test the
    // right again. It does so before trimming the field or touching a file, which is why " Neu "
    // keeps its blanks below.
    klick(&halter(), "SpeedButton_Speich");
    klick(&kunden(), "SpeedButton_loesch");
    EXPECT_EQ(boxtexte("hinweis"),
              (std::vector<QString>{"Keine Berechtigung für diese Liste.", "Keine Berechtigung für diese Liste."}));
    EXPECT_EQ(datei("Daten/Halter.txt"), "LKW-Besitzer\r\n");
    EXPECT_EQ(datei("Daten/Kunden.txt"), "Alpha\r\n");
    EXPECT_FALSE(fs::exists(dir / "Daten/Halter_alt.txt"));
    EXPECT_EQ(zeile(halter())->text(), " Neu ") << "not even the field changes";

    // Whoever logs in next needs the right too.
    passwortdatei({{"Gast", "Gast-123", "11110000"}});
    anmelden(QStringLiteral("Gast"), QStringLiteral("Gast-123"));
    // This operator is logged in but lacks the right for the list. The notice count goes from two
    // to three because boxtexte covers the whole test.
    klick(&halter(), "SpeedButton_Speich");
    EXPECT_EQ(boxtexte("hinweis").size(), 3u);
    EXPECT_EQ(datei("Daten/Halter.txt"), "LKW-Besitzer\r\n");
}

TEST_F(Listenfenster, TakeOverFillsTheMainFieldAndHidesTheWindow)
{
    const struct {
        TForm_Liste* f;
        const char* feld;
    } faelle[] = {{&halter(), "Edit_Halter"}, {&kunden(), "Edit_Kunde"}, {&materialien(), "Edit_Material"}};
    for (const auto& f : faelle) {
        oeffnen(*f.f);
        // The text is trimmed on its way to the main window only. The list window is hidden, not
        // destroyed, so opening it again finds the untrimmed text. Nobody is logged in here:
        // taking over works without any right.
        zeile(*f.f)->setText("  Kies 0/32  ");
        klick(f.f, "Button_uebertr");
        EXPECT_EQ(text(f.feld), "Kies 0/32") << f.feld;
        EXPECT_TRUE(f.f->isHidden()) << f.feld;
        oeffnen(*f.f);
        EXPECT_EQ(zeile(*f.f)->text(), "  Kies 0/32  ") << "the field keeps its text";
        EXPECT_EQ(knoepfe(*f.f), "u--");
        f.f->close();
    }
}

// A whole first weighing with details taken from the three lists.
TEST_F(Listenfenster, WeighingWithEntriesFromTheLists)
{
    anmelden();
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "HH-AB 1");
    klick("Button_KennzP");

    klick("Button_HalterW");
    EXPECT_FALSE(halter().isHidden());
    EXPECT_FALSE(halter().isModal());
    waehlen(halter(), 0);
    klick(&halter(), "Button_uebertr");

    klick("Button_KundeW");
    zeile(kunden())->setText("Bau GmbH");
    klick(&kunden(), "SpeedButton_Speich");
    klick(&kunden(), "Button_uebertr");

    klick("Button_MatW");
    // "Kies" is saved after "Sand" but sorts before it, so "Sand" is row 1 when it is selected.
    zeile(materialien())->setText("Sand");
    klick(&materialien(), "SpeedButton_Speich");
    zeile(materialien())->setText("Kies");
    klick(&materialien(), "SpeedButton_Speich");
    waehlen(materialien(), 1);
    klick(&materialien(), "Button_uebertr");
    EXPECT_EQ(datei("Daten/Materialien.txt"), "Kies\r\nSand\r\n");

    EXPECT_EQ(text("Edit_Halter"), "LKW-Besitzer");
    EXPECT_EQ(text("Edit_Kunde"), "Bau GmbH");
    EXPECT_EQ(text("Edit_Material"), "Sand");
    // Target and present weight are equal, and four scripted random values per tick keep the
    // simulated scale from depending on chance. The slip must therefore show exactly 12340 kg.
    haupt().SimZiel = 12340;
    haupt().SimGewichtA = 12340;
    for (int i = 0; i < 2; ++i) {
        zufall.skript.insert(zufall.skript.end(), {0.5, 0.5, 0.5, 0.5});
        haupt().Timer1Timer();
    }
    klick("Button_wiegen");
    EXPECT_EQ(datei("Wiegescheine/2026.12.14 13-05 (1) HH-AB 1.txt"),
              "HH-AB 1\r\nLKW-Besitzer\r\nBau GmbH\r\nSand\r\nFahrt von  nach \r\n"
              "14.12.2026 13:05     12340 kg (A)\r\n");
    EXPECT_TRUE(dialogs.boxen.empty());
}

TEST_F(Listenfenster, AnEntryTheFileCannotHoldIsRefusedNotMerged)
{
    mit_rechten("11111111");
    // The existing entry is what "ŁÓDŹ Trans" would turn into if the letters the file's encoding
    // lacks were stored as "?": Ó has a byte, \xD3, Ł and Ź have none. The literal is split
    // because the following "D" would otherwise be read as part of the hex escape.
    zeilen_schreiben(dir / "Daten/Halter.txt", {"LKW-Besitzer", "?\xD3" "D? Trans"});
    oeffnen(halter());
    const std::string vorher = datei("Daten/Halter.txt");
    zeile(halter())->setText(QString::fromUtf8("ŁÓDŹ Trans"));
    klick(&halter(), "SpeedButton_Speich");
    EXPECT_EQ(datei("Daten/Halter.txt"), vorher) << "stored as \"?\" it would merge with the other entry";
    ASSERT_EQ(boxtexte("hinweis").size(), 1u);
    EXPECT_TRUE(boxtexte("hinweis")[0].contains(QString::fromUtf8("\"Ł\""))) << boxtexte("hinweis")[0].toStdString();
    EXPECT_EQ(zeile(halter())->text(), QString::fromUtf8("ŁÓDŹ Trans")) << "the text stays to be corrected";
}

} // namespace
