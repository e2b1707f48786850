/*
 * One widget holds the design and the tie to the program; its three subclasses differ only in what
 * their constructors pass.
 */
#pragma once
// The master-data list editor; one design, three windows.
#include "ui_Unit_Listen.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

class Programm;

class TForm_Liste : public QWidget {
    Q_OBJECT
public:
    // What tells the windows apart; the size is not among it.
    struct Art {
        QString titel;
        QColor farbe;
        QPoint platz;
    };
    TForm_Liste(Programm& programm, const Art& art, const char* objektname);

    Ui::TForm_Liste ui;

protected:
    // Held by reference, so it must outlive the window.
    Programm& p_;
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
