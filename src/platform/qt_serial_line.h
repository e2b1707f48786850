#pragma once
#include "scale/serial_line.h"

#include <QSerialPort>

class QtSerialLine : public SerialLine {
public:
    QtSerialLine();
    bool oeffnen(const std::string& geraet) override;
    bool einstellen(int baud) override;
    bool senden(const std::string& bytes) override;
    std::string lesen(std::size_t hoechstens) override;
    // A lost port counts as open until the poll has seen the loss and closed it.
    bool offen() const override { return port_.isOpen() || verloren_; }
    bool verloren() const override { return verloren_; }
    void schliessen() override;
    std::string oeffnungsfehler() const override { return oeffnungsfehler_; }

private:
    QSerialPort port_;
    bool verloren_ = false;
    std::string oeffnungsfehler_;
};
