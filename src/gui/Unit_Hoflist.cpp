/*
 * Shows the yard list file in a window; each refresh empties the list box and fills it anew from
 * the file.
 */
#include "gui/Unit_Hoflist.h"

#include "gui/Programm.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "weighing/yard_list.h"

#include <QResizeEvent>

TForm_Hoflist::TForm_Hoflist(Programm& programm) : p_(programm)
{
    ui.setupUi(this);
    fensterrahmen(this, QRect(1, 1, 584, 738), QColor("olive"), false);
    schriftfarbe_setzen(ui.Edit_HofKopfzeile, Qt::black);
    startsichtbarkeit_festlegen(this);
}

void TForm_Hoflist::resizeEvent(QResizeEvent* event)
{
    // Header and list follow the window's width, the list also its height.
    const int breite = std::max(0, event->size().width() - 28);
    // An inner size of 584 by 738 gives a header 556 wide and a list of 556 by 660; a window
    // smaller than the margins gives 0, not a negative size.
    ui.Edit_HofKopfzeile->resize(breite, ui.Edit_HofKopfzeile->height());
    ui.ListBox_Hofliste->resize(breite, std::max(0, event->size().height() - 78));
    QWidget::resizeEvent(event);
}

void TForm_Hoflist::FormCreate()
{
    Liste_aktualisieren();
}

void TForm_Hoflist::Liste_aktualisieren()
{
    ui.ListBox_Hofliste->clear();
    const auto datei = p_.datei(pfad::Hofliste);
    // Without the file the list stays empty, as it was cleared before.
    if (!datei_existiert(datei))
        return;
    for (const auto& zeile : Hofliste_Anzeige(zeilen_lesen(datei)))
        ui.ListBox_Hofliste->addItem(aus_cp1252(zeile));
}
