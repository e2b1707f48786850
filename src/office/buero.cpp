/*
 * Turns one parsed browser request into one complete answer: login and logout, ticket lists, PDFs,
 * images, CSV downloads and the journal. sofort() runs the checks on input, host and form origin
 * and gives the answers that need neither the store nor a password hash; bearbeiten() runs it
 * first and then goes on to anmelden() or seite(). Helpers break off by throwing Ungueltig, which
 * these two turn into an error page before adding the security headers. Requests share the
 * sessions, the login brake, the hash gate and the counters of waiting logins and running
 * downloads, the counters each under a mutex.
 */
#include "office/buero.h"

#include "base/cp1252.h"
#include "export/export.h"
#include "files/text_file.h"
#include "office/auftrag_seiten.h"
#include "journal/eichereignisse.h"
#include "office/ausfuhr.h"
#include "office/eichseiten.h"
#include "office/html.h"
#include "office/seiten.h"
#include "operators/password_hash.h"
#include "tickets/ticket_page.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <string_view>

namespace {

constexpr const char* kCookie = "sitzung";
// These limits count bytes, so an umlaut in UTF-8 takes two. The name limit also cuts the name
// shown again on the login page and written to the log.
constexpr std::size_t kMaxName = 64;
// Bounds the input of the costly hash: anmelden() refuses a longer password without hashing it.
constexpr std::size_t kMaxPasswort = 256;
constexpr std::size_t kMaxSuche = 200;

// Thrown to end a request with a given status and German page. It does not derive from
// std::exception, so bearbeiten() and sofort() need their own handler for it; the one for
// std::exception would let it pass.
struct Ungueltig {
    int status;
    std::string titel, text;
};

// Leaves the security headers out: whoever sends the answer adds them once, through
// koepfe_anfuegen().
Antwort html_antwort(int status, std::string koerper)
{
    Antwort r;
    r.status = status;
    r.koerper = std::move(koerper);
    return r;
}

// Status 303 makes the browser fetch the target with GET even after a POST, so reloading the
// target page does not send the form again. The body is a link for clients that do not follow by
// themselves.
Antwort weiter(const std::string& ziel)
{
    Antwort r;
    r.status = 303;
    r.koepfe.emplace_back("Location", ziel);
    r.koerper = Seite("Weiterleitung", "<p><a href=\"" + html(ziel) + "\">Weiter</a></p>", {});
    return r;
}

// Takes the day from the first ten characters of the clock's text, "2024-05-10 14:03:27" giving
// "2024-05-10". The fixed day stands in when that cannot be read, so the pages still get a valid
// day.
Tag heute_aus(const std::string& lokal)
{
    const auto t = Tag_lesen(lokal.substr(0, 10));
    return t ? *t : 19700101;
}

// A missing field and one sent empty both mean the default, since a form sends its empty inputs
// too. A date that cannot be read is refused rather than replaced, so nobody gets figures for
// another period than the one typed.
Tag tag_feld(const std::map<std::string, std::string>& felder, const char* name, Tag vorgabe)
{
    const auto it = felder.find(name);
    if (it == felder.end() || it->second.empty())
        return vorgabe;
    const auto t = Tag_lesen(it->second);
    if (!t)
        throw Ungueltig{400, "Ungültiges Datum",
                        "\"" + it->second.substr(0, 40) + "\" ist kein gültiges Datum. Bitte als TT.MM.JJJJ angeben."};
    return *t;
}

// Both ends are included in the period and default to today. If only a start in the future is
// given, the end follows it: today 20240510 and von 20240601 give 20240601 to 20240601 instead of
// an error. An end given before the start is refused.
std::pair<Tag, Tag> zeitraum(const std::map<std::string, std::string>& felder, Tag heute)
{
    const Tag von = tag_feld(felder, "von", heute);
    const Tag bis = tag_feld(felder, "bis", von > heute ? von : heute);
    if (bis < von)
        throw Ungueltig{400, "Ungültiger Zeitraum", "Das Ende des Zeitraums liegt vor seinem Anfang."};
    return {von, bis};
}

// A value over the limit is refused, not cut, because a shortened search text would find something
// else. A missing field gives an empty string, the same as an empty one.
std::string feld(const std::map<std::string, std::string>& felder, const char* name, std::size_t hoechstens)
{
    const auto it = felder.find(name);
    if (it == felder.end())
        return {};
    if (it->second.size() > hoechstens)
        throw Ungueltig{400, "Ungültige Angabe", std::string("Die Angabe \"") + name + "\" ist zu lang."};
    return it->second;
}

// "123" -> 123; nullopt for anything but 1 to 18 digits.
std::optional<long long> nummer(const std::string& text)
{
    // Eighteen digits stay below the largest long long (about 9.22 * 10^18), so the loop below
    // cannot overflow and needs no check of its own. A sign or a blank is no digit and gives
    // nullopt.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    long long r = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        r = r * 10 + (c - '0');
    }
    return r;
}

// Page 1 is the default for a missing or empty field. The upper bound keeps later arithmetic on
// the page number, such as a row offset, far from overflow.
long long seitenzahl(const std::map<std::string, std::string>& felder)
{
    const auto it = felder.find("seite");
    if (it == felder.end() || it->second.empty())
        return 1;
    const auto n = nummer(it->second);
    if (!n || *n < 1 || *n > 1000000000)
        throw Ungueltig{400, "Ungültige Seite", "Die Seitenzahl muss eine Zahl ab 1 sein."};
    return *n;
}

// A page number alone (an old link, a typed address) is read by OFFSET only
// for the first pages; deeper pages are reached by their key.
void ohne_schluessel_pruefen(long long seite, bool mit_schluessel)
{
    if (!mit_schluessel && seite > kSeitenOhneSchluessel)
        throw Ungueltig{400, "Seite nur durch Blättern erreichbar",
                        "Seite " + std::to_string(seite) + " lässt sich nicht direkt aufrufen, nur die ersten "
                            + std::to_string(kSeitenOhneSchluessel)
                            + " Seiten. Bitte mit „weiter“ blättern oder den Zeitraum eingrenzen."};
}

// Gives for example "export_20240501_20240531.csv". The callers pass fixed words for art, so the
// name holds no quote or line end and can go into the Content-Disposition header without escaping.
std::string csv_name(const char* art, Tag von, Tag bis)
{
    return std::string(art) + "_" + std::to_string(von) + "_" + std::to_string(bis) + ".csv";
}

// Carries no security headers yet: within anmelden() they are added by bearbeiten(), and
// zu_viele_anmeldungen() adds them for callers outside of it.
Antwort schlange_voll()
{
    Antwort r = html_antwort(429, Anmeldeseite("Gerade warten zu viele Anmeldungen. Bitte in einigen Sekunden erneut "
                                               "versuchen.",
                                               {}));
    r.koepfe.emplace_back("Retry-After", "5");
    return r;
}

bool hat_nul(std::string_view s)
{
    return s.find('\0') != std::string_view::npos;
}

// A NUL byte reaches no store and no log: PostgreSQL refuses it with its
// own text, which would carry the rest of the input with it.
bool mit_nul(const Anfrage& a)
{
    if (hat_nul(a.pfad) || hat_nul(a.cookie))
        return true;
    // Query and body are split into fields first, because an escaped NUL (%00) shows up only in
    // the decoded value. Path and cookie are checked as they stand.
    for (const std::string_view teil : {std::string_view(a.abfrage), std::string_view(a.koerper)}) {
        const auto felder = felder_lesen(teil);
        if (!felder)
            continue; // a broken escape gets its own answer
        for (const auto& [name, wert] : *felder)
            if (hat_nul(name) || hat_nul(wert))
                return true;
    }
    return false;
}

std::string klein(std::string s)
{
    // The cast is needed: std::tolower is undefined for negative values, which bytes of UTF-8 text
    // are where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A form must come from a page of this server: its Origin (or, without one,
// its Referer) names the host the browser sent it to. A request with neither
// comes from no browser form.
bool eigene_herkunft(const Anfrage& a, bool tls)
{
    // The port stays part of the comparison: a page on the same machine under another port or
    // scheme counts as foreign. Both sides are put in lower case, as host names do not depend on
    // case.
    const std::string eigen = std::string(tls ? "https://" : "http://") + klein(a.host);
    if (a.host.empty())
        return a.origin.empty() && a.referer.empty();
    if (!a.fetch_site.empty() && klein(a.fetch_site) != "same-origin")
        return false;
    if (!a.origin.empty())
        return klein(a.origin) == eigen;
    if (!a.referer.empty()) {
        const std::string r = klein(a.referer);
        return r == eigen || r.rfind(eigen + "/", 0) == 0;
    }
    // Neither: a browser that says where the form came from must say this
    // site; a client without the header (a script, curl) is no browser.
    return a.fetch_site.empty() || klein(a.fetch_site) == "same-origin";
}

// The host of a Host header, without its port, in lower case; IPv6 without brackets.
std::string host_ohne_port(const std::string& host)
{
    // "[::1]:8080" gives "::1" and "buero:8080" gives "buero". A bracket that is never closed
    // leaves the text as it is, which then matches no ordinary name in the list.
    std::string h = klein(host);
    if (!h.empty() && h[0] == '[') {
        const auto zu = h.find(']');
        return zu == std::string::npos ? h : h.substr(1, zu - 1);
    }
    const auto doppelpunkt = h.find(':');
    // The port is cut off only when there is exactly one colon. Two or more mean a bare IPv6
    // address, where cutting at the first would destroy it.
    if (doppelpunkt != std::string::npos && h.find(':', doppelpunkt + 1) == std::string::npos)
        h.resize(doppelpunkt);
    return h;
}

// A key of a list page from the address: "nach_zeit"/"nach_id" for the page
// after a row, "vor_zeit"/"vor_id" for the page before one.
template <class S>
std::optional<S> schluessel_feld(const std::map<std::string, std::string>& felder, const char* zeit_name,
                                 const char* id_name, bool rueckwaerts)
{
    const auto z = felder.find(zeit_name);
    const auto i = felder.find(id_name);
    // Neither field means a page without a key, which is normal. Just one of the two, or an
    // unreadable number, is an error: falling back to the first page would show other rows than
    // the link promised.
    if (z == felder.end() && i == felder.end())
        return std::nullopt;
    const auto id = i == felder.end() ? std::nullopt : nummer(i->second);
    if (z == felder.end() || !id || z->second.empty() || z->second.size() > 200)
        throw Ungueltig{400, "Ungültige Seite", "Die Adresse der Seite ist beschädigt. Bitte von der ersten Seite aus "
                                                "blättern."};
    return S{z->second, *id, rueckwaerts};
}

// The time of a list key: only what a stored time holds.
bool zeit_zeichen(const std::string& t)
{
    return t.size() <= 40 && t.find_first_not_of("0123456789-: .T+") == std::string::npos;
}

} // namespace

// Lets at most two callers hash at a time, as each check keeps a processor busy. A caller without
// priority also waits while one with priority is waiting. Each call must be matched by
// verlassen().
void Hashpforte::betreten(bool vorrang)
{
    std::unique_lock lock(m_);
    // Counted before the wait, so that callers without priority see it in their condition and hold
    // back.
    if (vorrang)
        ++wartend_mit_vorrang_;
    cv_.wait(lock, [&] { return laufend_ < 2 && (vorrang || wartend_mit_vorrang_ == 0); });
    if (vorrang)
        --wartend_mit_vorrang_;
    ++laufend_;
}

void Hashpforte::verlassen()
{
    {
        std::lock_guard lock(m_);
        --laufend_;
    }
    // Wakes everyone, because the waiters have different conditions: a single wake-up could reach
    // one without priority that must go on waiting while the one with priority sleeps. The lock is
    // released first, so they do not wake only to block on it.
    cv_.notify_all();
}

// Gives the first match and compares names with their exact case. A missing header and an empty
// one look the same to the caller.
std::string Antwort::kopf(const std::string& name) const
{
    for (const auto& [n, w] : koepfe)
        if (n == name)
            return w;
    return {};
}

Zeitpunkt Systemuhr::monoton() const
{
    // Sessions and the login brake measure with this clock because it never goes back, even when
    // the system time is set.
    return std::chrono::steady_clock::now();
}

std::string Systemuhr::lokal() const
{
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    // The _r form writes to a local variable; plain localtime shares one buffer among threads, and
    // requests may run side by side.
    localtime_r(&t, &lt);
    char puffer[32];
    // The fixed width is relied upon: heute_aus() and the print time in seite() cut this text by
    // position.
    std::strftime(puffer, sizeof puffer, "%Y-%m-%d %H:%M:%S", &lt);
    return puffer;
}

// Scripts are forbidden by default-src 'none', and styles and images must come from this server. A
// page that wants an inline style, a script or an outside image needs a change here first.
std::vector<std::pair<std::string, std::string>> Sicherheitskoepfe(bool tls)
{
    std::vector<std::pair<std::string, std::string>> r = {
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; frame-ancestors 'none'; "
         "base-uri 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        // Not "no-referrer": with it a browser sends "Origin: null" with the
        // office's own forms, and the origin check could not tell them apart.
        {"Referrer-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    };
    // Sent only with TLS, since it tells browsers to use nothing but HTTPS for this host for a
    // year (31536000 seconds), which an office running on plain HTTP could not answer.
    if (tls)
        r.emplace_back("Strict-Transport-Security", "max-age=31536000");
    return r;
}

// sitzungen_ reads the idle time from the member einstellungen_, as the parameter has been moved
// from by then. Members are initialised in the order of their declaration, so einstellungen_ must
// stay declared before sitzungen_.
Buero::Buero(Datenquelle& quelle, const Uhr& uhr, Pdf_Erzeuger pdf, Bueroeinstellungen einstellungen)
    : quelle_(quelle), uhr_(uhr), pdf_(std::move(pdf)), einstellungen_(std::move(einstellungen)),
      sitzungen_(einstellungen_.leerlauf)
{
}

void Buero::notieren(const std::string& text) const
{
    if (!einstellungen_.protokoll)
        return;
    // A store's error text may quote the input: one line, no control
    // characters, bounded, so no input can forge a line of the log.
    std::string zeile = text.substr(0, 500);
    for (char& c : zeile)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    einstellungen_.protokoll(zeile);
}

// Appends without looking for headers already present, so it must run once per answer.
// bearbeiten() therefore returns what sofort() gave it untouched.
void Buero::koepfe_anfuegen(Antwort& r) const
{
    for (auto& k : Sicherheitskoepfe(einstellungen_.tls))
        r.koepfe.push_back(std::move(k));
}

// A finished answer with its security headers, for errors met outside bearbeiten(). It names no
// user, because none is known there.
Antwort Buero::fehlerantwort(int status, const std::string& titel, const std::string& text) const
{
    Antwort r = html_antwort(status, Fehlerseite(titel, text, {}));
    koepfe_anfuegen(r);
    return r;
}

Antwort Buero::zu_viele_anmeldungen() const
{
    Antwort r = schlange_voll();
    koepfe_anfuegen(r);
    return r;
}

bool Buero::ist_anmeldung(const Anfrage& a)
{
    return a.pfad == "/anmelden" && a.methode == "POST";
}

// Gives nullopt when the request passed the checks but needs the store or a password hash. Nothing
// called from here touches quelle_, so a slow database does not hold up these answers. Only
// Ungueltig is caught.
std::optional<Antwort> Buero::sofort(const Anfrage& a)
{
    std::optional<Antwort> r;
    try {
        r = pruefen_und_sofort(a);
    } catch (const Ungueltig& u) {
        r = html_antwort(u.status, Fehlerseite(u.titel, u.text, {}));
    }
    if (r)
        koepfe_anfuegen(*r);
    return r;
}

std::optional<Antwort> Buero::pruefen_und_sofort(const Anfrage& a)
{
    if (mit_nul(a))
        throw Ungueltig{400, "Ungültige Angabe", "Die Anfrage enthält ein Nullzeichen; das nimmt der Server nicht an."};
    // The host comes before the origin check, which compares the form's origin with this very Host
    // and would prove nothing if any name were accepted.
    if (!eigener_host(a.host))
        throw Ungueltig{421, "Unbekannter Servername",
                        "Diese Adresse gehört nicht zu diesem Server. Bitte das Büro unter seiner eingerichteten "
                        "Adresse aufrufen."};
    if (a.methode == "POST" && !eigene_herkunft(a, einstellungen_.tls))
        throw Ungueltig{403, "Formular abgelehnt",
                        "Das Formular kam nicht von einer Seite dieses Servers. Bitte die Seite des Büros neu laden "
                        "und erneut absenden."};
    Antwort r;
    // Style sheet and logo come before the session check, so they can be fetched without a login.
    // Without a configured logo the path falls through to the rules for other paths.
    if (a.pfad == "/stil.css") {
        r.typ = "text/css; charset=utf-8";
        r.koerper = kStilvorlage;
        return r;
    }
    if (a.pfad == "/logo.png" && !einstellungen_.logo_png.empty()) {
        r.typ = "image/png";
        r.koerper = einstellungen_.logo_png;
        return r;
    }
    // For a POST the result may be nullopt: the form is complete and the brake lets it through, so
    // bearbeiten() must go on to the password. Other methods are answered here in full, without
    // the store.
    if (a.pfad == "/anmelden")
        return a.methode == "POST" ? anmeldung_vorpruefen(a) : std::optional(anmelden(a));
    if (a.pfad == "/abmelden")
        return abmelden(a);
    // From here on a session is needed. Without one, even an unknown path leads to the login
    // rather than to a 404.
    if (!sitzungen_.pruefen(cookie_wert(a.cookie, kCookie), uhr_.monoton()))
        return weiter("/anmelden");
    return std::nullopt;
}

Antwort Buero::bearbeiten(const Anfrage& a)
{
    if (auto sofortige = sofort(a))
        return std::move(*sofortige);
    Antwort r;
    // Declared outside the try so that the error pages below can still show who is logged in.
    std::string benutzer;
    try {
        if (ist_anmeldung(a)) {
            r = anmelden(a);
        } else {
            // Asked again although sofort() did so, because the name is needed here and the
            // session may have ended in between.
            const auto name = sitzungen_.pruefen(cookie_wert(a.cookie, kCookie), uhr_.monoton());
            if (!name) {
                r = weiter("/anmelden");
            } else {
                benutzer = *name;
                r = seite(a, benutzer);
            }
        }
    } catch (const Ungueltig& u) {
        r = html_antwort(u.status, Fehlerseite(u.titel, u.text, benutzer));
    } catch (const ZentraleUeberlastet& f) {
        // The store's own text goes to the log only; the browser gets a fixed German sentence. The
        // same holds for the two handlers below.
        notieren(f.what());
        r = html_antwort(503, Fehlerseite("Datenbank überlastet",
                                          "Die zentrale Datenbank ist gerade überlastet und antwortet zu langsam. "
                                          "Bitte in einigen Sekunden erneut versuchen.",
                                          benutzer));
        r.koepfe.emplace_back("Retry-After", "10");
    } catch (const ZentraleFehler& f) {
        notieren(f.what());
        r = html_antwort(503, Fehlerseite("Datenbank nicht erreichbar",
                                          "Die zentrale Datenbank antwortet gerade nicht. Bitte später erneut versuchen.",
                                          benutzer));
    } catch (const std::exception& f) {
        notieren(f.what());
        r = html_antwort(503, Fehlerseite("Seite nicht verfügbar",
                                          "Die Seite kann gerade nicht erstellt werden. Bitte später erneut versuchen.",
                                          benutzer));
    }
    koepfe_anfuegen(r);
    return r;
}

// An empty list of host names switches the check off. The entries must be in lower case and
// without a port, because the request's host is brought into that form before the exact
// comparison.
bool Buero::eigener_host(const std::string& host) const
{
    // Without a Host (HTTP/1.0) no other name can point here.
    if (einstellungen_.hostnamen.empty() || host.empty())
        return true;
    const std::string h = host_ohne_port(host);
    return std::find(einstellungen_.hostnamen.begin(), einstellungen_.hostnamen.end(), h)
           != einstellungen_.hostnamen.end();
}

// A CSV file made while it is sent: a long period never lies in memory whole.
// Each holds a worker and a store connection while the client reads: only a
// few at once, per user and in all.
Antwort Buero::csv_antwort(Exportart art, Tag von, Tag bis, const std::string& name, bool mit_stornierten,
                           const std::string& benutzer)
{
    {
        std::lock_guard lock(ausfuhren_mutex_);
        // The brackets create an entry of 0 for a user who has none. The refusal below removes it
        // again, so the map keeps only users with a running download.
        int& eigene = ausfuhren_je_benutzer_[benutzer];
        if (eigene >= einstellungen_.ausfuhren_je_benutzer || ausfuhren_ >= einstellungen_.ausfuhren_gesamt) {
            // Decides which limit the page names. When both are reached, the user's own is shown,
            // as that is the one they can do something about.
            const bool selbst = eigene >= einstellungen_.ausfuhren_je_benutzer;
            if (eigene == 0)
                ausfuhren_je_benutzer_.erase(benutzer);
            Antwort r = html_antwort(
                503, Fehlerseite("Zu viele Downloads",
                                 selbst ? "Es laufen schon " + std::to_string(einstellungen_.ausfuhren_je_benutzer)
                                              + " Downloads dieses Benutzers. Bitte warten, bis einer fertig ist, und "
                                                "später erneut versuchen."
                                        : std::string("Gerade laufen zu viele Downloads. Bitte später erneut versuchen."),
                                 benutzer));
            r.koepfe.emplace_back("Retry-After", "30");
            return r;
        }
        ++eigene;
        ++ausfuhren_;
    }
    // The place is given back when the answer's body is done or dropped.
    std::shared_ptr<void> platz(nullptr, [this, benutzer](void*) {
        std::lock_guard lock(ausfuhren_mutex_);
        --ausfuhren_;
        if (--ausfuhren_je_benutzer_[benutzer] <= 0)
            ausfuhren_je_benutzer_.erase(benutzer);
    });
    // A store out of reach still gets its German page, before the head is sent.
    (void)quelle_.stationen();
    Antwort r;
    r.typ = "text/csv; charset=utf-8";
    // Runs while the body is sent, after bearbeiten() has returned, so its handlers no longer
    // catch what is thrown here. It reads members through this: the Buero must outlive the answers
    // it gives.
    r.strom = [this, art, von, bis, mit_stornierten, platz](const std::function<void(std::string_view)>& senden) {
        Ausfuhr_streamen(quelle_, art, von, bis, senden, mit_stornierten, einstellungen_.mindestlast);
    };
    r.koepfe.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
    return r;
}

// The hash is fetched before entering the gate, so a slow store does not occupy one of the two
// places.
bool Buero::passwort_stimmt(const std::string& name, const std::string& passwort, bool vorrang)
{
    const auto hash = quelle_.benutzer_hash(name);
    hashpruefungen_.betreten(vorrang);
    // Leaves the gate on every way out, including an exception from hashing; a place not given
    // back would be lost for good.
    struct Freigabe {
        Hashpforte& p;
        ~Freigabe() { p.verlassen(); }
    } freigabe{hashpruefungen_};
    if (!hash) {
        // An unknown name is checked against a hash made once from a random password, and the
        // result is thrown away. It costs about as much time as a real check, so the response time
        // does not tell whether a name exists. call_once keeps two first logins from writing
        // blindhash_ together.
        std::call_once(blindhash_einmal_, [this] { blindhash_ = Passwort_hashen(Passwort_erzeugen(20)); });
        Passwort_pruefen(blindhash_, passwort);
        return false;
    }
    return Passwort_pruefen(*hash, passwort);
}

// The cheap part of a login, run before it takes a place in the queue. nullopt means go on, and
// then both fields exist and are not empty; anmelden() relies on that when it reads them with
// at(). Called by sofort() and again by anmelden(), as failures may have been counted in between.
std::optional<Antwort> Buero::anmeldung_vorpruefen(const Anfrage& a)
{
    const auto felder = felder_lesen(a.koerper);
    if (!felder)
        throw Ungueltig{400, "Ungültige Anmeldung", "Das Anmeldeformular kam beschädigt an."};
    const auto name_it = felder->find("name");
    const auto pw_it = felder->find("passwort");
    const std::string name = name_it == felder->end() ? std::string() : name_it->second;
    const std::string name_anzeige = name.substr(0, kMaxName);
    if (name.empty() || pw_it == felder->end() || pw_it->second.empty())
        return html_antwort(400, Anmeldeseite("Bitte Name und Passwort eingeben.", name_anzeige));
    if (const long long warten = bremse_.wartezeit(name, a.adresse, uhr_.monoton()); warten > 0)
        return html_antwort(429, Anmeldeseite("Zu viele falsche Anmeldungen. Bitte in " + std::to_string(warten)
                                                  + " Sekunden erneut versuchen.",
                                              name_anzeige));
    return std::nullopt;
}

Antwort Buero::auftragsseite(const Anfrage& a, const std::string& benutzer)
{
    if (!auftraege_)
        throw Ungueltig{404, "Seite nicht gefunden", "Aufträge sind in diesem Büro nicht eingerichtet."};
    const auto abfrage = felder_lesen(a.abfrage);
    // Other methods than POST get an empty form instead of nullopt, so that nullopt keeps its one
    // meaning: a body that could not be read.
    const auto formular = a.methode == "POST" ? felder_lesen(a.koerper) : std::optional(std::map<std::string, std::string>());
    if (!abfrage || !formular)
        throw Ungueltig{400, "Ungültige Angabe", "Die Adresse oder das Formular kam beschädigt an."};
    // The right to edit orders is taken from the session, where anmelden() put it, not asked from
    // the order store for each page.
    Auftragsanfrage anfrage{a.methode, a.pfad, *abfrage, *formular, benutzer,
                            sitzungen_.rechte(cookie_wert(a.cookie, kCookie)).count(kRechtAuftraege) > 0, uhr_.lokal()};
    // The result is either a target to redirect to or a page with its status; a target wins.
    const Auftragsantwort r = Auftraege_bearbeiten(*auftraege_, anfrage);
    if (!r.weiter.empty())
        return weiter(r.weiter);
    return html_antwort(r.status, r.html);
}

Antwort Buero::anmelden(const Anfrage& a)
{
    if (a.methode == "GET" || a.methode == "HEAD") {
        if (sitzungen_.pruefen(cookie_wert(a.cookie, kCookie), uhr_.monoton()))
            return weiter("/");
        return html_antwort(200, Anmeldeseite({}, {}));
    }
    if (a.methode != "POST")
        throw Ungueltig{405, "Nicht erlaubt", "Diese Seite nimmt nur Anmeldungen entgegen."};
    if (auto vorab = anmeldung_vorpruefen(a))
        return std::move(*vorab);
    // Quiet addresses (hardly a failure, hardly refused) keep places of
    // their own, so a flood of tries from elsewhere never fills the queue for
    // them; a flood's address is refused often before it gets to fail.
    const bool vorrang = bremse_.mit_vorrang(a.adresse, uhr_.monoton());
    {
        std::lock_guard lock(warteschlange_mutex_);
        // Callers without priority are stopped kAnmeldungenVorrang places early. If the maximum
        // were 10 and the reserve 2, they would be refused once 8 logins are running, while those
        // with priority could still take places 9 and 10.
        if (anmeldungen_in_arbeit_ >= kAnmeldungenHoechstens - (vorrang ? 0 : kAnmeldungenVorrang)) {
            bremse_.abgewiesen(a.adresse, uhr_.monoton());
            return schlange_voll();
        }
        ++anmeldungen_in_arbeit_;
    }
    // Gives the place back on every way out, also when the store throws. It must come after the
    // counting up, or a refused login would lower the count.
    struct Fertig {
        Buero& b;
        ~Fertig()
        {
            std::lock_guard lock(b.warteschlange_mutex_);
            --b.anmeldungen_in_arbeit_;
        }
    } fertig{*this};
    const auto felder = felder_lesen(a.koerper);
    const std::string name = felder->at("name");
    const std::string passwort = felder->at("passwort");
    const std::string name_anzeige = name.substr(0, kMaxName);
    // Read from left to right: an overlong name or password fails without a store query or a hash,
    // yet counts as a failure below. If the store throws, no failure is counted and bearbeiten()
    // answers with 503.
    if (name.size() > kMaxName || passwort.size() > kMaxPasswort || !passwort_stimmt(name, passwort, vorrang)) {
        bremse_.fehlschlag(name, a.adresse, uhr_.monoton());
        // notieren() keeps line ends of the name out of the log.
        notieren("Anmeldung abgelehnt: " + name_anzeige);
        // The same answer for an unknown name, a wrong password and an overlong input, so it does
        // not reveal which of them it was.
        return html_antwort(401, Anmeldeseite("Name oder Passwort ist falsch.", name_anzeige));
    }
    bremse_.erfolg(name, a.adresse);
    Antwort r = weiter("/");
    std::set<std::string> rechte;
    if (auftraege_)
        for (auto& recht : auftraege_->rechte(name))
            rechte.insert(std::move(recht));
    const std::string token = sitzungen_.anlegen(name, uhr_.monoton(), std::move(rechte));
    // Without Max-Age or Expires the browser drops the cookie when its own session ends. HttpOnly
    // hides it from scripts. Secure is left out without TLS, because a browser may refuse such a
    // cookie over plain HTTP and nobody could log in.
    r.koepfe.emplace_back("Set-Cookie", std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict"
                                            + (einstellungen_.tls ? "; Secure" : ""));
    return r;
}

Antwort Buero::abmelden(const Anfrage& a)
{
    const std::string token = cookie_wert(a.cookie, kCookie);
    // GET shows just a page with the button, so that following or preloading a link does not log
    // anyone out; the POST does it, after the origin check.
    if (a.methode == "GET" || a.methode == "HEAD") {
        const auto name = sitzungen_.pruefen(token, uhr_.monoton());
        if (!name)
            return weiter("/anmelden");
        return html_antwort(200, Abmeldeseite(*name));
    }
    if (a.methode != "POST")
        throw Ungueltig{405, "Nicht erlaubt", "Abmelden geht nur über die Schaltfläche."};
    sitzungen_.beenden(token);
    Antwort r = weiter("/anmelden");
    // Max-Age=0 deletes the cookie in the browser. Path must be the same as when it was set, since
    // a cookie of another path would be a different one and the old would stay.
    r.koepfe.emplace_back("Set-Cookie", std::string(kCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict"
                                            + (einstellungen_.tls ? "; Secure" : ""));
    return r;
}

Antwort Buero::seite(const Anfrage& a, const std::string& benutzer)
{
    // Stands before the method check because orders are changed by POST, while the pages below can
    // only be read. The slash in the second test keeps a path like "/auftraegex" out.
    if (a.pfad == "/auftraege" || a.pfad.rfind("/auftraege/", 0) == 0)
        return auftragsseite(a, benutzer);
    if (a.methode != "GET" && a.methode != "HEAD")
        throw Ungueltig{405, "Nicht erlaubt", "Diese Seite kann nur gelesen werden."};
    const auto felder_oder = felder_lesen(a.abfrage);
    if (!felder_oder)
        throw Ungueltig{400, "Ungültige Adresse", "Die Adresse enthält eine beschädigte Angabe."};
    const auto& felder = *felder_oder;
    // Read once, so that the day and the time shown on a page belong together even around
    // midnight.
    const std::string jetzt = uhr_.lokal();
    const Tag heute = heute_aus(jetzt);
    const std::string& p = a.pfad;

    if (p == "/") {
        const auto hof = quelle_.hofliste();
        // Page 1 of today's tickets, with no search text, station or key.
        const auto heutige = quelle_.suchen({heute, heute, {}, {}, 1});
        return html_antwort(200, Uebersichtsseite(hof, heutige, jetzt, benutzer, quelle_.abschlusskonflikte(),
                                                  auftraege_ ? Auftragskonflikte_html(auftraege_->konflikte())
                                                             : std::string()));
    }
    if (p == "/wiegescheine") {
        const auto [von, bis] = zeitraum(felder, heute);
        Suche s{von, bis, feld(felder, "suche", kMaxSuche), feld(felder, "station", kMaxSuche), seitenzahl(felder), {}};
        s.schluessel = schluessel_feld<Seitenschluessel>(felder, "nach_zeit", "nach_id", false);
        // The key for the next page is tried first and wins if an address holds both.
        if (!s.schluessel)
            s.schluessel = schluessel_feld<Seitenschluessel>(felder, "vor_zeit", "vor_id", true);
        // schluessel_feld() checks only the length, so the characters of the time are checked here
        // before the key goes to the store.
        if (s.schluessel && !zeit_zeichen(s.schluessel->zeit))
            throw Ungueltig{400, "Ungültige Seite", "Die Adresse der Seite ist beschädigt. Bitte von der ersten Seite "
                                                    "aus blättern."};
        ohne_schluessel_pruefen(s.seite, s.schluessel.has_value());
        const auto ergebnis = quelle_.suchen(s);
        return html_antwort(200, Scheinlistenseite(s, ergebnis, quelle_.stationen(), benutzer));
    }
    if (p.rfind("/wiegeschein/", 0) == 0) {
        std::string rest = p.substr(13);
        // The length test demands something before the ending: "123.pdf" asks for the PDF of
        // ticket 123, while ".pdf" alone is no number and ends as a 404.
        const bool als_pdf = rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".pdf") == 0;
        if (als_pdf)
            rest.resize(rest.size() - 4);
        const auto id = nummer(rest);
        const auto schein = id ? quelle_.schein(*id) : std::nullopt;
        if (!schein)
            throw Ungueltig{404, "Wiegeschein nicht gefunden", "Diesen Wiegeschein gibt es nicht."};
        if (als_pdf) {
            // The lines are counted before pdf_ is called, since a ticket shorter than this gets
            // no PDF. The page without ".pdf" still shows it.
            if (zeilen_trennen(utf8_nach_cp1252(schein->inhalt)).size() < kZeileErstwaegung)
                throw Ungueltig{404, "Kein PDF",
                                "Der gespeicherte Wiegeschein ist unvollständig (weniger als "
                                    + std::to_string(kZeileErstwaegung) + " Zeilen); ein PDF gibt es dafür nicht."};
            Antwort r;
            r.typ = "application/pdf";
            r.koerper = pdf_(*schein, einstellungen_.mindestlast);
            r.koepfe.emplace_back("Content-Disposition",
                                  "attachment; filename=\"wiegeschein_" + std::to_string(*id) + ".pdf\"");
            return r;
        }
        // Cuts numbers out of the clock's text by position: "2024-05-10 14:03:27" gives day 10,
        // month 5, year 2024, then 14, 3 and 27. std::stoi throws on anything but digits, so
        // Minuten_lesen() is asked first, and a time it cannot read leaves the print time empty.
        const auto t = [&](int von, int n) { return std::stoi(jetzt.substr(von, n)); };
        const std::string druckzeit = Minuten_lesen(jetzt) ? Druckzeit_Text(t(8, 2), t(5, 2), t(0, 4), t(11, 2), t(14, 2), t(17, 2))
                                                           : std::string();
        return html_antwort(200, Scheinseite(*schein, druckzeit, benutzer, !einstellungen_.logo_png.empty(),
                                             einstellungen_.mindestlast)
                                     + Eichvermerk_html(*schein, quelle_.ereignisse_der_art(
                                                                     ereignis_utf8::Eichpruefung,
                                                                     Eichpruefung_anfang(schein->kopf.datei))));
    }
    if (p.rfind("/bild/", 0) == 0) {
        // Personal data like the ticket: behind the same login.
        std::string rest = p.substr(6);
        // The ending is required here: "/bild/7.jpg" finds image 7, while "/bild/7" is a 404 like
        // an unknown number.
        const bool jpg = rest.size() > 4 && rest.compare(rest.size() - 4, 4, ".jpg") == 0;
        const auto id = jpg ? nummer(rest.substr(0, rest.size() - 4)) : std::nullopt;
        auto jpeg = id ? quelle_.bild(*id) : std::nullopt;
        if (!jpeg)
            throw Ungueltig{404, "Bild nicht gefunden", "Dieses Bild gibt es nicht (mehr)."};
        Antwort r;
        r.typ = "image/jpeg";
        r.koerper = std::move(*jpeg);
        r.koepfe.emplace_back("Cache-Control", "private, no-store");
        return r;
    }
    if (p == "/tagessummen" || p == "/tagessummen.csv" || p == "/export.csv") {
        const auto [von, bis] = zeitraum(felder, heute);
        // Returns before the sums are built, as the export is streamed row by row. Voided tickets
        // are added only for stornierte=1; a value longer than one byte is refused by feld().
        if (p == "/export.csv")
            return csv_antwort(Exportart::Export, von, bis, csv_name("export", von, bis),
                               feld(felder, "stornierte", 1) == "1", benutzer);
        const bool nach_auftrag = feld(felder, "nach", 20) == "auftrag";
        // The daily totals as CSV are streamed too, unless they are wanted by order: that table
        // exists only after all the sums are made, so it takes the way below.
        if (p == "/tagessummen.csv" && !nach_auftrag)
            return csv_antwort(Exportart::Tagessummen, von, bis, csv_name("tagessummen", von, bis), false, benutzer);
        const Tagessummen t = Tagessummen_aus_Speicher(quelle_, von, bis, einstellungen_.mindestlast);
        if (p == "/tagessummen.csv") {
            // One row per order: small, made whole.
            Antwort r;
            r.typ = "text/csv; charset=utf-8";
            r.koerper = Auftragssummen_csv(t.je_auftrag);
            r.koepfe.emplace_back("Content-Disposition",
                                  "attachment; filename=\"" + csv_name("auftragssummen", von, bis) + "\"");
            return r;
        }
        // The null pointer tells the page to leave the table by order out; an empty table would
        // mean that there were no rows.
        return html_antwort(200, Tagessummenseite(von, bis, t.summen, t.warnungen, benutzer, t.stornos_je_tag,
                                                  t.unter_mindestlast, t.doppelt, t.eichfrist_abgelaufen,
                                                  nach_auftrag ? &t.je_auftrag : nullptr));
    }
    if (p == "/eichpruefung") {
        const auto [von, bis] = zeitraum(felder, heute);
        // The overview gets all the check events first and then the tickets of the period one by
        // one through the callback, so the tickets are never held in a list here.
        Eichuebersicht uebersicht(von, bis, quelle_.ereignisse_der_art(ereignis_utf8::Eichpruefung));
        quelle_.scheine_fuer_ausfuhr(von, bis, [&uebersicht](const Gespeicherter_Schein& g) { uebersicht.nehmen(g); });
        return html_antwort(200, Eichpruefungsseite(von, bis, uebersicht,
                                                    quelle_.ereignisse_der_art(ereignis_utf8::Programmkennung)));
    }
    if (p == "/journal") {
        const auto [von, bis] = zeitraum(felder, heute);
        const std::string station = feld(felder, "station", kMaxSuche);
        const long long seite = seitenzahl(felder);
        auto nach = schluessel_feld<Journalschluessel>(felder, "nach_station", "nach_nr", false);
        if (!nach)
            nach = schluessel_feld<Journalschluessel>(felder, "vor_station", "vor_nr", true);
        ohne_schluessel_pruefen(seite, nach.has_value());
        // With a key the store reads on from that row; without one it goes by page number, which
        // the check above limits to the first pages.
        const Journalauszug auszug = nach ? quelle_.journal_ab(von, bis, station, *nach)
                                          : quelle_.journal(von, bis, station, seite);
        return html_antwort(200, Journalseite(von, bis, station, seite, auszug, quelle_.stationen(), benutzer));
    }
    // Reached only by logged-in users with an unknown path; bearbeiten() turns it into the error
    // page.
    throw Ungueltig{404, "Seite nicht gefunden", "Diese Seite gibt es nicht."};
}
