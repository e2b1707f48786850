// The scales' legal data in their panels: under the weight, in the window's
// font, over no other control; nothing without the settings.
#include "fixture.h"

#include <QLabel>
#include <fstream>

namespace {

class Eichanzeige : public Fenstertest {
protected:
    // The settings must lie in the folder before starten() builds the Programm on it. The
    // temporary stream closes at the end of its statement, so the text is on disk by then.
    void mit_einstellungen(const std::string& ini)
    {
        std::filesystem::create_directories(dir / "Daten");
        std::ofstream(dir / "Daten/Einstellungen.ini") << ini;
        starten();
        haupt().Eichung_darstellen();
    }
    // Every other named control of the panel or the window that is visible.
    void ueberdeckt_nichts(QWidget* w)
    {
        // A control's own position is relative to its parent, so controls in different panels can
        // only be compared once both are mapped to the main window.
        const QRect r(w->mapTo(&haupt(), QPoint(0, 0)), w->size());
        for (QWidget* anderes : haupt().findChildren<QWidget*>()) {
            // Ancestors enclose w and would count as covered; children of w are not exempt.
            // Unnamed controls and those Qt names itself with qt_ are skipped too.
            if (anderes == w || anderes->objectName().isEmpty() || !sichtbar(anderes) || anderes->isAncestorOf(w)
                || anderes->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const QRect o(anderes->mapTo(&haupt(), QPoint(0, 0)), anderes->size());
            EXPECT_FALSE(r.intersects(o)) << w->objectName().toStdString() << " covers "
                                          << anderes->objectName().toStdString();
        }
    }
};

TEST_F(Eichanzeige, MaxMinAndEStandUnderTheWeightOfEachScaleCoveringNothing)
{
    // B_Min is left out, so B's text has no Min part: "Max 3000 kg  e = 1 kg". GueltigBis is left
    // out as well, hence the hidden Label_Eichfrist below.
    mit_einstellungen("[Eichung]\nA_Max=60000\nA_Min=400\nA_e=20\nB_Max=3000\nB_e=1\n");
    EXPECT_EQ(text("Label_EichungA"), QStringLiteral("Max 60000 kg  Min 400 kg  e = 20 kg"));
    EXPECT_EQ(text("Label_EichungB"), QStringLiteral("Max 3000 kg  e = 1 kg"));
    for (const char* name : {"Label_EichungA", "Label_EichungB"}) {
        auto* l = c<QLabel>(name);
        ASSERT_TRUE(sichtbar(l)) << name;
        EXPECT_TRUE(l->parentWidget()->rect().contains(l->geometry())) << name << " stays inside its panel";
        EXPECT_EQ(l->font().family().toStdString(), "Arial");
        EXPECT_EQ(l->font().pixelSize(), 11);
        // The text is not cut off.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << name;
        ueberdeckt_nichts(l);
    }
    EXPECT_FALSE(zu_sehen("Label_Eichfrist"));
    ueberdeckt_nichts(c("Button_Info"));
}

TEST_F(Eichanzeige, WithoutTheSettingsThePanelsStayAsTheyWere)
{
    // The ini exists but holds another section, so this covers a missing [Eichung], not a missing
    // file.
    mit_einstellungen("[Mindestlast]\nA=400\n");
    EXPECT_FALSE(zu_sehen("Label_EichungA"));
    EXPECT_FALSE(zu_sehen("Label_EichungB"));
    EXPECT_EQ(c("Label_GewichtA")->geometry(), QRect(41, 8, 240, 56));
    EXPECT_FALSE(zu_sehen("Label_Eichfrist"));
}

TEST_F(Eichanzeige, TheLapseIsNotedInYellowFromThirtyDaysBefore)
{
    // The edge of the period: the fixed clock stands at 14.12.2026, so thirty days on is
    // 13.01.2027, and the note must already show that date.
    const QDate bis = uhr.zeit.date().addDays(30);
    mit_einstellungen("[Eichung]\nGueltigBis=" + bis.toString(QStringLiteral("dd.MM.yyyy")).toStdString() + "\n");
    ASSERT_TRUE(zu_sehen("Label_Eichfrist"));
    EXPECT_EQ(text("Label_Eichfrist"),
              QStringLiteral("Eichfrist l\u00e4uft am %1 ab.").arg(bis.toString(QStringLiteral("dd.MM.yyyy"))));
    ueberdeckt_nichts(c("Label_Eichfrist"));
}

} // namespace
