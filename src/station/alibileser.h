#pragma once
// Reads weighings back from the terminal's alibi memory through the live
// link of the scales: each question goes out as the link's pending command
// in its once-a-second send cycle, the answer comes with the other replies.
// Nothing waits: the window hears `fertig` when all are answered or a
// question has waited too long.
#include "scale/alibi.h"

#include <QObject>
#include <deque>
#include <map>
#include <string>
#include <vector>

class Waagen;

class Alibileser : public QObject {
    Q_OBJECT
public:
    // Send cycles (seconds) a question may wait for its answer.
    static constexpr int kWartezyklen = 4;

    Alibileser(Waagen& waagen, Alibiformat format, QObject* eltern = nullptr);

    // Asks for the numbers, one after the other. Without a live link every
    // number is answered at once with `Leitung` and the reason.
    void lesen(const std::vector<std::string>& nummern);
    bool laeuft() const { return !offen_.empty() || !frage_.empty(); }

signals:
    // The answers by number (five digits).
    void fertig(const std::map<std::string, Alibiantwort>& antworten);

private:
    void Sendetakt();
    void Antwort(const std::string& nutzlast);
    void beenden_mit(Alibiantwort::Art art, const std::string& text);
    void weiter();
    void stellen();

    Waagen& waagen_;
    Alibiformat format_;
    std::deque<std::string> offen_;
    std::string frage_;    // the number asked for now; empty: none
    int gewartet_ = 0;     // send cycles since it was asked for
    bool gestellt_ = false; // handed to the link as its pending command
    std::map<std::string, Alibiantwort> antworten_;
};
