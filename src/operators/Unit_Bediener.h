#pragma once
// The login window; it also serves the administration of operators.
#include "ui_Unit_Bediener.h"

#include <QWidget>

class Programm;

class TForm_Bediener : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Bediener(Programm& programm);

    Ui::TForm_Bediener ui;

private:
    Programm& p_;
};
