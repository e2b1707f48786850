#pragma once
// The office's view of the central store through Qt SQL: read-only, one
// connection per server thread.
#include "store/buero_abfragen.h"
#include "store/zentrale_ort.h"

#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <tuple>

// Goes on with one station's chain from what was checked before, with the
// lines that follow in order of their numbers.
using Kettenpruefer = std::function<Kettenstand(const Kettenstand& bisher, const std::vector<Ereignis>& neue)>;

class Speicherquelle : public Datenquelle {
public:
    // `frist`: a statement still running after it is cancelled (PostgreSQL's
    // statement_timeout, SQLite's progress handler); zero for none.
    Speicherquelle(Zentrale_Ort ort, Kettenpruefer pruefer, std::chrono::milliseconds frist = {});

    std::optional<std::string> benutzer_hash(const std::string& name) override;
    std::vector<std::string> stationen() override;
    std::vector<Hofeintrag> hofliste() override;
    std::vector<Konflikteintrag> abschlusskonflikte() override;
    Suchergebnis suchen(const Suche& suche) override;
    std::optional<Schein> schein(long long id) override;
    void scheine_fuer_ausfuhr(Tag von, Tag bis, const std::function<void(const Gespeicherter_Schein&)>& je) override;
    void scheine_fuer_ausfuhr_geordnet(Tag von, Tag bis, bool nur_zweite,
                                       const std::function<void(const Gespeicherter_Schein&)>& je) override;
    Journalauszug journal(Tag von, Tag bis, const std::string& station, long long seite = 1) override;
    Journalauszug journal_ab(Tag von, Tag bis, const std::string& station, const Journalschluessel& nach) override;
    std::optional<std::string> bild(long long id) override;
    std::vector<Ereignis> ereignisse_der_art(const std::string& art, const std::string& anfang = {}) override;
    // Checks every station's chain to its end; the program calls it once at
    // start, beside the pages, so the first journal page need not wait.
    void ketten_vorpruefen();

private:
    QString verbindung(); // this thread's connection, opened read-only on first use
    void schema_anheben(); // before the first connection: the store at this program's version
    void hof_laden(const QString& name);
    void hof_nachfuehren(const QString& name);

    // The yard as the view hofliste defines it, kept up to date from the
    // tickets stored since: the view compares every first weighing ever
    // stored with every second one, which takes seconds on a million tickets.
    struct Hofstand {
        std::mutex mutex;
        bool geladen = false;
        long long bis_id = 0; // highest ticket id taken in
        // visit (station, plate, time of the first weighing) -> its first tickets by file name
        std::map<std::tuple<std::string, std::string, std::string>, std::map<std::string, Hofeintrag>> offen;
    };

    // Each station's chain as far as checked: a journal of a million lines is
    // read whole once, then only its new lines.
    std::vector<Kettenstand> ketten(const QString& verbindung, const std::string& station,
                                    std::chrono::milliseconds budget);
    std::mutex ketten_mutex_;
    std::map<std::string, Kettenstand> ketten_;
    std::set<std::string> in_pruefung_; // stations another thread is checking
    std::condition_variable ketten_cv_;   // a station's check ended

    std::mutex schema_mutex_;
    bool schema_bereit_ = false;

    // Count and sum of a list (period, text, station), kept while the store
    // holds the same tickets and stornos (both only grow): paging through a
    // long period counts it once, not on every page.
    struct Zaehlung {
        long long anzahl = 0, netto = 0;
        bool begrenzt = false;
        std::tuple<long long, long long, long long> stand; // highest ticket, storno and lost-close id when counted
        std::chrono::steady_clock::time_point wann;
    };
    std::mutex zaehl_mutex_;
    std::map<std::tuple<Tag, Tag, std::string, std::string>, Zaehlung> gezaehlt_;

    Journalauszug journal_lesen(Tag von, Tag bis, const std::string& station, long long offset,
                                const Journalschluessel* nach);

    Zentrale_Ort ort_;
    Kettenpruefer pruefer_;
    std::chrono::milliseconds frist_;
    int nummer_;
    std::unique_ptr<Hofstand> hof_ = std::make_unique<Hofstand>();
    static std::atomic<int> naechste_;
};

// Registers buero_falten(text) on a SQLite connection: the case folding the
// office's searches compare with (SQLite's LIKE folds only ASCII). False on
// another engine.
bool Buero_falten_anmelden(QSqlDatabase& db);

// Adds an office user or changes its hash, with the schema brought to this
// program's version first. Only --benutzer writes.
// Throws ZentraleFehler.
void Buerobenutzer_anlegen_oder_aendern(const Zentrale_Ort& ort, const std::string& name, const std::string& hash);
