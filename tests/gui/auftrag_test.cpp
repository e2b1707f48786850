// The order field of the main window: the list filtered as one types,
// choosing fills the details, a refused order says why, the weighing keeps
// its order beside the ticket.
#include "weighing_fixture.h"

#include "station/auftragsbuch.h"
#include "tickets/auftragsbuchungen.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>
#include <QTest>

namespace {

// Starts each test with three orders in the local copy, two of them open and one expired.
class Auftragsfenster : public Waegetest {
protected:
    void SetUp() override
    {
        // Comes first, because the directory and the running program used below are set up there.
        Waegetest::SetUp();
        std::vector<Auftrag> liste;
        // Without a bis the date is null and the order has no last day, as for the first two.
        const auto neu = [&](const char* nummer, const char* kunde, const char* baustelle, QDate bis = {}) {
            Auftrag a;
            a.nummer = QString::fromUtf8(nummer);
            a.kunde = QString::fromUtf8(kunde);
            a.material = QStringLiteral("Schotter 0/32");
            a.halter = QStringLiteral("Spedition Nord");
            a.baustelle = QString::fromUtf8(baustelle);
            // 30000 - 4000 = 26000 kg are left, which the window shows as 26,00 t.
            a.menge_kg = 30000;
            a.gewogen_kg = 4000;
            a.gueltig_bis = bis;
            liste.push_back(a);
        };
        neu("A-1", "Bau Krämer GmbH", "Ringstraße 4");
        neu("A-2", "Tiefbau Süd AG", "Kläranlage Ost");
        neu("A-3", "Recycling West", "Abbruch Hafen", QDate(2026, 12, 1));
        // The program is already running, so the file alone is not enough; laden() has to follow
        // the writing. The time 12:30 comes back in the label as the state of the figures.
        zeilen_schreiben(dir / kAuftragskopieDatei,
                         Auftragskopie_zeilen(liste, QDateTime(QDate(2026, 12, 14), QTime(12, 30))));
        programm->station->auftraege().laden();
    }
    QLineEdit* feld() { return c<QLineEdit>("Edit_Auftrag"); }
    QStringList vorschlaege() { return haupt().Auftragsliste->stringList(); }
    // Goes to the page with the details, where the order field is visible. It starts from
    // zurueck() so that it works from any page.
    void bis_zum_auftrag(const QString& kennzeichen)
    {
        zurueck();
        klick("Button_Erstw");
        tippen("Edit_Kennzeichen", kennzeichen);
        klick("Button_KennzP");
    }
};

TEST_F(Auftragsfenster, TypingFiltersTheListAndChoosingFillsTheDetails)
{
    EXPECT_FALSE(zu_sehen("Edit_Auftrag")) << "with the details only";
    bis_zum_auftrag(QStringLiteral("HH-AB 1"));
    ASSERT_TRUE(zu_sehen("Edit_Auftrag"));
    feld()->setFocus();
    QTest::keyClicks(feld(), QStringLiteral("RING"));
    // The match ignores case and looks beyond the number: only the building site holds "Ring".
    EXPECT_EQ(vorschlaege(), QStringList{QStringLiteral("A-1 · Bau Krämer GmbH · Ringstraße 4")});
    feld()->clear();
    QTest::keyClicks(feld(), QStringLiteral("a-"));
    // All three numbers contain "a-", but the third ended on 1 December and the clock stands at 14
    // December.
    EXPECT_EQ(vorschlaege().size(), 2) << "an expired order is not offered";

    // Sends the completer's signal directly instead of clicking in its popup. It carries the whole
    // line, of which only the number may stay in the field.
    emit haupt().Auftragsvorschlag->activated(vorschlaege().at(1));
    EXPECT_EQ(feld()->text(), QStringLiteral("A-2"));
    EXPECT_EQ(text("Edit_Kunde"), QStringLiteral("Tiefbau Süd AG"));
    EXPECT_EQ(text("Edit_Material"), QStringLiteral("Schotter 0/32"));
    EXPECT_EQ(text("Edit_Halter"), QStringLiteral("Spedition Nord"));
    EXPECT_EQ(text("Edit_Zusatz"), QStringLiteral("Kläranlage Ost"));
    // No store here: the copy's figures, as of when it was read.
    EXPECT_EQ(text("Label_Auftrag"), QStringLiteral("noch offen: 26,00 t\n(Stand 12:30)"));
    // Compares only visible, named widgets that lie directly in the main window, because
    // geometry() counts from the parent and other levels would not be comparable.
    for (const char* name : {"Edit_Auftrag", "Label_Auftrag"})
        for (QWidget* w : haupt().findChildren<QWidget*>())
            if (w != c(name) && w->parentWidget() == &haupt() && sichtbar(w) && !w->objectName().isEmpty())
                EXPECT_FALSE(w->geometry().intersects(c(name)->geometry()))
                    << name << " covers " << w->objectName().toStdString();

    gewicht(14000);
    klick("Button_wiegen");
    // Read afresh from disk, so it shows what was stored and not what the window remembers.
    const Auftragsbuchungen b = Auftragsbuchungen::lesen(dir.pfad());
    ASSERT_EQ(b.alle().size(), 1u);
    EXPECT_EQ(b.alle()[0].auftrag, "A-2");
    EXPECT_FALSE(b.alle()[0].buchung) << "a first weighing names its order";
    EXPECT_FALSE(c<QLineEdit>("Edit_Auftrag")->isEnabled()) << "locked with the details";
}

TEST_F(Auftragsfenster, ARefusedOrderSaysWhyAndChoosesNothing)
{
    bis_zum_auftrag(QStringLiteral("HH-AB 2"));
    feld()->setFocus();
    QTest::keyClicks(feld(), QStringLiteral("A-3"));
    // An open popup would take the Return key for itself; hidden, the key reaches the field and
    // the typed number is checked.
    haupt().Auftragsvorschlag->popup()->hide();
    QTest::keyClick(feld(), Qt::Key_Return);
    const auto hinweise = boxtexte(QStringLiteral("hinweis"));
    ASSERT_EQ(hinweise.size(), 1u);
    EXPECT_EQ(hinweise[0], QStringLiteral("Auftrag „A-3“ ist abgelaufen (gültig bis 01.12.2026)."));
    EXPECT_FALSE(programm->station->auftraege().gewaehlt());
    EXPECT_EQ(feld()->text(), QStringLiteral("A-3")) << "kept to be mended";
    EXPECT_EQ(text("Label_Auftrag"), QString());
    // Back to the start: the field is empty again.
    zurueck();
    EXPECT_EQ(feld()->text(), QString());
}

} // namespace
