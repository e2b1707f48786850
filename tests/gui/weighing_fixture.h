#pragma once
// A logged-in operator weighing vehicles in and out through the main window.
#include "fixture.h"

#include <QComboBox>

class Waegetest : public Fenstertest {
protected:
    void SetUp() override
    {
        starten();
        anmelden();
    }
    // Lets scale A settle on a weight, as the operator waits for standstill.
    void gewicht(double kg)
    {
        haupt().SimZiel = kg;
        haupt().SimGewichtA = kg;
        for (int i = 0; i < 2; ++i) {
            zufall.skript.insert(zufall.skript.end(), {0.5, 0.5, 0.5, 0.5});
            haupt().Timer1Timer();
        }
    }
    void zurueck()
    {
        if (zu_sehen("Button_zurueck"))
            klick("Button_zurueck");
    }
    void erstwaegung(const QString& kennzeichen, double kg)
    {
        zurueck();
        klick("Button_Erstw");
        tippen("Edit_Kennzeichen", kennzeichen);
        klick("Button_KennzP");
        gewicht(kg);
        klick("Button_wiegen");
    }
    void zweitwaegung(const QString& kennzeichen, double kg)
    {
        zurueck();
        klick("Button_Zweitw");
        c<QComboBox>("ComboBox_KennZ")->setEditText(kennzeichen);
        gewicht(kg);
        klick("Button_wiegen");
    }
};
