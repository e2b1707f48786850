// Stored tares through the windows: "Tara speichern", the one-pass visit and
// its printed page, the list of tares, and the minimum-load mark on the page.
#include "weighing_fixture.h"

#include "gui/Unit_Tara.h"
#include "tickets/ticket_page.h"
#include "weighing/tara.h"

#include <QTableWidget>
#include <algorithm>

namespace {

class Taratest : public Waegetest {
protected:
    // Looks only at the page printed last and inside single elements, so text split over two
    // elements is not found. With no page printed the answer is false, which is why a negative
    // check needs a positive one beside it.
    bool gedruckt(const std::string& text)
    {
        if (drucker.seiten.empty())
            return false;
        const auto& e = drucker.seiten.back().elemente;
        return std::any_of(e.begin(), e.end(), [&](const Seitenelement& s) { return s.text.find(text) != std::string::npos; });
    }
};

TEST_F(Taratest, TareThenOnePassVisitPrintsPTAndNeverEntersTheYardList)
{
    EXPECT_TRUE(zu_sehen("Button_Taraliste"));
    klick("Button_Erstw");
    EXPECT_FALSE(zu_sehen("Button_Taraliste")) << "the weighing panel takes its place";
    tippen("Edit_Kennzeichen", QStringLiteral("AB-CD 123"));
    klick("Button_KennzP");
    ASSERT_TRUE(zu_sehen("Button_Tara"));
    // The empty vehicle's weight goes on the scale before its tare is stored.
    gewicht(14980);
    klick("Button_Tara");
    EXPECT_NE(datei("Daten/Tara.txt").find("AB-CD 123\t"), std::string::npos);
    EXPECT_FALSE(zu_sehen("Button_Tara")) << "back to the start";
    EXPECT_TRUE(zu_sehen("Button_Erstw"));
    EXPECT_TRUE(zu_sehen("Button_Taraliste"));

    // Messages from storing the tare are dropped, so the count of questions below belongs to the
    // visit alone.
    dialogs.boxen.clear();
    // With no answer queued the question counts as agreed. The net is 38460 - 14980 = 23480 kg,
    // and the visit ends without passing through the yard list.
    erstwaegung(QStringLiteral("AB-CD 123"), 38460);
    ASSERT_EQ(boxtexte("frage").size(), 1u);
    EXPECT_TRUE(boxtexte("frage")[0].contains(QStringLiteral("In einem Durchgang wiegen?")));
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
    EXPECT_EQ(text("Label_NettoGew"), QStringLiteral(" 23480 kg E"));
    EXPECT_TRUE(text("Label_EW_Dat_Gew").endsWith(QStringLiteral(") PT")));
    EXPECT_FALSE(zu_sehen("Button_nein")) << "a completed visit, as after a second weighing";
    klick("Button_Ja");
    EXPECT_TRUE(gedruckt("14980 kg (A) PT"));
    EXPECT_TRUE(gedruckt("23480 kg E"));
    EXPECT_FALSE(gedruckt("unter Mindestlast"));
}

TEST_F(Taratest, DecliningTheQuestionWeighsAnOrdinaryFirstWeighing)
{
    zeilen_schreiben(dir / "Daten/Tara.txt",
                     {Tara_Dateizeile("AB-CD 123", "14.12.2026 07:00     14980 kg (A)", "Admin")});
    // The single queued No turns down the one-pass offer; the plate then goes into the yard list
    // to await its second weighing.
    dialogs.antworten = {false};
    erstwaegung(QStringLiteral("AB-CD 123"), 38460);
    EXPECT_NE(datei("Daten/Hofliste.txt").find("AB-CD 123"), std::string::npos);
    EXPECT_TRUE(zu_sehen("Button_nein"));
}

TEST_F(Taratest, OnePassLighterThanItsStoredTareIsRefused)
{
    zeilen_schreiben(dir / "Daten/Tara.txt",
                     {Tara_Dateizeile("AB-CD 123", "14.12.2026 07:00     12000 kg (A)", "Admin")});
    dialogs.boxen.clear();
    // 11000 kg against a stored 12000 kg would give a negative net, so neither a ticket nor a yard
    // list entry may be left behind.
    erstwaegung(QStringLiteral("AB-CD 123"), 11000);
    ASSERT_FALSE(boxtexte("hinweis").empty());
    EXPECT_TRUE(boxtexte("hinweis").back().contains(QStringLiteral("Bruttogewicht unter der gespeicherten Tara (11000 kg < 12000 kg)")))
        << boxtexte("hinweis").back().toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "Wiegescheine/2026.12.14 13-05 (2) AB-CD 123.txt"));
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "");
    EXPECT_TRUE(zu_sehen("Button_wiegen")) << "offered again";
}

TEST_F(Taratest, ALapsedTareIsSaidOverThePlate)
{
    // A tare holds for 30 days with the day of weighing counted in: from 14.01.2026 that runs to
    // 12.02.2026, long before the test clock's December.
    zeilen_schreiben(dir / "Daten/Tara.txt",
                     {Tara_Dateizeile("AB-CD 123", "14.01.2026 07:00     12000 kg (A)", "Admin")});
    zurueck();
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", QStringLiteral("AB-CD 123"));
    klick("Button_KennzP");
    ASSERT_TRUE(zu_sehen("Label_Tarahinweis"));
    EXPECT_EQ(text("Label_Tarahinweis"),
              QStringLiteral("Gespeicherte Tara abgelaufen (gültig bis 12.02.2026): Erst- und Zweitwägung"));
    EXPECT_FALSE(c("Label_Tarahinweis")->geometry().intersects(c("Edit_Kennzeichen")->geometry()));
    tippen("Edit_Kennzeichen", QStringLiteral("XY 1"));
    EXPECT_FALSE(zu_sehen("Label_Tarahinweis")) << "another plate";
}

TEST_F(Taratest, BelowTheMinimumLoadThePageSaysSo)
{
    // 8300 - 8000 leaves 300 kg net, which is under the minimum load; the later visit with 30000 -
    // 8000 = 22000 kg is not.
    erstwaegung(QStringLiteral("AB-CD 123"), 8300);
    klick("Button_nein");
    zweitwaegung(QStringLiteral("AB-CD 123"), 8000);
    // Said on the screen at once, above the print question.
    ASSERT_TRUE(zu_sehen("Label_Mindestlast"));
    EXPECT_EQ(text("Label_Mindestlast"), QStringLiteral("Netto unter Mindestlast – nicht zur Abrechnung"));
    klick("Button_Ja");
    // Page text is held in a single-byte code, where \x96 is the dash that the label shows as a
    // Unicode character.
    EXPECT_TRUE(gedruckt("unter Mindestlast \x96 nicht zur Abrechnung"));
    zurueck();
    EXPECT_FALSE(zu_sehen("Label_Mindestlast"));
    erstwaegung(QStringLiteral("CD 9"), 30000);
    klick("Button_nein");
    zweitwaegung(QStringLiteral("CD 9"), 8000);
    EXPECT_FALSE(zu_sehen("Label_Mindestlast"));
}

TEST_F(Taratest, ListShowsDateAndExpiryAndDeletesAfterTheQuestion)
{
    // The expiry column names the last valid day: 14.12.2026 plus 29 days is 12.01.2027, and
    // 01.10.2026 gives 30.10.2026, already past. The third column holds what stands in the
    // brackets of the weighing text.
    zeilen_schreiben(dir / "Daten/Tara.txt",
                     {Tara_Dateizeile("AB-CD 123", "14.12.2026 07:00     14980 kg (A00012)", "Admin"),
                      Tara_Dateizeile("XY-Z 9", "01.10.2026 07:00      9000 kg (A)", "Admin")});
    klick("Button_Taraliste");
    ASSERT_TRUE(haupt().Form_Tara);
    QTableWidget* t = haupt().Form_Tara->Grid_Tara;
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("AB-CD 123"));
    EXPECT_EQ(t->item(0, 2)->text(), QStringLiteral("A00012"));
    EXPECT_EQ(t->item(0, 3)->text(), QStringLiteral("14.12.2026 07:00"));
    EXPECT_EQ(t->item(0, 4)->text(), QStringLiteral("12.01.2027"));
    EXPECT_EQ(t->item(1, 4)->text(), QStringLiteral("30.10.2026 (abgelaufen)"));
    t->setCurrentCell(1, 0);
    // The queue holds one No. It is used up by the first click, so the second question is agreed
    // to, and the row and its line in the file go.
    dialogs.antworten = {false};
    haupt().Form_Tara->Button_TaraLoeschen->click();
    EXPECT_EQ(t->rowCount(), 2) << "No keeps it";
    haupt().Form_Tara->Button_TaraLoeschen->click();
    EXPECT_EQ(t->rowCount(), 1);
    EXPECT_EQ(datei("Daten/Tara.txt").find("XY-Z 9"), std::string::npos);
}

} // namespace
