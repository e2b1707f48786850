#pragma once
// The station's side of several gates sharing one yard (PostgreSQL only; a
// lone gate or SQLite never starts it): the other stations' open visits, the
// claim of a close, and this station's visits closed elsewhere, which leave
// the yard list through the removal rule and are journalled.
#include "station/tore.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Stationskontext;

class Torverbund : public QObject {
    Q_OBJECT
public:
    // `station` is this gate's name, Windows-1252.
    Torverbund(const Stationskontext& k, std::string station);
    ~Torverbund() override;

    // Starts the thread that reads the store; nothing for a SQLite store.
    void starten(const Zentrale_Ort& ort);
    bool aktiv() const { return tore_ != nullptr; }
    Tore* tore() const { return tore_.get(); }
    // Started and the store did not answer the last call.
    bool offline() const;
    // The other stations' open visits as last read; empty without the store.
    std::vector<Offener_Besuch> besuche() const;
    // Asks the store who closes a visit; see Tore::beanspruchen.
    void beanspruchen(const Abschlussauftrag& auftrag, std::function<void(const Anspruch&, bool erreicht)> antwort);
    // One poll now, after a close.
    void abfragen();
    // This station's visits another one closed: each leaves the yard list
    // through the removal rule and is journalled.
    void Fremdabschluesse_uebernehmen(const std::vector<Fremdabschluss>& liste);

signals:
    // The other stations' open visits or the store's reachability changed.
    void geaendert();
    void Hofliste_geaendert();

private:
    void Konflikte_melden(const std::vector<Abschlusskonflikt>& liste);

    const Stationskontext& k_;
    std::string station_;
    std::unique_ptr<Tore> tore_;
};
