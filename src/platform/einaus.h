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
// Requests in order; each one's coils lie together (ascending addresses) and
// are written at once (write multiple coils), so the module passes through no
// state between them.
using Spulenfolge = std::vector<Spulen>;

struct EinAus_Ort {
    std::string adresse;
    int port = 502;
    int einheit = 1;
    std::vector<int> eingaenge; // the inputs read, reported in this order
    Spulenfolge sicher;         // written first whenever the module (re)appears
};

class EinAusModul {
public:
    virtual ~EinAusModul() = default;
    // The requests that bring the coils to where they should stand, written
    // in order as soon as the module answers. A module that comes back is
    // put to the safe state instead, and what was still to write is dropped.
    virtual void setzen(const Spulenfolge& folge) = 0;

    // Reachable or not, with the reason in German (UTF-8) when not.
    std::function<void(bool erreichbar, const std::string& grund)> bei_zustand;
    // The inputs, in the order of EinAus_Ort::eingaenge, after each change.
    std::function<void(const std::vector<bool>& werte)> bei_eingaengen;
    // Coils the module has confirmed, one request each.
    std::function<void(const Spulen& spulen)> bei_geschrieben;
};

using EinAus_Bauer = std::function<std::unique_ptr<EinAusModul>(const EinAus_Ort& ort)>;
