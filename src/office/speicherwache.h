#pragma once
// Every call to the store with a deadline. A store that hangs (a server
// stopped, not refusing) would hold each page's worker for as long as it
// hangs; here the call runs on a thread of a small pool of its own, and the
// page gives up after the deadline with the store's error. The hanging call
// keeps its thread until the store answers; when all threads hang, a call
// waits only briefly for one.
#include "store/buero_abfragen.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct Wachfristen {
    std::chrono::milliseconds warten{2000}; // for a free thread (a connection of the pool)
    std::chrono::milliseconds laufen{6000}; // for the answer, or between two rows of a long read
    int threads = 8;
};

class Speicherwache : public Datenquelle {
public:
    Speicherwache(Datenquelle& innen, Wachfristen fristen = {});
    ~Speicherwache() override;

    std::optional<std::string> benutzer_hash(const std::string& name) override;
    std::vector<std::string> stationen() override;
    std::vector<Hofeintrag> hofliste() override;
    std::vector<Konflikteintrag> abschlusskonflikte() override;
    Suchergebnis suchen(const Suche& suche) override;
    std::optional<Schein> schein(long long id) override;
    std::optional<std::string> bild(long long id) override;
    std::vector<Ereignis> ereignisse_der_art(const std::string& art, const std::string& anfang = {}) override;
    void scheine_fuer_ausfuhr(Tag von, Tag bis, const std::function<void(const Gespeicherter_Schein&)>& je) override;
    void scheine_fuer_ausfuhr_geordnet(Tag von, Tag bis, bool nur_zweite,
                                       const std::function<void(const Gespeicherter_Schein&)>& je) override;
    Journalauszug journal(Tag von, Tag bis, const std::string& station, long long seite = 1) override;
    Journalauszug journal_ab(Tag von, Tag bis, const std::string& station, const Journalschluessel& nach) override;

    struct Ruf;

private:
    // Runs `arbeit` on a pool thread; throws ZentraleFehler after a deadline.
    void rufen(const std::shared_ptr<Ruf>& ruf);
    template <class T, class F> T ergebnis(F f);
    // A long read row by row: each row moves the deadline on.
    void reihen(const std::function<void(const std::function<void(const Gespeicherter_Schein&)>&)>& lesen,
                const std::function<void(const Gespeicherter_Schein&)>& je);

    Datenquelle& innen_;
    Wachfristen fristen_;
    struct Gemeinsam;
    std::shared_ptr<Gemeinsam> g_;
    std::vector<std::thread> threads_;
};
