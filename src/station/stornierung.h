#pragma once
// Voiding a ticket of the archive and, with corrected details, replacing it:
// only an operator with the right to create operators; journalled; a void a
// crash cut short is taken back at the start.
#include "weighing/voiding.h"

#include <QObject>
#include <optional>
#include <string>

struct Stationskontext;

class Stornierung : public QObject {
    Q_OBJECT
public:
    explicit Stornierung(const Stationskontext& k) : k_(k) {}

    // `schein` is the file name with ".txt", Windows-1252. Throws Stornofehler
    // when refused, DateiFehler when a file fails (then nothing has changed).
    Stornoergebnis stornieren(const std::string& schein, const std::string& grund,
                              const std::optional<Registerwerte>& ersatz = std::nullopt);
    // What a void would do, for the question before it; throws like it.
    Stornoergebnis pruefen(const std::string& schein, const std::string& grund,
                           const std::optional<Registerwerte>& ersatz = std::nullopt) const;
    // Whether the ticket may be voided (or replaced) at all, before a reason
    // is typed; throws like `pruefen`.
    void vorpruefen(const std::string& schein, const std::optional<Registerwerte>& ersatz = std::nullopt) const;
    // Takes back a void a crash left unfinished; at the start.
    void aufraeumen();

signals:
    void Hofliste_geaendert();

private:
    void Ersatz_dem_Auftrag_buchen(const Storno& s);
    Stornoauftrag auftrag(const std::string& schein, const std::string& grund,
                          const std::optional<Registerwerte>& ersatz) const;

    const Stationskontext& k_;
};
