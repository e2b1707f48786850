// Several gates in the main window: the other stations' open visits after
// the local plates in "Zweitwägung", marked with their station, and the
// notice beside the plate box while the store cannot be reached.
#include "weighing_fixture.h"

#include "../store/pg_test_ort.h"
#include "../store/tor.h"
#include "station/tore.h"
#include "station/torverbund.h"
#include "store/zentrale_lieferung.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace {

class Torefenster : public Waegetest {
protected:
    // qWait keeps the event loop running between checks, so results delivered to the window can
    // arrive while the test waits. The limit is measured in real time; the local uhr hides the
    // fixture's settable clock of that name.
    template <class P>
    bool warten_bis(P bedingung, int ms = 15000)
    {
        QElapsedTimer uhr;
        uhr.start();
        while (!bedingung()) {
            if (uhr.elapsed() > ms)
                return false;
            QTest::qWait(20);
        }
        return true;
    }
    Station& station() { return *programm->station; }
    QStringList eintraege()
    {
        QStringList r;
        auto* combo = c<QComboBox>("ComboBox_KennZ");
        for (int i = 0; i < combo->count(); ++i)
            r << combo->itemText(i);
        return r;
    }
};

TEST_F(Torefenster, OhneZentraleStehtDerHinweisNebenDemKennzeichenUndNurDieEigenenFahrzeuge)
{
    // One visit of the station's own, so the list has an entry that must survive the loss of the
    // store.
    erstwaegung("AB 1", 12000);
    zurueck();
    klick("Button_Zweitw");
    EXPECT_FALSE(zu_sehen("Label_Tore")) << "a lone gate shows nothing new";
    EXPECT_EQ(eintraege(), QStringList{"AB 1"});

    Zentrale_Ort weg;
    weg.postgres = true;
    // Nothing is expected to answer on port 1 of this machine, so the connection fails.
    weg.url = "postgresql://waage@127.0.0.1:1/waage";
    station().torverbund().starten(weg);
    // Two things are awaited: the network knowing it is offline and the window having shown it,
    // which need not happen together.
    ASSERT_TRUE(warten_bis([&] { return station().torverbund().offline() && zu_sehen("Label_Tore"); }));
    EXPECT_EQ(text("Label_Tore"), "Zentrale nicht erreichbar: nur Fahrzeuge dieses Tores");
    EXPECT_LE(c("Label_Tore")->geometry().right(), haupt().width()) << "whole inside the window";
    EXPECT_EQ(eintraege(), QStringList{"AB 1"});
    // Chosen, the live weight stands beside the plate box: the notice covers nothing.
    c<QComboBox>("ComboBox_KennZ")->setEditText(QStringLiteral("AB 1"));
    ASSERT_TRUE(zu_sehen("Label_IstGew"));
    ASSERT_TRUE(zu_sehen("Label_Tore"));
    c("Image_LogoKunde")->setVisible(true); // a customer's logo, where there is one
    // Only direct children are compared, because geometry() is relative to the parent and
    // positions match up only among siblings. Hidden widgets may overlap the notice.
    for (QWidget* w : haupt().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != c("Label_Tore") && w->isVisibleTo(&haupt()))
            EXPECT_FALSE(w->geometry().intersects(c("Label_Tore")->geometry())) << w->objectName().toStdString();
    zurueck();
    EXPECT_FALSE(zu_sehen("Label_Tore")) << "only beside the plate box";
    klick("Button_Zweitw");
    EXPECT_TRUE(zu_sehen("Label_Tore"));
}

TEST_F(Torefenster, FremdeBesucheStehenMitIhrerStationHinterDenEigenenUndWerdenAusgewogen)
{
    const auto url = test_pg_url();
    if (!url)
        GTEST_SKIP() << "WAAGE_TEST_PG ist nicht gesetzt";
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = test_pg_schema(*url, "torfenster");
    Tor nord("Tor Nord");
    nord.erstwiegung("N-OR 7", 5, 12340);
    {
        // The other gate hands its journal to the store first, so its visit is already there when
        // this station connects.
        Zentrale_Lieferung l(ort, nord.ordner.pfad(), nord.station, QStringLiteral("nord"));
        l.journal_liefern();
    }
    erstwaegung("AB 1", 12000);
    station().torverbund().starten(ort);
    // The visit must have arrived before the second weighing is opened and its list filled.
    ASSERT_TRUE(warten_bis([&] { return !station().torverbund().besuche().empty(); }));
    zurueck();
    klick("Button_Zweitw");
    EXPECT_EQ(eintraege(), (QStringList{"AB 1", "N-OR 7  [Tor Nord]"}));
    EXPECT_FALSE(zu_sehen("Label_Tore"));

    auto* combo = c<QComboBox>("ComboBox_KennZ");
    // The station mark belongs to the list entry only; the plate box gets the bare plate, and
    // holder and first weighing come from the other gate's visit.
    combo->setEditText(QStringLiteral("N-OR 7  [Tor Nord]"));
    EXPECT_EQ(text("Edit_Kennzeichen"), "N-OR 7");
    EXPECT_EQ(text("Edit_Halter"), "Spedition Groß");
    EXPECT_EQ(text("Label_EW_Dat_Gew"), "14.12.2026 13:05     12340 kg (A00041)");
    gewicht(30000);
    klick("Button_wiegen");
    // Closing another gate's visit waits for the store, so net weight and ticket can be checked
    // only once the waiting is over.
    ASSERT_TRUE(warten_bis([&] { return !station().verwiegung().Wartet_auf_Zentrale(); }));
    EXPECT_TRUE(zu_sehen("Label_NettoGew")) << testing::PrintToString(boxtexte("hinweis"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Wiegescheine/2026.12.14 13-05 (2) N-OR 7.txt"));
    // The yard list holds this station's own visit alone, so closing the other gate's changes
    // nothing in it.
    EXPECT_EQ(datei("Daten/Hofliste.txt"), "AB 1\r\n 14.12.2026 13:05     12000 kg (A)\r\n") << "its own stays";
}

} // namespace
