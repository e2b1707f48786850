// Voiding and replacing a ticket in the archive window.
#include "ticket_fixture.h"

#include "files/text_file.h"
#include "tickets/storno.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

namespace fs = std::filesystem;

class Storno : public Wiegescheintest {
protected:
    QPushButton* knopf(const char* name) { return in<QPushButton>(&archiv(), name); }
    // The dialog answers with this reason (and these details) and OK.
    void dialog_antwortet(const QString& grund, std::optional<QString> kunde = std::nullopt)
    {
        // The strings are captured by copy, since the hook runs after this method has returned. It
        // stays in place for later clicks too, until another hook is set.
        archiv().dialog_geoeffnet = [grund, kunde](TForm_Storno& d) {
            d.Edit_Grund->setText(grund);
            // Field 0 is the holder, 1 the customer and 2 the material.
            if (kunde)
                d.Edit_Details[1]->setText(*kunde);
            // With OK disabled a user could only cancel, so the hook does the same.
            if (d.Button_OK->isEnabled())
                d.accept();
            else
                d.reject();
        };
    }
    std::string storno_datei() { return datei_lesen(dir / "Daten/Storno.txt"); }
    // A visit weighed in and out an hour later, the archive open on its tickets.
    void besuch_im_archiv()
    {
        erstwaegung("AB-CD 123", 980);
        klick("Button_nein");
        // Moving the clock gives the second ticket its own time, 14-05 beside the first one's
        // 13-05.
        uhr.zeit = uhr.zeit.addSecs(3600);
        zweitwaegung("AB-CD 123", 460);
        klick("Button_Ja");
        klick("Button_WScheine");
        klick(&archiv(), "Button_aktuall");
    }
};

// The entry is the ticket file's name without its extension: date, time, (1) for a first weighing,
// plate.
const QString kErst = QStringLiteral("2026.12.14 13-05 (1) AB-CD 123");

TEST_F(Storno, FirstWeighingInsideIsVoidedLeavesTheYardAndIsMarked)
{
    erstwaegung("AB-CD 123", 980);
    klick("Button_nein");
    // The plate must be in the yard list first, or its absence after the void would show nothing.
    ASSERT_NE(datei_lesen(dir / "Daten/Hofliste.txt").find("AB-CD 123"), std::string::npos);
    klick("Button_WScheine");
    klick(&archiv(), "Button_aktuall");
    EXPECT_TRUE(sichtbar(knopf("Button_stornieren")));
    EXPECT_FALSE(knopf("Button_stornieren")->isEnabled()) << "no ticket chosen yet";
    waehlen(kErst);
    ASSERT_TRUE(knopf("Button_stornieren")->isEnabled());

    // Too short a reason: the dialog's OK stays off, nothing happens.
    dialog_antwortet(QStringLiteral("ab"));
    // Two letters leave OK disabled, so the hook rejects the dialog.
    klick(&archiv(), "Button_stornieren");
    EXPECT_FALSE(fs::exists(dir / "Daten/Storno.txt"));
    // Asked, and "Nein": nothing either.
    dialogs.antworten = {false};
    dialog_antwortet(QStringLiteral("doppelt gewogen"));
    // The No is used up here. The next click finds the same hook and an empty queue, so the same
    // reason goes through.
    klick(&archiv(), "Button_stornieren");
    ASSERT_FALSE(dialogs.boxen.empty());
    EXPECT_EQ(dialogs.boxen.back().art, "frage");
    EXPECT_TRUE(dialogs.boxen.back().text.contains(QStringLiteral("aus der Hofliste"))) << dialogs.boxen.back().text.toStdString();
    EXPECT_FALSE(fs::exists(dir / "Daten/Storno.txt"));

    klick(&archiv(), "Button_stornieren");
    // One line per void, its fields parted by tabs: file, time, user, reason and a last field that
    // is empty here.
    EXPECT_EQ(storno_datei(), "2026.12.14 13-05 (1) AB-CD 123.txt\t2026-12-14 13:05:42\tAdmin\tdoppelt gewogen\t\r\n");
    EXPECT_EQ(datei_lesen(dir / "Daten/Hofliste.txt").find("AB-CD 123"), std::string::npos);
    EXPECT_NE(datei_lesen(dir / "Daten/Journal.txt").find("\tStorno\tDatei \"2026.12.14 13-05 (1) AB-CD 123.txt\""),
              std::string::npos);

    // Shown marked, not voidable again; the reason beside it and as the list's tip.
    EXPECT_TRUE(a_zu_sehen("Label_Storno"));
    EXPECT_EQ(a_text("Label_Storno"), QStringLiteral("STORNIERT am 14.12.2026 13:05:42 von Admin: doppelt gewogen"));
    EXPECT_FALSE(knopf("Button_stornieren")->isEnabled());
    EXPECT_FALSE(knopf("Button_ersetzen")->isEnabled());
    const QModelIndex zeile = liste()->currentIndex();
    EXPECT_EQ(zeile.data(Qt::ToolTipRole).toString(), QStringLiteral("Storniert: doppelt gewogen"));
    EXPECT_TRUE(zeile.data(Qt::FontRole).value<QFont>().strikeOut());
    // Voiding again by the step itself is refused with a notice.
    EXPECT_FALSE(archiv().Stornieren(QStringLiteral("noch einmal")));
    EXPECT_TRUE(dialogs.boxen.back().text.contains(QStringLiteral("bereits storniert")));

    // The reprint carries the void and "Duplikat".
    klick(&archiv(), "Button_drucken");
    ASSERT_EQ(drucker.seiten.size(), 1u);
    QStringList texte;
    // Page text is single-byte, so it is turned into Unicode before the comparison.
    for (const auto& e : drucker.seiten[0].elemente)
        texte << QString::fromLatin1(e.text.c_str());
    EXPECT_TRUE(texte.contains(QStringLiteral("Duplikat")));
    EXPECT_TRUE(texte.contains(QStringLiteral("STORNIERT")));
    EXPECT_TRUE(texte.contains(QStringLiteral("am 14.12.2026 13:05:42 von Admin: doppelt gewogen")));

    // Refreshed, nothing is shown and nothing is printed; shown again, the marks come with it.
    klick(&archiv(), "Button_aktuall");
    EXPECT_FALSE(knopf("Button_drucken")->isEnabled());
    // click() on a disabled button does nothing, so the page count must stay at 1.
    knopf("Button_drucken")->click();
    EXPECT_EQ(drucker.seiten.size(), 1u) << "never the ticket shown before, and never without its mark";
    waehlen(kErst);
    klick(&archiv(), "Button_drucken");
    ASSERT_EQ(drucker.seiten.size(), 2u);
    EXPECT_EQ(drucker.seiten[1].elemente, drucker.seiten[0].elemente);

    // Hidden on request.
    in<QCheckBox>(&archiv(), "CheckBox_Stornierte")->setChecked(true);
    EXPECT_FALSE(eintraege().contains(kErst));
    in<QCheckBox>(&archiv(), "CheckBox_Stornierte")->setChecked(false);
    EXPECT_TRUE(eintraege().contains(kErst));
}

TEST_F(Storno, ReplacementCarriesTheWeighingsAndIsChosenAfterwards)
{
    besuch_im_archiv();
    waehlen(QStringLiteral("2026.12.14 14-05 (2) AB-CD 123"));
    // The original's lines are kept to show both that it is not altered and what the replacement
    // has to repeat.
    const Zeilen vorher = zeilen_lesen(dir / "Wiegescheine/2026.12.14 14-05 (2) AB-CD 123.txt");

    dialog_antwortet(QStringLiteral("falscher Kunde"), QStringLiteral("Bau GmbH"));
    klick(&archiv(), "Button_ersetzen");
    // The replacement takes the original's name with _2 added, so both files stand side by side.
    const Zeilen ersatz = zeilen_lesen(dir / "Wiegescheine/2026.12.14 14-05 (2) AB-CD 123_2.txt");
    Zeilen soll = vorher;
    // Index 2 is the customer. It alone differs; the weighing lines are carried over unchanged.
    soll[2] = "Bau GmbH";
    EXPECT_EQ(ersatz, soll);
    EXPECT_EQ(zeilen_lesen(dir / "Wiegescheine/2026.12.14 14-05 (2) AB-CD 123.txt"), vorher) << "never changed";
    EXPECT_EQ(liste()->currentIndex().data().toString(), QStringLiteral("2026.12.14 14-05 (2) AB-CD 123_2"));
    EXPECT_EQ(a_text("Label_Kunde_V"), QStringLiteral("Bau GmbH"));
    EXPECT_EQ(a_text("Label_Storno"), QStringLiteral("Ersatz für Wiegeschein 2026.12.14 14-05 (2) AB-CD 123"));
    EXPECT_TRUE(knopf("Button_stornieren")->isEnabled()) << "a replacement counts and may be voided";

    klick(&archiv(), "Button_drucken");
    ASSERT_FALSE(drucker.seiten.empty());
    bool ersatz_vermerk = false;
    for (const auto& e : drucker.seiten.back().elemente)
        ersatz_vermerk = ersatz_vermerk || e.text == "Ersatz f\xFCr Wiegeschein 2026.12.14 14-05 (2) AB-CD 123";
    EXPECT_TRUE(ersatz_vermerk);
}

// A first weighing whose visit a second weighing closed cannot be voided or
// replaced: the operator is told which ticket to take instead before any
// reason is typed, and the dialog does not open.
TEST_F(Storno, AVoidThatWillBeRefusedIsToldBeforeTheDialog)
{
    besuch_im_archiv();
    waehlen(kErst);
    // Each button has its own advice, naming the second weighing's ticket and the matching action.
    const struct {
        const char* knopf;
        QString rat;
    } faelle[] = {
        {"Button_stornieren", QStringLiteral("Bitte stattdessen den Wiegeschein der Zweitw\u00e4gung "
                                             "\"2026.12.14 14-05 (2) AB-CD 123\" stornieren")},
        {"Button_ersetzen", QStringLiteral("Bitte stattdessen den Wiegeschein der Zweitw\u00e4gung "
                                           "\"2026.12.14 14-05 (2) AB-CD 123\" ersetzen.")},
    };
    for (const auto& f : faelle) {
        bool geoeffnet = false;
        // The hook only notes that the dialog opened, and rejects it so that a failing run does
        // not wait for input.
        archiv().dialog_geoeffnet = [&geoeffnet](TForm_Storno& d) {
            geoeffnet = true;
            d.reject();
        };
        const auto n = dialogs.boxen.size();
        klick(&archiv(), f.knopf);
        EXPECT_FALSE(geoeffnet) << f.knopf;
        ASSERT_EQ(dialogs.boxen.size(), n + 1) << f.knopf;
        EXPECT_EQ(dialogs.boxen.back().art, "hinweis");
        EXPECT_TRUE(dialogs.boxen.back().text.contains(f.rat)) << dialogs.boxen.back().text.toStdString();
        EXPECT_FALSE(dialogs.boxen.back().text.contains(QStringLiteral(".txt")));
    }
    EXPECT_FALSE(fs::exists(dir / "Daten/Storno.txt"));
}

// The dialog names the ticket as the list does; what changed while it stood
// open is checked again after it, and nothing is asked or written.
TEST_F(Storno, TheDialogNamesTheTicketAsListedAndTheVoidIsCheckedAgainAfterIt)
{
    erstwaegung("AB-CD 123", 980);
    klick("Button_nein");
    klick("Button_WScheine");
    klick(&archiv(), "Button_aktuall");
    waehlen(kErst);
    QStringList beschriftungen;
    archiv().dialog_geoeffnet = [&](TForm_Storno& d) {
        // The label texts are gathered while the dialog is still open, before the hook accepts it.
        for (const QLabel* l : d.findChildren<QLabel*>())
            beschriftungen << l->text();
        // Voided meanwhile, as by a second archive window.
        zeilen_anhaengen(dir / "Daten/Storno.txt",
                         {"2026.12.14 13-05 (1) AB-CD 123.txt\t2026-12-14 13:06:00\tAdmin\tanderswo\t"});
        d.Edit_Grund->setText(QStringLiteral("doppelt gewogen"));
        d.accept();
    };
    const auto n = dialogs.boxen.size();
    klick(&archiv(), "Button_stornieren");
    EXPECT_TRUE(beschriftungen.contains(kErst)) << beschriftungen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(beschriftungen.join(QString()).contains(QStringLiteral(".txt")));
    ASSERT_EQ(dialogs.boxen.size(), n + 1);
    EXPECT_EQ(dialogs.boxen.back().art, "hinweis");
    // Time and reason come from the line written meanwhile, 13:06:00 and "anderswo", which shows
    // that the file was read again.
    EXPECT_EQ(dialogs.boxen.back().text,
              QStringLiteral("Wiegeschein \"2026.12.14 13-05 (1) AB-CD 123\" ist bereits storniert "
                             "(14.12.2026 13:06:00, Admin: anderswo)."));
    // One line means that the second void was not appended.
    EXPECT_EQ(zeilen_lesen(dir / "Daten/Storno.txt").size(), 1u);
}

// Customer and material are chosen from their master lists or typed; the
// question names each changed detail with its old and new text, and only those.
TEST_F(Storno, TheReplacementChoosesFromTheListsAndAsksWithWhatChanged)
{
    // Four lines with one empty give three customers in the box below.
    zeilen_schreiben(dir / "Daten/Kunden.txt", {"Alt GmbH", "Bau GmbH", "", "Zement AG"});
    zeilen_schreiben(dir / "Daten/Materialien.txt", {"Kies", "Sand"});
    const QString name = QStringLiteral("2026.12.14 13-05 (1) XY-Z 9");
    // The lines are plate, holder, customer, material, extra text and first weighing, in this
    // order.
    schein(name.toStdString(), {"XY-Z 9", "Meier", "Alt GmbH", "Kies", "Fahrt", "14.12.2026 13:05       980 kg (A)"});
    klick("Button_WScheine");
    klick(&archiv(), "Button_aktuall");
    waehlen(name);

    // Hides the fixture's method of the same name, which reads the archive list; this one reads a
    // box of the dialog.
    const auto eintraege = [](const QComboBox* k) {
        QStringList r;
        for (int i = 0; i < k->count(); ++i)
            r << k->itemText(i);
        return r;
    };
    // The count picks what the hook does: on the first opening only a reason is given, from the
    // second on customer and material change as well.
    int geoeffnet = 0;
    archiv().dialog_geoeffnet = [&](TForm_Storno& d) {
        ++geoeffnet;
        QComboBox* kunde = d.findChild<QComboBox*>(QStringLiteral("ComboBox_Kunde"));
        QComboBox* material = d.findChild<QComboBox*>(QStringLiteral("ComboBox_Material"));
        ASSERT_TRUE(kunde && material);
        EXPECT_TRUE(kunde->isEditable());
        EXPECT_EQ(eintraege(kunde), (QStringList{"Alt GmbH", "Bau GmbH", "Zement AG"}));
        EXPECT_EQ(eintraege(material), (QStringList{"Kies", "Sand"}));
        EXPECT_EQ(kunde->currentText(), QStringLiteral("Alt GmbH"));
        EXPECT_EQ(material->currentText(), QStringLiteral("Kies"));
        // The holder has no list to choose from and stays a plain text field.
        EXPECT_FALSE(d.findChild<QComboBox*>(QStringLiteral("ComboBox_Halter")));
        EXPECT_EQ(d.Edit_Details[0]->text(), QStringLiteral("Meier"));
        if (geoeffnet == 1) {
            d.Edit_Grund->setText(QStringLiteral("nichts"));  // changes nothing
        } else {
            kunde->setCurrentIndex(1);                              // chosen from the list
            // Written through field 2, this becomes the material, though the list holds only Kies
            // and Sand.
            d.Edit_Details[2]->setText(QStringLiteral("Schotter"));  // typed, not in the list
            d.Edit_Grund->setText(QStringLiteral("falscher Kunde"));
        }
        d.accept();
    };

    // Nothing changed: told, not asked, nothing written.
    klick(&archiv(), "Button_ersetzen");
    ASSERT_FALSE(dialogs.boxen.empty());
    EXPECT_EQ(dialogs.boxen.back().art, "hinweis");
    EXPECT_TRUE(dialogs.boxen.back().text.contains(QStringLiteral("keine Angabe ge\u00e4ndert")));
    EXPECT_FALSE(fs::exists(dir / "Daten/Storno.txt"));

    // One No for the second opening; the third runs without a queued answer and is agreed to.
    dialogs.antworten = {false};
    klick(&archiv(), "Button_ersetzen");
    ASSERT_FALSE(dialogs.boxen.empty());
    EXPECT_EQ(dialogs.boxen.back().art, "frage");
    // Holder and extra text are unchanged and so are not named in the question.
    EXPECT_EQ(dialogs.boxen.back().text,
              QStringLiteral("Wiegeschein \"2026.12.14 13-05 (1) XY-Z 9\" stornieren und durch einen Wiegeschein mit "
                             "den ge\u00e4nderten Angaben ersetzen?\n"
                             "Kunde: Alt GmbH \u2192 Bau GmbH\n"
                             "Material: Kies \u2192 Schotter\n"
                             "Grund: falscher Kunde"));
    EXPECT_FALSE(fs::exists(dir / "Daten/Storno.txt"));

    klick(&archiv(), "Button_ersetzen");
    // Customer and material are new; the other four lines equal those written above.
    EXPECT_EQ(zeilen_lesen(dir / "Wiegescheine/2026.12.14 13-05 (1) XY-Z 9_2.txt"),
              (Zeilen{"XY-Z 9", "Meier", "Bau GmbH", "Schotter", "Fahrt", "14.12.2026 13:05       980 kg (A)"}));
    EXPECT_EQ(geoeffnet, 3);
}

TEST_F(Storno, OnlyTheSupervisorSeesTheButtons)
{
    erstwaegung("AB-CD 123", 980);
    klick("Button_nein");
    klick("Button_WScheine");
    EXPECT_TRUE(sichtbar(knopf("Button_stornieren")));
    // Logging off in the main window must reach the archive that is already open.
    klick("Button_abmelden");
    EXPECT_FALSE(sichtbar(knopf("Button_stornieren")));
    EXPECT_FALSE(sichtbar(knopf("Button_ersetzen")));
    klick(&archiv(), "Button_aktuall");
    waehlen(kErst);
    // Hiding the buttons is not the only bar: called directly, the step still refuses after
    // logging off.
    EXPECT_FALSE(archiv().Stornieren(QStringLiteral("doppelt gewogen")));
    EXPECT_FALSE(fs::exists(dir / "Daten/Storno.txt"));
}

TEST_F(Storno, ADamagedVoidLineIsToldOnceAndTheRestCounts)
{
    erstwaegung("AB-CD 123", 980);
    klick("Button_nein");
    // The first line has no tabs and cannot be read as a void; the second is complete and must
    // still count.
    zeilen_schreiben(dir / "Daten/Storno.txt",
                     {"kaputt", "2026.12.14 13-05 (1) AB-CD 123.txt\t2026-12-14 13:05:00\tAdmin\tGrund\t"});
    klick("Button_WScheine");
    const auto n = dialogs.boxen.size();
    klick(&archiv(), "Button_aktuall");
    // The second refresh meets the same damaged line again and must stay silent about it.
    klick(&archiv(), "Button_aktuall");
    ASSERT_GE(dialogs.boxen.size(), 1u);
    int warnungen = 0;
    // The whole list of messages is counted, so a warning given while the window opened is
    // included.
    for (const auto& b : dialogs.boxen)
        warnungen += b.text.contains(QStringLiteral("Zeile 1 ist beschädigt"));
    EXPECT_EQ(warnungen, 1);
    (void)n;
    // The mark comes from the second line, so one damaged line does not make the rest drop out.
    waehlen(kErst);
    EXPECT_TRUE(a_zu_sehen("Label_Storno"));
}

} // namespace
