/*
 * Sets up the archive's widget: the generated layout first, then its frame.
 */
#include "tickets/Unit_WSchein.h"

#include "app/Programm.h"
#include "app/gui_text.h"

TForm_WSchein::TForm_WSchein(Programm& programm) : p_(programm)
{
    ui.setupUi(this);
    fensterrahmen(this, QRect(80, 313, 939, 405), QColor("silver"), false);
}
