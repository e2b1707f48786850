/*
 * Converts between cp1252 texts and Qt strings, and shows, colours and labels widgets. Visibility
 * here means what was set on the widget itself, not whether its window is on screen, so controls
 * can be set up and queried before a window opens.
 */
#include "app/gui_text.h"

#include "app/cp1252.h"

#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

QString aus_cp1252(const std::string& text)
{
    return QString::fromStdU32String(cp1252_nach_u32(text));
}

std::string nach_cp1252(const QString& text)
{
    return u32_nach_cp1252(text.toStdU32String());
}

bool sichtbar(const QWidget* w)
{
    return !w->isHidden();
}

// Call this once the children exist and have their names. Qt counts a new child as hidden until it
// is shown, so sichtbar would otherwise answer false for it before the window opens. Controls
// already shown or hidden explicitly keep their state.
void startsichtbarkeit_festlegen(QWidget* fenster)
{
    static const QRegularExpression steuerelement(
        "^(Label|Button|Edit|ComboBox|Panel|Image|ListBox|GroupBox|CheckBox|SpeedButton)_");
    const auto kinder = fenster->findChildren<QWidget*>();
    for (QWidget* w : kinder) {
        // The underscore is part of the match: "Label_Name" is a control here, "Label1" is not.
        if (!steuerelement.match(w->objectName()).hasMatch())
            continue;
        if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->setVisible(true);
        if (auto* label = qobject_cast<QLabel*>(w); label && label->property("autoSize").toBool())
            label->adjustSize();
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

void fensterrahmen(QWidget* fenster, const QRect& geometrie, const QColor& hintergrund, bool fest)
{
    // Changing the flags hides a window that is already on screen, so this belongs before show.
    fenster->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint);
    fenster->setGeometry(geometrie);
    if (fest)
        fenster->setFixedSize(geometrie.size());
    hintergrund_setzen(fenster, hintergrund);
}

void schriftfarbe_setzen(QWidget* w, const QColor& farbe)
{
    // Labels, entry fields and buttons take their text colour from different palette roles.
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
        // Only the width grows, and it does not shrink back: 80 wide with 95 needed becomes 95,
        // and a later text needing 60 leaves it at 95.
        if (noetig.width() > label->width())
            label->resize(noetig.width(), label->height());
    }
}
