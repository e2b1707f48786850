#pragma once
// The I/O module over Modbus TCP (libmodbus). A thread of its own owns the
// connection: every call there has a time-out, a lost module is reconnected
// with growing waits, and what it reports reaches the handlers through the
// event loop of the thread that made the adapter.
#include "platform/einaus.h"

#include <chrono>

struct Modbus_Zeiten {
    std::chrono::milliseconds antwort{400};   // one request's time-out
    std::chrono::milliseconds abfrage{100};   // between two reads of the inputs
    std::chrono::milliseconds erste_pause{250};
    std::chrono::milliseconds laengste_pause{8000};
};

std::unique_ptr<EinAusModul> Modbus_EinAus(const EinAus_Ort& ort, Modbus_Zeiten zeiten = {});
