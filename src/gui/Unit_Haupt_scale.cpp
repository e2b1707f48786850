// The main window's scales: active scale, zero buttons, the 200 ms tick, and
// the two panels painted from what the station reports.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "station/waagen.h"

// Connects the two scale panels with the station: clicks go in as requests to activate or zero a
// scale, and the station's readings are painted onto the labels. The widgets of one scale are
// gathered by its letter, so the same painting code serves both. The click handlers change no
// label themselves; painting is left to Aktive_Waage_darstellen and Waage_darstellen. The timer
// handler passes its tick on to the station.
struct TForm_Haupt::Waage {
    QLabel* gewicht;
    QLabel* null;
    QLabel* still;
    QPushButton* nullknopf;
    Statuslabel* fehler;
};

TForm_Haupt::Waage TForm_Haupt::waage(char code)
{
    // There is no third case: a code other than 'A' yields scale B's widgets, so callers must pass
    // a valid letter.
    if (code == 'A')
        return {ui.Label_GewichtA, ui.Label_Null_A, ui.Label_Still_A, ui.Button_Null_A, ui.Label_ComFehlerA};
    return {ui.Label_GewichtB, ui.Label_Null_B, ui.Label_Still_B, ui.Button_Null_B, ui.Label_ComFehlerB};
}

void TForm_Haupt::Waagen_verbinden()
{
    // The panel and each of its four labels select the scale.
    for (QWidget* w : std::initializer_list<QWidget*>{ui.Panel_GewA, ui.Label_GewichtA, ui.Label_Still_A,
                                                      ui.Label_Null_A, ui.Label_GewA})
        bei_klick(w, [this] { Panel_GewAClick(); });
    for (QWidget* w : std::initializer_list<QWidget*>{ui.Panel_GewB, ui.Label_GewichtB, ui.Label_Still_B,
                                                      ui.Label_Null_B, ui.Label_GewB})
        bei_klick(w, [this] { Panel_GewBClick(); });
    binden(ui.Button_Null_A, &QPushButton::clicked, &TForm_Haupt::Button_Null_AClick);
    binden(ui.Button_Null_B, &QPushButton::clicked, &TForm_Haupt::Button_Null_BClick);
    binden(ui.Button_NeuStart, &QPushButton::clicked, &TForm_Haupt::Button_NeuStartClick);
}

void TForm_Haupt::Aktive_Waage_darstellen()
{
    const char code = AktiveWaage;
    const Waage aktiv = waage(code);
    // With 'B' active, the other one is 'A'. Both sets are recoloured each time, so the scale that
    // was active before loses its yellow without anyone remembering which it was.
    const Waage andere = waage(code == 'A' ? 'B' : 'A');
    for (QLabel* l : {aktiv.gewicht, aktiv.null, aktiv.still})
        schriftfarbe_setzen(l, QColor("yellow"));
    for (QLabel* l : {andere.gewicht, andere.null, andere.still})
        schriftfarbe_setzen(l, QColor("aqua"));
    beschriften(ui.Label_AktWP, QStringLiteral("aktive Waage: \"%1\"").arg(QChar::fromLatin1(code)));
}

void TForm_Haupt::Waage_darstellen(char code, unsigned teile)
{
    const Waage w = waage(code);
    const Waagenanzeige& a = station.waagen().anzeige(code);
    // The mask names the parts to repaint: with Gewicht and Fehler set, the weight and the error
    // label are refreshed while the marks and the zero button keep their state.
    if (teile & Waagen::Gewicht)
        w.gewicht->setText(a.gewicht);
    if (teile & Waagen::Marken) {
        w.null->setVisible(a.null);
        w.still->setVisible(a.still);
    }
    if (teile & Waagen::Nullknopf)
        w.nullknopf->setVisible(a.nullknopf);
    if (teile & Waagen::Fehler) {
        beschriften(w.fehler, a.fehler);
        w.fehler->setVisible(a.fehler_zeigen);
    }
}

void TForm_Haupt::Waage_A_aktiv()
{
    station.waagen().aktivieren('A');
}

void TForm_Haupt::Waage_B_aktiv()
{
    station.waagen().aktivieren('B');
}

void TForm_Haupt::Panel_GewAClick()
{
    Waage_A_aktiv();
}

void TForm_Haupt::Panel_GewBClick()
{
    Waage_B_aktiv();
}

void TForm_Haupt::Button_Null_AClick()
{
    station.waagen().nullstellen('A');
}

void TForm_Haupt::Button_Null_BClick()
{
    station.waagen().nullstellen('B');
}

void TForm_Haupt::Simziel_setzen(double spanne)
{
    station.waagen().Simziel_setzen(spanne);
}

void TForm_Haupt::Timer1Timer()
{
    station.takt();
}
