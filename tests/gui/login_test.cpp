/*
 * Drives the login window through its fields and buttons and checks captions, visibility, widths
 * and the rights that reach the main window. The fixtures start the program first; Anmeldung then
 * writes a password file with known records, while Anmeldefenster leaves the window as created to
 * check its layout. A login goes from opening the window to the name check, the password check and
 * the confirmation, which hands the rights to the main window. Tastatur walks this path with typed
 * keys, so there the focus after each step decides where the next text lands.
 */
#include "fixture.h"

#include <QCheckBox>
#include <QTest>

#include "operators/password_file.h"
#include "operators/password_hash.h"

namespace {

class Anmeldung : public Fenstertest {
protected:
    void SetUp() override
    {
        starten();
        // The records are picked to collide: "11111111" is the rights string of Admin and also
        // Bert's password, and "Anna" stands twice with different passwords and rights. The tests
        // depend on this order and on these values.
        passwortdatei({{"Admin", kErstPasswort, "11111111"},
                       {"Anna", "anna-pw", "01000001"},
                       {"Bert", "11111111", "00000000"},
                       {"Anna", "zweite", "11111111"}});
    }
    QWidget* b(const char* name) { return in(&bediener(), name); }
    bool b_zu_sehen(const char* name) { return sichtbar(b(name)); }
    void name_pruefen(const QString& name)
    {
        klick("Button_Anmelden");
        in<QLineEdit>(&bediener(), "Edit_Name")->setText(name);
        klick(&bediener(), "Button_PrName");
    }
    void passwort_pruefen(const QString& pw)
    {
        in<QLineEdit>(&bediener(), "Edit_Passw")->setText(pw);
        klick(&bediener(), "Button_PrPassw");
    }
    QString passw_label() { return in<QLabel>(&bediener(), "Label_Passw")->text(); }
};

TEST_F(Anmeldung, OpeningShowsQuestionMarkAndNoCheckButton)
{
    klick("Button_Anmelden");
    EXPECT_TRUE(bediener().isVisible());
    EXPECT_EQ(in<QLineEdit>(&bediener(), "Edit_Name")->text(), "?");
    EXPECT_FALSE(b_zu_sehen("Button_PrName"));
    EXPECT_EQ(bediener().frameGeometry().width(), 240) << "the outer width";
    EXPECT_EQ(bediener().Anmeldemodus, 0);
    // setText emits textChanged but not textEdited, so the button has to follow every change of
    // the text, not just typed ones. The limit lies between the one character here and the two of
    // "An".
    in<QLineEdit>(&bediener(), "Edit_Name")->setText("A");
    EXPECT_FALSE(b_zu_sehen("Button_PrName")) << "one character cannot be submitted";
    in<QLineEdit>(&bediener(), "Edit_Name")->setText("An");
    EXPECT_TRUE(b_zu_sehen("Button_PrName"));
}

TEST_F(Anmeldung, LoginShowsTheButtonsOfTheRightsAndLogoutHidesThem)
{
    anmelden("Anna", "anna-pw");
    EXPECT_FALSE(bediener().isVisible());
    // The two ones match the two buttons that appear, Button_Erstw and Button_WScheine;
    // Button_Zweitw and Button_Hofliste stay hidden because their places hold zeros.
    EXPECT_EQ(haupt().Rechte, "01000001");
    EXPECT_TRUE(zu_sehen("Button_Erstw"));
    EXPECT_FALSE(zu_sehen("Button_Zweitw"));
    EXPECT_FALSE(zu_sehen("Button_Hofliste"));
    EXPECT_TRUE(zu_sehen("Button_WScheine"));
    EXPECT_FALSE(zu_sehen("Button_Anmelden"));
    EXPECT_TRUE(zu_sehen("Button_abmelden"));
    EXPECT_TRUE(zu_sehen("Label_Bediener"));
    EXPECT_TRUE(zu_sehen("Label_BedName"));
    EXPECT_EQ(text("Label_BedName"), "Anna");

    klick("Button_abmelden");
    EXPECT_EQ(haupt().Rechte, "00000000");
    for (const char* n : {"Button_Erstw", "Button_Zweitw", "Button_Hofliste", "Button_WScheine", "Button_abmelden",
                          "Label_Bediener", "Label_BedName"})
        EXPECT_FALSE(zu_sehen(n)) << n;
    EXPECT_TRUE(zu_sehen("Button_Anmelden"));
    EXPECT_EQ(text("Label_BedName"), "Anna") << "the caption keeps the last name";
}

TEST_F(Anmeldung, NameIsTrimmedWrittenBackAndCaseSensitive)
{
    name_pruefen("  Admin ");
    EXPECT_EQ(in<QLineEdit>(&bediener(), "Edit_Name")->text(), "Admin");
    EXPECT_TRUE(b_zu_sehen("Edit_Passw"));
    EXPECT_EQ(passw_label(), "Passwort:");

    // The first check left Edit_Passw visible, so this one also proves that a failed lookup hides
    // it again. Label_Passw is both caption and message: it stays visible and changes its text.
    name_pruefen("admin");
    EXPECT_EQ(passw_label(), "unbekannt");
    EXPECT_TRUE(b_zu_sehen("Label_Passw"));
    EXPECT_FALSE(b_zu_sehen("Edit_Passw"));
}

TEST_F(Anmeldung, OnlyNameLinesAreCompared)
{
    // A search over whole records would find this text, as it is the rights string of Admin.
    name_pruefen("11111111");
    EXPECT_EQ(passw_label(), "unbekannt");
    name_pruefen("anna-pw");
    EXPECT_EQ(passw_label(), "unbekannt");
}

TEST_F(Anmeldung, FirstOfTwoRecordsWins)
{
    name_pruefen("Anna");
    // This password belongs to the second Anna record. It is refused because the lookup stops at
    // the first match, so the rights at the end are "01000001" and not "11111111".
    passwort_pruefen("zweite");
    EXPECT_EQ(in<QLabel>(&bediener(), "Label_PasswWied")->text(), "falsches Passwort");
    EXPECT_TRUE(b_zu_sehen("Label_PasswWied"));
    passwort_pruefen("anna-pw");
    EXPECT_TRUE(b_zu_sehen("Button_anmeld"));
    // The password check already fills GespeicherteRechte, before Button_anmeld has been clicked.
    EXPECT_EQ(bediener().GespeicherteRechte, "01000001");
}

TEST_F(Anmeldung, WrongPasswordsAnyNumberOfTimesThenTheRightOne)
{
    name_pruefen("Admin");
    // Near misses with a blank in front, a blank behind and a small first letter: unlike names,
    // passwords keep their outer blanks.
    for (const QString& falsch : {QStringLiteral(" Start-123"), QStringLiteral("Start-123 "), QStringLiteral("start-123")}) {
        passwort_pruefen(falsch);
        EXPECT_TRUE(b_zu_sehen("Label_PasswWied")) << falsch.toStdString();
        EXPECT_FALSE(b_zu_sehen("Button_anmeld"));
        // This also clears the message for the next round, so that its EXPECT_TRUE cannot pass on
        // a message left over from the round before.
        in<QLineEdit>(&bediener(), "Edit_Passw")->setText("x");
        EXPECT_FALSE(b_zu_sehen("Label_PasswWied")) << "typing hides the message";
    }
    passwort_pruefen(kErstPasswort);
    EXPECT_FALSE(b_zu_sehen("Label_PasswWied"));
    for (const char* n : {"Button_anmeld", "Button_loesch", "Button_neuesPW", "GroupBox_neuerBed"})
        EXPECT_TRUE(b_zu_sehen(n)) << n;
    EXPECT_EQ(in<QPushButton>(&bediener(), "Button_loesch")->text(), "löschen");
    // GroupBox_neuerBed starts at x 224 and is 473 wide, so it ends at 697; a width of 240 would
    // show just its left edge.
    EXPECT_EQ(bediener().frameGeometry().width(), 716);

    in<QLineEdit>(&bediener(), "Edit_Passw")->setText(QStringLiteral("Start-1234"));
    for (const char* n : {"Button_anmeld", "Button_loesch", "Button_neuesPW"})
        EXPECT_FALSE(b_zu_sehen(n)) << "typing hides the choices: " << n;
}

TEST_F(Anmeldung, WithoutRightOneTheWindowStaysNarrow)
{
    // Bert's password is accepted although all his rights are zero: the rights decide what is
    // offered to him, not whether he may log in.
    name_pruefen("Bert");
    passwort_pruefen("11111111");
    EXPECT_TRUE(b_zu_sehen("Button_anmeld"));
    EXPECT_FALSE(b_zu_sehen("GroupBox_neuerBed"));
    EXPECT_EQ(bediener().frameGeometry().width(), 240);
}

TEST_F(Anmeldung, MissingOrBrokenFileGivesItsNoticeAndNoLoginWindow)
{
    std::string roh = datei("Daten/Passworte.BDX");
    // Choosing between two letters makes sure that the byte really changes; a fixed 'x' would
    // leave the file intact if it already held one there.
    roh[3] = roh[3] == 'x' ? 'y' : 'x';
    zeilen_schreiben(dir / "Daten/Passworte.BDX", zeilen_trennen(roh));
    klick("Button_Anmelden");
    ASSERT_EQ(boxtexte("hinweis").size(), 1u);
    EXPECT_EQ(boxtexte("hinweis")[0], "Datei \"Passworte.BDX\" manipuliert oder beschädigt");
    EXPECT_FALSE(bediener().isVisible());

    std::filesystem::remove(dir / "Daten/Passworte.BDX");
    klick("Button_Anmelden");
    ASSERT_EQ(boxtexte("hinweis").size(), 2u);
    EXPECT_EQ(boxtexte("hinweis")[1], "Datei \"Daten/Passworte.BDX\" fehlt");
    EXPECT_FALSE(bediener().isVisible());
    EXPECT_EQ(haupt().Rechte, "00000000");
}

TEST_F(Anmeldung, FileRemovedWhileTheWindowIsOpen)
{
    klick("Button_Anmelden");
    // The window opened while the file was still there, so the name check has to read the file
    // again to notice the loss.
    std::filesystem::remove(dir / "Daten/Passworte.BDX");
    in<QLineEdit>(&bediener(), "Edit_Name")->setText("Admin");
    klick(&bediener(), "Button_PrName");
    EXPECT_EQ(passw_label(), "Datei fehlt");
    auto* label = in<QLabel>(&bediener(), "Label_Passw");
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the caption is not cut";
    EXPECT_FALSE(b_zu_sehen("Edit_Passw"));
}

TEST_F(Anmeldung, FirstStartOperatorLogsInWithAllRights)
{
    // A fresh folder: the initial operator of the first-start set-up.
    TempDir frisch;
    Umgebung u;
    u.basis = frisch.pfad();
    u.dialogs = &dialogs;
    u.uhr = &uhr;
    u.zufall = &zufall;
    u.erstbediener = {"Chef", std::string("Tor-7 offen")};
    // The new program is built before the assignment destroys the one from SetUp. From here on
    // haupt() and anmelden() work on the new one.
    programm = std::make_unique<Programm>(u);
    anmelden(QStringLiteral("Chef"), QStringLiteral("Tor-7 offen"));
    EXPECT_EQ(haupt().Rechte, "11111111");
    for (const char* n : {"Button_Erstw", "Button_Zweitw", "Button_Hofliste", "Button_WScheine"})
        EXPECT_TRUE(zu_sehen(n)) << n;
}

} // namespace

namespace {

class Anmeldefenster : public Fenstertest {
protected:
    void SetUp() override { starten(); }
};

TEST_F(Anmeldefenster, LayoutAtStart)
{
    // Positions are relative to the parent: Label_nName at x 32 in GroupBox_neuerBed at x 224
    // appears at 256 in the window. The text column is compared for labels and buttons only; the
    // empty texts of the line edits are not checked.
    const struct {
        const char* name;
        int x, y, w, h;
        const char* text;
        // The widget's own flag, not what is on the screen: the check boxes count as visible
        // although their group box is hidden.
        bool sichtbar;
    } faelle[] = {
        {"Label_anmelden", 40, 8, 153, 32, "Anmeldung", true},
        {"Label_Name", 24, 48, 55, 22, "Name:", true},
        {"Edit_Name", 24, 72, 185, 27, "", true},
        {"Label_Passw", 24, 112, 83, 22, "Passwort:", false},
        {"Button_PrName", 136, 112, 75, 25, "prüfen", false},
        {"Edit_Passw", 24, 136, 185, 27, "", false},
        {"Label_PasswWied", 24, 176, 190, 22, "Passwort wiederholen:", false},
        {"Button_PrPassw", 136, 176, 75, 25, "prüfen", false},
        {"Edit_PasswWied", 24, 200, 185, 27, "", false},
        {"Label_PWungleich", 24, 240, 164, 22, "Passworte ungleich", false},
        {"Button_PrPasswWied", 136, 240, 75, 25, "prüfen", false},
        {"Button_anmeld", 24, 264, 81, 25, "anmelden", false},
        {"Button_loesch", 128, 264, 81, 25, "löschen", false},
        {"Button_neuesPW", 24, 296, 185, 25, "neues Passwort", false},
        {"GroupBox_neuerBed", 224, 8, 473, 329, nullptr, false},
        {"Label_nName", 32, 40, 55, 22, "Name:", false},
        {"Edit_nName", 32, 64, 185, 27, "", false},
        {"Label_nPassw", 32, 104, 83, 22, "Passwort:", false},
        {"Button_nPrName", 142, 104, 75, 25, "prüfen", false},
        {"Edit_nPassw", 32, 128, 185, 27, "", false},
        {"Label_nPasswWied", 27, 168, 190, 22, "Passwort wiederholen:", false},
        {"Edit_nPasswWied", 32, 192, 185, 27, "", false},
        {"Label_nPWungleich", 32, 232, 164, 22, "Passworte ungleich", false},
        {"Button_nPrPasswWied", 142, 232, 75, 25, "prüfen", false},
        {"Button_nspeichern", 128, 264, 89, 25, "speichern", false},
        {"Label_erlaubt", 248, 24, 156, 22, "Berechtigungen:", true},
        {"CheckBox_nBed", 248, 64, 193, 17, "neuen Bediener anlegen", true},
        {"CheckBox_EingW", 248, 96, 193, 17, "Erstwägung", true},
        {"CheckBox_AusgW", 248, 128, 193, 17, "Zweitwägung", true},
        {"CheckBox_Waggonverf", 248, 160, 193, 17, "Hofliste", true},
        {"CheckBox_LadBez", 248, 192, 209, 17, "Sped.-/Halter-Liste ändern", true},
        {"CheckBox_KopfZ", 248, 224, 193, 17, "Kundenliste ändern", true},
        {"CheckBox_Rep", 248, 256, 193, 17, "Materialliste ändern", true},
        {"CheckBox_WScheine", 248, 288, 193, 17, "Wiegescheine", true},
    };
    QWidget* f = &bediener();
    for (const auto& s : faelle) {
        QWidget* w = in(f, s.name);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->geometry(), QRect(s.x, s.y, s.w, s.h)) << s.name;
        EXPECT_EQ(sichtbar(w), s.sichtbar) << s.name;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), QString::fromUtf8(s.text)) << s.name;
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(s.text)) << s.name;
            if (auto* cb = qobject_cast<QCheckBox*>(w)) {
                EXPECT_FALSE(cb->isChecked()) << s.name;
            }
        }
    }
    EXPECT_EQ(in(f, "Label_nName")->parentWidget(), in(f, "GroupBox_neuerBed"));
    for (const char* pw : {"Edit_Passw", "Edit_PasswWied", "Edit_nPassw", "Edit_nPasswWied"})
        EXPECT_EQ(in<QLineEdit>(f, pw)->echoMode(), QLineEdit::Password) << pw;
    EXPECT_EQ(f->palette().color(QPalette::Window), QColor("yellow"));
}

// Keyboard only: what is typed goes to the field that has the focus.
class Tastatur : public Anmeldung {
protected:
    // focusWidget returns the child that last took the focus in this window, even while the window
    // is not active, so the tests do not depend on activation.
    QWidget* fokus() { return bediener().focusWidget(); }
    QString fokusname() { return fokus() ? fokus()->objectName() : QStringLiteral("(none)"); }
    // A failing ASSERT leaves only this helper, not the calling test, and it requires a function
    // that returns void.
    void schreiben(const QString& text)
    {
        ASSERT_TRUE(fokus());
        QTest::keyClicks(fokus(), text);
    }
    void eingabe()
    {
        ASSERT_TRUE(fokus());
        QTest::keyClick(fokus(), Qt::Key_Return);
    }
};

TEST_F(Tastatur, LoginWithNameReturnPasswordReturnReturn)
{
    klick("Button_Anmelden");
    EXPECT_EQ(fokusname(), "Edit_Name");
    // The field opens with "?" in it, so "Admin" is found only if the typed text replaces that
    // mark.
    schreiben("Admin");
    eingabe();
    EXPECT_EQ(fokusname(), "Edit_Passw") << "after the name check";
    schreiben("falsch");
    eingabe();
    EXPECT_TRUE(b_zu_sehen("Label_PasswWied"));
    EXPECT_EQ(fokusname(), "Edit_Passw") << "after a wrong password";
    schreiben(QString::fromLatin1(kErstPasswort)); // replaces the wrong one, which is selected
    eingabe();
    EXPECT_EQ(fokusname(), "Button_anmeld");
    EXPECT_EQ(in<QLineEdit>(&bediener(), "Edit_Name")->text(), "Admin") << "no password in the clear";
    eingabe();
    EXPECT_FALSE(bediener().isVisible());
    EXPECT_EQ(text("Label_BedName"), "Admin");
    EXPECT_EQ(haupt().Rechte, "11111111");
}

TEST_F(Tastatur, NewOperatorsPasswordWithBlanksTicksNoRight)
{
    klick("Button_Anmelden");
    schreiben("Admin");
    eingabe();
    schreiben(QString::fromLatin1(kErstPasswort));
    eingabe();
    std::vector<bool> vorher;
    // Taken before the new name is typed. findChildren walks the tree in the same order both
    // times, so the lists compare element by element.
    for (QCheckBox* h : bediener().findChildren<QCheckBox*>())
        vorher.push_back(h->isChecked());
    in<QLineEdit>(&bediener(), "Edit_nName")->setFocus(); // the operator clicks into the field
    schreiben("Neu");
    eingabe();
    EXPECT_EQ(fokusname(), "Edit_nPassw") << "after the new name check";
    schreiben("a b c");
    eingabe();
    EXPECT_EQ(fokusname(), "Edit_nPasswWied");
    schreiben("a b c");
    eingabe();
    EXPECT_EQ(fokusname(), "Button_nspeichern");
    std::vector<bool> nachher;
    for (QCheckBox* h : bediener().findChildren<QCheckBox*>())
        nachher.push_back(h->isChecked());
    EXPECT_EQ(nachher, vorher) << "no blank ticked a right";
    eingabe();
    // Reading the file back proves that the record was stored. Its password field is tested with
    // Passwort_pruefen, not compared with the typed text.
    const auto satz = Bediener_suchen(zeilen_lesen(dir / "Daten/Passworte.BDX"), "Neu");
    ASSERT_TRUE(satz.has_value());
    EXPECT_TRUE(Passwort_pruefen(satz->passwort, "a b c"));
    EXPECT_EQ(fokusname(), "Edit_nName") << "not onto the rights after storing";
}

} // namespace
