#include "platform/qt_serial_line.h"

#include <QTimer>

namespace {
// Qt stops taking bytes from the device when its buffer is full, so a line
// that never stops talking cannot grow memory here.
constexpr qint64 kPuffer = 16 * 1024;

// QSerialPort's own texts are English; the operator reads German.
std::string grund(QSerialPort::SerialPortError fehler, const QString& text)
{
    switch (fehler) {
    case QSerialPort::DeviceNotFoundError:
        return "Gerät nicht gefunden";
    case QSerialPort::PermissionError:
        return "keine Berechtigung";
    case QSerialPort::OpenError:
        return "schon belegt";
    case QSerialPort::UnsupportedOperationError:
        return "keine serielle Schnittstelle";
    default:
        return "kann nicht geöffnet werden (" + text.toStdString() + ")";
    }
}
} // namespace

QtSerialLine::QtSerialLine()
{
    QObject::connect(&port_, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
        // A pulled adapter or a closed pty peer: the port stays open but dead,
        // and Qt would go on retrying the write and polling the device in a
        // tight loop. Closed at the first such error; the poll opens it again.
        const bool weg = e == QSerialPort::ResourceError || e == QSerialPort::WriteError || e == QSerialPort::ReadError;
        if (weg && port_.isOpen() && !verloren_) {
            verloren_ = true;
            // Not inside Qt's own notifier call that reported it.
            QTimer::singleShot(0, &port_, [this] {
                if (verloren_ && port_.isOpen())
                    port_.close();
            });
        }
    });
}

bool QtSerialLine::oeffnen(const std::string& geraet)
{
    schliessen();
    port_.setPortName(QString::fromLocal8Bit(geraet.c_str()));
    port_.setReadBufferSize(kPuffer);
    oeffnungsfehler_.clear();
    if (port_.open(QIODevice::ReadWrite))
        return true;
    oeffnungsfehler_ = grund(port_.error(), port_.errorString());
    return false;
}

bool QtSerialLine::einstellen(int baud)
{
    return port_.isOpen() && port_.setBaudRate(baud) && port_.setDataBits(QSerialPort::Data8)
           && port_.setParity(QSerialPort::EvenParity) && port_.setStopBits(QSerialPort::OneStop)
           && port_.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialLine::senden(const std::string& bytes)
{
    if (verloren_)
        return false;
    // QSerialPort keeps its own copy until the bytes have left.
    return port_.isOpen() && port_.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

std::string QtSerialLine::lesen(std::size_t hoechstens)
{
    if (!port_.isOpen() || verloren_)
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
