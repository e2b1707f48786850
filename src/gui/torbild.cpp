/*
 * Paints the gate state it was last given: setzen stores the state and requests a repaint, and
 * paintEvent draws from that state and the widget's size alone.
 */
#include "gui/torbild.h"

#include <QPainter>

Torbild::Torbild(QWidget* eltern) : QWidget(eltern) {}

void Torbild::setzen(const Torausgaenge& a)
{
    if (a == stand_)
        return;
    stand_ = a;
    setToolTip(QStringLiteral("Einfahrt %1, Ausfahrt %2, Schranke %3")
                   .arg(a.einfahrt_gruen ? QStringLiteral("grün") : QStringLiteral("rot"),
                        a.ausfahrt_gruen ? QStringLiteral("grün") : QStringLiteral("rot"),
                        a.schranke_offen ? QStringLiteral("offen") : QStringLiteral("zu")));
    update();
}

void Torbild::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    // Two lamps with 2 pixels above, between and below them fill the height: at 46 pixels each
    // lamp measures 20.
    const int d = (h - 6) / 2; // one lamp
    const auto ampel = [&](int x, bool gruen) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawRoundedRect(x, 0, d + 4, h, 3, 3);
        // The lamp that is off stays dark, so the picture reads without colour too.
        p.setBrush(gruen ? QColor(60, 20, 20) : QColor(230, 30, 30));
        p.drawEllipse(x + 2, 2, d, d);
        p.setBrush(gruen ? QColor(40, 220, 60) : QColor(20, 60, 20));
        p.drawEllipse(x + 2, 4 + d, d, d);
    };
    ampel(0, stand_.einfahrt_gruen);
    ampel(width() - d - 4, stand_.ausfahrt_gruen);
    // The barrier: a red and white bar from its post, level when closed.
    const int pfosten = d + 10;
    // The width between the two lights less 16 pixels for post and gaps; at 120 by 46 pixels that
    // is 120 - 48 - 16 = 56.
    const int laenge = width() - 2 * (d + 4) - 16;
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(pfosten, h / 2 - 2, 4, h / 2 + 2);
    p.save();
    // Moves the origin to the post so the bar turns about it; Qt counts angles clockwise, so -70
    // lifts the free end.
    p.translate(pfosten + 2, h / 2);
    if (stand_.schranke_offen)
        p.rotate(-70);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i % 2 ? QColor(250, 250, 250) : QColor(220, 30, 30));
        p.drawRect(i * laenge / 4, -2, laenge / 4, 4);
    }
    p.restore();
}
