// The main window's painting of the live link: the error labels blink, "JA"
// blinks, and the hidden diagnostic labels show what went over the line.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "station/tor.h"
#include "station/waagen.h"

#include <QRegularExpression>

namespace {

// The labels' colours and sizes come from their style sheets; change them there.
void stil_ersetzen(QWidget* w, const QRegularExpression& muster, const QString& neu)
{
    QString stil = w->styleSheet();
    if (stil.contains(muster))
        stil.replace(muster, neu);
    else
        stil += QStringLiteral(" ") + neu;
    w->setStyleSheet(stil);
}

// A red font becomes yellow, any other colour red.
void blinken_farbe(QLabel* label)
{
    static const QRegularExpression farbe(QStringLiteral("(^|[ ;])color:[^;]*;?"));
    const bool rot = schriftfarbe(label) == QColor("red");
    stil_ersetzen(label, farbe, QStringLiteral(" color: %1;").arg(rot ? "yellow" : "red"));
}

// "JA" blinks between 8 and 12 points (11 and 16 pixels).
void groesse_blinken(QWidget* w)
{
    static const QRegularExpression groesse(QStringLiteral("\\b\\d+px\\b"));
    w->ensurePolished();
    stil_ersetzen(w, groesse, w->font().pixelSize() == 11 ? QStringLiteral("16px") : QStringLiteral("11px"));
}

// The hidden diagnostic labels: a caption of a few KiB is laid out only
// when someone shows the label, not at every tick.
void diagnose(QLabel* label, const QString& text)
{
    label->setText(text);
    if (sichtbar(label))
        label->adjustSize();
}

} // namespace

void TForm_Haupt::blinken()
{
    for (QLabel* l : {ui.Label_ComFehlerA, ui.Label_ComFehlerB})
        if (sichtbar(l))
            blinken_farbe(l);
    if (sichtbar(ui.Button_Ja))
        groesse_blinken(ui.Button_Ja);
}

void TForm_Haupt::Freigabe_darstellen()
{
    const bool frei = station.verwiegung().wiegen_frei();
    ui.Button_wiegen->setEnabled(frei);
    if (Button_Tara)
        Button_Tara->setEnabled(frei);
    ui.Label_nurWaageA->setVisible(station.waagen().nur_waage_a());
}

void TForm_Haupt::Diagnose_darstellen()
{
    const Leitungsdiagnose& d = station.waagen().diagnose();
    diagnose(ui.Label_Status, d.status);
    diagnose(ui.Label_Send, d.send);
    diagnose(ui.Label_Empf, d.empf);
}

void TForm_Haupt::Tor_darstellen()
{
    Freigabe_darstellen();
    const QString text = station.tor() ? station.tor()->Anzeigetext() : QString();
    // The window grows by one line for it, below everything it had.
    if (!text.isEmpty() && Label_EinAus->y() == 0) {
        const int unten = height();
        setFixedSize(width(), unten + Label_EinAus->height() + 4);
        Label_EinAus->move(Label_EinAus->x(), unten);
    }
    beschriften(Label_EinAus, text);
    Label_EinAus->setVisible(!text.isEmpty());
}

void TForm_Haupt::Button_NeuStartClick()
{
    ui.Button_NeuStart->setVisible(false);
    station.waagen().Fehler_quittieren();
}
