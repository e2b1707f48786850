/*
 * Sets up the three list windows through one base constructor: each derived constructor passes
 * only its title, colour, position and object name, and the rest is shared.
 */
#include "lists/Unit_Listen.h"

#include "app/Programm.h"
#include "app/gui_text.h"

TForm_Liste::TForm_Liste(Programm& programm, const Art& art, const char* objektname) : p_(programm)
{
    ui.setupUi(this);
    // Name and title follow setupUi, so that values from the shared design cannot replace them.
    setObjectName(QString::fromLatin1(objektname));
    setWindowTitle(art.titel);
    fensterrahmen(this, QRect(art.platz, QSize(320, 518)), art.farbe, true);
    startsichtbarkeit_festlegen(this);
}

TForm_Halter::TForm_Halter(Programm& programm)
    : TForm_Liste(programm, {QStringLiteral("Speditionsliste / Halter"), QColor("green"), QPoint(692, 44)},
                  "TForm_Halter")
{
}

TForm_Kunden::TForm_Kunden(Programm& programm)
    : TForm_Liste(programm, {QStringLiteral("Kundenliste"), QColor("navy"), QPoint(692, 77)}, "TForm_Kunden")
{
}

TForm_Materialien::TForm_Materialien(Programm& programm)
    : TForm_Liste(programm, {QStringLiteral("Materialienliste"), QColor("maroon"), QPoint(692, 112)},
                  "TForm_Materialien")
{
}
