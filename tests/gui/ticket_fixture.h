#pragma once
// Weighings through the main window and ticket files for the print and
// archive tests.
#include "fixture.h"

#include "tickets/Unit_WSchein.h"
#include "tickets/ticket_page.h"

#include <QListView>

class Wiegescheintest : public Fenstertest {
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

    TForm_WSchein& archiv() { return *programm->Form_WSchein; }
    QListView* liste() { return in<QListView>(&archiv(), "ListBox_WScheineNamen"); }
    QStringList eintraege()
    {
        QStringList r;
        for (int i = 0; i < liste()->model()->rowCount(); ++i)
            r << liste()->model()->index(i, 0).data().toString();
        return r;
    }
    QString a_text(const char* name)
    {
        QWidget* w = in(&archiv(), name);
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        auto* l = qobject_cast<QLabel*>(w);
        return l ? l->text() : QString();
    }
    bool a_zu_sehen(const char* name) { return sichtbar(in(&archiv(), name)); }
    // Picks a list entry as a click does.
    void waehlen(const QString& eintrag)
    {
        const int zeile = static_cast<int>(eintraege().indexOf(eintrag));
        ASSERT_GE(zeile, 0) << eintrag.toStdString();
        liste()->setCurrentIndex(liste()->model()->index(zeile, 0));
    }
    void schein(const std::string& name, const Zeilen& zeilen)
    {
        zeilen_schreiben(dir / ("Wiegescheine/" + name + ".txt"), zeilen);
    }
    std::string druckzeit() const
    {
        const QDateTime t = uhr.zeit;
        return Druckzeit_Text(t.date().day(), t.date().month(), t.date().year(), t.time().hour(), t.time().minute(),
                              t.time().second());
    }
};
