// The main window with lights, barrier and beams: the module's status below
// the working area, "wiegen" locked with its reason while a beam is broken,
// the question while the beams are unknown. The module is a fake the test
// answers; the station's rules are tested without a window.
#include "weighing_fixture.h"

#include "gui/Unit_Haupt.h"
#include "gui/torbild.h"
#include "journal/journal.h"

#include <fstream>

namespace {

class FakeModul : public EinAusModul {
public:
    std::vector<Spulen> gesetzt;
    void setzen(const Spulenfolge& f) override { gesetzt.insert(gesetzt.end(), f.begin(), f.end()); }
};

class Torfenster : public Waegetest {
protected:
    FakeModul* modul = nullptr;
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "Daten");
        std::ofstream(dir / "Daten/Einstellungen.ini")
            << "[EinAus]\r\nAdresse=127.0.0.1\r\nEinfahrt_Rot=0\r\nEinfahrt_Gruen=1\r\nAusfahrt_Rot=2\r\n"
               "Ausfahrt_Gruen=3\r\nSchranke=4\r\nA_Vorne_Frei=0\r\nA_Hinten_Frei=1\r\n";
        einaus_bauen = [this](const EinAus_Ort&) {
            auto m = std::make_unique<FakeModul>();
            modul = m.get();
            return m;
        };
        Waegetest::SetUp();
    }
    QString status() { return c<Statuslabel>("Label_EinAus")->text(); }
};

TEST_F(Torfenster, StatusUndSperreStehenUnterDerArbeitsflaeche)
{
    ASSERT_NE(modul, nullptr);
    EXPECT_TRUE(zu_sehen("Label_EinAus"));
    // Its own line below everything the window had.
    EXPECT_EQ(c("Label_EinAus")->y(), 563);
    EXPECT_EQ(haupt().height(), 563 + c("Label_EinAus")->height() + 4);
    EXPECT_TRUE(status().startsWith(QStringLiteral("Ein-/Ausgänge: Verbindung wird aufgebaut"))) << status().toStdString();
    modul->bei_zustand(false, "Verbindung abgelehnt");
    EXPECT_TRUE(status().startsWith(QStringLiteral("Ein-/Ausgänge: nicht erreichbar (Verbindung abgelehnt)")))
        << status().toStdString();
    modul->bei_zustand(true, {});
    modul->bei_eingaengen({true, false});
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", QStringLiteral("AB-CD 1"));
    klick("Button_KennzP");
    gewicht(18000);
    EXPECT_FALSE(c("Button_wiegen")->isEnabled());
    EXPECT_NE(status().indexOf(QStringLiteral("„wiegen“ gesperrt: Fahrzeug steht nicht ganz auf der Waage "
                                              "(Lichtschranke hinten unterbrochen)")),
              -1)
        << status().toStdString();
    // The reason also right under the button it locks.
    ASSERT_TRUE(zu_sehen("Label_Sperrgrund"));
    EXPECT_TRUE(text("Label_Sperrgrund").contains(QStringLiteral("Lichtschranke hinten unterbrochen")));
    EXPECT_LE(c("Label_Sperrgrund")->x(), c("Button_wiegen")->x());
    EXPECT_GT(c("Label_Sperrgrund")->y(), c("Button_wiegen")->geometry().bottom());
    EXPECT_LT(c("Label_Sperrgrund")->y(), c("Button_wiegen")->geometry().bottom() + 60);
    // Wrapped inside its place: clear of "zurück" and the store's line, the whole text shown.
    EXPECT_FALSE(c("Label_Sperrgrund")->geometry().intersects(c("Button_zurueck")->geometry()));
    EXPECT_FALSE(c("Label_Sperrgrund")->geometry().intersects(c("Label_Zentrale")->geometry()));
    EXPECT_LE(c("Label_Sperrgrund")->heightForWidth(c("Label_Sperrgrund")->width()), c("Label_Sperrgrund")->height());
    modul->bei_eingaengen({true, true});
    EXPECT_TRUE(c("Button_wiegen")->isEnabled());
    EXPECT_FALSE(zu_sehen("Label_Sperrgrund"));
    EXPECT_EQ(status(), QStringLiteral("Ein-/Ausgänge: bereit"));
    // The lights and the barrier as a picture: red and closed, then the exit opens.
    ASSERT_TRUE(zu_sehen("Torbild_Tor"));
    auto* bild = dynamic_cast<Torbild*>(c("Torbild_Tor"));
    ASSERT_NE(bild, nullptr);
    EXPECT_FALSE(bild->stand().schranke_offen);
    klick("Button_wiegen");
    EXPECT_TRUE(bild->stand().ausfahrt_gruen);
    EXPECT_TRUE(bild->stand().schranke_offen);
    EXPECT_FALSE(bild->stand().einfahrt_gruen);
    EXPECT_NE(datei("Daten/Journal.txt").find("Ampel/Schranke"), std::string::npos);
    EXPECT_NE(datei("Daten/Journal.txt").find("Einfahrt rot, Ausfahrt gr\xFCn, Schranke offen"), std::string::npos);
}

TEST_F(Torfenster, UnbekannteLichtschrankenFragenVorDemWiegen)
{
    modul->bei_zustand(false, "keine Antwort");
    klick("Button_Erstw");
    tippen("Edit_Kennzeichen", QStringLiteral("AB-CD 2"));
    klick("Button_KennzP");
    gewicht(18000);
    ASSERT_TRUE(c("Button_wiegen")->isEnabled());
    dialogs.antworten = {false};
    klick("Button_wiegen");
    const auto fragen = boxtexte(QStringLiteral("frage"));
    ASSERT_EQ(fragen.size(), 1u);
    EXPECT_TRUE(fragen[0].endsWith(QStringLiteral("Steht das Fahrzeug ganz auf der Waage?"))) << fragen[0].toStdString();
    EXPECT_EQ(datei("Daten/Journal.txt").find(std::string(ereignis::Erstwiegung)), std::string::npos) << "Nein: nothing weighed";
    EXPECT_TRUE(c("Button_wiegen")->isEnabled());
    klick("Button_wiegen"); // Ja
    const std::string journal = datei("Daten/Journal.txt");
    EXPECT_NE(journal.find(std::string(ereignis::Stellung_bestaetigt)), std::string::npos);
    EXPECT_NE(journal.find(std::string(ereignis::Erstwiegung)), std::string::npos);
}

} // namespace
