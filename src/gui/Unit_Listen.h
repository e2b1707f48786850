#pragma once
// The master-data list editor; one design, three windows.
#include "ui_Unit_Listen.h"

#include "operators/login_state.h"
#include "station/station.h"
#include "station/verwiegung.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <string>

class Programm;

class TForm_Liste : public QWidget {
    Q_OBJECT
public:
    // What tells the three windows apart.
    struct Art {
        QString titel;
        QColor farbe;
        QPoint platz;
        const char* datei;        // list file, opened with "/"
        QString datei_anzeige;    // the same file as messages spell it
        Berechtigung recht;       // the right to change the list
        std::string startrechte;  // grants nothing
        Verwiegung::Feld feld;       // main-window field filled by "übernehmen"
    };
    TForm_Liste(Programm& programm, Art art, const char* objektname);

    Ui::TForm_Liste ui;

    // The window's own copy of the rights string.
    std::string Rechte;

    void FormCreate();
    void Liste_laden();
    void Edit_ZeileChange();
    void ListBox_alleClick();
    void SpeedButton_SpeichClick();
    void SpeedButton_loeschClick();
    void Button_uebertrClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Whether the rights copy offers "speichern" and "löschen".
    bool darf_aendern() const;
    // A change needs the right of whoever is logged in at this moment; without
    // it the operator is told so and nothing is written.
    bool Recht_jetzt();
    // FormCreate behind the error boundary, as showing and activating run it.
    void neu_laden();

    Programm& p_;
    Art art_;
    // A failed load shows the error box; the activation that follows its
    // closing must not load again, or the box would come back for ever.
    bool nach_ladefehler_ = false;
};

class TForm_Halter : public TForm_Liste {
    Q_OBJECT
public:
    explicit TForm_Halter(Programm& programm);
};

class TForm_Kunden : public TForm_Liste {
    Q_OBJECT
public:
    explicit TForm_Kunden(Programm& programm);
};

class TForm_Materialien : public TForm_Liste {
    Q_OBJECT
public:
    explicit TForm_Materialien(Programm& programm);
};
