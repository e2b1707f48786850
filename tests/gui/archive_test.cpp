/*
 * Drives the archive window through its widgets and checks what it lists, shows and prints. A test
 * puts ticket files into the folder Wiegescheine, has the list refilled by Button_aktuall or by
 * bringing the window to the front, chooses an entry with waehlen and reads the labels. Files have
 * to be on disk before the refill, because a new file alone does not change the list. Message
 * boxes gather in dialogs.boxen and printed pages in drucker.seiten, so counts include earlier
 * steps of the same test unless it clears them. Every refill drops the choice, and with it the
 * right to print.
 */
#include "ticket_fixture.h"

#include "gui/Unit_Hoflist.h"

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <QTest>
#include <QTimer>

namespace {

namespace fs = std::filesystem;

// Adds nothing to the fixture; it gives these tests their own suite name.
class Archiv : public Wiegescheintest {};

// Lines six and seven of a ticket. The weight is right-aligned in ten columns after the time, so
// 980 and 1460 end in the same column; together they give a net of 1460 - 980 = 480 kg.
const std::string kEW = "14.12.2026 13:05       980 kg (A)";
const std::string kZW = "14.12.2026 13:41      1460 kg (B12)";

// One expected widget. The position is relative to the parent, so a label inside Panel_WSchein
// counts from the panel's corner and not from the window's.
struct Element {
    const char* name;
    const char* klasse;
    int x, y, w, h; // w 0: the label takes the size of its caption
    // Null where there is no caption to compare.
    const char* text;
    // The widget's own state, not what is on the screen: labels in Panel_WSchein are true here
    // although the panel itself starts hidden.
    bool sichtbar;
};

// The first five rows have fixed sizes, and all the rows after them have w 0 and must lie in
// Panel_WSchein. A new row with w 0 therefore has to be a QLabel in that panel, or the test below
// does not fit it.
const Element kLayout[] = {
    {"Label_VorhWScheine", "QLabel", 13, 16, 176, 16, "vorhandene Wiegescheine:", true},
    {"Button_aktuall", "QPushButton", 200, 8, 113, 25, "aktualisieren", true},
    {"ListBox_WScheineNamen", "QListView", 8, 40, 305, 329, nullptr, true},
    {"Panel_WSchein", "QFrame", 320, 9, 601, 328, nullptr, false},
    {"Button_drucken", "QPushButton", 848, 344, 75, 25, "drucken", true},
    {"Label_Kennzeichen", "QLabel", 16, 8, 0, 0, "Kennzeichen:", true},
    {"Label_KennZ_V", "QLabel", 168, 8, 0, 0, "Kennzeichen", true},
    {"Label_Halter", "QLabel", 24, 64, 0, 0, "Spedition/Halter:", true},
    {"Label_Halter_V", "QLabel", 168, 64, 0, 0, "Spedition/Halter", true},
    {"Label_Kunde", "QLabel", 104, 104, 0, 0, "Kunde:", true},
    {"Label_Kunde_V", "QLabel", 168, 104, 0, 0, "Kunde", true},
    {"Label_Material", "QLabel", 96, 137, 0, 0, "Material:", true},
    {"Label_Material_V", "QLabel", 168, 136, 0, 0, "Material", true},
    {"Label_Zusatz", "QLabel", 104, 168, 0, 0, "Zusatz:", true},
    {"Label_Zusatz_V", "QLabel", 168, 168, 0, 0, "Zusatz", true},
    {"Label_EW", "QLabel", 40, 216, 0, 0, "Erstwägung:", true},
    {"Label_EW_Dat_Gew", "QLabel", 168, 216, 0, 0, "Erstwägung:", true},
    {"Label_ZW", "QLabel", 32, 256, 0, 0, "Zweitwägung:", false},
    {"Label_ZW_Dat_Gew", "QLabel", 168, 256, 0, 0, "Zweitwägung:", false},
    {"Label_Netto", "QLabel", 96, 288, 0, 0, "Netto:", false},
    {"Label_NettoGew", "QLabel", 388, 288, 0, 0, "Netto", false},
};

TEST_F(Archiv, LayoutAtStart)
{
    for (const Element& e : kLayout) {
        QWidget* w = in(&archiv(), e.name);
        // Has to end the test, since the lines below dereference w.
        ASSERT_TRUE(w) << e.name;
        EXPECT_TRUE(w->inherits(e.klasse)) << e.name;
        EXPECT_EQ(w->pos(), QPoint(e.x, e.y)) << e.name;
        if (e.w) {
            EXPECT_EQ(w->size(), QSize(e.w, e.h)) << e.name;
        } else {
            // The size of such a label depends on the fonts of the machine, so only a lower bound
            // is checked: the caption must not be cut off. The cast relies on the rows with w 0
            // being QLabels.
            EXPECT_GE(w->width(), static_cast<QLabel*>(w)->sizeHint().width()) << e.name;
            EXPECT_EQ(w->parentWidget()->objectName(), "Panel_WSchein") << e.name;
        }
        if (e.text) {
            EXPECT_EQ(a_text(e.name), QString::fromUtf8(e.text)) << e.name;
        }
        EXPECT_EQ(sichtbar(w), e.sichtbar) << e.name;
    }
    EXPECT_EQ(liste()->selectionMode(), QAbstractItemView::SingleSelection);
    // A null farbe leaves the colour unchecked, as for the button.
    const struct {
        const char* name;
        const char* familie;
        int pixel;
        bool fett;
        const char* farbe;
    } schriften[] = {
        {"Label_VorhWScheine", "Arial", 11, true, "white"},
        {"Button_aktuall", "Arial", 11, true, nullptr},
        {"ListBox_WScheineNamen", "Courier New", 13, true, "maroon"},
        {"Label_KennZ_V", "Arial", 24, true, "navy"},
        {"Label_Halter", "Arial", 19, false, "black"},
        {"Label_EW", "Courier New", 19, true, "maroon"},
        {"Label_ZW_Dat_Gew", "Courier New", 19, true, "teal"},
        {"Label_NettoGew", "Courier New", 19, true, "black"},
    };
    for (const auto& s : schriften) {
        QWidget* w = in(&archiv(), s.name);
        // Qt applies a style sheet's font and colours when a widget is polished, which normally
        // happens just before it is first shown. The archive has not been opened here, so without
        // this call the values read below could still be the defaults.
        w->ensurePolished();
        EXPECT_EQ(w->font().family(), s.familie) << s.name;
        // pixelSize() gives -1 for a font set in points, so this also fails if the unit changes.
        EXPECT_EQ(w->font().pixelSize(), s.pixel) << s.name;
        EXPECT_EQ(w->font().bold(), s.fett) << s.name;
        if (s.farbe) {
            EXPECT_EQ(schriftfarbe(w), QColor(s.farbe)) << s.name;
        }
    }
    EXPECT_EQ(in(&archiv(), "Panel_WSchein")->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(Archiv, ListIsNewestFirstAndRefilledAtCreationActivationAndAktualisieren)
{
    // Ends the program the fixture started, so that the tickets are on disk before starten() and
    // the first filling of the list can be seen.
    programm.reset();
    schein("2026.12.14 13-05 (1) AB 1", {"AB 1", "", "", "", "", kEW});
    schein("2026.12.15 07-00 (1) CD 2", {"CD 2", "", "", "", "", kEW});
    // Lies in the same folder but is no .txt file; the list below must not contain it.
    zeilen_schreiben(dir / "Wiegescheine/notiz.csv", {"x"});
    starten();
    EXPECT_EQ(eintraege(), (QStringList{"2026.12.15 07-00 (1) CD 2", "2026.12.14 13-05 (1) AB 1"}));
    // Tickets no journal line names: the start journals them and says so.
    ASSERT_EQ(boxtexte("hinweis").size(), 1u);
    EXPECT_TRUE(boxtexte("hinweis")[0].contains(QStringLiteral("\"2026.12.15 07-00 (1) CD 2\"")));
    EXPECT_FALSE(boxtexte("hinweis")[0].contains(QStringLiteral(".txt"))) << "named as the list names them";
    // Emptied so that the last check of this test sees only boxes from the steps below.
    dialogs.boxen.clear();

    schein("2026.12.16 09-30 (2) AB 1", {"AB 1", "", "", "", "", kEW, kZW});
    EXPECT_EQ(eintraege().size(), 2) << "no refill while the window stays in the back";
    anmelden();
    klick("Button_WScheine");
    // The window system reports activation some time after the click. The refill hangs on that
    // event, so reading the list without waiting could still give the two old entries.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&archiv()));
    EXPECT_EQ(eintraege().first(), "2026.12.16 09-30 (2) AB 1");

    waehlen("2026.12.14 13-05 (1) AB 1");
    EXPECT_TRUE(a_zu_sehen("Panel_WSchein"));
    // Removes a ticket that is not the chosen one: the refill must drop the choice even though the
    // chosen file still exists.
    fs::remove(dir / "Wiegescheine/2026.12.15 07-00 (1) CD 2.txt");
    klick(&archiv(), "Button_aktuall");
    EXPECT_EQ(eintraege(), (QStringList{"2026.12.16 09-30 (2) AB 1", "2026.12.14 13-05 (1) AB 1"}));
    EXPECT_FALSE(a_zu_sehen("Panel_WSchein"));
    EXPECT_FALSE(liste()->currentIndex().isValid());
    EXPECT_EQ(a_text("Label_KennZ_V"), "AB 1") << "the labels keep the last ticket";

    // A missing folder counts as an empty list and not as an error, hence no box at the end.
    fs::remove_all(dir / "Wiegescheine");
    klick(&archiv(), "Button_aktuall");
    EXPECT_TRUE(eintraege().isEmpty());
    EXPECT_TRUE(dialogs.boxen.empty());
}

TEST_F(Archiv, SixAndSevenLineTicketsOneAfterTheOther)
{
    schein("2026.12.14 13-05 (1) AB 1", {"AB 1", "Meier", "Bau AG", "Kies", "Fahrt von A nach B", kEW});
    schein("2026.12.14 13-41 (2) AB 1", {"AB 1", "Meier", "Bau AG", "Kies", " x ", kEW, kZW});
    klick(&archiv(), "Button_aktuall");

    // The seven-line ticket comes first on purpose. It turns the four second-weighing labels on,
    // so the six-line ticket chosen next has to turn them off again; in the other order they would
    // be hidden from the start and prove nothing.
    waehlen("2026.12.14 13-41 (2) AB 1");
    EXPECT_EQ(a_text("Label_Zusatz_V"), " x ") << "shown exactly as read";
    EXPECT_EQ(a_text("Label_EW_Dat_Gew"), QString::fromStdString(kEW));
    EXPECT_EQ(a_text("Label_ZW_Dat_Gew"), QString::fromStdString(kZW));
    // 1460 - 980 = 480, padded on the left to six places.
    EXPECT_EQ(a_text("Label_NettoGew"), "   480 kg E") << "the second weighing is the heavier one";
    for (const char* n : {"Panel_WSchein", "Label_ZW", "Label_ZW_Dat_Gew", "Label_Netto", "Label_NettoGew"})
        EXPECT_TRUE(a_zu_sehen(n)) << n;

    waehlen("2026.12.14 13-05 (1) AB 1");
    EXPECT_EQ(a_text("Label_KennZ_V"), "AB 1");
    EXPECT_EQ(a_text("Label_Halter_V"), "Meier");
    EXPECT_EQ(a_text("Label_Kunde_V"), "Bau AG");
    EXPECT_EQ(a_text("Label_Material_V"), "Kies");
    EXPECT_EQ(a_text("Label_Zusatz_V"), "Fahrt von A nach B");
    for (const char* n : {"Label_ZW", "Label_ZW_Dat_Gew", "Label_Netto", "Label_NettoGew"})
        EXPECT_FALSE(a_zu_sehen(n)) << n;
}

TEST_F(Archiv, ThePictureStandsBesideItsTicketAndGoesWithoutOne)
{
    schein("2026.12.14 13-05 (1) AB 1", {"AB 1", "Meier", "Bau AG", "Kies", "", kEW});
    schein("2026.12.14 13-41 (2) AB 1", {"AB 1", "Meier", "Bau AG", "Kies", "", kEW, kZW});
    schein("2026.12.14 13-50 (1) CD 2", {"CD 2", "Meier", "Bau AG", "Kies", "", kEW});
    // Twice as wide and twice as high as the space for it, so 640 x 480 must come out as exactly
    // 320 x 240.
    QImage bild(640, 480, QImage::Format_RGB32);
    bild.fill(Qt::darkGreen);
    ASSERT_TRUE(bild.save(QString::fromStdString((std::filesystem::path(dir / "Wiegescheine") / "2026.12.14 13-05 (1) AB 1.jpg").string()),
                          "JPEG"));
    // The name matches its ticket but the content is plain text, so decoding fails while the
    // ticket itself must still be shown.
    std::ofstream(std::filesystem::path(dir / "Wiegescheine") / "2026.12.14 13-50 (1) CD 2.jpg") << "kein JPEG";
    klick(&archiv(), "Button_aktuall");
    // Five files lie in the folder: three tickets and two .jpg files.
    EXPECT_EQ(archiv().Eintraege.rowCount(), 3) << "pictures are not tickets";
    // Taken before any picture is shown; the window must return to this width once a ticket
    // without one is chosen.
    const int breite = archiv().width();

    waehlen("2026.12.14 13-05 (1) AB 1");
    auto* b = archiv().findChild<QLabel*>(QStringLiteral("Image_Bild"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a_zu_sehen("Image_Bild"));
    EXPECT_EQ(b->pixmap().size(), QSize(320, 240)) << "scaled, aspect kept";
    // The panel starts at x 320 and is 601 wide, so 921 is the first column to its right.
    EXPECT_GE(b->x(), 921) << "beside the ticket's panel";
    EXPECT_GE(archiv().width(), b->x() + b->width()) << "the window widens for it";

    waehlen("2026.12.14 13-41 (2) AB 1");
    EXPECT_FALSE(a_zu_sehen("Image_Bild"));
    EXPECT_EQ(archiv().width(), breite);
    waehlen("2026.12.14 13-50 (1) CD 2");
    EXPECT_FALSE(a_zu_sehen("Image_Bild")) << "a file that is no picture shows none";
    EXPECT_EQ(a_text("Label_KennZ_V"), "CD 2");
}

TEST_F(Archiv, LongShortAndMissingTickets)
{
    // Seven digits, one more than the net is usually padded to. 1234567 - 1000 = 1233567, which
    // must appear in full, without leading blanks and without losing a digit.
    const std::string sieben = "14.12.2026 13:05   1234567 kg (A)";
    const std::string tausend = "14.12.2026 13:41      1000 kg (A)";
    schein("a lang", {"L", "", "", "", "", sieben, tausend, "acht", "neun"});
    schein("b kurz", {"K", "nur zwei"});
    schein("c erst", {"E", "H", "K", "M", "Z", kEW});
    // Named like a ticket, so it is listed and can be chosen, but it cannot be read as one.
    fs::create_directory(dir / "Wiegescheine/d ordner.txt");
    klick(&archiv(), "Button_aktuall");

    // More than seven lines: the first seven. A seven-digit weight gives the right net.
    waehlen("a lang");
    EXPECT_EQ(a_text("Label_ZW_Dat_Gew"), QString::fromStdString(tausend));
    EXPECT_EQ(a_text("Label_NettoGew"), "1233567 kg E");

    // Fewer than six lines: only those labels change.
    waehlen("c erst");
    waehlen("b kurz");
    EXPECT_EQ(a_text("Label_KennZ_V"), "K");
    EXPECT_EQ(a_text("Label_Halter_V"), "nur zwei");
    // This K is the third line of "c erst"; the short ticket has its own K only in the first line.
    EXPECT_EQ(a_text("Label_Kunde_V"), "K") << "kept from the ticket before";
    EXPECT_EQ(a_text("Label_EW_Dat_Gew"), QString::fromStdString(kEW));
    // A short ticket is not a reading error, so no box has appeared up to here.
    EXPECT_TRUE(dialogs.boxen.empty());

    // A folder, and a ticket deleted after the listing: the error box, the panel stays.
    waehlen("d ordner");
    // The list is not refilled after this, so the entry can still be chosen although its file is
    // gone.
    fs::remove(dir / "Wiegescheine/c erst.txt");
    waehlen("c erst");
    const auto fehler = boxtexte("fehler");
    // The boxes stand in the order of the choices: the folder first, then the deleted ticket.
    ASSERT_EQ(fehler.size(), 2u);
    EXPECT_TRUE(fehler[0].contains("d ordner.txt")) << fehler[0].toStdString();
    EXPECT_TRUE(fehler[1].contains("c erst.txt")) << fehler[1].toStdString();
    EXPECT_TRUE(a_zu_sehen("Panel_WSchein"));
    // Still the label of "b kurz": neither failed reading has touched what was shown.
    EXPECT_EQ(a_text("Label_KennZ_V"), "K");
}

TEST_F(Archiv, ReprintGivesTheSamePageAsTheMainWindowAndAnswersItsQuestion)
{
    erstwaegung("AB-CD 123", 980);
    // One hour moves the clock from 13:05 to 14:05, which gives the second ticket its own time in
    // its name. The clock then stands still for the rest of the test, so the reprint can match the
    // first page.
    uhr.zeit = uhr.zeit.addSecs(3600);
    zweitwaegung("AB-CD 123", 460);
    // Prints the second weighing from the main window; this page is the pattern for the reprint
    // below.
    klick("Button_Ja");
    ASSERT_EQ(drucker.seiten.size(), 1u);

    // A new first weighing waits in the print question while the archive reprints.
    erstwaegung("XY 9", 2000);
    ASSERT_TRUE(zu_sehen("Label_WKdrucken"));
    ASSERT_TRUE(zu_sehen("Button_nein"));
    klick("Button_WScheine");
    klick(&archiv(), "Button_aktuall");
    // Two tickets share 14-05, and (2) stands before (1): the order is that of the names,
    // descending. Names begin with year, month, day and time, so this puts the newest first.
    EXPECT_EQ(eintraege(), (QStringList{"2026.12.14 14-05 (2) AB-CD 123", "2026.12.14 14-05 (1) XY 9",
                                        "2026.12.14 13-05 (1) AB-CD 123"}));
    waehlen("2026.12.14 14-05 (2) AB-CD 123");

    // Cancelled: the labels go at once, "nein" stays.
    drucker.abbrechen = true;
    klick(&archiv(), "Button_drucken");
    EXPECT_FALSE(zu_sehen("Label_WKdrucken"));
    EXPECT_FALSE(zu_sehen("Label_WKdru_2"));
    EXPECT_TRUE(zu_sehen("Button_nein"));

    drucker.abbrechen = false;
    klick(&archiv(), "Button_drucken");
    ASSERT_EQ(drucker.seiten.size(), 2u);
    // Same ticket, same clock; a reprint is a copy.
    auto kopie = drucker.seiten[0];
    Vermerke_anbringen(kopie, Seitenvermerke{true});
    EXPECT_EQ(drucker.seiten[1].elemente, kopie.elemente);
    EXPECT_FALSE(zu_sehen("Label_WKdrucken"));
    EXPECT_FALSE(zu_sehen("Label_WKdru_2"));
    EXPECT_FALSE(zu_sehen("Button_nein"));
    // The reprint takes away the question's labels and "nein", but not this button.
    EXPECT_TRUE(zu_sehen("Button_Ja"));

    // After "aktualisieren" the panel is hidden and nothing is printed until a ticket is shown again.
    klick(&archiv(), "Button_aktuall");
    EXPECT_FALSE(in(&archiv(), "Button_drucken")->isEnabled());
    // Qt's click() does nothing on a disabled button, so the page count has to stay at 2.
    in<QAbstractButton>(&archiv(), "Button_drucken")->click();
    ASSERT_EQ(drucker.seiten.size(), 2u);

    // A first-weighing ticket prints without the second-weighing rows.
    waehlen("2026.12.14 14-05 (1) XY 9");
    klick(&archiv(), "Button_drucken");
    ASSERT_EQ(drucker.seiten.size(), 3u);
    // The first page has both weighings and no copy mark. This reprint lacks the four elements of
    // the second weighing and has one more for the mark.
    EXPECT_EQ(drucker.seiten[2].elemente.size(), drucker.seiten[0].elemente.size() - 4 + 1);
}

TEST_F(Archiv, DruckenIsUnavailableUntilATicketIsChosen)
{
    schein("2026.12.14 13-05 (1) AB 1", {"AB 1", "", "", "", "", kEW});
    klick("Button_WScheine");
    // The ticket is now in the list but not chosen; being listed must not be enough to enable
    // printing.
    klick(&archiv(), "Button_aktuall");
    EXPECT_FALSE(in(&archiv(), "Button_drucken")->isEnabled()) << "only the design captions stand there";
    in<QAbstractButton>(&archiv(), "Button_drucken")->click();
    EXPECT_TRUE(drucker.seiten.empty());
    waehlen("2026.12.14 13-05 (1) AB 1");
    EXPECT_TRUE(in(&archiv(), "Button_drucken")->isEnabled());
    klick(&archiv(), "Button_drucken");
    ASSERT_EQ(drucker.seiten.size(), 1u);
    // The registration stands sixth among the page's elements; an element put in before it shifts
    // this index.
    EXPECT_EQ(drucker.seiten[0].elemente[5].text, "AB 1");
}

// A chosen ticket that could not be read, or whose weighing lines the exports
// refuse, is not printed: neither the captions nor the ticket shown before,
// nor a made-up net weight. The reason of a refused ticket stands beside
// "drucken"; one that could not be read has had its error box.
TEST_F(Archiv, DruckenStaysUnavailableForATicketThatCouldNotBeReadOrIsRefused)
{
    // Each case spoils one thing. The first three are no regular files and end in the error box.
    // The others are readable but refused, and the message counts lines from one: the sixth line
    // of "f nul" is twenty NUL characters, hence "Zeile 6", and the broken weight of "e buchstabe"
    // stands in "Zeile 7".
    const struct {
        const char* name;
        // Gets the full path with .txt and creates the entry there. It has to return void because
        // an ASSERT may stand inside; a failure there leaves only the lambda, not the test.
        std::function<void(const fs::path&)> anlegen;
        const char* grund; // beside "drucken"; null: the error box
    } faelle[] = {
        {"b ordner", [](const fs::path& p) { fs::create_directory(p); }, nullptr},
        {"c fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, nullptr},
        {"d geraet", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, nullptr},
        {"e buchstabe",
         [](const fs::path& p) { zeilen_schreiben(p, {"X 1", "", "", "", "", kEW, "14.12.2026 13:41     12A40 kg (B)"}); },
         "Nicht druckbar: Zeile 7 ist keine Wägezeile mit Datum, Zeit und Gewicht."},
        {"f nul",
         [](const fs::path& p) { zeilen_schreiben(p, {"X 1", "", "", "", "", std::string(20, '\0'), kZW}); },
         "Nicht druckbar: Zeile 6 ist keine Wägezeile mit Datum, Zeit und Gewicht."},
        {"g kurz", [](const fs::path& p) { zeilen_schreiben(p, {"X 1", "H"}); },
         "Nicht druckbar: nur 2 Zeilen, ein Wiegeschein hat 6 oder 7."},
    };
    schein("a gut", {"G", "H", "K", "M", "Z", kEW, kZW});
    // All entries have to exist before the one refill below, since the loop then only chooses.
    for (const auto& f : faelle)
        f.anlegen(dir / "Wiegescheine" / (std::string(f.name) + ".txt"));
    klick("Button_WScheine");
    klick(&archiv(), "Button_aktuall");
    auto* drucken = in<QAbstractButton>(&archiv(), "Button_drucken");
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        // Shows a printable ticket before each case. Without it the button would still be disabled
        // from the case before, and nothing would show that this choice switched it off or that
        // the earlier ticket is not printed in its place.
        waehlen("a gut");
        ASSERT_TRUE(drucken->isEnabled());
        EXPECT_FALSE(a_zu_sehen("Label_nichtDruckbar"));
        dialogs.boxen.clear();
        waehlen(f.name);
        EXPECT_FALSE(drucken->isEnabled());
        drucken->click();
        EXPECT_TRUE(drucker.seiten.empty()) << "nothing printed";
        // The user gets one answer and not both: either a box or the reason beside the button.
        EXPECT_EQ(boxtexte("fehler").size(), f.grund ? 0u : 1u);
        EXPECT_EQ(a_zu_sehen("Label_nichtDruckbar"), f.grund != nullptr);
        if (f.grund) {
            EXPECT_EQ(a_text("Label_nichtDruckbar").toStdString(), f.grund);
        }
    }
    // Follows a refused ticket, so the button has to come back and the reason must not block it.
    waehlen("a gut");
    klick(&archiv(), "Button_drucken");
    ASSERT_EQ(drucker.seiten.size(), 1u) << "a good ticket prints again";
}

TEST_F(Archiv, PrinterFailureFromTheArchiveEndsInTheErrorBox)
{
    schein("2026.12.14 13-05 (1) AB 1", {"AB 1", "", "", "", "", kEW});
    drucker.fehler = "Es ist kein Drucker eingerichtet.";
    klick("Button_WScheine");
    klick(&archiv(), "Button_aktuall");
    waehlen("2026.12.14 13-05 (1) AB 1");
    klick(&archiv(), "Button_drucken");
    // The printer's own text, unchanged and in one box only.
    EXPECT_EQ(boxtexte("fehler"), std::vector<QString>{"Es ist kein Drucker eingerichtet."});
}

} // namespace

namespace {

TEST_F(Archiv, BackFromTheDialogTheTicketStaysAndBackFromAnotherWindowTheListIsNew)
{
    schein("2026.12.14 13-05 (1) AB 1", {"AB 1", "", "", "", "", kEW});
    klick("Button_WScheine");
    // Has to come before the choice: a refill from a late activation would drop the ticket just
    // chosen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&archiv()));
    waehlen("2026.12.14 13-05 (1) AB 1");
    // Runs while the page is being printed and stands in for a print dialog. A real modal window
    // takes the activation from the archive; exec() runs its own event loop, in which the timer
    // closes it after 50 ms. Without the timer the test would hang here.
    drucker.beim_dialog = [this] {
        QDialog dialog(&archiv());
        QTimer::singleShot(50, &dialog, &QDialog::accept);
        dialog.exec();
    };
    klick(&archiv(), "Button_drucken");
    // The window system gives the activation back, as X11 does.
    archiv().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&archiv()));
    // Coming back from the window's own dialog must not refill the list, or the ticket would
    // vanish after each print.
    EXPECT_TRUE(a_zu_sehen("Panel_WSchein"));
    EXPECT_TRUE(liste()->currentIndex().isValid());

    schein("2026.12.15 08-00 (1) CD 2", {"CD 2", "", "", "", "", kEW});
    klick("Button_Hofliste"); // another window comes to the front
    // Waits until the archive has really lost the activation; otherwise coming back to it might be
    // no change at all and cause no refill.
    ASSERT_TRUE(QTest::qWaitForWindowActive(programm->Form_Hoflist));
    archiv().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&archiv()));
    // The new ticket is listed and the panel is hidden, and both come from the refill alone, since
    // Button_aktuall is not clicked in this test.
    EXPECT_EQ(eintraege().size(), 2);
    EXPECT_FALSE(a_zu_sehen("Panel_WSchein"));
}

// Entries named like tickets that are none: each ends in the error box at
// once (no wait on a FIFO, no endless read of a device, no giant line shown).
TEST_F(Archiv, FifoDeviceAndGiantFileAreRefusedAtOnce)
{
    schein("a gut", {"G", "H", "K", "M", "Z", kEW});
    // Opening a FIFO for reading normally blocks until someone writes to it, and nobody does here.
    ASSERT_EQ(::mkfifo((dir / "Wiegescheine/b fifo.txt").c_str(), 0644), 0);
    // A link to a device that yields bytes without end, so its type has to be known before
    // reading.
    fs::create_symlink("/dev/zero", dir / "Wiegescheine/c null.txt");
    // 8 << 20 is 8388608 bytes in a single line without an end, against a limit of 16 KiB, or
    // 16384 bytes.
    std::ofstream(dir / "Wiegescheine/d gross.txt", std::ios::binary) << std::string(8 << 20, 'x');
    klick(&archiv(), "Button_aktuall");
    waehlen("a gut");
    for (const char* n : {"b fifo", "c null", "d gross"})
        waehlen(n);
    const auto fehler = boxtexte("fehler");
    // One box for each bad entry, in the order chosen; "a gut" adds none.
    ASSERT_EQ(fehler.size(), 3u);
    EXPECT_TRUE(fehler[0].contains("b fifo.txt\" wird nicht gelesen: ist eine Pipe (FIFO)")) << fehler[0].toStdString();
    EXPECT_TRUE(fehler[1].contains("c null.txt\" wird nicht gelesen: ist ein Gerät")) << fehler[1].toStdString();
    EXPECT_TRUE(fehler[2].contains("d gross.txt\" wird nicht gelesen: größer als 16 KiB")) << fehler[2].toStdString();
    EXPECT_EQ(a_text("Label_KennZ_V"), "G") << "the ticket shown before stays";
}

} // namespace
