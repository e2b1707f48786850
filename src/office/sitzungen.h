#pragma once
// Who is logged in, and how long a name must wait after failed logins.
// Both are shared by the server's worker threads and lock themselves.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

using Zeitpunkt = std::chrono::steady_clock::time_point;
using Sekunden = std::chrono::seconds;

class Sitzungen {
public:
    explicit Sitzungen(Sekunden leerlauf = std::chrono::minutes(30), std::size_t hoechstens = 10000);

    // A new session for `name`: 32 random bytes as 64 hex digits. Only a
    // hash of the token is kept, so the table gives nobody a usable cookie.
    std::string anlegen(const std::string& name, Zeitpunkt jetzt);
    // The name of a live session, and its idle time starts again; nullopt for
    // an unknown or expired token (which is then forgotten).
    std::optional<std::string> pruefen(const std::string& token, Zeitpunkt jetzt);
    void beenden(const std::string& token);
    std::size_t anzahl() const;

private:
    struct Sitzung {
        std::string name;
        Zeitpunkt zuletzt;
    };
    void aufraeumen(Zeitpunkt jetzt);

    Sekunden leerlauf_;
    std::size_t hoechstens_;
    mutable std::mutex mutex_;
    std::map<std::string, Sitzung> sitzungen_; // key: hash of the token
};

// After 5 failed logins for a name, every further attempt must wait: 1 s
// after the 5th failure, then 2, 4, ... up to 5 minutes. A success clears it.
class Anmeldebremse {
public:
    static constexpr int kFreiversuche = 5;
    static constexpr Sekunden kLaengsteWartezeit{300};

    // 0 when an attempt may be made now, else the seconds still to wait.
    long long wartezeit(const std::string& name, Zeitpunkt jetzt) const;
    void fehlschlag(const std::string& name, Zeitpunkt jetzt);
    void erfolg(const std::string& name);

private:
    struct Stand {
        int fehler = 0;
        Zeitpunkt frei_ab{};
    };
    static std::string schluessel(const std::string& name);

    mutable std::mutex mutex_;
    std::map<std::string, Stand> staende_;
};
