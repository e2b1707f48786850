#pragma once
// The office's view of the central store through Qt SQL: read-only, one
// connection per server thread.
#include "office/daten.h"
#include "store/zentrale_ort.h"

#include <QString>
#include <atomic>
#include <functional>

// Checks one station's journal, given in order of its numbers.
using Kettenpruefer = std::function<Kettenstand(const std::string& station, const std::vector<Ereignis>& ereignisse)>;

class Speicherquelle : public Datenquelle {
public:
    Speicherquelle(Zentrale_Ort ort, Kettenpruefer pruefer);

    std::optional<std::string> benutzer_hash(const std::string& name) override;
    std::vector<std::string> stationen() override;
    std::vector<Hofeintrag> hofliste() override;
    Suchergebnis suchen(const Suche& suche) override;
    std::optional<Schein> schein(long long id) override;
    void scheine_im_zeitraum(Tag von, Tag bis,
                             const std::function<void(const std::string&, const std::string&)>& je) override;
    Journalauszug journal(Tag von, Tag bis, const std::string& station) override;

private:
    QString verbindung(); // this thread's connection, opened read-only on first use

    Zentrale_Ort ort_;
    Kettenpruefer pruefer_;
    int nummer_;
    static std::atomic<int> naechste_;
};

// The table of office users; created when missing. Only --benutzer writes.
void Buerobenutzer_anlegen_oder_aendern(const Zentrale_Ort& ort, const std::string& name, const std::string& hash);
