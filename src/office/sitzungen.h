#pragma once
// Who is logged in, and how long a name must wait after failed logins.
// Both are shared by the server's worker threads and lock themselves.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

using Zeitpunkt = std::chrono::steady_clock::time_point;
using Sekunden = std::chrono::seconds;

class Sitzungen {
public:
    explicit Sitzungen(Sekunden leerlauf = std::chrono::minutes(30), std::size_t hoechstens = 10000);

    // A new session for `name`: 32 random bytes as 64 hex digits. Only a
    // hash of the token is kept, so the table gives nobody a usable cookie.
    // `rechte`: the user's rights as the store gave them at the login.
    std::string anlegen(const std::string& name, Zeitpunkt jetzt, std::set<std::string> rechte = {});
    // The name of a live session, and its idle time starts again; nullopt for
    // an unknown or expired token (which is then forgotten).
    std::optional<std::string> pruefen(const std::string& token, Zeitpunkt jetzt);
    void beenden(const std::string& token);
    // The rights of a live session; none for an unknown token.
    std::set<std::string> rechte(const std::string& token) const;
    std::size_t anzahl() const;

private:
    struct Sitzung {
        std::string name;
        Zeitpunkt zuletzt;
        std::set<std::string> rechte;
    };
    void aufraeumen(Zeitpunkt jetzt);

    Sekunden leerlauf_;
    std::size_t hoechstens_;
    struct Anlauf {
        int anzahl = 0;
        Zeitpunkt seit{};
    };
    bool vorrang_roh(const std::string& adresse, Zeitpunkt jetzt) const;

    mutable std::mutex mutex_;
    std::map<std::string, Anlauf> anlaeufe_; // refusals per address in its current window
    std::map<std::string, Sitzung> sitzungen_; // key: hash of the token
};

// After 5 failed logins of a name from one address, that address must wait
// before it tries the name again: 1 s after the 5th failure, then 2, 4, ...
// up to 5 minutes. The wait belongs to the pair of name and address alone,
// so no other address's failures ever brake a user. Each address has a wait
// of its own after 10 failures over all names. A success clears what the
// address did wrong.
class Anmeldebremse {
public:
    static constexpr int kFreiversuche = 5;
    static constexpr int kFreiversucheAdresse = 10;
    static constexpr Sekunden kLaengsteWartezeit{300};

    // 0 when `adresse` may try `name` now, else the seconds still to wait.
    long long wartezeit(const std::string& name, const std::string& adresse, Zeitpunkt jetzt) const;
    void fehlschlag(const std::string& name, const std::string& adresse, Zeitpunkt jetzt);
    void erfolg(const std::string& name, const std::string& adresse);
    // A login of the address was refused at the full queue.
    void abgewiesen(const std::string& adresse, Zeitpunkt jetzt);
    // The address failed fewer than kVorrangFehler times and was refused at
    // the queue at most kVorrangAbweisungen times in the last kVorrangFenster:
    // a user, not a flood's address (which rarely gets as far as failing).
    bool mit_vorrang(const std::string& adresse, Zeitpunkt jetzt) const;
    static constexpr int kVorrangFehler = 3;
    static constexpr int kVorrangAbweisungen = 5;
    static constexpr Sekunden kVorrangFenster{300};

private:
    struct Stand {
        int fehler = 0;
        Zeitpunkt frei_ab{};
    };
    static std::string schluessel(const std::string& name);
    static void zaehlen(Stand& s, int frei, Zeitpunkt jetzt);
    template <class K> static long long rest(const std::map<K, Stand>& staende, const K& schluessel, Zeitpunkt jetzt);
    void begrenzen(Zeitpunkt jetzt);

    struct Anlauf {
        int anzahl = 0;
        Zeitpunkt seit{};
    };
    bool vorrang_roh(const std::string& adresse, Zeitpunkt jetzt) const;

    mutable std::mutex mutex_;
    std::map<std::string, Anlauf> anlaeufe_; // refusals per address in its current window
    std::map<std::pair<std::string, std::string>, Stand> paare_; // (name, address)
    std::map<std::string, Stand> adressen_;
};
