#pragma once
// Several gates, one yard: the station's link to the other stations through
// the central store (PostgreSQL). A thread of its own reads the other
// stations' open visits, claims closes and learns of this station's visits
// that another one closed; the GUI thread never waits on it. Its answers
// arrive as queued calls; a claim not answered within kAnspruchMs counts as
// "store not reachable".
#include "store/abschluesse.h"
#include "store/zentrale_ort.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QThread;
class QTimer;

// What a second weighing closes: another station's visit, or (empty
// `erst_station`) this station's own of the plate and first-weighing time.
struct Abschlussauftrag {
    std::string erst_station, erst_datei;
    std::string kennzeichen, erst_zeit; // own visit: "yyyy-mm-dd hh:mm:00"
    std::string zweit_datei;            // UTF-8
};

class Tore_Arbeiter;

class Tore : public QObject {
    Q_OBJECT
public:
    // `basis`: the working folder; `station` is Windows-1252.
    Tore(const Zentrale_Ort& ort, const std::filesystem::path& basis, const std::string& station,
         QObject* eltern = nullptr);
    // Ends the thread, bounded: a thread stuck in a store call is left to the end of the process.
    ~Tore() override;

    static constexpr int kAbfrageMs = 1000;  // the poll while connected
    static constexpr int kAnspruchMs = 3000; // the wait for a claim's answer
    // A claim whose ticket neither stands nor is being written after this is
    // given back (a kill between the claim and the ticket).
    static constexpr int kVerwaistSekunden = 60;
    void Verwaist_Frist_setzen(int sekunden) { verwaist_sekunden_ = sekunden; }
    static constexpr int kEndeWarteMs = 2000;

    // Whether the last call reached the store.
    bool erreichbar() const { return erreichbar_; }
    // The other stations' open visits as last read.
    const std::vector<Offener_Besuch>& besuche() const { return besuche_; }

    // Asks the store; `antwort` hears it in the GUI thread with `erreicht`
    // false when the store did not answer in time.
    void beanspruchen(const Abschlussauftrag& auftrag, std::function<void(const Anspruch&, bool erreicht)> antwort);

    // One poll now (tests, and after a close).
    void abfragen();

signals:
    void Erreichbarkeit_geaendert(bool erreichbar);
    void Besuche_geaendert();
    // Visits of this station another one closed (second ticket delivered).
    void fremd_geschlossen(const std::vector<Fremdabschluss>& liste);
    // Closes made offline whose visit another station had closed.
    void Konflikte(const std::vector<Abschlusskonflikt>& liste);
    // A claim whose ticket was never written was given back.
    void freigegeben(const std::string& zweit_datei);

private:
    void ergebnis(bool erreicht, std::vector<Offener_Besuch> besuche, std::vector<Fremdabschluss> fremd,
                  std::vector<Abschlusskonflikt> konflikte, long long bis_nachtrag, std::vector<std::string> frei);
    void erreichbar_setzen(bool e);

    QThread* thread_ = nullptr;
    Tore_Arbeiter* arbeiter_ = nullptr;
    QTimer* takt_ = nullptr;
    bool erreichbar_ = false;
    bool bekannt_ = false;
    bool unterwegs_ = false;
    std::vector<Offener_Besuch> besuche_;
    long long fremd_ab_ = 0;
    // Tickets of other stations may commit out of id order: each poll looks
    // kNachlese ids back, and what was taken already is skipped.
    static constexpr long long kNachlese = 200;
    std::set<long long> fremd_gesehen_;
    long long nachtrag_ab_ = 0;
    int verwaist_sekunden_ = kVerwaistSekunden;
};
