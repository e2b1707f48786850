#pragma once
// A simulated weighing terminal with two scales: the replies to the
// program's commands and the console lines that steer it (see
// waage-terminal --help), on the terminal protocol's frames.
#include "scale/terminal_protocol.h"
#include "simulator/alibi_speicher.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

struct Waage {
    long last = 0;
    long null = 0;       // tare set by zeroing
    long gemeldet = 0;   // load at the last weight reply
    bool bewegt = false; // the load changed since the last weight reply
    long netto() const { return std::clamp(last - null, 0L, 999999L); }
};

struct Terminal {
    using Uhr = std::chrono::steady_clock;

    int master = -1;  // the pseudo-terminal's side the replies are written to
    int geraet = -1;  // the device side, held open so the terminal outlives its openers
    Waage a, b;
    Alibispeicher alibi; // numbers and weighings stored by "ABS", read back by "AL"
    bool af = false, bf = false, cc = false, falsches_bcc = false, teilen = false, stumm = false;
    // Replies a hostile or broken terminal gives: rubbish, repeated, late or absurd.
    bool muell = false, doppelt = false;
    bool as_fest = false;
    std::string as_daten;
    double spaet = 0;
    std::vector<std::pair<Uhr::time_point, std::string>> spaeter;
    bool ende = false;  // the console said "ende"

    std::string rahmen(const std::string& nutzlast) const;
    void schreiben(const std::string& bytes) const;
    void senden(const std::vector<std::string>& nutzlasten) const;
    static std::string feld(long wert);
    std::vector<std::string> gewichte();
    // One command received: echoed as a line on stdout, then answered.
    void kommando(const std::string& k, bool bcc_gut);
    // Late replies that are due, and the rubbish of "muell".
    void nebenher();
};

// SOH "A" STX command ETX BCC EOT, read byte by byte.
class Kommandoleser {
public:
    template <class F>
    void byte(char c, F&& fertig)
    {
        switch (zustand_) {
        case 0: zustand_ = c == steuerzeichen::SOH ? 1 : 0; break;
        case 1: zustand_ = c == 'A' ? 2 : c == steuerzeichen::SOH ? 1 : 0; break;
        case 2:
            zustand_ = c == steuerzeichen::STX ? 3 : 0;
            text_.clear();
            break;
        case 3:
            if (c == steuerzeichen::ETX)
                zustand_ = 4;
            else if (text_.size() < 256)
                text_ += c;
            else
                zustand_ = 0;
            break;
        case 4:
            bcc_ = c;
            zustand_ = 5;
            break;
        case 5:
            if (c == steuerzeichen::EOT)
                fertig(text_, BCC_bilden(text_) == std::string(1, bcc_));
            zustand_ = c == steuerzeichen::SOH ? 1 : 0;
            break;
        }
    }

private:
    int zustand_ = 0;
    std::string text_;
    char bcc_ = 0;
};

// One console line; false when it is not understood.
bool Zeile_ausfuehren(Terminal& t, const std::string& zeile);
