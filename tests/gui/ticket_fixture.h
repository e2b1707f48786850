/*
 * Lets a test work the archive window: list its tickets, choose one and read its captions, on top
 * of the weighings the base fixture makes in the main window. A ticket file can also be written
 * straight into the ticket folder, without a weighing. Choosing looks the entry up in the list as
 * it stands, so the list must have been filled first.
 */
#pragma once
// Weighings through the main window and ticket files for the print and
// archive tests.
#include "weighing_fixture.h"

#include "gui/Unit_WSchein.h"
#include "tickets/ticket_page.h"

#include <QListView>

class Wiegescheintest : public Waegetest {
protected:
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
        // A name that is not listed gives -1 and fails here; the failure ends only this method,
        // not the calling test.
        const int zeile = static_cast<int>(eintraege().indexOf(eintrag));
        ASSERT_GE(zeile, 0) << eintrag.toStdString();
        liste()->setCurrentIndex(liste()->model()->index(zeile, 0));
    }
    void schein(const std::string& name, const Zeilen& zeilen)
    {
        zeilen_schreiben(dir / ("Wiegescheine/" + name + ".txt"), zeilen);
    }
    // Built from the test clock, so the expected print time does not depend on when the test runs.
    std::string druckzeit() const
    {
        const QDateTime t = uhr.zeit;
        return Druckzeit_Text(t.date().day(), t.date().month(), t.date().year(), t.time().hour(), t.time().minute(),
                              t.time().second());
    }
};
