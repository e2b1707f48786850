#include "ticket_fixture.h"

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Drucken : public Wiegescheintest {};

const char* const kUnbekannt = "- unbekannt -";

// The ticket expected after a first weighing with only a plate entered: the unnamed parties and
// material read as unknown, and the two blanks after "von" are left by the empty place.
Wiegeschein_Daten erste_daten()
{
    Wiegeschein_Daten d;
    d.kennzeichen = "AB-CD 123";
    d.halter = d.kunde = d.material = kUnbekannt;
    d.zusatz = "Fahrt von  nach ";
    d.erstwaegung = "14.12.2026 13:05       980 kg (A)";
    d.zweitwaegung = "Zweitw\xE4gung:"; // the label's design caption, not printed
    d.netto = "Netto:";
    return d;
}

// The sizes are asserted before indexing. A failed ASSERT leaves only this helper, and the calling
// test runs on.
void gleiche_seite(const Wiegeschein_Seite& ist, const Wiegeschein_Seite& soll)
{
    EXPECT_EQ(ist.logo, soll.logo);
    ASSERT_EQ(ist.elemente.size(), soll.elemente.size());
    for (std::size_t i = 0; i < soll.elemente.size(); ++i)
        EXPECT_EQ(ist.elemente[i], soll.elemente[i]) << "element " << i << " \"" << ist.elemente[i].text << "\"";
}

TEST_F(Drucken, JaPrintsTheScreenAndTurnsTheQuestionIntoRepeat)
{
    erstwaegung("AB-CD 123", 980);
    ASSERT_TRUE(zu_sehen("Label_WKdrucken"));
    // Twenty seconds carry the clock past the minute: the weighing stays at 13:05 while the print
    // line says 13:06:02, so the two times cannot be mixed up unnoticed.
    uhr.zeit = uhr.zeit.addSecs(20);
    klick("Button_Ja");

    ASSERT_EQ(drucker.seiten.size(), 1u);
    gleiche_seite(drucker.seiten[0], Wiegeschein_Seite_bilden(erste_daten(), "Admin", druckzeit()));
    EXPECT_EQ(druckzeit(), "Gedruckt am: 14.12.2026 13:06:02");
    const QImage logo = c<QLabel>("Image_Logo")->pixmap().toImage();
    EXPECT_EQ(drucker.logo, logo);
    EXPECT_EQ(logo.size(), QSize(129, 63));
    // The logo is scaled by 8 in both directions: 129 * 8 = 1032 dots from 3400 to 4432, and 63 *
    // 8 = 504 from 100 to 604.
    EXPECT_EQ(drucker.seiten[0].logo, (Rechteck{3400, 100, 4432, 604}));

    EXPECT_FALSE(zu_sehen("Label_WKdrucken"));
    for (const char* n : {"Label_WKdru_2", "Button_Ja", "Button_nein"})
        EXPECT_TRUE(zu_sehen(n)) << n;

    // Again, unchanged fields: only the print time differs.
    uhr.zeit = uhr.zeit.addSecs(5);
    klick("Button_Ja");
    ASSERT_EQ(drucker.seiten.size(), 2u);
    gleiche_seite(drucker.seiten[1], Wiegeschein_Seite_bilden(erste_daten(), "Admin", druckzeit()));
    // Element 3 is the print time; its change shows that the page was built anew, not sent a
    // second time.
    EXPECT_NE(drucker.seiten[0].elemente[3].text, drucker.seiten[1].elemente[3].text);
    EXPECT_TRUE(dialogs.boxen.empty());

    klick("Button_nein");
    EXPECT_FALSE(zu_sehen("Label_WKdru_2"));
    EXPECT_FALSE(zu_sehen("Button_Ja"));
}

TEST_F(Drucken, SecondWeighingPrintsItsRowsAndThenOffersNein)
{
    erstwaegung("AB-CD 123", 980);
    uhr.zeit = uhr.zeit.addSecs(3600);
    zweitwaegung("AB-CD 123", 460);
    EXPECT_FALSE(zu_sehen("Button_nein"));
    klick("Button_Ja");

    Wiegeschein_Daten d = erste_daten();
    d.zusatz = "Fahrt von  nach"; // the plate register trims it on the way back
    d.zweitwaegung = "14.12.2026 14:05       460 kg (A)";
    // 980 - 460 = 520, right-aligned to six places.
    d.netto = "   520 kg E";
    d.mit_zweitwaegung = true;
    ASSERT_EQ(drucker.seiten.size(), 1u);
    gleiche_seite(drucker.seiten[0], Wiegeschein_Seite_bilden(d, "Admin", druckzeit()));
    EXPECT_TRUE(zu_sehen("Label_WKdru_2"));
    EXPECT_TRUE(zu_sehen("Button_nein"));
}

TEST_F(Drucken, CancelledDialogPrintsNothingButStillOffersTheRepeat)
{
    for (bool zweite : {false, true}) {
        SCOPED_TRACE(zweite ? "second weighing" : "first weighing");
        erstwaegung("AB 1", 980);
        if (zweite)
            zweitwaegung("AB 1", 400);
        // Cancelling must leave Button_nein as it was, whereas a finished print shows it, so the
        // state is remembered here.
        const bool nein = zu_sehen("Button_nein");
        drucker.abbrechen = true;
        bool vorher_gesetzt = false;
        // Runs while the dialog would be open, the only moment at which the order of label change
        // and dialog can be seen.
        drucker.beim_dialog = [&] {
            vorher_gesetzt = !zu_sehen("Label_WKdrucken") && zu_sehen("Label_WKdru_2");
        };
        klick("Button_Ja");
        EXPECT_TRUE(vorher_gesetzt) << "the labels change before the dialog";
        EXPECT_TRUE(drucker.seiten.empty());
        EXPECT_FALSE(zu_sehen("Label_WKdrucken"));
        EXPECT_TRUE(zu_sehen("Label_WKdru_2"));
        EXPECT_TRUE(zu_sehen("Button_Ja"));
        EXPECT_EQ(zu_sehen("Button_nein"), nein);
        drucker.abbrechen = false;
        // The callback refers to a variable of this loop pass and must be gone before the pass
        // ends.
        drucker.beim_dialog = nullptr;
    }
}

TEST_F(Drucken, PrinterFailureEndsInTheErrorBoxAndTheProgramRunsOn)
{
    erstwaegung("AB 1", 980);
    zweitwaegung("AB 1", 400);
    drucker.fehler = "Der Druckauftrag an den Drucker \"Buero\" kann nicht gestartet werden.";
    klick("Button_Ja");
    EXPECT_EQ(boxtexte("fehler"),
              std::vector<QString>{"Der Druckauftrag an den Drucker \"Buero\" kann nicht gestartet werden."});
    EXPECT_TRUE(zu_sehen("Label_WKdru_2"));
    // The failure falls between two steps: the labels have already changed, but the button comes
    // only after a successful print.
    EXPECT_FALSE(zu_sehen("Button_nein")) << "step 8 is not reached";

    drucker.fehler.reset();
    klick("Button_Ja");
    // One page, not two: the failed attempt recorded none.
    EXPECT_EQ(drucker.seiten.size(), 1u);
    EXPECT_TRUE(zu_sehen("Button_nein"));
}

TEST_F(Drucken, OperatorNameIsTheLoginLabelsCaptionAndQuestionMarkBeforeTheFirstLogin)
{
    // The running program is ended before a new one starts, so that no earlier login has set the
    // caption.
    programm.reset();
    starten(); // nobody logged in
    const Wiegeschein leer = Wiegeschein_aus_Zeilen(Zeilen(6));
    haupt().Wiegeschein_drucken(leer, true);
    ASSERT_EQ(drucker.seiten.size(), 1u);
    const auto& vorher = drucker.seiten[0].elemente;
    EXPECT_EQ(vorher.back().text, "(?)");
    // The right end of the last element but one grows by 60 dots per character of the name: 3200 +
    // 60 for "?", 3500 for "Admin".
    EXPECT_EQ(vorher[vorher.size() - 2].x2, 3260);

    anmelden();
    klick("Button_abmelden"); // hides the label, keeps its caption
    haupt().Wiegeschein_drucken(leer, true);
    const auto& nachher = drucker.seiten[1].elemente;
    EXPECT_EQ(nachher.back().text, "(Admin)");
    EXPECT_EQ(nachher[nachher.size() - 2].x2, 3200 + 60 * 5);
}

TEST_F(Drucken, PrintedLabelsAreTheMainWindowsCaptions)
{
    Wiegeschein_Daten d;
    // Brings in the second weighing and net rows, whose captions are read at 14 and 16. The other
    // fields stay empty, so the captions must come from the page builder itself.
    d.mit_zweitwaegung = true;
    const auto seite = Wiegeschein_Seite_bilden(d, "?", druckzeit());
    const std::pair<const char*, std::size_t> faelle[] = {
        {"Label_Kennzeichen", 4}, {"Label_Halter", 6}, {"Label_Kunde", 8}, {"Label_Material", 10},
        {"Label_EW", 12},         {"Label_ZW", 14},    {"Label_Netto", 16},
    };
    for (const auto& [name, i] : faelle)
        EXPECT_EQ(aus_cp1252(seite.elemente[i].text), text(name)) << name;
}

} // namespace
