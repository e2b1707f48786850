#pragma once
// The link to the weighing terminal as a state machine over the serial line:
// the start-up, the once-a-second send cycle, the line check, opening a lost
// or silent port again, and the replies cut out of what arrives. It knows no
// screen: a tick returns what happened, in order, and the station shows it.
#include "scale/serial_line.h"
#include "scale/terminal_protocol.h"

#include <string>
#include <vector>

struct Verbindungsereignis {
    enum Art {
        Geoeffnet,       // start-up: the port opened
        Nicht_geoeffnet, // start-up: it did not; text: the line's reason, may be empty
        Eingestellt,     // start-up: 9600 baud set
        Anlauf_fertig,   // last start-up tick, and no failed open to report
        Leitung_da,      // every tick after the start-up: the port is open and
        Leitung_weg,     //   the terminal answers, or not
        Verloren,        // the line check failed; text: why the port did not open, may be empty
        Lebt,            // the line check passed; text: why the port did not open, may be empty
        Sendezyklus,     // a send cycle begins
        Senden,          // text: the command the cycle sends
        Sendefehler,     // the line did not take it
        Gelesen,         // text: the bytes this tick read, may be empty
        Antwort,         // text: a reply's payload
        BCC_Fehler,
    };
    Art art;
    std::string text;
    bool operator==(const Verbindungsereignis&) const = default;
};

class Terminalverbindung {
public:
    // At most this much is taken from the line per tick; more than 9600 baud
    // brings in 200 ms, so nothing piles up.
    static constexpr std::size_t kMaxLesen = 4096;
    // Ticks between two attempts to open a dead or silent port again (5 s).
    static constexpr int kWiederverbindenTicks = 25;
    // Ticks without a valid frame after which no weight on screen is current.
    static constexpr int kOhneAntwortHoechstens = 30;

    // `leitung` may be null: nothing is sent or read then.
    Terminalverbindung(SerialLine* leitung, std::string geraet);

    // One 200 ms tick; `sekunde` is the last digit of the clock's seconds
    // (one send cycle whenever it changes).
    std::vector<Verbindungsereignis> Takt(int sekunde);

    bool Schnittstelle_oeffnen(const std::string& geraet);
    bool Schnittstelle_einstellen(int baud);
    bool Schnittstelle_senden(const std::string& text);
    unsigned Schnittstelle_lesen(std::string& text);

    // The terminal has not answered for too long.
    bool Leitung_verloren() const { return Ohne_Antwort > kOhneAntwortHoechstens; }
    // The line's reason after a failed open while the port is still closed, else empty.
    std::string Oeffnungsfehler() const;
    // Drops a store command ("ABS...") that has not gone out yet.
    void Speicherkommando_verwerfen();
    const std::string& geraet() const { return geraet_; }

    std::string Kommando;      // pending command for the weighing terminal
    int Startzaehler = 0;
    int Ruhezaehler = 0;       // ticks since bytes arrived (ends a transmission)
    int Ohne_Antwort = 0;      // ticks since a valid frame arrived (the line check)
    std::string Sendefach;     // the command the next send cycle sends
    int LetzteSekunde = -1;    // last digit of the seconds at the last send cycle, -1 before the first
    Rahmenleser Empfang;       // receive buffer and reply payload
    bool Oeffnungsversuch = false;
    int Wiederverbindung = 0;  // ticks since the last attempt to open the port again

private:
    void Anlauf(std::vector<Verbindungsereignis>& e);
    void Wieder_verbinden(std::vector<Verbindungsereignis>& e);
    void Sendezyklus(int sekunde, std::vector<Verbindungsereignis>& e);

    SerialLine* leitung_;
    std::string geraet_;
};
