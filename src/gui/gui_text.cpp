#include "gui/gui_text.h"
#include "scale/terminal_protocol.h"

#include "base/cp1252.h"

#include <QEvent>
#include <QLabel>
#include <QMargins>
#include <QRegularExpression>
#include <QTimer>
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
