#pragma once
// The list of stored tares for an operator who may weigh in: each with its
// weight, the weighing it came from, the day it was taken and the last day
// it is offered; "löschen" deletes the chosen one after a question.
#include <QWidget>

class QPushButton;
class QTableWidget;
class Station;

class TForm_Tara : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Tara(Station& station, QWidget* eltern = nullptr);
    // Reads "Daten/Tara.txt" again.
    void Liste_aktualisieren();
    void Button_TaraLoeschenClick();

    QTableWidget* Grid_Tara = nullptr;
    QPushButton* Button_TaraLoeschen = nullptr;
    QPushButton* Button_TaraSchliessen = nullptr;

private:
    Station& station_;
};
