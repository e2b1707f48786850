#pragma once
// The office server's rules without the network: one request in, one answer
// out. Sessions, the login brake, checked parameters and the pages.
#include "export/export.h"
#include "store/buero_abfragen.h"
#include "office/sitzungen.h"
#include "tickets/mindestlast.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Auftragsquelle;

struct Anfrage {
    std::string methode;   // "GET", "HEAD", "POST", ...
    std::string pfad;      // already percent-decoded, without the query
    std::string abfrage;   // the raw query string after '?'
    std::string koerper;   // a POST's form body
    std::string cookie;    // the Cookie header
    std::string adresse;   // the client's address, the key of the login brake per client
    std::string host;      // the Host header
    std::string origin;    // the Origin header, empty when missing
    std::string referer;   // the Referer header, empty when missing
    std::string fetch_site; // the Sec-Fetch-Site header a browser sends, empty when missing
};

struct Antwort {
    int status = 200;
    std::string typ = "text/html; charset=utf-8";
    std::string koerper;
    std::vector<std::pair<std::string, std::string>> koepfe;
    // Set: the body is made piece by piece while it is sent (large files),
    // each piece handed to the function given; `koerper` is then unused.
    // Throws when the store fails; the answer then ends early.
    std::function<void(const std::function<void(std::string_view)>&)> strom;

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

// Password checks running or waiting; a login beyond gets 429 at once.
inline constexpr int kAnmeldungenHoechstens = 6;
// Of those, places only a login from an address without failed logins takes.
inline constexpr int kAnmeldungenVorrang = 2;

struct Bueroeinstellungen {
    bool tls = false;                              // cookies get "Secure"
    Sekunden leerlauf = std::chrono::minutes(30);  // a session ends after this time unused
    std::function<void(const std::string&)> protokoll; // server-side notes (errors), never shown to a browser
    std::string logo_png;                          // the printed ticket's logo, served as "/logo.png" when given
    Mindestlasten mindestlast{0, 0};               // the station's; a net below it is not billed
    // The server's own host names (lower case, IPv6 without brackets, no
    // port): a request naming another Host is refused, so a page of another
    // site that a name points here (DNS rebinding) cannot use the office.
    // Empty: every Host is taken (only for tests of other things).
    std::vector<std::string> hostnamen;
    // CSV downloads streaming at once, per user and in all; beyond: 503.
    // A 100-year export of a million tickets holds some 5 MB while it runs
    // (the closed visits' hashes, a batch, the stream's buffers): three keep
    // the server within half its idle size again.
    int ausfuhren_je_benutzer = 2;
    int ausfuhren_gesamt = 3;
};

// Password checks, at most two at a time (Argon2id takes 64 MiB each);
// a check for an address without failed logins goes before the others.
class Hashpforte {
public:
    void betreten(bool vorrang);
    void verlassen();

private:
    std::mutex m_;
    std::condition_variable cv_;
    int laufend_ = 0;
    int wartend_mit_vorrang_ = 0;
};

class Buero {
public:
    Buero(Datenquelle& quelle, const Uhr& uhr, Pdf_Erzeuger pdf, Bueroeinstellungen einstellungen = {});

    // Thread-safe: the server's workers call it at the same time.
    Antwort bearbeiten(const Anfrage& anfrage);
    // The answer when it needs neither the store nor a password check (the
    // style sheet, the logo, the login page, a refused form, the way to the
    // login), so the server gives it at once; nullopt otherwise.
    std::optional<Antwort> sofort(const Anfrage& anfrage);
    // A login checks a password: the server runs it apart from the pages.
    static bool ist_anmeldung(const Anfrage& anfrage);
    // A login refused at once because too many wait for their password check.
    Antwort zu_viele_anmeldungen() const;
    // The German page of an error the server finds itself (bad request,
    // too large, too slow), with the headers every answer carries.
    Antwort fehlerantwort(int status, const std::string& titel, const std::string& text) const;

    // A login from this address may take one of the places kept for
    // addresses without failed logins.
    bool anmeldung_mit_vorrang(const std::string& adresse) const { return bremse_.mit_vorrang(adresse, uhr_.monoton()); }
    // A login of this address was refused because every place was taken.
    void anmeldung_abgewiesen(const std::string& adresse) { bremse_.abgewiesen(adresse, uhr_.monoton()); }
    Sitzungen& sitzungen() { return sitzungen_; }
    // The orders' pages and forms, and the users' rights; without them
    // "/auftraege" is not found and nobody has a right.
    void auftraege_anbinden(Auftragsquelle& quelle) { auftraege_ = &quelle; }
    // A note for the server's log: one line, no control characters.
    void notieren(const std::string& text) const;

private:
    Antwort seite(const Anfrage& a, const std::string& benutzer);
    Antwort anmelden(const Anfrage& a);
    Antwort auftragsseite(const Anfrage& a, const std::string& benutzer);
    std::optional<Antwort> pruefen_und_sofort(const Anfrage& a);
    std::optional<Antwort> anmeldung_vorpruefen(const Anfrage& a);
    void koepfe_anfuegen(Antwort& r) const;
    Antwort abmelden(const Anfrage& a);
    bool passwort_stimmt(const std::string& name, const std::string& passwort, bool vorrang);
    Antwort csv_antwort(Exportart art, Tag von, Tag bis, const std::string& name, bool mit_stornierten,
                        const std::string& benutzer);
    bool eigener_host(const std::string& host) const;


    Datenquelle& quelle_;
    Auftragsquelle* auftraege_ = nullptr;
    const Uhr& uhr_;
    Pdf_Erzeuger pdf_;
    Bueroeinstellungen einstellungen_;
    Sitzungen sitzungen_;
    Anmeldebremse bremse_;
    // Argon2id takes 64 MiB a check: at most two at a time, and only a few
    // more may wait for their turn; the rest are refused at once.
    Hashpforte hashpruefungen_;
    std::mutex ausfuhren_mutex_;
    std::map<std::string, int> ausfuhren_je_benutzer_;
    int ausfuhren_ = 0;
    std::mutex warteschlange_mutex_;
    int anmeldungen_in_arbeit_ = 0;
    std::once_flag blindhash_einmal_;
    std::string blindhash_; // checked for unknown names, so they take as long as known ones
};

// Headers every answer carries.
std::vector<std::pair<std::string, std::string>> Sicherheitskoepfe(bool tls);
