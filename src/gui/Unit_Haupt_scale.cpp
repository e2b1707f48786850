// The main window's scales: active scale, zero buttons, the 200 ms tick and
// the two simulated scales.
#include "gui/Ereignisbuch.h"
#include "journal/journal.h"
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "base/random.h"
#include "scale/weight_text.h"

struct TForm_Haupt::Waage {
    QLabel* gewicht;
    QLabel* null;
    QLabel* still;
    QPushButton* nullknopf;
    QLabel* fehler;
    double& sim;
    unsigned char& sperre;
};

TForm_Haupt::Waage TForm_Haupt::waage(char code)
{
    if (code == 'A')
        return {ui.Label_GewichtA, ui.Label_Null_A, ui.Label_Still_A, ui.Button_Null_A, ui.Label_ComFehlerA,
                SimGewichtA, NullSperreA};
    return {ui.Label_GewichtB, ui.Label_Null_B, ui.Label_Still_B, ui.Button_Null_B, ui.Label_ComFehlerB,
            SimGewichtB, NullSperreB};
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
    binden(&Timer1, &QTimer::timeout, &TForm_Haupt::Timer1Timer);
    binden(ui.Button_NeuStart, &QPushButton::clicked, &TForm_Haupt::Button_NeuStartClick);
}

void TForm_Haupt::Waage_aktiv(char code)
{
    AktiveWaage = code;
    const Waage aktiv = waage(code);
    const Waage andere = waage(code == 'A' ? 'B' : 'A');
    for (QLabel* l : {aktiv.gewicht, aktiv.null, aktiv.still})
        schriftfarbe_setzen(l, QColor("yellow"));
    for (QLabel* l : {andere.gewicht, andere.null, andere.still})
        schriftfarbe_setzen(l, QColor("aqua"));
    beschriften(ui.Label_AktWP, QStringLiteral("aktive Waage: \"%1\"").arg(QChar::fromLatin1(code)));
}

void TForm_Haupt::Waage_A_aktiv()
{
    Waage_aktiv('A');
}

void TForm_Haupt::Waage_B_aktiv()
{
    Waage_aktiv('B');
}

void TForm_Haupt::Panel_GewAClick()
{
    Waage_A_aktiv();
}

void TForm_Haupt::Panel_GewBClick()
{
    Waage_B_aktiv();
}

void TForm_Haupt::Nullstellen(char code)
{
    Waage w = waage(code);
    if (Simulation)
        w.sim = 0;
    else
        Kommando = std::string(1, code) + "0"; // replaces any pending command
    w.nullknopf->setVisible(false);
    w.sperre = 20;
    p_.ereignis(ereignis::Nullstellung, std::string("Waage ") + code);
}

void TForm_Haupt::Button_Null_AClick()
{
    Nullstellen('A');
}

void TForm_Haupt::Button_Null_BClick()
{
    Nullstellen('B');
}

void TForm_Haupt::Simziel_setzen(double spanne)
{
    if (Simulation)
        SimZiel = p_.umgebung.zufall->ziehen() * spanne;
}

void TForm_Haupt::Timer1Timer()
{
    if (NullSperreA > 0)
        --NullSperreA;
    if (NullSperreB > 0)
        --NullSperreB;
    if (Simulation) {
        Simulationsschritt_Waage('A');
        Simulationsschritt_Waage('B');
    } else {
        Live_Abfrage();
    }
}

void TForm_Haupt::Simulationsschritt_Waage(char code)
{
    Waage w = waage(code);
    Zufall& zufall = *p_.umgebung.zufall;
    const double r1 = zufall.ziehen();
    const double r2 = zufall.ziehen();
    const Simulationsanzeige a = Simulationsschritt(w.sim, AktiveWaage == code, SimZiel, r1, r2);
    beschriften(w.fehler, QStringLiteral("Simulation"));
    const QString vorher = w.gewicht->text();
    w.gewicht->setText(aus_cp1252(Gewicht_Text(static_cast<double>(a.gewicht), Einheit, Nachkommastellen)));
    w.null->setVisible(a.null);
    w.still->setVisible(w.gewicht->text() == vorher);
    Stillstandskopie(code);
    Nullknopf_Regel(code, w.sim < 50);
}

void TForm_Haupt::Stillstandskopie(char code)
{
    const Waage w = waage(code);
    if (sichtbar(w.still) && !sichtbar(ui.Button_Ja) && AktiveWaage == code)
        beschriften(ui.Label_IstGew, w.gewicht->text());
}

void TForm_Haupt::Nullknopf_Regel(char code, bool unter_50)
{
    const Waage w = waage(code);
    w.nullknopf->setVisible(unter_50 && w.sperre == 0 && sichtbar(w.still) && !sichtbar(w.null));
}
