#include "gui/gui_text.h"
#include "scale/terminal_protocol.h"

#include "base/cp1252.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMargins>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

bool sichtbar(const QWidget* w)
{
    return !w->isHidden();
}

void startsichtbarkeit_festlegen(QWidget* fenster)
{
    static const QRegularExpression steuerelement(
        "^(Label|Button|Edit|ComboBox|Panel|Image|ListBox|GroupBox|CheckBox|SpeedButton)_");
    const auto kinder = fenster->findChildren<QWidget*>();
    for (QWidget* w : kinder) {
        if (!steuerelement.match(w->objectName()).hasMatch())
            continue;
        if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->setVisible(true);
        if (auto* label = qobject_cast<QLabel*>(w); label && label->property("autoSize").toBool())
            label->adjustSize();
    }
}

void beschriftungen_unten(QWidget* fenster)
{
    // Raising the others in creation order keeps their own stacking.
    for (QWidget* w : fenster->findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && w->parentWidget() && !w->objectName().isEmpty()
            && !w->objectName().startsWith(QLatin1String("qt_")))
            w->raise();
    }
}

void zeigen(std::initializer_list<QWidget*> controls)
{
    for (QWidget* w : controls)
        w->setVisible(true);
}

void verbergen(std::initializer_list<QWidget*> controls)
{
    for (QWidget* w : controls)
        w->setVisible(false);
}

namespace {

QMargins rahmenbreiten(const QWidget* fenster)
{
    const QRect innen = fenster->geometry();
    const QRect aussen = fenster->frameGeometry();
    return {innen.left() - aussen.left(), innen.top() - aussen.top(), aussen.right() - innen.right(),
            aussen.bottom() - innen.bottom()};
}

// A window manager tells the frame around a window only once the window is
// shown. As soon as it is known, the client area is fitted into the outer size
// and the frame put at the outer place; later moves and resizes by the
// operator are left alone. Without a window manager the frame is empty and
// the client area keeps the outer place and size exactly.
class Aussenrahmen : public QObject {
public:
    Aussenrahmen(QWidget* fenster, const QPoint& platz) : QObject(fenster), fenster_(fenster), platz_(platz)
    {
        fenster->installEventFilter(this);
    }

    bool eventFilter(QObject* objekt, QEvent* ereignis) override
    {
        if (objekt == fenster_) {
            switch (ereignis->type()) {
            case QEvent::Show:
                // Some window managers set the frame only after the first move.
                QTimer::singleShot(250, this, [this] { anpassen(); });
                [[fallthrough]];
            case QEvent::Move:
            case QEvent::Resize:
                anpassen();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void anpassen()
    {
        if (!fenster_->isVisible())
            return;
        const QMargins rand = rahmenbreiten(fenster_);
        if (rand == angewandt_)
            return;
        // The outer size stays what it was: the client area gives up the new frame's room.
        const QMargins neu = rand - angewandt_;
        angewandt_ = rand;
        fenster_->resize(fenster_->size().shrunkBy(neu));
        fenster_->move(platz_);
    }

    QWidget* fenster_;
    QPoint platz_;
    QMargins angewandt_;
};

} // namespace

void fensterrahmen(QWidget* fenster, const QRect& geometrie, const QColor& hintergrund, bool fest)
{
    fenster->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint);
    if (fest) {
        fenster->setGeometry(geometrie);
        fenster->setFixedSize(geometrie.size());
    } else {
        // Place given before the window exists: the frame's top left goes there.
        fenster->move(geometrie.topLeft());
        fenster->resize(geometrie.size());
        new Aussenrahmen(fenster, geometrie.topLeft());
    }
    hintergrund_setzen(fenster, hintergrund);
}

void aussenbreite_setzen(QWidget* fenster, int breite)
{
    const QMargins rand = rahmenbreiten(fenster);
    fenster->resize(breite - rand.left() - rand.right(), fenster->height());
}

void schriftfarbe_setzen(QWidget* w, const QColor& farbe)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, farbe);
    p.setColor(QPalette::Text, farbe);
    p.setColor(QPalette::ButtonText, farbe);
    w->setPalette(p);
}

QColor schriftfarbe(QWidget* w)
{
    w->ensurePolished();
    return w->palette().color(QPalette::WindowText);
}

void hintergrund_setzen(QWidget* fenster, const QColor& farbe)
{
    QPalette p = fenster->palette();
    p.setColor(QPalette::Window, farbe);
    fenster->setPalette(p);
    fenster->setAutoFillBackground(true);
}

void beschriften(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return; // the tick sets the same captions again and again
    label->setText(text);
    if (label->property("autoSize").toBool()) {
        label->adjustSize();
    } else {
        // A label laid out with a size still never cuts its caption.
        const QSize noetig = label->sizeHint();
        if (noetig.width() > label->width())
            label->resize(noetig.width(), label->height());
    }
}

namespace {

QString zeile_kuerzen(const QFontMetrics& fm, const QString& zeile, int breite, const QString& geraet)
{
    if (fm.horizontalAdvance(zeile) <= breite)
        return zeile;
    const qsizetype pos = geraet.isEmpty() ? -1 : zeile.indexOf(geraet);
    if (pos >= 0) {
        const QString vor = zeile.left(pos);
        const QString nach = zeile.mid(pos + geraet.size());
        // Kerning across the joins may add a pixel: narrow until the line fits.
        for (int rest = breite - fm.horizontalAdvance(vor + nach); rest > 0; --rest) {
            const QString g = fm.elidedText(geraet, Qt::ElideLeft, rest);
            if (g.size() < 2)
                break; // nothing of the name is left beside the "…"
            const QString r = vor + g + nach;
            if (fm.horizontalAdvance(r) <= breite)
                return r;
        }
    }
    return fm.elidedText(zeile, Qt::ElideRight, breite);
}

} // namespace

QString Text_kuerzen(const QFontMetrics& fm, const QString& text, int breite, const QString& geraet)
{
    QStringList zeilen = text.split(QLatin1Char('\n'));
    for (QString& z : zeilen)
        z = zeile_kuerzen(fm, z, breite, geraet);
    return zeilen.join(QLatin1Char('\n'));
}

void Statuslabel::platz_setzen(int breite, const QString& geraet)
{
    platz_ = breite;
    geraet_ = geraet;
    updateGeometry();
    if (property("autoSize").toBool())
        adjustSize();
    else if (width() > platz_)
        resize(platz_, height());
    update();
}

QString Statuslabel::angezeigt() const
{
    ensurePolished(); // the font comes from the style sheet
    if (QLabel::sizeHint().width() <= platz_)
        return text();
    const QMargins m = contentsMargins();
    const int innen = platz_ - m.left() - m.right() - 2 * margin();
    // The text's own layout may be a pixel wider than its advance.
    return Text_kuerzen(fontMetrics(), text(), innen - 1, geraet_);
}

QSize Statuslabel::sizeHint() const
{
    const QSize ganz = QLabel::sizeHint();
    if (ganz.width() <= platz_)
        return ganz;
    const QMargins m = contentsMargins();
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, angezeigt());
    return {qMin(platz_, r.width() + m.left() + m.right() + 2 * margin()), ganz.height()};
}

QSize Statuslabel::minimumSizeHint() const
{
    const QSize s = QLabel::minimumSizeHint();
    return {qMin(s.width(), platz_), s.height()};
}

bool Statuslabel::event(QEvent* ereignis)
{
    if (ereignis->type() == QEvent::ToolTip && !toolTip().isEmpty()) {
        // A tip takes the style sheet of the widget it belongs to, and this
        // label's colour blinks (yellow on the tip's yellow): the window owns it.
        QWidget* fenster = window();
        QToolTip::showText(static_cast<QHelpEvent*>(ereignis)->globalPos(), toolTip(), fenster,
                           QRect(mapTo(fenster, QPoint(0, 0)), size()));
        return true;
    }
    return QLabel::event(ereignis);
}

void Statuslabel::paintEvent(QPaintEvent* ereignis)
{
    const QString kurz = angezeigt();
    if (kurz == text()) {
        QLabel::paintEvent(ereignis);
        return;
    }
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    const int rand = margin();
    style()->drawItemText(&p, contentsRect().adjusted(rand, rand, -rand, -rand),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(), kurz,
                          foregroundRole());
}

void beschriften(Statuslabel* label, const QString& text)
{
    beschriften(static_cast<QLabel*>(label), text);
    label->setToolTip(text);
}
