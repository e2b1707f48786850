/*
 * Drives the main window through first and second weighings as an operator would, then compares
 * the yard list, the register, the tickets and the message boxes with exact expectations. A
 * weighing needs a plate, a settled weight and the weigh button, in that order, which erstwaegung
 * and zweitwaegung bundle. The time comes from uhr.zeit, which tests move by hand, so stamps such
 * as 13:05 can stand literally in the expected bytes. Message boxes collect in dialogs.boxen and
 * answers come from dialogs.antworten, so a test clears the one and fills the other before the
 * click that matters.
 */
#include "weighing_fixture.h"

#include "gui/Unit_Hoflist.h"

#include <QListWidget>
#include <QTest>
#include <functional>

namespace {

namespace fs = std::filesystem;

class Waegung : public Waegetest {
protected:
    // Reads the rows from the list box and not from the file, so it returns what the window last
    // loaded, which may differ from Hofliste.txt.
    QStringList hofliste_fenster()
    {
        QStringList r;
        auto* lb = in<QListWidget>(programm->Form_Hoflist, "ListBox_Hofliste");
        for (int i = 0; i < lb->count(); ++i)
            r << lb->item(i)->text();
        return r;
    }
    // A directory iterator gives its entries in no fixed order, so the names are sorted to let
    // tests compare whole vectors. The iterator throws if the ticket folder does not exist.
    std::vector<std::string> scheine()
    {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(dir / "Wiegescheine"))
            r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }
};

// Follows one vehicle through both weighings and then again with the weights swapped. The expected
// bytes pin the CR LF line ends and the single blank in front of the lines that belong to a plate.
TEST_F(Waegung, FirstAndSecondWeighingOfANewPlateByteForByte)
{
    klick("Button_Hofliste"); // the window stays open beside the main window
    klick("Button_Erstw");
    // The blanks around the plate are there to be trimmed: after the check the field itself must
    // hold the bare plate.
    tippen("Edit_Kennzeichen", " AB-CD 123 ");
    klick("Button_KennzP");
    EXPECT_EQ(text("Edit_Kennzeichen"), "AB-CD 123");
    EXPECT_EQ(text("Edit_Halter"), "- unbekannt -");
    EXPECT_EQ(text("Edit_Kunde"), "- unbekannt -");
    EXPECT_EQ(text("Edit_Material"), "- unbekannt -");
    EXPECT_EQ(text("Edit_Zusatz"), "Fahrt von  nach ");
    EXPECT_FALSE(zu_sehen("Label_imWerk"));
    EXPECT_FALSE(zu_sehen("Panel_Waegung"));
    for (const char* n : {"Button_wiegen", "Label_IstGew", "Button_HalterW", "Edit_Zusatz"})
        EXPECT_TRUE(zu_sehen(n)) << n;
    gewicht(980);
    klick("Button_wiegen");

    EXPECT_EQ(datei("Daten/Hofliste.txt"), "AB-CD 123\r\n 14.12.2026 13:05       980 kg (A)\r\n");
    // A register record is six lines: the plate and five lines indented by one blank. The default
    // text "Fahrt von  nach " loses its trailing blank here, while the first ticket below keeps
    // it.
    EXPECT_EQ(datei("Daten/Kennzeichen.txt"),
              "AB-CD 123\r\n - unbekannt -\r\n - unbekannt -\r\n - unbekannt -\r\n Fahrt von  nach\r\n -\r\n");
    EXPECT_EQ(scheine(), std::vector<std::string>{"2026.12.14 13-05 (1) AB-CD 123.txt"});
    EXPECT_EQ(datei("Wiegescheine/2026.12.14 13-05 (1) AB-CD 123.txt"),
              "AB-CD 123\r\n- unbekannt -\r\n- unbekannt -\r\n- unbekannt -\r\nFahrt von  nach \r\n"
              "14.12.2026 13:05       980 kg (A)\r\n");
    for (const char* n : {"Label_WKdrucken", "Button_Ja", "Button_nein", "Panel_Waegung", "Label_EW_Dat_Gew"})
        EXPECT_TRUE(zu_sehen(n)) << n;
    for (const char* n : {"Button_wiegen", "Button_HalterW", "Label_ZW", "Label_NettoGew"})
        EXPECT_FALSE(zu_sehen(n)) << n;
    // Once the weighing is recorded the details are locked, so they cannot drift away from the
    // ticket already written.
    EXPECT_FALSE(c("Edit_Halter")->isEnabled());
    EXPECT_EQ(text("Label_EW_Dat_Gew"), "14.12.2026 13:05       980 kg (A)");
    EXPECT_EQ(text("Label_IstGew"), "    980 kg");
    // A window row gives the plate 15 characters plus one blank: "AB-CD 123" has 9, so 7 blanks
    // follow before the date.
    EXPECT_EQ(hofliste_fenster(), QStringList{"AB-CD 123       14.12.2026 13:05       980 kg (A)"});

    // One hour later turns 13:05 into 14:05, which lets the checks tell the stamps of the two
    // weighings apart, in the text as well as in the ticket's file name.
    uhr.zeit = uhr.zeit.addSecs(3600);
    zweitwaegung("AB-CD 123", 460);
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
    EXPECT_EQ(datei("Daten/Hofliste_alt.txt"), "");
    // 980 kg in and 460 kg out leave 520 kg.
    EXPECT_EQ(text("Label_NettoGew"), "   520 kg E");
    EXPECT_EQ(text("Label_ZW_Dat_Gew"), "14.12.2026 14:05       460 kg (A)");
    // The second ticket repeats the first record line and adds its own below. Its file name
    // carries (2) and the time of the second weighing.
    EXPECT_EQ(datei("Wiegescheine/2026.12.14 14-05 (2) AB-CD 123.txt"),
              "AB-CD 123\r\n- unbekannt -\r\n- unbekannt -\r\n- unbekannt -\r\nFahrt von  nach\r\n"
              "14.12.2026 13:05       980 kg (A)\r\n14.12.2026 14:05       460 kg (A)\r\n");
    for (const char* n : {"Label_WKdrucken", "Button_Ja", "Label_ZW", "Label_ZW_Dat_Gew", "Label_Netto",
                          "Label_NettoGew", "Button_zurueck"})
        EXPECT_TRUE(zu_sehen(n)) << n;
    EXPECT_FALSE(zu_sehen("Button_nein")) << "after a second weighing only JA is offered";
    EXPECT_FALSE(zu_sehen("Label_imWerk"));
    EXPECT_TRUE(hofliste_fenster().isEmpty()) << "the open window was refreshed";
    EXPECT_TRUE(dialogs.boxen.empty());

    // Loading instead of unloading gives the same net weight.
    erstwaegung("AB-CD 123", 460);
    zweitwaegung("AB-CD 123", 980);
    // 460 kg in and 980 kg out differ by -520 kg; the label shows the amount without a sign.
    EXPECT_EQ(text("Label_NettoGew"), "   520 kg E");
}

// The same plate is checked twice while it is in the yard: a first weighing must warn about it, a
// second weighing must not, because there the vehicle is expected to be inside. Both show the
// stored first weighing.
TEST_F(Waegung, CheckOfAPlateInsideWarnsOnlyInFirstWeighing)
{
    erstwaegung("HH-X 1", 1000);
    klick("Button_nein");
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "HH-X 1");
    klick("Button_KennzP");
    EXPECT_TRUE(zu_sehen("Label_imWerk"));
    EXPECT_TRUE(zu_sehen("Panel_Waegung"));
    EXPECT_EQ(text("Label_EW_Dat_Gew"), "14.12.2026 13:05      1000 kg (A)");

    klick("Button_zurueck");
    klick("Button_Zweitw");
    // Setting the combo text is enough in a second weighing: it fills the plate field and offers
    // the weigh button without a click on the check button.
    c<QComboBox>("ComboBox_KennZ")->setEditText("HH-X 1");
    EXPECT_EQ(text("Edit_Kennzeichen"), "HH-X 1");
    EXPECT_FALSE(zu_sehen("Label_imWerk"));
    EXPECT_TRUE(zu_sehen("Panel_Waegung"));
    EXPECT_TRUE(zu_sehen("Button_wiegen"));
}

TEST_F(Waegung, ComboTextNotInTheListDoesNothing)
{
    erstwaegung("HH-X 1", 1000);
    klick("Button_zurueck");
    klick("Button_Zweitw");
    // Both texts have at least three characters, so length is not what stops them. "HH-X" is only
    // the beginning of a stored plate and "hh-x 1" differs in case, so the match has to be whole
    // and exact.
    c<QComboBox>("ComboBox_KennZ")->setEditText("HH-X");
    c<QComboBox>("ComboBox_KennZ")->setEditText("hh-x 1");
    EXPECT_EQ(text("Edit_Kennzeichen"), "");
    EXPECT_FALSE(zu_sehen("Button_wiegen"));
    EXPECT_FALSE(zu_sehen("Label_Halter"));
}

// Two first weighings of one plate are both kept until it leaves. The second weighing then uses
// the later one and takes both records out of the yard list, leaving other vehicles alone.
TEST_F(Waegung, VehicleEnteredTwiceLeavesWithBothRecordsAndTheLaterLine)
{
    erstwaegung("K 7", 900);
    // The minute makes the two K 7 records distinguishable: 900 kg at 13:05 and 1000 kg at 13:06.
    uhr.zeit = uhr.zeit.addSecs(60);
    erstwaegung("K 7", 1000);
    erstwaegung("Z 9", 2000);
    EXPECT_EQ(hofliste_fenster().size(), 3);
    EXPECT_EQ(text("Label_EW_Dat_Gew"), "14.12.2026 13:06      2000 kg (A)");
    zweitwaegung("K 7", 400);
    EXPECT_EQ(text("Label_EW_Dat_Gew"), "14.12.2026 13:06      1000 kg (A)");
    // 1000 - 400 = 600. Using the earlier record would give 900 - 400 = 500.
    EXPECT_EQ(text("Label_NettoGew"), "   600 kg E");
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "Z 9\r\n 14.12.2026 13:06      2000 kg (A)\r\n");
}

TEST_F(Waegung, ReweighedPlateMovesToTheTopOfTheRegister)
{
    erstwaegung("A 1", 500);
    erstwaegung("B 2", 600);
    erstwaegung("A 1", 700);
    const Zeilen reg = zeilen_lesen(dir / "Daten/Kennzeichen.txt");
    // Two plates at six lines each make 12. If the second weighing-in of A 1 added a record
    // without removing the old one there would be 18.
    ASSERT_EQ(reg.size(), 12u);
    EXPECT_EQ(reg[0], "A 1");
    EXPECT_EQ(reg[6], "B 2");
}

// Covers the way of the detail fields into the register and back: outer blanks are trimmed, an
// empty field is stored as "?" and line breaks become blanks.
TEST_F(Waegung, RegisterValuesComeBackAndEmptyFieldsAsQuestionMark)
{
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "S-XY 5");
    klick("Button_KennzP");
    tippen("Edit_Halter", "  Spedition Meier  ");
    tippen("Edit_Kunde", "");
    // The carriage return and the line feed each turn into one blank, hence the two blanks in
    // "Kies  0/32". A break that got through would shift every later line of the six-line record.
    tippen("Edit_Material", "Kies\r\n0/32");
    QTest::mouseClick(c("Label_Zusatz"), Qt::LeftButton, {}, QPoint(2, 2));
    gewicht(1200);
    klick("Button_wiegen");
    EXPECT_EQ(datei("Daten/Kennzeichen.txt"),
              "S-XY 5\r\n Spedition Meier\r\n ?\r\n Kies  0/32\r\n Fahrt von  nach\r\n -\r\n");
    const std::string schein = datei("Wiegescheine/2026.12.14 13-05 (1) S-XY 5.txt");
    // Plate, four details and one weighing line make six.
    EXPECT_EQ(zeilen_trennen(schein).size(), 6u) << "no field splits a line";

    klick("Button_nein");
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "S-XY 5");
    klick("Button_KennzP");
    EXPECT_EQ(text("Edit_Halter"), "Spedition Meier");
    EXPECT_EQ(text("Edit_Kunde"), "?");
    EXPECT_EQ(text("Edit_Material"), "Kies  0/32");
    // Values from the register are only a proposal, so the operator can still change them before
    // weighing.
    EXPECT_TRUE(c("Edit_Halter")->isEnabled());

    klick("Button_zurueck");
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "s-xy 5");
    klick("Button_KennzP");
    EXPECT_EQ(text("Edit_Halter"), "- unbekannt -") << "plates differing in case are different plates";
}

TEST_F(Waegung, MissingYardListAtWiegenIsOfferedBeforeTheWeighingIsRecorded)
{
    fs::remove(dir / "Daten/Hofliste.txt");
    // The first answer is No. Nothing may have been written by the time the question is asked, so
    // after it there is no list, no ticket and no print question.
    dialogs.antworten = {false};
    erstwaegung("A 1", 500);
    EXPECT_EQ(boxtexte("frage"),
              std::vector<QString>{"Datei \"Daten\\Hofliste.txt\" nicht vorhanden! Neue Datei anlagen?"});
    EXPECT_FALSE(fs::exists(dir / "Daten/Hofliste.txt"));
    EXPECT_TRUE(scheine().empty());
    EXPECT_TRUE(zu_sehen("Button_wiegen")) << "nothing recorded: weighing is offered again";
    EXPECT_FALSE(zu_sehen("Button_Ja"));

    // The question comes first, so a Yes records this very weighing.
    dialogs.antworten = {true};
    klick("Button_wiegen");
    // The plate line and its weighing line, so exactly one vehicle was recorded after the Yes.
    EXPECT_EQ(zeilen_lesen(dir / "Daten/Hofliste.txt").size(), 2u);
    EXPECT_EQ(scheine().size(), 1u);
    EXPECT_TRUE(zu_sehen("Button_Ja"));
}

TEST_F(Waegung, NegativeOrMissingSimulatedWeightIsNotStored)
{
    // Each case brings its own way to set a bad weight. The second one puts the text straight into
    // the scales and skips gewicht, whose timer ticks work with a number.
    const struct {
        const char* fall;
        std::function<void()> gewicht;
        const char* grund;
    } faelle[] = {
        {"negative", [this] { gewicht(-20); }, "Das Gewicht -20 kg ist negativ."},
        {"no weight yet", [this] { haupt().station.waagen().Istgewicht_setzen("  ????? kg"); }, "keine Zahl"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // The notices are counted per case, so those of the case before have to go first; exactly
        // one is expected further down.
        dialogs.boxen.clear();
        zurueck();
        klick("Button_Erstw");
        tippen("Edit_Kennzeichen", "A 1");
        klick("Button_KennzP");
        f.gewicht();
        klick("Button_wiegen");
        EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
        EXPECT_EQ(datei("Daten/Kennzeichen.txt"), "");
        EXPECT_TRUE(scheine().empty());
        ASSERT_EQ(boxtexte("hinweis").size(), 1u);
        EXPECT_TRUE(boxtexte("hinweis")[0].startsWith(QString::fromUtf8("Wägung nicht gespeichert: ")));
        EXPECT_TRUE(boxtexte("hinweis")[0].contains(QString::fromUtf8(f.grund))) << boxtexte("hinweis")[0].toStdString();
        EXPECT_TRUE(zu_sehen("Button_wiegen"));
        EXPECT_TRUE(c("Edit_Halter")->isEnabled()) << "the details can be changed again";
        EXPECT_FALSE(zu_sehen("Button_Ja"));
    }
}

// A first weighing offers to create a missing yard list, a second one does not ask: a new, empty
// list could not hold the first weighing this one needs. The single ticket left is that of the
// first weighing.
TEST_F(Waegung, MissingYardListAtTheSecondWeighingRecordsNothing)
{
    erstwaegung("A 1", 500);
    klick("Button_zurueck");
    klick("Button_Zweitw");
    c<QComboBox>("ComboBox_KennZ")->setEditText("A 1");
    // The file goes only after the plate was chosen, so the choice still succeeds and the loss is
    // met at the weigh button.
    fs::remove(dir / "Daten/Hofliste.txt");
    gewicht(300);
    klick("Button_wiegen");
    EXPECT_TRUE(boxtexte("frage").empty());
    EXPECT_EQ(scheine().size(), 1u);
    EXPECT_FALSE(zu_sehen("Label_NettoGew"));
}

// The register only supplies and keeps details, so its absence stops neither step: the check
// merely reports it and leaves the fields as they are, and weighing asks whether to create it but
// goes on after a No.
TEST_F(Waegung, MissingRegisterAtPruefenAndAtWiegen)
{
    fs::remove(dir / "Daten/Kennzeichen.txt");
    klick("Button_Erstw");
    // Typed before the check to show that, without a register, the default text does not replace
    // what is already in the field.
    tippen("Edit_Zusatz", "alt");
    tippen("Edit_Kennzeichen", "A 1");
    klick("Button_KennzP");
    EXPECT_EQ(boxtexte("bestaetigung"), std::vector<QString>{"Datei \"Daten\\Kennzeichen.txt\" nicht vorhanden!"});
    EXPECT_EQ(text("Edit_Halter"), "");
    EXPECT_EQ(text("Edit_Zusatz"), "alt");
    EXPECT_TRUE(zu_sehen("Button_wiegen"));

    dialogs.antworten = {false};
    gewicht(500);
    klick("Button_wiegen");
    EXPECT_EQ(boxtexte("frage"),
              std::vector<QString>{"Datei \"Daten\\Kennzeichen.txt\" nicht vorhanden! Neue Datei anlagen?"});
    EXPECT_FALSE(fs::exists(dir / "Daten/Kennzeichen.txt"));
    EXPECT_EQ(scheine().size(), 1u) << "the weighing goes on without the register";

    dialogs.antworten = {true};
    erstwaegung("B 2", 600);
    // The register was still missing when B 2 was checked, so no defaults were filled in: three
    // details are empty and stored as "?", while "alt" is still in its field.
    EXPECT_EQ(datei("Daten/Kennzeichen.txt"), "B 2\r\n ?\r\n ?\r\n ?\r\n alt\r\n -\r\n");
}

TEST_F(Waegung, PlatesThatCannotBeFileNamesStillLandInTheTicketFolder)
{
    erstwaegung("M/AB 1", 500);
    erstwaegung("...", 600);
    // Only the file name is altered, with "_" for the slash; the ticket and the yard list keep the
    // plate as typed. "..." can stay because the date in front and ".txt" behind make it an
    // ordinary name. In the sorted result "." comes before "M".
    EXPECT_EQ(scheine(), (std::vector<std::string>{"2026.12.14 13-05 (1) ....txt", "2026.12.14 13-05 (1) M_AB 1.txt"}));
    EXPECT_EQ(zeilen_lesen(dir / "Wiegescheine/2026.12.14 13-05 (1) M_AB 1.txt")[0], "M/AB 1");
    EXPECT_EQ(zeilen_lesen(dir / "Daten/Hofliste.txt")[0], "M/AB 1");
    EXPECT_TRUE(boxtexte("fehler").empty());
}

// Without simulation the weigh button only prepares the command, made of "ABS" and the time stamp,
// and keeps the same stamp in Waegestempel. Files stay untouched and the button disappears, so the
// weighing cannot be started twice meanwhile.
TEST_F(Waegung, WithTheSwitchOffWiegenSetsTheStoreCommandAndRecordsNothingYet)
{
    haupt().Simulation = false;
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "A 1");
    klick("Button_KennzP");
    klick("Button_wiegen");
    EXPECT_EQ(haupt().Kommando, "ABS14.12.2026 13:05");
    EXPECT_EQ(haupt().Waegestempel, "14.12.2026 13:05");
    EXPECT_TRUE(scheine().empty());
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
    EXPECT_EQ(datei("Daten/Kennzeichen.txt"), "") << "the register goes with the recording, when the terminal answers";
    EXPECT_FALSE(zu_sehen("Button_wiegen"));
}

// Changing the plate after recording withdraws the print question and the weighing panel, since
// both belong to the plate weighed before. The ticket already written stays.
TEST_F(Waegung, EditingThePlateDuringThePrintQuestionOffersTheCheckAgain)
{
    erstwaegung("A 1", 500);
    tippen("Edit_Kennzeichen", "A 12");
    for (const char* n : {"Button_Ja", "Button_nein", "Label_WKdrucken", "Panel_Waegung"})
        EXPECT_FALSE(zu_sehen(n)) << n;
    EXPECT_TRUE(zu_sehen("Button_KennzP"));
    EXPECT_EQ(scheine().size(), 1u);
}

TEST_F(Waegung, PlatesAndDetailsTheFilesCannotHoldAreRefusedBeforeAnythingIsWritten)
{
    // The literal is split because "\xD3D" would be read as one longer hex number. The plate is
    // what "ŚÓDŻ 1" would become if unfit characters were replaced by "?", so a lossy conversion
    // would wrongly find this vehicle in the yard.
    erstwaegung(QString::fromLatin1("?\xD3" "D? 1"), 980); // stands for itself: "?" is a character of the files
    const std::string hof = datei("Daten/Hofliste.txt"), reg = datei("Daten/Kennzeichen.txt");
    const auto vorher = scheine();
    // zeichen is the first character of the text that the files cannot hold, which the notice has
    // to quote; nullptr marks a text that is accepted. In "Kraków → Łódź" that is the arrow, since
    // "ó" is in the code page.
    const struct {
        const char* feld;
        const char* text;
        const char* zeichen;
    } faelle[] = {
        {"Edit_Kennzeichen", "ŚÓDŻ 1", "Ś"},
        {"Edit_Kennzeichen", "AB 1 ✓", "✓"},
        {"Edit_Halter", "Łukasz Trans", "Ł"},
        {"Edit_Kunde", "Bau 🚚", "🚚"},
        {"Edit_Zusatz", "Fahrt nach Kraków → Łódź", "→"},
        {"Edit_Material", "Kies €", nullptr}, // the euro sign is in the code page
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        zurueck();
        dialogs.boxen.clear();
        klick("Button_Erstw");
        // A plate is refused at the check button already, a detail only at the weigh button. That
        // is why the weight and the weigh click are left out for plates.
        const bool kennzeichen = std::string(f.feld) == "Edit_Kennzeichen";
        tippen("Edit_Kennzeichen", kennzeichen ? QString::fromUtf8(f.text) : QStringLiteral("XY 7"));
        klick("Button_KennzP");
        if (!kennzeichen) {
            tippen(f.feld, QString::fromUtf8(f.text));
            gewicht(500);
            klick("Button_wiegen");
        }
        // The accepted case compares only the yard list, which is the same again once XY 7 has
        // left. Its tickets remain, so it stands last, behind the cases that compare with vorher.
        if (!f.zeichen) {
            EXPECT_TRUE(boxtexte("hinweis").empty());
            EXPECT_TRUE(zu_sehen("Button_Ja"));
            zurueck();
            klick("Button_Zweitw"); // out again, so the next case starts from the same files
            c<QComboBox>("ComboBox_KennZ")->setEditText("XY 7");
            gewicht(400);
            klick("Button_wiegen");
            EXPECT_EQ(datei("Daten/Hofliste.txt"), hof);
            continue;
        }
        ASSERT_EQ(boxtexte("hinweis").size(), 1u);
        const QString h = boxtexte("hinweis")[0];
        EXPECT_TRUE(h.contains(QStringLiteral("\"%1\"").arg(QString::fromUtf8(f.zeichen)))) << h.toStdString();
        EXPECT_EQ(datei("Daten/Hofliste.txt"), hof);
        EXPECT_EQ(datei("Daten/Kennzeichen.txt"), reg);
        EXPECT_EQ(scheine(), vorher);
        EXPECT_FALSE(zu_sehen("Label_imWerk")) << "not taken for the vehicle inside";
        EXPECT_FALSE(zu_sehen("Button_Ja"));
    }
}

} // namespace

namespace {

// Derives from Fenstertest directly, so nothing is started or logged in beforehand and a test can
// lay out the files before the program reads them.
class Hoflistenfenster : public Fenstertest {};

TEST_F(Hoflistenfenster, CreationFillsTheListAndShowingDoesNotRefresh)
{
    fs::create_directories(dir / "Daten");
    fs::create_directories(dir / "Wiegescheine");
    // The first plate has 17 characters and is cut to 15 in its row. The blank line between the
    // two records must neither become a row nor shift the pairing of plate and weighing.
    zeilen_schreiben(dir / "Daten/Hofliste.txt",
                     {"ABCDEFGHIJKLMNOPQ", " 14.12.2026 13:05       980 kg (A)", "   ", "K 1",
                      " 14.12.2026 13:06       500 kg (B)"});
    starten();
    auto* f = programm->Form_Hoflist;
    auto* lb = in<QListWidget>(f, "ListBox_Hofliste");
    ASSERT_EQ(lb->count(), 2);
    EXPECT_EQ(lb->item(0)->text(), "ABCDEFGHIJKLMNO 14.12.2026 13:05       980 kg (A)");
    EXPECT_EQ(lb->item(1)->text(), "K 1             14.12.2026 13:06       500 kg (B)");
    auto* kopf = in<QLineEdit>(f, "Edit_HofKopfzeile");
    EXPECT_EQ(kopf->text(), "Kennzeichen:      Datum:   Zeit:  Erstgewicht: Nummer:");
    EXPECT_FALSE(kopf->isEnabled());
    EXPECT_EQ(lb->font().family(), "Courier New");

    // Empties the file after the window was filled. Two rows are still expected after opening it,
    // so showing the window does not read the file.
    zeilen_schreiben(dir / "Daten/Hofliste.txt", {});
    passwortdatei({{"Admin", kErstPasswort, "11111111"}});
    anmelden();
    klick("Button_Hofliste");
    EXPECT_EQ(lb->count(), 2) << "showing keeps the last refresh";
    EXPECT_EQ(lb->visualItemRect(lb->item(1)).height(), 18);

    f->resize(700, 500);
    EXPECT_EQ(lb->width(), 700 - 28) << "the list follows the window";
}

TEST_F(Hoflistenfenster, FailingTicketWriteEndsTheHandlerWithTheErrorBox)
{
    starten();
    anmelden();
    // With the folder gone the ticket cannot be written. The yard list must then stay empty too,
    // and the operator must get the weigh button back in a window that accepts input.
    fs::remove_all(dir / "Wiegescheine");
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "A 1");
    klick("Button_KennzP");
    haupt().station.waagen().Istgewicht_setzen("    500 kg");
    klick("Button_wiegen");
    ASSERT_EQ(boxtexte("fehler").size(), 1u);
    EXPECT_TRUE(boxtexte("fehler")[0].contains("Wiegescheine/")) << boxtexte("fehler")[0].toStdString();
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "") << "stored whole or not at all";
    EXPECT_FALSE(zu_sehen("Button_Ja"));
    EXPECT_TRUE(zu_sehen("Button_wiegen"));
    EXPECT_TRUE(haupt().isEnabled());
}

} // namespace

namespace {

// Adds a before-and-after comparison for refused weighings: stand_merken takes the state, the test
// acts, nichts_geschrieben compares. stand_merken also empties the message boxes, so it belongs
// directly before the action whose notice is to be counted.
class Kennzeichenregeln : public Waegung {
protected:
    std::string hof_vorher, register_vorher;
    std::size_t scheine_vorher = 0;
    void stand_merken()
    {
        hof_vorher = datei("Daten/Hofliste.txt");
        register_vorher = datei("Daten/Kennzeichen.txt");
        scheine_vorher = scheine().size();
        dialogs.boxen.clear();
    }
    // Nothing was written and one notice said why.
    void nichts_geschrieben(const char* grund)
    {
        EXPECT_EQ(datei("Daten/Hofliste.txt"), hof_vorher);
        EXPECT_EQ(datei("Daten/Kennzeichen.txt"), register_vorher);
        EXPECT_EQ(scheine().size(), scheine_vorher);
        // A fatal assertion in a helper leaves only the helper, and the calling test runs on. It
        // protects the access to element 0 in the next line.
        ASSERT_EQ(boxtexte("hinweis").size(), 1u);
        EXPECT_TRUE(boxtexte("hinweis")[0].contains(QString::fromUtf8(grund))) << boxtexte("hinweis")[0].toStdString();
        EXPECT_TRUE(boxtexte("fehler").empty());
        EXPECT_FALSE(zu_sehen("Button_Ja"));
    }
    void kombi_waehlen(const QString& kennzeichen)
    {
        auto* cb = c<QComboBox>("ComboBox_KennZ");
        const int i = cb->findText(kennzeichen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(i, 0) << kennzeichen.toStdString();
        // What the drop-down list does when a line is clicked.
        cb->setCurrentIndex(i);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand.
        emit cb->activated(i);
    }
};

TEST_F(Kennzeichenregeln, PlateShorterThanThreeCharactersAfterTrimmingIsNotWeighed)
{
    erstwaegung("HH-X 1", 700); // something in the yard list that an empty plate could hit
    // After trimming, these have 0, 2, 1 and 1 characters, all below the minimum of three.
    for (const char* eingabe : {"   ", "AB ", " A ", "  X\t"}) {
        zurueck();
        klick("Button_Erstw");
        tippen("Edit_Kennzeichen", QString::fromLatin1(eingabe));
        klick("Button_KennzP");
        stand_merken();
        gewicht(500);
        klick("Button_wiegen");
        SCOPED_TRACE(eingabe);
        nichts_geschrieben("mindestens 3 Zeichen");
        EXPECT_FALSE(zu_sehen("Panel_Waegung"));
    }
}

// The three-character rule applies to typed text only. Shorter plates that already stand in the
// yard list can be picked from the drop-down and weighed out, or these vehicles could never leave
// it.
TEST_F(Kennzeichenregeln, ShortPlateFromAnEarlierYardListIsChosenFromTheListAndLeaves)
{
    zeilen_schreiben(dir / "Daten/Hofliste.txt",
                     {"AB", " 14.12.2026 10:00      1500 kg (A)", "K", " 14.12.2026 10:01       800 kg (B)"});
    klick("Button_Zweitw");
    c<QComboBox>("ComboBox_KennZ")->setEditText("AB");
    EXPECT_FALSE(zu_sehen("Button_wiegen")) << "typing takes three characters or more";
    kombi_waehlen("AB");
    EXPECT_EQ(text("Edit_Kennzeichen"), "AB");
    EXPECT_EQ(text("Label_EW_Dat_Gew"), "14.12.2026 10:00      1500 kg (A)");
    gewicht(600);
    klick("Button_wiegen");
    // 1500 - 600 = 900. The only ticket is a (2), because the first weighing was put into the file
    // by hand.
    EXPECT_EQ(text("Label_NettoGew"), "   900 kg E");
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "K\r\n 14.12.2026 10:01       800 kg (B)\r\n");
    EXPECT_EQ(scheine(), std::vector<std::string>{"2026.12.14 13-05 (2) AB.txt"});

    zurueck();
    klick("Button_Zweitw");
    kombi_waehlen("K");
    gewicht(300);
    klick("Button_wiegen");
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
    EXPECT_TRUE(dialogs.boxen.empty());
}

TEST_F(Kennzeichenregeln, LongestPlateStillMakesATicketFileName)
{
    auto* feld = c<QLineEdit>("Edit_Kennzeichen");
    ASSERT_GT(feld->maxLength(), 15);
    // "€" takes the most bytes of any character in a UTF-8 file name.
    const QString lang(feld->maxLength() + 10, QChar(0x20AC));
    // The text is ten characters too long, and the field cuts it to its maximum length.
    erstwaegung(lang, 900);
    EXPECT_EQ(text("Edit_Kennzeichen").size(), feld->maxLength());
    ASSERT_EQ(scheine().size(), 1u);
    // File systems commonly allow 255 bytes for a name. The date, the number and ".txt" take 25
    // bytes and each "€" three, so with three in reserve the field may allow at most 75
    // characters: 25 + 225 + 3 = 253.
    EXPECT_LE(scheine()[0].size() + 3, 255u) << "room for a suffix";
    EXPECT_TRUE(boxtexte("fehler").empty());
    EXPECT_EQ(zeilen_lesen(dir / "Daten/Hofliste.txt").size(), 2u);
}

TEST_F(Kennzeichenregeln, PlateThatJustLeftCannotBeWeighedOutWithAnotherVehiclesFirstWeighing)
{
    erstwaegung("HH-X 1", 980);
    erstwaegung("HH-Y 2", 2000);
    zweitwaegung("HH-X 1", 460);
    ASSERT_EQ(text("Label_NettoGew"), "   520 kg E");
    // Still in the same screen, the combo box lists both plates.
    auto* cb = c<QComboBox>("ComboBox_KennZ");
    // Choosing HH-Y 2 first puts its 2000 kg on the label. Going back to the departed HH-X 1 must
    // clear that, or the net weight would be worked out from another vehicle's record.
    cb->setEditText("HH-Y 2");
    EXPECT_EQ(text("Label_EW_Dat_Gew"), "14.12.2026 13:05      2000 kg (A)");
    cb->setEditText("HH-X 1");
    EXPECT_FALSE(zu_sehen("Panel_Waegung"));
    EXPECT_FALSE(text("Label_EW_Dat_Gew").contains("2000")) << "no stale first weighing";
    stand_merken();
    gewicht(500);
    klick("Button_wiegen");
    nichts_geschrieben("nicht in der Hofliste");
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "HH-Y 2\r\n 14.12.2026 13:05      2000 kg (A)\r\n");
}

} // namespace

namespace {

class Kennzeichenregeln_live : public Kennzeichenregeln {};

// In live operation time passes between the weigh click and the terminal's reply, and the plate
// field can change meanwhile. The rules therefore have to be applied again when the reply is
// recorded.
TEST_F(Kennzeichenregeln_live, RecordingOfTheTerminalReplyChecksThePlateAsItIsThen)
{
    haupt().Simulation = false;
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", "A 1");
    klick("Button_KennzP");
    klick("Button_wiegen");
    // While the terminal stores the weighing the plate field is cut back.
    tippen("Edit_Kennzeichen", "A ");
    // Taken after the click and the edit, so the one notice expected can only come from
    // Waegung_speichern, which is called here in place of a reply from the terminal.
    stand_merken();
    haupt().Waegung_speichern("    500 kg00012");
    nichts_geschrieben("mindestens 3 Zeichen");
    EXPECT_TRUE(zu_sehen("Button_wiegen")) << "the operator can weigh again";
}

} // namespace
