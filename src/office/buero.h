#pragma once
// The office server's rules without the network: one request in, one answer
// out. Sessions, the login brake, checked parameters and the pages.
#include "store/buero_abfragen.h"
#include "office/sitzungen.h"
#include "tickets/mindestlast.h"

#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <utility>
#include <vector>

struct Anfrage {
    std::string methode;   // "GET", "HEAD", "POST", ...
    std::string pfad;      // already percent-decoded, without the query
    std::string abfrage;   // the raw query string after '?'
    std::string koerper;   // a POST's form body
    std::string cookie;    // the Cookie header
};

struct Antwort {
    int status = 200;
    std::string typ = "text/html; charset=utf-8";
    std::string koerper;
    std::vector<std::pair<std::string, std::string>> koepfe;

    std::string kopf(const std::string& name) const;
};

class Uhr {
public:
    virtual ~Uhr() = default;
    virtual Zeitpunkt monoton() const = 0;
    // Local wall time "JJJJ-MM-TT HH:MM:SS".
    virtual std::string lokal() const = 0;
};

class Systemuhr : public Uhr {
public:
    Zeitpunkt monoton() const override;
    std::string lokal() const override;
};

// One ticket as the one-page PDF of the command line; throws on failure.
using Pdf_Erzeuger = std::function<std::string(const Schein&, const Mindestlasten&)>;

struct Bueroeinstellungen {
    bool tls = false;                              // cookies get "Secure"
    Sekunden leerlauf = std::chrono::minutes(30);  // a session ends after this time unused
    std::function<void(const std::string&)> protokoll; // server-side notes (errors), never shown to a browser
    std::string logo_png;                          // the printed ticket's logo, served as "/logo.png" when given
    Mindestlasten mindestlast{0, 0};               // the station's; a net below it is not billed
};

class Buero {
public:
    Buero(Datenquelle& quelle, const Uhr& uhr, Pdf_Erzeuger pdf, Bueroeinstellungen einstellungen = {});

    // Thread-safe: the server's workers call it at the same time.
    Antwort bearbeiten(const Anfrage& anfrage);

    Sitzungen& sitzungen() { return sitzungen_; }

private:
    Antwort seite(const Anfrage& a, const std::string& benutzer);
    Antwort anmelden(const Anfrage& a);
    Antwort abmelden(const Anfrage& a);
    bool passwort_stimmt(const std::string& name, const std::string& passwort);
    void notieren(const std::string& text) const;

    Datenquelle& quelle_;
    const Uhr& uhr_;
    Pdf_Erzeuger pdf_;
    Bueroeinstellungen einstellungen_;
    Sitzungen sitzungen_;
    Anmeldebremse bremse_;
    // Argon2id takes 64 MiB a check: at most two at a time.
    std::counting_semaphore<2> hashpruefungen_{2};
    std::once_flag blindhash_einmal_;
    std::string blindhash_; // checked for unknown names, so they take as long as known ones
};

// Headers every answer carries.
std::vector<std::pair<std::string, std::string>> Sicherheitskoepfe(bool tls);
