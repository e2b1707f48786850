#include "tickets/Unit_WSchein.h"

#include "app/Programm.h"
#include "app/gui_text.h"

TForm_WSchein::TForm_WSchein(Programm& programm) : p_(programm)
{
    ui.setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setGeometry(80, 313, 939, 405);
    hintergrund_setzen(this, QColor("silver"));
}
