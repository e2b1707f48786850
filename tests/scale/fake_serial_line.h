/*
 * Lets a test play the port through plain fields: whether opening and sending succeed, whether the
 * port is lost, and which bytes arrive. A refused send leaves no record.
 */
#pragma once
// A serial line that records the frames sent and hands out queued bytes.
#include "scale/serial_line.h"

#include <string>
#include <vector>

class FakeSerialLine : public SerialLine {
public:
    std::string geraet, eingang, grund;
    std::vector<std::string> gesendet;
    int baud = 0;
    bool oeffnen_geht = true, senden_geht = true, ist_offen = false, weg = false;

    bool oeffnen(const std::string& g) override
    {
        geraet = g;
        weg = false;
        // Assigns as well as returns, so a failed attempt also marks the line as closed.
        return ist_offen = oeffnen_geht;
    }
    bool einstellen(int b) override
    {
        baud = b;
        return ist_offen;
    }
    bool senden(const std::string& s) override
    {
        if (!senden_geht)
            return false;
        gesendet.push_back(s);
        return true;
    }
    std::string lesen(std::size_t n) override
    {
        // substr stops at the end of the queue, so an empty queue gives an empty string.
        std::string r = eingang.substr(0, n);
        eingang.erase(0, r.size());
        return r;
    }
    bool offen() const override { return ist_offen; }
    bool verloren() const override { return weg; }
    void schliessen() override { ist_offen = weg = false; }
    std::string oeffnungsfehler() const override { return ist_offen ? std::string() : grund; }
};
