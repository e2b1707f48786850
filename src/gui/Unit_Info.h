#pragma once
// "Info": the program's version, its SHA-256 and the files it covers, and the
// scales' legal data, as an inspector compares them with the approval.
#include <QDialog>

struct Eichdaten;
struct Programmkennung;

class TForm_Info : public QDialog {
    Q_OBJECT
public:
    TForm_Info(QWidget* eltern, const Programmkennung& kennung, const Eichdaten& eichung);
};
