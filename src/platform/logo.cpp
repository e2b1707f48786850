/*
 * Paints the sign in layers, later shapes over earlier ones, with nearly all measures taken as
 * whole-number fractions of the requested size so that the picture scales with it.
 */
#include "platform/logo.h"

#include <QFont>
#include <QPainter>

QPixmap Logo_erzeugen(QSize groesse, const QString& wort)
{
    QPixmap bild(groesse);
    bild.fill(QColor(0, 51, 102));
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = groesse.width();
    const int h = groesse.height();
    // A truck on a weighbridge deck.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 204, 0));
    p.drawRect(w / 8, h / 2, w * 3 / 4, h / 14 + 1);
    p.setBrush(Qt::white);
    p.drawRect(w / 4, h / 6, w * 5 / 16, h / 3);
    p.drawRect(w * 9 / 16 + 2, h / 4, w / 7, h / 4);
    p.setBrush(QColor(40, 40, 40));
    const int r = h / 12 + 1;
    // Wheel centres on the deck's upper edge: a width of 129 puts them at 40, 56 and 80.
    for (int x : {w * 5 / 16, w * 7 / 16, w * 5 / 8})
        p.drawEllipse(QPoint(x, h / 2), r, r);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(h / 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, h * 3 / 5, w, h * 2 / 5), Qt::AlignCenter, wort);
    return bild;
}
