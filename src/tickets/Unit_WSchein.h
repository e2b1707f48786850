#pragma once
// The archive of ticket files: the list, one ticket shown, its reprint.
#include "ui_Unit_WSchein.h"

#include <QWidget>
#include <string>
#include <vector>

class Programm;
class QListWidget;

class TForm_WSchein : public QWidget {
    Q_OBJECT
public:
    explicit TForm_WSchein(Programm& programm);

    Ui::TForm_WSchein ui;

    void Button_aktuallClick();
    void ListBox_WScheineNamenClick();
    void Button_druckenClick();

protected:
    void changeEvent(QEvent* ereignis) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    Programm& p_;
    // A mouse press that changed the row has read the ticket already; the
    // click that follows it must not read it again.
    bool gelesen_beim_druecken_ = false;
};

// Puts the entries into the list in one pass, in the order given.
void Wiegescheinliste_fuellen(QListWidget* liste, const std::vector<std::string>& eintraege);
