#pragma once
// The main window. Declared once here; each subsystem implements its part of
// it in its own file next to its core code.
#include "ui_Unit_Haupt.h"

#include <QTimer>
#include <QWidget>
#include <string>

class Programm;

class TForm_Haupt : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Haupt(Programm& programm);

    Ui::TForm_Haupt ui;
    QTimer Timer1;

    // Fields of the window.
    std::string Rechte;          // rights string, eight characters
    std::string Kommando;        // pending command for the weighing terminal
    unsigned char Nachkommastellen = 0;

    // State of the window's unit.
    std::string Einheit;         // scale unit, "kg" or "t"
    char AktiveWaage = ' ';      // 'A', 'B' or a blank before the first selection
    bool Simulation = false;     // the simulation switch
    double SimGewichtA = 0;
    double SimGewichtB = 0;
    unsigned char NullSperreA = 0;
    unsigned char NullSperreB = 0;
    double SimZiel = 0;          // simulation target
    std::string Waegestempel;    // weighing stamp
    int Startzaehler = 0;        // live terminal link
    int Ruhezaehler = 0;
    std::string Empfangspuffer;
    std::string Antwort;

    void FormCreate();
    void Daten_anlegen();

signals:
    // The operator confirmed closing: the program ends.
    void Programmende();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool Schliessen();

    Programm& p_;
};
