#pragma once
// The gate's lights and barrier as a small picture: the entry light on the
// left, the exit light on the right, the barrier between them, raised when
// open. Drawn from the outputs the station last wrote.
#include "weighing/gate_rules.h"

#include <QWidget>

class Torbild : public QWidget {
public:
    explicit Torbild(QWidget* eltern);
    void setzen(const Torausgaenge& a);
    const Torausgaenge& stand() const { return stand_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Torausgaenge stand_ = kTor_sicher;
};
