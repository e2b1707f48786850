#pragma once
// Delivery of the journal and the tickets to the central store, one batch a
// transaction, so the store never has a gap: the highest number it holds for
// this station says what is delivered. Used by the delivery thread and by
// --abgleich; one object per thread (it owns a connection).
#include "store/zentrale_db.h"
#include "journal/journal.h"
#include "tickets/auftragsbuchungen.h"

#include <QString>
#include <climits>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// `station` is Windows-1252, like the journal.
class Zentrale_Lieferung {
public:
    Zentrale_Lieferung(Zentrale_Ort ort, std::filesystem::path arbeitsordner, std::string station,
                       QString verbindungsname);
    ~Zentrale_Lieferung();
    Zentrale_Lieferung(const Zentrale_Lieferung&) = delete;
    Zentrale_Lieferung& operator=(const Zentrale_Lieferung&) = delete;

    // Delivers the journal lines up to number `bis` that the store lacks, in
    // order. `fortschritt` hears the number still open after each batch.
    // Returns the number of lines delivered now. Throws ZentraleFehler; what
    // was committed before stays delivered.
    long long journal_liefern(long long bis = LLONG_MAX,
                              const std::function<void(long long offen)>& fortschritt = {});

    // Delivers every ticket file of "Wiegescheine" the store lacks. Returns
    // how many. Throws ZentraleFehler.
    long long scheine_abgleichen();

    // Delivers the voids of "Daten/Storno.txt" the store lacks; a damaged
    // line is told to `warnung` (German) and left out. Returns how many.
    // Throws ZentraleFehler.
    long long stornos_abgleichen(const std::function<void(const std::string&)>& warnung = {});

    // Delivers the order lines of "Daten/Auftragsbuchungen.txt" the store
    // lacks (the journal's delivery carries each with its ticket; this is
    // for --abgleich). Returns how many. Throws ZentraleFehler.
    long long auftragsbuchungen_abgleichen();

    // Journal lines read but not yet in the store.
    long long offen() const { return static_cast<long long>(wartend_.size()); }
    // Whether the store answered after the last failure (then it refused the
    // write rather than being gone).
    bool erreichbar();
    // Drops the connection; the next call opens a new one.
    void trennen();

    // How many rows one statement inserts (SQLite, PostgreSQL).
    static constexpr int kZeilenJeAnweisung = 250;
    static constexpr int kZeilenJeAnweisungPg = 1000;
    static constexpr int kJournalzeilenJeTransaktion = 500;

private:
    QSqlDatabase& db();
    void journal_nachlesen();
    void buchungen_nachlesen();

    Zentrale_Ort ort_;
    std::filesystem::path arbeitsordner_;
    std::string station_;
    Zentrale_Verbindung verbindung_;
    std::uint64_t gelesen_bis_ = 0;
    std::deque<Journalzeile> wartend_;
    Auftragsbuchungen buchungen_;
    std::uint64_t buchungen_gelesen_ = 0; // bytes of the bookings file read
};
