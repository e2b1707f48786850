#pragma once
// Stored tares: "Tara speichern" weighs the empty vehicle and keeps its
// weight in "Daten/Tara.txt" for the settings' days, so a later first
// weighing can finish the visit in one pass; the list and deleting one.
// Recording a tare goes through the weighing's checks before saving.
#include "weighing/tara.h"

#include <QObject>
#include <string>
#include <vector>

struct Stationskontext;
class Tor;
class Waagen;
class Verwiegung;

class Taraverwaltung : public QObject {
    Q_OBJECT
public:
    Taraverwaltung(const Stationskontext& k, Waagen& waagen, Verwiegung& verwiegung, const std::unique_ptr<Tor>& tor);

    // "Tara speichern" is offered beside "wiegen" of a first weighing to an
    // operator who may weigh in.
    bool angeboten() const;
    // Weighs the empty vehicle of the screen: the simulation stores the tare
    // at once, live operation sends the store command and stores it with the reply.
    void speichern();
    // Records the weighing data as the plate's tare.
    void festhalten(const std::string& daten);
    // The stored tares with their validity; deleting one is journalled.
    std::vector<Tara> liste() const;
    bool loeschen(const std::string& kennzeichen);

signals:
    // A tare was stored or deleted; after storing, the screen goes back to its start.
    void geaendert(bool gespeichert);

private:
    const Stationskontext& k_;
    Waagen& waagen_;
    Verwiegung& verwiegung_;
    const std::unique_ptr<Tor>& tor_;
};
