#pragma once
#include "platform/serial_line.h"

#include <QSerialPort>

class QtSerialLine : public SerialLine {
public:
    QtSerialLine();
    bool oeffnen(const std::string& geraet) override;
    bool einstellen(int baud) override;
    bool senden(const std::string& bytes) override;
    std::string lesen(std::size_t hoechstens) override;
    bool offen() const override { return port_.isOpen(); }
    bool verloren() const override { return verloren_; }
    void schliessen() override;

private:
    QSerialPort port_;
    bool verloren_ = false;
};
