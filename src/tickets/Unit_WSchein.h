#pragma once
// The archive of ticket files.
#include "ui_Unit_WSchein.h"

#include <QWidget>

class Programm;

class TForm_WSchein : public QWidget {
    Q_OBJECT
public:
    explicit TForm_WSchein(Programm& programm);

    Ui::TForm_WSchein ui;

private:
    Programm& p_;
};
