#include "operators/Unit_Bediener.h"

#include "app/Programm.h"
#include "app/gui_text.h"

TForm_Bediener::TForm_Bediener(Programm& programm) : p_(programm)
{
    ui.setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setGeometry(29, 22, 719, 384);
    hintergrund_setzen(this, QColor("yellow"));
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(16);
    setFont(schrift);
    startsichtbarkeit_festlegen(this);
}
