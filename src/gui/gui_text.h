#pragma once
// Helpers at the boundary between the windows and the core.
#include "files/text_file.h"
#include "platform/dialogs.h"
#include "station/station_text.h"

#include <QColor>
#include <QLabel>
#include <QObject>
#include <QRect>
#include <QString>
#include <exception>
#include <initializer_list>
#include <new>
#include <string>

class QFontMetrics;
class QWidget;

// A control's own visibility flag, independent of whether its window is shown.
bool sichtbar(const QWidget* w);
// Sets the start visibility of every control of a window explicitly: the ones
// the layout hides stay hidden, all others are marked shown.
void startsichtbarkeit_festlegen(QWidget* fenster);

// Labels and pictures are drawn on their parent beneath every other control,
// so a label never covers a button or a field it overlaps.
void beschriftungen_unten(QWidget* fenster);

void zeigen(std::initializer_list<QWidget*> controls);
void verbergen(std::initializer_list<QWidget*> controls);

// A window with only the system menu and its close box, placed and coloured.
// A fixed one cannot be resized, and `geometrie` is its client area. For a
// resizable one `geometrie` is the outer frame, title bar and border included,
// once a window manager draws one; without a window manager it is the client area.
void fensterrahmen(QWidget* fenster, const QRect& geometrie, const QColor& hintergrund, bool fest);
// Sets the outer width of a resizable window laid out by `fensterrahmen`.
void aussenbreite_setzen(QWidget* fenster, int breite);

void schriftfarbe_setzen(QWidget* w, const QColor& farbe);
QColor schriftfarbe(QWidget* w);
void hintergrund_setzen(QWidget* fenster, const QColor& farbe);

// Sets a label's caption; a label marked autoSize takes the size of its
// caption, any other label grows when the caption needs more room.
void beschriften(QLabel* label, const QString& text);

// A text shortened line by line to at most `breite` pixels with "…": where a
// line holds `geraet`, the device name loses its start (its end tells the
// ports apart) and the rest of the line stays; any other line loses its end.
// A line that fits stays as it is.
QString Text_kuerzen(const QFontMetrics& fm, const QString& text, int breite, const QString& geraet = {});

// A status text in its place on a window: never wider than `platz`, so it
// runs under no control beside it. A text too wide is painted shortened
// (Text_kuerzen); text() and the tooltip stay the whole text.
class Statuslabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The width of the label's place, and the device name a line may hold.
    void platz_setzen(int breite, const QString& geraet = {});
    int platz() const { return platz_; }
    // The text as painted.
    QString angezeigt() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* ereignis) override;
    void paintEvent(QPaintEvent* ereignis) override;

private:
    int platz_ = QWIDGETSIZE_MAX;
    QString geraet_;
};

// Sets a status text as `beschriften` does; the whole text is its tooltip.
void beschriften(Statuslabel* label, const QString& text);

// Binds a signal to a window's handler behind the error boundary.
template <class Fenster, class Sender, class Signal>
void handler_binden(Dialogs& dialogs, Fenster* fenster, Sender* sender, Signal signal, void (Fenster::*handler)())
{
    QObject::connect(sender, signal, fenster, [&dialogs, fenster, handler] {
        fehlergrenze(dialogs, [fenster, handler] { (fenster->*handler)(); });
    });
}
