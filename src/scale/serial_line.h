#pragma once
// The serial line to the weighing terminal. Nothing here waits: sending hands
// the bytes over, reading takes what has arrived.
#include <cstddef>
#include <string>

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Opens the device (a path such as /dev/ttyS0, /dev/ttyUSB0 or a pty).
    virtual bool oeffnen(const std::string& geraet) = 0;
    // 8 data bits, even parity, 1 stop bit, no flow control.
    virtual bool einstellen(int baud) = 0;
    virtual bool senden(const std::string& bytes) = 0;
    // At most `hoechstens` of the bytes that have arrived; the rest stays queued.
    virtual std::string lesen(std::size_t hoechstens) = 0;
    virtual bool offen() const = 0;
    // The device went away while open (adapter pulled, peer closed).
    virtual bool verloren() const = 0;
    virtual void schliessen() = 0;
    // Why the last `oeffnen` failed, in a few German words ("Gerät nicht gefunden").
    virtual std::string oeffnungsfehler() const { return {}; }
};
