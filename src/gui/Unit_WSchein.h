#pragma once
// The archive of ticket files: the list, one ticket shown, its reprint.
#include "gui/gui_text.h"
#include "tickets/ticket_file.h"
#include "ui_Unit_WSchein.h"

#include <QAbstractListModel>
#include <QWidget>
#include <string>
#include <vector>

class Programm;

// The list box's entries: kept as the folder listing gives them and turned
// into text only for the rows the list box shows, so 100,000 tickets fill it
// at once.
class Wiegescheinliste : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Replaces every entry in one step; the selection goes.
    void setzen(Wiegescheinnamen eintraege);
    QString eintrag(int zeile) const;
    int rowCount(const QModelIndex& eltern = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int rolle) const override;

private:
    Wiegescheinnamen eintraege_;
};

class TForm_WSchein : public QWidget {
    Q_OBJECT
public:
    explicit TForm_WSchein(Programm& programm);

    Ui::TForm_WSchein ui;
    Wiegescheinliste Eintraege;
    // Beside "drucken": why the chosen ticket is not printed.
    Statuslabel* Label_nichtDruckbar = nullptr;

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
    // Deactivated by a modal box or dialog, not by another window.
    bool unter_dialog_ = false;
};
