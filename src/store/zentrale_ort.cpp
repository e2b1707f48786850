/*
 * Decides from one text whether the central store is the SQLite file of the working folder or a
 * PostgreSQL server, and works out the station's name. An address passes a prefix check and a full
 * trial parse, yet is handed on as it was given; the parsed parts serve only as proof that it can
 * be split. Error messages quote the address through the masking function, which therefore has to
 * cope with malformed text. The functions keep no state between calls.
 */
#include "store/zentrale_ort.h"

#include "base/url_text.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

// A text shorter than the prefix simply compares unequal.
bool beginnt_mit(const std::string& text, const std::string& anfang)
{
    return text.compare(0, anfang.size(), anfang) == 0;
}

// Returns the matched prefix with its "://", so its size is where the rest of the address begins.
// Empty means no PostgreSQL address. Case matters.
std::string schema_von(const std::string& url)
{
    for (const char* s : {"postgresql://", "postgres://"})
        if (beginnt_mit(url, s))
            return s;
    return {};
}


// `url` is the whole address and only feeds the error message; `text` is the part to decode.
std::string dekodieren(const std::string& text, const std::string& url)
{
    const auto aus = url_dekodieren(text, false);
    // A NUL would cut the value where libpq reads it.
    if (!aus || aus->find('\0') != std::string::npos)
        throw std::invalid_argument("Die Adresse der Zentrale \"" + Url_ohne_Passwort(url) +
                                    "\" enthält ein ungültiges %-Zeichen.");
    return *aus;
}

} // namespace

// Only the path is put together here; no file or folder is created. On PostgreSQL `sqlite_datei`
// stays empty, on SQLite `url` does.
Zentrale_Ort Zentrale_Ort_bestimmen(const std::string& angabe, const std::filesystem::path& arbeitsordner)
{
    Zentrale_Ort ort;
    if (angabe.empty()) {
        ort.sqlite_datei = arbeitsordner / "Daten" / "Zentrale.sqlite";
        return ort;
    }
    if (schema_von(angabe).empty())
        throw std::invalid_argument("Die Zentrale \"" + Url_ohne_Passwort(angabe) +
                                    "\" ist keine PostgreSQL-Adresse (postgresql://...).");
    Pg_Url_zerlegen(angabe);  // a malformed URL is refused here, not on the first delivery
    ort.postgres = true;
    ort.url = angabe;
    return ort;
}

std::string Url_ohne_Passwort(const std::string& url)
{
    std::string aus = url;
    // user:password@ in the authority part
    if (const auto p = aus.find("://"); p != std::string::npos) {
        const std::size_t anfang = p + 3;
        const std::size_t ende = aus.find_first_of("/?", anfang);
        // The last '@' of the authority ends the login, as in Pg_Url_zerlegen, so a password
        // containing '@' is masked whole: u:a@b@h becomes u:***@h.
        const std::size_t at = aus.rfind('@', ende == std::string::npos ? std::string::npos : ende);
        if (at != std::string::npos && at >= anfang) {
            const std::size_t doppelpunkt = aus.find(':', anfang);
            // Without a password the first colon may be the port's, behind the '@' (u@h:5432), and
            // must stay.
            if (doppelpunkt != std::string::npos && doppelpunkt < at)
                aus.replace(doppelpunkt + 1, at - doppelpunkt - 1, "***");
        }
    }
    // password=... in the query or in a keyword string
    for (std::size_t pos = 0; (pos = aus.find("password=", pos)) != std::string::npos;) {
        const bool wortanfang = pos == 0 || aus[pos - 1] == '?' || aus[pos - 1] == '&' || aus[pos - 1] == ' ';
        // Moves on even when the match is skipped, or the search would find the same place
        // forever.
        pos += 9;
        if (!wortanfang)
            continue;
        const std::size_t ende = aus.find_first_of("& ", pos);
        aus.replace(pos, (ende == std::string::npos ? aus.size() : ende) - pos, "***");
        pos += 3;
    }
    return aus;
}

// Cuts from the outside in: query, database, login, then host and port. The order matters: a '/'
// or '@' in a query value, as in ?host=/tmp, must not be taken for a separator.
Pg_Verbindung Pg_Url_zerlegen(const std::string& url)
{
    const std::string schema = schema_von(url);
    if (schema.empty())
        throw std::invalid_argument("Die Zentrale \"" + Url_ohne_Passwort(url) +
                                    "\" ist keine PostgreSQL-Adresse (postgresql://...).");
    Pg_Verbindung v;
    std::string rest = url.substr(schema.size());
    std::string abfrage;
    if (const auto q = rest.find('?'); q != std::string::npos) {
        abfrage = rest.substr(q + 1);
        rest.erase(q);
    }
    if (const auto s = rest.find('/'); s != std::string::npos) {
        v.datenbank = dekodieren(rest.substr(s + 1), url);
        rest.erase(s);
    }
    // Split first, decode afterwards: an encoded %40 or %3A in a password is not mistaken for a
    // separator.
    if (const auto at = rest.rfind('@'); at != std::string::npos) {
        const std::string anmeldung = rest.substr(0, at);
        rest.erase(0, at + 1);
        // The first colon separates, so further colons belong to the password. Without one, substr
        // takes the whole login as the user.
        const auto d = anmeldung.find(':');
        v.benutzer = dekodieren(anmeldung.substr(0, d), url);
        if (d != std::string::npos)
            v.passwort = dekodieren(anmeldung.substr(d + 1), url);
    }
    // host[:port], host may be [ipv6]
    if (!rest.empty() && rest.front() == '[') {
        const auto zu = rest.find(']');
        if (zu == std::string::npos)
            throw std::invalid_argument("Die Adresse der Zentrale \"" + Url_ohne_Passwort(url) +
                                        "\" hat einen unvollständigen Rechnernamen.");
        // Taken without decoding and without brackets: [::1]:5432 gives host ::1 and port 5432.
        v.host = rest.substr(1, zu - 1);
        rest.erase(0, zu + 1);
        if (!rest.empty() && rest.front() == ':')
            v.port = rest.substr(1);
        else if (!rest.empty())
            throw std::invalid_argument("Die Adresse der Zentrale \"" + Url_ohne_Passwort(url) +
                                        "\" hat einen ungültigen Rechnernamen.");
    } else if (const auto d = rest.rfind(':'); d != std::string::npos) {
        v.host = dekodieren(rest.substr(0, d), url);
        v.port = rest.substr(d + 1);
    } else {
        v.host = dekodieren(rest, url);
    }
    // A missing port stays empty and passes.
    if (v.port.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("Die Adresse der Zentrale \"" + Url_ohne_Passwort(url) +
                                    "\" hat einen ungültigen Port.");
    for (std::size_t pos = 0; pos < abfrage.size();) {
        std::size_t ende = abfrage.find('&', pos);
        if (ende == std::string::npos)
            ende = abfrage.size();
        const std::string paar = abfrage.substr(pos, ende - pos);
        // Advanced before the `continue` below, so an empty pair as in a=1&&b=2 cannot stall the
        // loop.
        pos = ende + 1;
        if (paar.empty())
            continue;
        const auto gleich = paar.find('=');
        const std::string name = paar.substr(0, gleich);
        if (gleich == std::string::npos || name.empty() ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos)
            throw std::invalid_argument("Die Adresse der Zentrale \"" + Url_ohne_Passwort(url) +
                                        "\" hat einen ungültigen Parameter.");
        // Runs after the authority was read, so a query value replaces the one from there, and the
        // last of several wins. Names without a field of their own are kept in order, duplicates
        // included.
        const std::string wert = dekodieren(paar.substr(gleich + 1), url);
        if (name == "password")
            v.passwort = wert;
        else if (name == "user")
            v.benutzer = wert;
        else if (name == "host")
            v.host = wert;
        else if (name == "port")
            v.port = wert;
        else if (name == "dbname")
            v.datenbank = wert;
        else
            v.parameter.emplace_back(name, wert);
    }
    return v;
}

// The result is never empty: each source counts only when it yields text.
std::string Station_bestimmen(const std::string& angabe)
{
    if (!angabe.empty())
        return angabe;
    if (const char* s = std::getenv("WAAGE_STATION"); s && *s)
        return s;
    // Zeroed and passed one byte short, so the name stays terminated even when a long host name is
    // cut off.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) == 0 && name[0])
        return name;
    return "Waage";
}
