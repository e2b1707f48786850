#pragma once
// The journal of the running program: every event of the windows goes through
// here into "Daten/Journal.txt", and from there the delivery thread takes it
// to the central store. A journal that cannot be written never stops the
// event itself: the error box names the file and the program goes on.
#include <QObject>
#include <QString>
#include <memory>
#include <string>

class Journal;
class Programm;
class QLabel;
class Zentrale_Anbindung;

class Ereignisbuch : public QObject {
    Q_OBJECT
public:
    explicit Ereignisbuch(Programm& programm);
    ~Ereignisbuch() override;

    // Appends one event; `text` is Windows-1252. The operator is the one logged in.
    void melden(const char* art, const std::string& text = {});
    // Starts the delivery to the central store (once).
    void zentrale_starten();

    // The status of the delivery, as on the main window.
    QString statustext() const;
    QLabel* Label_Zentrale = nullptr;

private:
    std::string bediener() const;

    Programm& p_;
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<Zentrale_Anbindung> anbindung_;
};
