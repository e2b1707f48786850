// The legal side of the main window: each scale's Max, Min and e in its
// panel under the weight, a yellow note from 30 days before the verification
// lapses, and "Info" with the program's identification.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/Unit_Info.h"
#include "gui/gui_text.h"
#include "station/station_text.h"

#include "station/eichaufsicht.h"
#include "station/eichung.h"
#include "station/verwiegung.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

void TForm_Haupt::Eichung_anlegen()
{
    for (auto [label, panel, name] : {std::tuple{&Label_EichungA, ui.Panel_GewA, "Label_EichungA"},
                                      std::tuple{&Label_EichungB, ui.Panel_GewB, "Label_EichungB"}}) {
        auto* l = new QLabel(panel);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        // The window's font, in the panel's own colour for its captions.
        l->setStyleSheet(QStringLiteral("font: 11px \"Arial\"; color: black;"));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setVisible(false);
        *label = l;
    }
    // Between the zero buttons' row and the operator's line, left of the gates' note.
    Label_Eichfrist = new QLabel(this);
    Label_Eichfrist->setObjectName(QStringLiteral("Label_Eichfrist"));
    Label_Eichfrist->setTextFormat(Qt::PlainText);
    Label_Eichfrist->setStyleSheet(QStringLiteral("font: 11px \"Arial\"; color: yellow;"));
    Label_Eichfrist->setVisible(false);
    // Right of "zurück", at the window's right margin: nothing else stands there in any mode.
    Button_Info = new QPushButton(QStringLiteral("Info"), this);
    Button_Info->setObjectName(QStringLiteral("Button_Info"));
    const QRect zurueck = ui.Button_zurueck->geometry();
    Button_Info->setGeometry(zurueck.right() + 8, zurueck.y() + 2, width() - 16 - zurueck.right() - 8, 21);
    Button_Info->setVisible(true);
    bei_klick(Button_Info, [this] { Button_InfoClick(); });
    // After the start, when the journal is open: the note journals itself once a day.
    QTimer::singleShot(0, this, [this] { geschuetzt([this] { Eichung_darstellen(); }); });
    connect(&station.verwiegung(), &Verwiegung::gespeichert, this, [this] { Eichung_darstellen(); });
    // A program left running over midnight shows the new day's state within a minute.
    auto* minute = new QTimer(this);
    connect(minute, &QTimer::timeout, this, [this] { geschuetzt([this] { Eichung_darstellen(); }); });
    minute->start(60 * 1000);
}

void TForm_Haupt::Eichung_darstellen()
{
    const Eichdaten& d = station.Einstellungen().eichung;
    for (auto [label, gewicht, w] : {std::tuple{Label_EichungA, ui.Label_GewichtA, &d.a},
                                     std::tuple{Label_EichungB, ui.Label_GewichtB, &d.b}}) {
        const std::string text = Eichangabe(*w);
        if (text.empty())
            continue;
        // The weight moves up a little; its digits keep their size. The line
        // takes the weight's columns, right of the zero and standstill marks.
        const QWidget* panel = label->parentWidget();
        gewicht->setGeometry(gewicht->x(), 2, gewicht->width(), 52);
        label->setGeometry(gewicht->x(), panel->height() - 17, gewicht->width(), 14);
        label->setText(aus_cp1252(text));
        label->setVisible(true);
    }
    // Under the zero buttons and the error labels beside them, as tall as their captions make them.
    int oben = ui.Button_Null_A->geometry().bottom();
    for (const QWidget* w : {static_cast<QWidget*>(ui.Label_ComFehlerA), static_cast<QWidget*>(ui.Label_ComFehlerB)})
        oben = std::max(oben, w->geometry().bottom());
    oben += 2;
    Label_Eichfrist->setGeometry(ui.Panel_GewA->x(), oben, ui.Label_Unterprogramm->x() + 120 - ui.Panel_GewA->x(),
                                 ui.Label_Bediener->y() - 1 - oben);
    const QString note = Eichfrist_note(station.kontext());
    Label_Eichfrist->setText(note);
    Label_Eichfrist->setVisible(!note.isEmpty());
}

void TForm_Haupt::Button_InfoClick()
{
    if (!Form_Info)
        Form_Info = new TForm_Info(this, station.kennung(), station.Einstellungen().eichung);
    Form_Info->show();
    Form_Info->raise();
}
