#include "platform/qt_serial_line.h"

namespace {
// Qt stops taking bytes from the device when its buffer is full, so a line
// that never stops talking cannot grow memory here.
constexpr qint64 kPuffer = 16 * 1024;
} // namespace

QtSerialLine::QtSerialLine()
{
    QObject::connect(&port_, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
        // A pulled adapter or a closed pty peer: the port stays open but dead.
        if (e == QSerialPort::ResourceError && port_.isOpen())
            verloren_ = true;
    });
}

bool QtSerialLine::oeffnen(const std::string& geraet)
{
    schliessen();
    port_.setPortName(QString::fromLocal8Bit(geraet.c_str()));
    port_.setReadBufferSize(kPuffer);
    return port_.open(QIODevice::ReadWrite);
}

bool QtSerialLine::einstellen(int baud)
{
    return port_.isOpen() && port_.setBaudRate(baud) && port_.setDataBits(QSerialPort::Data8)
           && port_.setParity(QSerialPort::EvenParity) && port_.setStopBits(QSerialPort::OneStop)
           && port_.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialLine::senden(const std::string& bytes)
{
    // QSerialPort keeps its own copy until the bytes have left.
    return port_.isOpen() && port_.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

std::string QtSerialLine::lesen(std::size_t hoechstens)
{
    if (!port_.isOpen())
        return {};
    const QByteArray b = port_.read(static_cast<qint64>(hoechstens));
    return b.toStdString();
}

void QtSerialLine::schliessen()
{
    if (port_.isOpen())
        port_.close();
    port_.clearError();
    verloren_ = false;
}
