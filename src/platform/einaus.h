#pragma once
// An I/O module of the gate: coils (lights, barrier) to set and discrete
// inputs (position beams) to read. The calls never wait; what the module
// reports comes through the handlers, on the thread that made the adapter.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QObject;

using Spulen = std::vector<std::pair<int, bool>>; // address, value

struct EinAus_Ort {
    std::string adresse;
    int port = 502;
    int einheit = 1;
    std::vector<int> eingaenge; // the inputs read, reported in this order
    Spulen sicher;              // written first whenever the module (re)appears
};

class EinAusModul {
public:
    virtual ~EinAusModul() = default;
    // The coils as they should stand; written as soon as the module answers.
    virtual void setzen(const Spulen& spulen) = 0;

    // Reachable or not, with the reason in German (UTF-8) when not.
    std::function<void(bool erreichbar, const std::string& grund)> bei_zustand;
    // The inputs, in the order of EinAus_Ort::eingaenge, after each change.
    std::function<void(const std::vector<bool>& werte)> bei_eingaengen;
    // Coils the module has confirmed.
    std::function<void(const Spulen& spulen)> bei_geschrieben;
};

using EinAus_Bauer = std::function<std::unique_ptr<EinAusModul>(const EinAus_Ort& ort)>;
