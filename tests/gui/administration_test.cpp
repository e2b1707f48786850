/*
 * Drives the operator window as a user would, typing into edits and clicking buttons found by
 * name, then checks which controls show, what the password file holds and which dialogs came up.
 * The fixture lays down a known password file and has helpers that log in, add an operator and
 * read the records back. A course checks the name, then the password, and only then offers the
 * choices: log in, delete, new password and, with the right for it, new operator. Two tests do
 * without the fixture and build the program themselves.
 */
#include "fixture.h"
#include "../files/fault_injection.h"

#include "base/cp1252.h"
#include "base/text_lines.h"
#include "journal/journal.h"
#include "station/station.h"
#include "operators/password_file.h"

#include <QCheckBox>
#include <functional>
#include <optional>
#include <QPushButton>

namespace fs = std::filesystem;

namespace {

// Each test begins with three operators. Rights are a string of eight digits, numbered from 1 at
// the left: Admin holds all of them, Anna holds rights 2 and 8, and Bert holds right 7.
class Verwaltung : public Fenstertest {
protected:
    void SetUp() override
    {
        // The password file is laid down after the start, so these three records stand whatever
        // the start itself has written.
        starten();
        passwortdatei({{"Admin", kErstPasswort, "11111111"},
                       {"Anna", "anna-pw", "01000001"},
                       {"Bert", "bert-pw", "00000010"}});
    }
    QWidget* b(const char* name) { return in(&bediener(), name); }
    bool b_zu_sehen(const char* name) { return sichtbar(b(name)); }
    QLineEdit* edit(const char* name) { return in<QLineEdit>(&bediener(), name); }
    void b_tippen(const char* name, const QString& text) { edit(name)->setText(text); }
    void b_klick(const char* name) { klick(&bediener(), name); }
    QCheckBox* haken(const char* name) { return in<QCheckBox>(&bediener(), name); }

    // Opens the login window and enters name and password up to the choices.
    void bis_zur_auswahl(const QString& name, const QString& pw)
    {
        klick("Button_Anmelden");
        b_tippen("Edit_Name", name);
        b_klick("Button_PrName");
        b_tippen("Edit_Passw", pw);
        b_klick("Button_PrPassw");
        // A failed ASSERT leaves only this helper. The calling test runs on, and its later
        // failures may just follow from this one.
        ASSERT_TRUE(b_zu_sehen("Button_anmeld")) << name.toStdString();
    }
    fs::path passworte() { return dir / "Daten/Passworte.BDX"; }
    // The records of the password file, unscrambled and trimmed.
    std::vector<Bedienersatz> saetze()
    {
        const Zeilen z = zeilen_lesen(passworte());
        std::vector<Bedienersatz> r;
        // A record takes three lines: name, password, rights. The last line of the file belongs to
        // no record, so with ten lines i takes the values 0, 3 and 6 and the loop ends at 9,
        // because 10 < 10 fails.
        for (std::size_t i = 0; i + 1 < z.size(); i += 3) {
            // Fields without a line stay empty instead of reading past the end. With nine lines
            // the third record would get its name and password but no rights, since the ninth line
            // counts as the last one.
            std::string t[3];
            for (int k = 0; k < 3; ++k)
                if (i + k + 1 < z.size())
                    Zeile_dekodieren(z[i + k], t[k]);
            r.push_back({Trim_beide(t[0]), Trim_beide(t[1]), Trim_beide(t[2])});
        }
        return r;
    }
    std::vector<std::string> namen()
    {
        std::vector<std::string> r;
        for (const auto& s : saetze())
            r.push_back(s.name);
        return r;
    }
    // Whether the name logs in with the password through both windows.
    bool meldet_an(const QString& name, const QString& pw)
    {
        klick("Button_Anmelden");
        b_tippen("Edit_Name", name);
        b_klick("Button_PrName");
        // A name that is not in the file does not get as far as the password edit, so false here
        // means the name was refused and false further down means the password was.
        if (!b_zu_sehen("Edit_Passw"))
            return false;
        b_tippen("Edit_Passw", pw);
        b_klick("Button_PrPassw");
        // True means that the choices are showing, not that anyone is logged in. The caller still
        // has to click Button_anmeld or close the window.
        return b_zu_sehen("Button_anmeld");
    }
    // Needs the choices open for an operator who may create others. The rights come from the check
    // boxes as they stand at the moment of saving, and a name that already exists brings up the
    // overwrite question on the way.
    void neuer_bediener(const QString& name, const QString& pw)
    {
        b_tippen("Edit_nName", name);
        b_klick("Button_nPrName");
        b_tippen("Edit_nPassw", pw);
        b_tippen("Edit_nPasswWied", pw);
        b_klick("Button_nPrPasswWied");
        b_klick("Button_nspeichern");
    }
};

TEST_F(Verwaltung, NewPasswordStages)
{
    bis_zur_auswahl("Anna", "anna-pw");
    b_klick("Button_neuesPW");
    // This mode uses the controls of the login again: Edit_Passw takes the new password and
    // Button_loesch turns into the save button, which is why its caption is checked further down.
    EXPECT_EQ(bediener().Anmeldemodus, 2);
    EXPECT_TRUE(b_zu_sehen("Edit_Passw"));
    EXPECT_EQ(edit("Edit_Passw")->text(), "");
    for (const char* n : {"Label_PasswWied", "Edit_PasswWied", "Button_loesch", "Button_anmeld", "Button_PrPasswWied",
                          "Button_neuesPW", "Button_PrPassw"})
        EXPECT_FALSE(b_zu_sehen(n)) << n;

    b_tippen("Edit_Passw", "n");
    EXPECT_FALSE(b_zu_sehen("Edit_PasswWied")) << "one character cannot be submitted";
    b_tippen("Edit_Passw", "Neu 1");
    for (const char* n : {"Label_PasswWied", "Edit_PasswWied", "Button_PrPasswWied"})
        EXPECT_TRUE(b_zu_sehen(n)) << n;
    EXPECT_EQ(in<QLabel>(&bediener(), "Label_PasswWied")->text(), "Passwort wiederholen:");

    // Mismatch, left by typing in either edit.
    for (const char* weiter : {"Edit_PasswWied", "Edit_Passw"}) {
        b_tippen("Edit_PasswWied", "neu 1");
        b_klick("Button_PrPasswWied");
        EXPECT_TRUE(b_zu_sehen("Label_PWungleich")) << "case counts";
        EXPECT_FALSE(b_zu_sehen("Button_loesch"));
        EXPECT_FALSE(b_zu_sehen("Button_PrPasswWied"));
        // The message goes away although the two edits still differ, "Neu 1" against "Neu 1x".
        // Typing only resets the check, and the next click on the button compares again.
        b_tippen(weiter, "Neu 1x");
        EXPECT_FALSE(b_zu_sehen("Label_PWungleich")) << weiter;
        EXPECT_TRUE(b_zu_sehen("Button_PrPasswWied")) << weiter;
        // The second turn changed Edit_Passw to "Neu 1x". It has to read "Neu 1" again for the
        // steps up to saving below.
        b_tippen("Edit_Passw", "Neu 1");
    }

    // Ready to save: typing in the repeat keeps "speichern", in the password edit hides it.
    b_tippen("Edit_PasswWied", "Neu 1");
    b_klick("Button_PrPasswWied");
    EXPECT_TRUE(b_zu_sehen("Button_loesch"));
    EXPECT_EQ(in<QPushButton>(&bediener(), "Button_loesch")->text(), "speichern");
    EXPECT_FALSE(b_zu_sehen("Label_PWungleich"));
    b_tippen("Edit_PasswWied", "Neu 12");
    EXPECT_TRUE(b_zu_sehen("Button_loesch"));
    b_tippen("Edit_Passw", "Neu 12");
    EXPECT_FALSE(b_zu_sehen("Button_loesch"));
    EXPECT_FALSE(b_zu_sehen("Button_anmeld"));
}

TEST_F(Verwaltung, NewPasswordIsStoredTrimmedInPlace)
{
    bis_zur_auswahl("Anna", "anna-pw");
    b_klick("Button_neuesPW");
    b_tippen("Edit_Passw", " Neu 1 ");
    b_tippen("Edit_PasswWied", " Neu 1 ");
    b_klick("Button_PrPasswWied");
    b_klick("Button_loesch");
    EXPECT_TRUE(dialogs.boxen.empty());
    EXPECT_TRUE(Siegel_pruefen(passworte()));
    // The sibling is byte for byte the new file and not a backup of the old one.
    EXPECT_EQ(datei("Daten/Passworte_alt.BDX"), datei("Daten/Passworte.BDX"));
    // The edits are trimmed along with the stored value, so the click on "anmelden" below works
    // with the password that was saved.
    EXPECT_EQ(edit("Edit_Passw")->text(), "Neu 1");
    EXPECT_EQ(edit("Edit_PasswWied")->text(), "Neu 1");
    EXPECT_EQ(bediener().Anmeldemodus, 2);
    EXPECT_TRUE(b_zu_sehen("Button_anmeld"));
    EXPECT_TRUE(b_zu_sehen("Button_neuesPW"));
    EXPECT_FALSE(b_zu_sehen("Button_loesch"));

    // Anna stays in second place, because a new password changes the record where it stands.
    // Creating or overwriting an operator puts the record at the front instead.
    EXPECT_EQ(namen(), (std::vector<std::string>{"Admin", "Anna", "Bert"}));
    const auto anna = saetze()[1];
    EXPECT_TRUE(Passwort_pruefen(anna.passwort, "Neu 1"));
    EXPECT_EQ(anna.rechte, "01000001");

    // "anmelden" right away logs in with the stored rights.
    b_klick("Button_anmeld");
    EXPECT_EQ(haupt().Rechte, "01000001");
    klick("Button_abmelden");
    EXPECT_FALSE(meldet_an("Anna", "anna-pw"));
    // Blanks are cut when a password is stored but not when it is typed for a login, so the very
    // text entered above is refused here.
    EXPECT_FALSE(meldet_an("Anna", " Neu 1 "));
    EXPECT_TRUE(meldet_an("Anna", "Neu 1"));
}

TEST_F(Verwaltung, DeleteOwnRecordAsksFirst)
{
    bis_zur_auswahl("Anna", "anna-pw");
    const std::string vorher = datei("Daten/Passworte.BDX");
    // Only the first question gets this answer. With the queue used up the second click does
    // delete, so the fake dialogs answer Yes by default, and a test that wants No has to queue it.
    dialogs.antworten = {false};
    b_klick("Button_loesch");
    EXPECT_EQ(boxtexte("frage"), std::vector<QString>{QString::fromUtf8("Bediener \"Anna\" wirklich löschen?")});
    EXPECT_EQ(datei("Daten/Passworte.BDX"), vorher) << "Nein deletes nothing";
    EXPECT_TRUE(b_zu_sehen("Button_anmeld"));

    dialogs.boxen.clear();
    b_klick("Button_loesch");
    EXPECT_EQ(boxtexte("frage").size(), 1u);
    for (const char* n : {"Button_anmeld", "Button_loesch", "Button_neuesPW"})
        EXPECT_FALSE(b_zu_sehen(n)) << n;
    // After the delete the window is back at the password step with the old name still in its
    // edit.
    EXPECT_EQ(edit("Edit_Name")->text(), "Anna");
    EXPECT_TRUE(b_zu_sehen("Edit_Passw"));
    EXPECT_TRUE(Siegel_pruefen(passworte()));
    EXPECT_EQ(namen(), (std::vector<std::string>{"Admin", "Bert"}));
    EXPECT_FALSE(meldet_an("Anna", "anna-pw"));
    // The deleted name is refused at the name check, and the password label carries the reason.
    EXPECT_EQ(in<QLabel>(&bediener(), "Label_Passw")->text(), "unbekannt");
    EXPECT_TRUE(meldet_an("Bert", "bert-pw"));
}

TEST_F(Verwaltung, TheLastOperatorWhoMayCreateOperatorsCannotBeDeleted)
{
    // In the second round Anna holds every right except the first. So it is right 1 that decides,
    // not the number of operators or how many rights the others have.
    for (const bool allein : {true, false}) {
        SCOPED_TRACE(allein ? "the only operator" : "others without right 1");
        if (allein)
            passwortdatei({{"Admin", kErstPasswort, "11111111"}});
        else
            passwortdatei({{"Admin", kErstPasswort, "11111111"}, {"Anna", "anna-pw", "01111111"}});
        const std::string vorher = datei("Daten/Passworte.BDX");
        dialogs.boxen.clear();
        bis_zur_auswahl("Admin", kErstPasswort);
        b_klick("Button_loesch");
        EXPECT_TRUE(boxtexte("frage").empty()) << "refused before the question";
        ASSERT_EQ(boxtexte("hinweis").size(), 1u);
        EXPECT_TRUE(boxtexte("hinweis")[0].contains(QString::fromUtf8("kann nicht gelöscht werden")));
        EXPECT_EQ(datei("Daten/Passworte.BDX"), vorher);
        EXPECT_TRUE(b_zu_sehen("Button_anmeld"));
        // Closes the window so that the next login starts again from the main window with the
        // name.
        bediener().close();
        EXPECT_TRUE(meldet_an("Admin", kErstPasswort));
        bediener().close();
    }
    // With a second holder of the right the first may go.
    passwortdatei({{"Admin", kErstPasswort, "11111111"}, {"Chef", "chef-pw", "10000000"}});
    // Chef holds nothing but right 1, and that is enough: one holder of it must remain, whatever
    // else that operator may do. The question is answered with Yes by default.
    bis_zur_auswahl("Admin", kErstPasswort);
    b_klick("Button_loesch");
    EXPECT_EQ(namen(), std::vector<std::string>{"Chef"});
}

TEST_F(Verwaltung, NewOperatorStagesAndRightsKeptForTheNext)
{
    bis_zur_auswahl("Admin", kErstPasswort);
    b_tippen("Edit_nName", "C");
    EXPECT_FALSE(b_zu_sehen("Button_nPrName")) << "one character cannot be submitted";
    b_tippen("Edit_nName", "Carl");
    EXPECT_TRUE(b_zu_sehen("Button_nPrName"));
    b_klick("Button_nPrName");
    EXPECT_TRUE(dialogs.boxen.empty()) << "a new name needs no question";
    EXPECT_FALSE(b_zu_sehen("Button_nPrName"));
    EXPECT_TRUE(b_zu_sehen("Label_nPassw"));
    EXPECT_TRUE(b_zu_sehen("Edit_nPassw"));
    EXPECT_FALSE(b_zu_sehen("Edit_nPasswWied"));

    b_tippen("Edit_nPassw", "c");
    EXPECT_FALSE(b_zu_sehen("Edit_nPasswWied")) << "one character cannot be submitted";
    b_tippen("Edit_nPassw", "carl-pw");
    EXPECT_TRUE(b_zu_sehen("Label_nPasswWied"));
    EXPECT_TRUE(b_zu_sehen("Edit_nPasswWied"));
    EXPECT_FALSE(b_zu_sehen("Button_nPrPasswWied"));
    b_tippen("Edit_nPasswWied", "c");
    EXPECT_FALSE(b_zu_sehen("Button_nPrPasswWied"));
    // Differs from the password only in the capital C, so the repeat is compared with case.
    b_tippen("Edit_nPasswWied", "Carl-pw");
    b_klick("Button_nPrPasswWied");
    EXPECT_TRUE(b_zu_sehen("Label_nPWungleich"));
    EXPECT_FALSE(b_zu_sehen("Button_nspeichern"));
    b_tippen("Edit_nPasswWied", "carl-pw");
    EXPECT_FALSE(b_zu_sehen("Label_nPWungleich"));
    b_klick("Button_nPrPasswWied");
    EXPECT_TRUE(b_zu_sehen("Button_nspeichern"));
    EXPECT_FALSE(b_zu_sehen("Label_nPWungleich"));
    b_tippen("Edit_nPassw", "carl-pw2");
    EXPECT_FALSE(b_zu_sehen("Button_nspeichern")) << "a changed password needs a new check";
    b_tippen("Edit_nPassw", "carl-pw");
    b_klick("Button_nPrPasswWied");

    haken("CheckBox_AusgW")->setChecked(true);
    haken("CheckBox_KopfZ")->setChecked(true);
    b_klick("Button_nspeichern");
    EXPECT_TRUE(dialogs.boxen.empty());
    for (const char* n : {"Button_nPrName", "Label_nPassw", "Edit_nPassw", "Label_nPasswWied", "Edit_nPasswWied",
                          "Button_nPrPasswWied", "Button_nspeichern"})
        EXPECT_FALSE(b_zu_sehen(n)) << n;
    // The name stays in its edit, but all steps after it are hidden again, so the next operator
    // has to begin with the name check.
    EXPECT_EQ(edit("Edit_nName")->text(), "Carl");
    EXPECT_TRUE(Siegel_pruefen(passworte()));
    // A new record goes to the front of the file: Carl before Admin, and Dora further down before
    // Carl.
    EXPECT_EQ(namen(), (std::vector<std::string>{"Carl", "Admin", "Anna", "Bert"}));
    // The two ticked boxes stand for rights 3 and 6, which gives "00100100".
    EXPECT_EQ(saetze()[0].rechte, "00100100");
    EXPECT_TRUE(Passwort_pruefen(saetze()[0].passwort, "carl-pw"));
    EXPECT_EQ(bediener().Rechte_aus_Haekchen(), "00100100");

    // The boxes are not cleared by saving, so Dora gets the same rights as Carl because no tick
    // was changed in between.
    neuer_bediener("Dora", "dora-pw");
    EXPECT_EQ(namen(), (std::vector<std::string>{"Dora", "Carl", "Admin", "Anna", "Bert"}));
    EXPECT_EQ(saetze()[0].rechte, "00100100") << "the boxes keep their ticks";
    EXPECT_TRUE(Siegel_pruefen(passworte()));

    b_klick("Button_anmeld");
    klick("Button_abmelden");
    ASSERT_TRUE(meldet_an("Carl", "carl-pw"));
    b_klick("Button_anmeld");
    // Follows the rights all the way: ticked in the window, stored in the file, read at Carl's
    // login and taken over by the main window.
    EXPECT_EQ(haupt().Rechte, "00100100");
}

TEST_F(Verwaltung, OverwriteQuestionYesAndNo)
{
    bis_zur_auswahl("Admin", kErstPasswort);
    auto* erlaubt = in<QLabel>(&bediener(), "Label_erlaubt");

    dialogs.antworten = {false};
    // The leading blank is cut before the lookup, so " Anna" is found as the existing Anna and the
    // question comes up.
    b_tippen("Edit_nName", " Anna");
    b_klick("Button_nPrName");
    ASSERT_EQ(boxtexte("frage"), (std::vector<QString>{"Bediener schon vorhanden! Überschreiben?"}));
    EXPECT_EQ(edit("Edit_nName")->text(), "Anna");
    EXPECT_FALSE(b_zu_sehen("Label_nPassw"));
    EXPECT_FALSE(b_zu_sehen("Edit_nPassw"));
    EXPECT_FALSE(erlaubt->isEnabled());
    b_tippen("Edit_nName", "Annab");
    EXPECT_TRUE(erlaubt->isEnabled()) << "a change of the name starts again";

    dialogs.antworten = {true};
    b_tippen("Edit_nName", "Anna");
    b_klick("Button_nPrName");
    EXPECT_EQ(boxtexte("frage").size(), 2u);
    EXPECT_TRUE(b_zu_sehen("Edit_nPassw"));
    // The label is disabled after Yes just as after No. What tells the two answers apart is
    // whether the password edit shows.
    EXPECT_FALSE(erlaubt->isEnabled());
    haken("CheckBox_Waggonverf")->setChecked(true);
    b_tippen("Edit_nPassw", " anders ");
    b_tippen("Edit_nPasswWied", " anders ");
    b_klick("Button_nPrPasswWied");
    b_klick("Button_nspeichern");

    EXPECT_TRUE(Siegel_pruefen(passworte()));
    // Overwriting takes out Anna's old record and puts the new one at the front, so there is still
    // only one Anna but she has moved from second to first place.
    EXPECT_EQ(namen(), (std::vector<std::string>{"Anna", "Admin", "Bert"}));
    // The ticks replace the old rights and are not merged with them: of "01000001" nothing is
    // left.
    EXPECT_EQ(saetze()[0].rechte, "00010000");
    EXPECT_TRUE(Passwort_pruefen(saetze()[0].passwort, "anders")) << "stored trimmed";
    EXPECT_FALSE(Passwort_pruefen(saetze()[0].passwort, " anders "));
}

TEST_F(Verwaltung, NameCheckWithoutFileOnlyHidesItsButton)
{
    bis_zur_auswahl("Admin", kErstPasswort);
    // Removed only now, because the login itself needs the file. The name check then finds nothing
    // to look in, shows no dialog and does not go on to the password.
    fs::remove(passworte());
    b_tippen("Edit_nName", "Carl");
    b_klick("Button_nPrName");
    EXPECT_FALSE(b_zu_sehen("Button_nPrName"));
    EXPECT_FALSE(b_zu_sehen("Label_nPassw"));
    EXPECT_FALSE(b_zu_sehen("Edit_nPassw"));
    EXPECT_TRUE(dialogs.boxen.empty());
}

TEST_F(Verwaltung, FailingReplaceLeavesTheOldFileVerifying)
{
    // bis_vor_dem_speichern brings the window to the point where the click on the button named in
    // speichern is the only step left. Deleting runs as Anna, because Admin is the last holder of
    // right 1 and would be refused before anything is written.
    struct Fall {
        const char* was;
        std::function<void()> bis_vor_dem_speichern;
        const char* speichern;
        const char* wer = "Admin";
    };
    const Fall faelle[] = {
        {"delete", [] {}, "Button_loesch", "Anna"},
        {"new password",
         [this] {
             b_klick("Button_neuesPW");
             b_tippen("Edit_Passw", "neu-pw");
             b_tippen("Edit_PasswWied", "neu-pw");
             b_klick("Button_PrPasswWied");
         },
         "Button_loesch"},
        {"new operator",
         [this] {
             b_tippen("Edit_nName", "Carl");
             b_klick("Button_nPrName");
             b_tippen("Edit_nPassw", "carl-pw");
             b_tippen("Edit_nPasswWied", "carl-pw");
             b_klick("Button_nPrPasswWied");
         },
         "Button_nspeichern"},
    };
    const std::string vorher = datei("Daten/Passworte.BDX");
    // The disk is full for the copy that replaces the file; the sibling is written.
    const Eingriff voll(volle_platte("Passworte.BDX", 0));
    // The fault stays in force for all rounds. Since each replace fails, the file never changes,
    // so every round can log in with the original passwords and be compared with the same vorher.
    for (const auto& f : faelle) {
        dialogs.boxen.clear();
        bis_zur_auswahl(QString::fromUtf8(f.wer), std::string(f.wer) == "Anna" ? QStringLiteral("anna-pw")
                                                                              : QString::fromLatin1(kErstPasswort));
        f.bis_vor_dem_speichern();
        b_klick(f.speichern);
        ASSERT_EQ(boxtexte("fehler").size(), 1u) << f.was;
        // "Passworte_alt.BDX" does not contain this text, so the box must name the file that could
        // not be replaced and not its sibling.
        EXPECT_NE(boxtexte("fehler")[0].indexOf("Passworte.BDX"), -1) << f.was;
        EXPECT_EQ(datei("Daten/Passworte.BDX"), vorher) << f.was;
        EXPECT_TRUE(Siegel_pruefen(passworte())) << f.was;
        EXPECT_TRUE(Siegel_pruefen(dir / "Daten/Passworte_alt.BDX")) << f.was << ": the sibling is sealed";
    }
}

TEST_F(Verwaltung, MissingFileAtStoringGivesTheErrorBox)
{
    bis_zur_auswahl("Anna", "anna-pw");
    // The file goes missing after the password check, so storing is the first step to meet the
    // gap. The question before it is answered with Yes by default.
    fs::remove(passworte());
    b_klick("Button_loesch");
    EXPECT_EQ(boxtexte("fehler").size(), 1u);
    // The failed delete must not leave a new password file in place of the missing one.
    EXPECT_FALSE(fs::exists(passworte()));
    EXPECT_TRUE(b_zu_sehen("Button_anmeld")) << "the handler ended before it changed the window";
}

// The whole course an operator with right 1 and a new operator go through.
TEST_F(Verwaltung, CreateLoginChangePasswordDelete)
{
    ASSERT_TRUE(meldet_an("Admin", kErstPasswort));
    for (const char* n : {"CheckBox_EingW", "CheckBox_WScheine"})
        haken(n)->setChecked(true);
    neuer_bediener("Emil", "emil-pw");
    EXPECT_TRUE(Siegel_pruefen(passworte()));
    b_klick("Button_anmeld");
    klick("Button_abmelden");

    ASSERT_TRUE(meldet_an("Emil", "emil-pw"));
    // Emil has rights 2 and 8 but not right 1, so the part of the window for new operators is
    // hidden and the window keeps its narrow width.
    EXPECT_FALSE(b_zu_sehen("GroupBox_neuerBed"));
    EXPECT_EQ(bediener().frameGeometry().width(), 240);
    b_klick("Button_anmeld");
    EXPECT_EQ(haupt().Rechte, "01000001");
    // The main window shows only what the rights allow: the two ticked boxes bring up Button_Erstw
    // and Button_WScheine, while the other two buttons stay hidden.
    EXPECT_TRUE(zu_sehen("Button_Erstw"));
    EXPECT_FALSE(zu_sehen("Button_Zweitw"));
    EXPECT_FALSE(zu_sehen("Button_Hofliste"));
    EXPECT_TRUE(zu_sehen("Button_WScheine"));
    klick("Button_abmelden");

    ASSERT_TRUE(meldet_an("Emil", "emil-pw"));
    b_klick("Button_neuesPW");
    b_tippen("Edit_Passw", "emil-neu");
    b_tippen("Edit_PasswWied", "emil-neu");
    b_klick("Button_PrPasswWied");
    b_klick("Button_loesch");
    EXPECT_TRUE(Siegel_pruefen(passworte()));
    // Closed without a click on Button_anmeld: the new password is already in the file and must
    // hold for the next login.
    bediener().close();
    EXPECT_FALSE(meldet_an("Emil", "emil-pw"));
    ASSERT_TRUE(meldet_an("Emil", "emil-neu"));
    b_klick("Button_loesch");
    EXPECT_TRUE(Siegel_pruefen(passworte()));
    EXPECT_FALSE(meldet_an("Emil", "emil-neu"));
    EXPECT_EQ(namen(), (std::vector<std::string>{"Admin", "Anna", "Bert"}));
    // The dialogs are not cleared anywhere in this test, so a single question shows that creating
    // Emil and changing his password asked nothing.
    EXPECT_EQ(boxtexte("frage"), std::vector<QString>{QString::fromUtf8("Bediener \"Emil\" wirklich löschen?")});
}

TEST(Wiederherstellung, MissingPasswordFileIsWrittenAtStartAndNothingElse)
{
    TempDir ort;
    FakeDialogs dialogs;
    FesteUhr uhr;
    StandardZufall zufall;
    Umgebung u;
    u.basis = ort.pfad();
    u.dialogs = &dialogs;
    u.uhr = &uhr;
    u.zufall = &zufall;
    u.erstbediener = {"Admin", std::string(kErstPasswort)};
    // The first start sets up the folder and ends at once. The second start below then meets a
    // folder that was in use before but has lost its password file.
    auto programm = std::make_unique<Programm>(u);
    programm.reset();

    fs::remove(ort / "Daten/Passworte.BDX");
    // A customer of its own lets the test see whether the second start overwrites a data file that
    // is still there.
    zeilen_schreiben(ort / "Daten/Kunden.txt", {"Kunde 1"});
    // This file is removed as well and must stay missing: in a folder already set up, the start
    // makes up for the password file but not for this one.
    fs::remove(ort / "Daten/Materialien.txt");
    // Another name and password than at the first start show that the new file is built from the
    // settings given now. This operator gets all eight rights, so the folder can be administered
    // again.
    u.erstbediener = {"Notfall", std::string("Neu-456")};
    programm = std::make_unique<Programm>(u);
    EXPECT_TRUE(Siegel_pruefen(ort / "Daten/Passworte.BDX"));
    const auto satz = Bediener_suchen(zeilen_lesen(ort / "Daten/Passworte.BDX"), "Notfall");
    ASSERT_TRUE(satz);
    EXPECT_EQ(satz->rechte, "11111111");
    EXPECT_TRUE(Passwort_pruefen(satz->passwort, "Neu-456"));
    EXPECT_EQ(datei_lesen(ort / "Daten/Kunden.txt"), "Kunde 1\r\n");
    EXPECT_FALSE(fs::exists(ort / "Daten/Materialien.txt"));
}

// A change of the operators names who made it in the journal's operator
// column: the operator whose password the window checked, whether nobody or
// someone else is logged in at the station.
TEST_F(Verwaltung, AChangeOfTheOperatorsIsJournalledInTheNameOfWhoMadeIt)
{
    // The first row changes operators with nobody logged in at the station, the second with Bert
    // logged in while Anna changes her own password. In both the journal has to name the operator
    // in the window, so Bert must not appear. Carl's rights are all zero because no box was
    // ticked.
    const struct {
        const char* fall;
        const char* angemeldet;  // at the station while the window is used; "" nobody
        QString name, passwort;
        std::function<void()> aendern;
        std::string text;
    } faelle[] = {
        {"new operator, nobody logged in", "", "Admin", kErstPasswort,
         [&] { neuer_bediener("Carl", "carl-pw"); }, "neu: Carl, Rechte 00000000"},
        {"new password, another operator logged in", "Bert", "Anna", "anna-pw",
         [&] {
             b_klick("Button_neuesPW");
             b_tippen("Edit_Passw", "Neu 1");
             b_tippen("Edit_PasswWied", "Neu 1");
             b_klick("Button_PrPasswWied");
             b_klick("Button_loesch");
         },
         "neues Passwort: Anna"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        bis_zur_auswahl(f.name, f.passwort);
        // Logs in at the station directly, past the window, which stays open at Anna's choices.
        // This is how the two operators come to differ.
        if (*f.angemeldet)
            programm->station->anmelden(f.angemeldet, "00000010");
        f.aendern();
        // Ends up with the last matching line, because each match replaces the one before. The
        // journal grows from row to row, and the second row must not be judged by the entry of the
        // first.
        std::optional<Journalzeile> zeile;
        for (const std::string& roh : zeilen_lesen(dir / kJournalDatei))
            if (auto z = Journalzeile_lesen(roh); z && z->art == ereignis::Bediener_geaendert)
                zeile = z;
        ASSERT_TRUE(zeile);
        // The journal is kept in Windows-1252, so the expected values are converted first, the
        // text from UTF-8 and the name from a QString.
        EXPECT_EQ(zeile->text, utf8_nach_cp1252(f.text));
        EXPECT_EQ(zeile->bediener, nach_cp1252(f.name));
        bediener().close();
    }
}

} // namespace

namespace {

TEST(Passwortzeichen, EveryPasswordEditShowsX)
{
    TempDir ort;
    FakeDialogs dialogs;
    FesteUhr uhr;
    StandardZufall zufall;
    Umgebung u;
    u.basis = ort.pfad();
    u.dialogs = &dialogs;
    u.uhr = &uhr;
    u.zufall = &zufall;
    u.erstbediener = {"Admin", std::string(kErstPasswort)};
    Programm programm(u);
    // The edits are found below the form without a login, so this also covers those that are
    // hidden at the start.
    for (const char* n : {"Edit_Passw", "Edit_PasswWied", "Edit_nPassw", "Edit_nPasswWied"}) {
        auto* e = programm.Form_Bediener->findChild<QLineEdit*>(QString::fromLatin1(n));
        ASSERT_TRUE(e) << n;
        e->setText(QStringLiteral("ab"));
        // displayText gives what the edit draws and text would give "ab", so two characters have
        // to come out as two marks.
        EXPECT_EQ(e->displayText(), "XX") << n;
    }
}

} // namespace
