#pragma once
// The yard list window: the vehicles inside the plant.
#include "ui_Unit_Hoflist.h"

#include <QWidget>

class Programm;

class TForm_Hoflist : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Hoflist(Programm& programm);

    Ui::TForm_Hoflist ui;

    void FormCreate();
    // Rebuilds the list from the yard list file.
    void Liste_aktualisieren();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Programm& p_;
};
