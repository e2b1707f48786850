#pragma once
// Several gates, one yard: which station closed which visit. A visit is the
// first weighing's ticket (its station and file); the table "abschluesse"
// holds one row per visit, so a visit is closed once in the whole plant.
// One object per thread (it owns a connection). Texts are Windows-1252 except
// the file names, which are UTF-8 as the store keeps them.
#include "store/zentrale_db.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A visit of another station: first weighing delivered, not voided, no
// second weighing anywhere.
struct Offener_Besuch {
    std::string station;
    std::string datei;
    std::string kennzeichen, halter, kunde, material, zusatz;
    std::string erst_zeile; // the first-weighing line as its ticket holds it
};

// The answer to a claim.
struct Anspruch {
    enum Ergebnis {
        gewonnen,   // this station closes the visit
        vergeben,   // another station closed it: `station` says which
        storniert,  // its first weighing was voided
        unbekannt,  // the store does not hold the first weighing (yet)
    };
    Ergebnis ergebnis = unbekannt;
    std::string station; // who closed it, for `vergeben`
};

// A visit of this station that another station closed, with its ticket delivered.
struct Fremdabschluss {
    long long id = 0; // of the second ticket, ascending
    std::string erst_datei, zweit_station, zweit_datei;
};

// A close made offline whose visit another station had closed meanwhile.
struct Abschlusskonflikt {
    std::string erst_datei, zweit_datei, sieger_station, sieger_datei;
};

// A ticket's name as another station may hand it over: a plain name inside
// "Wiegescheine", never a path.
bool Scheinname_sicher(const std::string& name);

class Abschlussbuch {
public:
    // `station`: this gate's name.
    Abschlussbuch(Zentrale_Ort ort, std::string station, QString verbindungsname);
    ~Abschlussbuch();
    Abschlussbuch(const Abschlussbuch&) = delete;
    Abschlussbuch& operator=(const Abschlussbuch&) = delete;

    const std::string& station() const { return station_; }

    // The open visits of the other stations, oldest first. Throws ZentraleFehler.
    std::vector<Offener_Besuch> offene_besuche();

    // Claims another station's visit for this station's ticket `zweit_datei`.
    // Claiming the same twice wins twice. Throws ZentraleFehler.
    Anspruch beanspruchen(const std::string& erst_station, const std::string& erst_datei,
                          const std::string& zweit_datei);
    // Claims this station's own visit of the plate weighed in at `erst_zeit`
    // ("yyyy-mm-dd hh:mm:00"); `unbekannt` when its first ticket is not delivered yet.
    Anspruch eigenen_beanspruchen(const std::string& kennzeichen, const std::string& erst_zeit,
                                  const std::string& zweit_datei);
    // Gives back this station's claim of `zweit_datei` unless its ticket arrived.
    void freigeben(const std::string& zweit_datei);

    // This station's claims older than `sekunden` whose ticket the store lacks.
    std::vector<std::string> unbelegte_ansprueche(int sekunden);

    // Visits of this station closed by another one whose second ticket has an
    // id above `ab`.
    std::vector<Fremdabschluss> fremd_geschlossen(long long ab);

    // Claims the visits this station closed while the store was away (second
    // tickets above id `ab`); returns the conflicts found now, each recorded
    // in "abschluss_konflikte" once. `bis` gets the highest id looked at.
    std::vector<Abschlusskonflikt> nachtragen(long long ab, long long& bis);

    void trennen();

private:
    QSqlDatabase& db();
    Anspruch halter(const std::string& erst_station, const std::string& erst_datei, const std::string& zweit_datei);

    Zentrale_Ort ort_;
    std::string station_;
    Zentrale_Verbindung verbindung_;
};
