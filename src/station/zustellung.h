#pragma once
// The journal's way to the central store: a thread of its own flushes every
// written line to the disk, and the delivery thread takes what is flushed
// into the store. The delivery's status reaches the journal's `status`.
#include "store/zentrale_ort.h"

#include <QObject>
#include <filesystem>
#include <memory>
#include <string>

class Ereignisbuch;
class Journal_Sicherer;
class Zentrale_Anbindung;

class Zustellung : public QObject {
    Q_OBJECT
public:
    // Starts the flush; `station` is Windows-1252.
    Zustellung(Ereignisbuch& buch, std::string station);
    // Ends the delivery (bounded), then the flush of what is left.
    ~Zustellung() override;

    // Delivers to `ort` from now on; the lines journalled so far go first.
    void zentrale_starten(const Zentrale_Ort& ort);

private:
    Ereignisbuch& buch_;
    std::string station_;
    std::unique_ptr<Journal_Sicherer> sicherer_;
    std::unique_ptr<Zentrale_Anbindung> anbindung_;
};
