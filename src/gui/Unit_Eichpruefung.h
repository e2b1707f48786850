#pragma once
// "Eichprüfung" of the archive: the chosen ticket's weighings read back from
// the terminal's alibi memory and shown beside the ticket (weight, scale,
// date and time, number), with "stimmt überein" or a red "weicht ab: ...".
// The read-back runs through the live link; the window never waits for it.
#include "weighing/alibi_pruefung.h"

#include <QDialog>
#include <map>

class Alibileser;
class QLabel;
class QTableWidget;
class Station;

class TForm_Eichpruefung : public QDialog {
    Q_OBJECT
public:
    TForm_Eichpruefung(QWidget* eltern, Station& station);
    // Checks `schein` (read from its file); the result stands when the terminal has answered.
    void pruefen(const Wiegeschein& schein);
    const Scheinpruefung& ergebnis() const { return ergebnis_; }
    bool laeuft() const;

    QTableWidget* Tabelle = nullptr;
    QLabel* Label_Ergebnis = nullptr;

signals:
    void geprueft();

private:
    void zeigen(const std::map<std::string, Alibiantwort>& antworten);
    Station& station_;
    Alibileser* leser_ = nullptr;
    Wiegeschein schein_;
    Scheinpruefung ergebnis_;
};
