/*
 * Keeps login sessions in memory and slows down repeated failed logins. Sitzungen hands out a
 * random token and stores name, rights and last use under the token's SHA-256, so later calls hash
 * the token again to find the entry. Anmeldebremse counts failures per name and address pair and
 * per address; wartezeit turns these counts into seconds to wait, and erfolg clears them. The
 * caller passes in the current time, and each class guards its maps with its own mutex.
 */
#include "office/sitzungen.h"

#include <algorithm>
#include <cctype>
#include <sodium.h>
#include <stdexcept>

namespace {

// Two lower-case digits per byte, high half first: 0xAF becomes "af".
std::string hex(const unsigned char* daten, std::size_t laenge)
{
    static const char* ziffern = "0123456789abcdef";
    std::string r;
    for (std::size_t i = 0; i < laenge; ++i) {
        r += ziffern[daten[i] >> 4];
        r += ziffern[daten[i] & 15];
    }
    return r;
}

std::string token_hash(const std::string& token)
{
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return hex(h, sizeof h);
}

} // namespace

Sitzungen::Sitzungen(Sekunden leerlauf, std::size_t hoechstens) : leerlauf_(leerlauf), hoechstens_(hoechstens)
{
    // sodium_init returns 1 when the library is already running, so just negative values are
    // failures.
    if (sodium_init() < 0)
        throw std::runtime_error("Die Kryptobibliothek kann nicht gestartet werden.");
}

std::string Sitzungen::anlegen(const std::string& name, Zeitpunkt jetzt, std::set<std::string> rechte)
{
    unsigned char zufall[32];
    randombytes_buf(zufall, sizeof zufall);
    const std::string token = hex(zufall, sizeof zufall);
    std::lock_guard lock(mutex_);
    // Expired sessions go first, so that a live one is not pushed out while dead ones fill the
    // limit.
    aufraeumen(jetzt);
    if (sitzungen_.size() >= hoechstens_) {
        // Full: the session unused for longest makes room.
        const auto aelteste = std::min_element(sitzungen_.begin(), sitzungen_.end(), [](const auto& a, const auto& b) {
            return a.second.zuletzt < b.second.zuletzt;
        });
        sitzungen_.erase(aelteste);
    }
    sitzungen_[token_hash(token)] = {name, jetzt, std::move(rechte)};
    return token;
}

std::optional<std::string> Sitzungen::pruefen(const std::string& token, Zeitpunkt jetzt)
{
    // 32 random bytes give 64 hex digits; other lengths are refused before hashing and locking.
    if (token.size() != 64)
        return std::nullopt;
    const std::string h = token_hash(token);
    std::lock_guard lock(mutex_);
    const auto it = sitzungen_.find(h);
    if (it == sitzungen_.end())
        return std::nullopt;
    // An idle time of exactly leerlauf_ already counts as expired. A successful check restarts the
    // idle time below.
    if (jetzt - it->second.zuletzt >= leerlauf_) {
        sitzungen_.erase(it);
        return std::nullopt;
    }
    it->second.zuletzt = jetzt;
    return it->second.name;
}

void Sitzungen::beenden(const std::string& token)
{
    const std::string h = token_hash(token);
    std::lock_guard lock(mutex_);
    sitzungen_.erase(h);
}

// Neither checks nor renews the idle time, so call pruefen first; an unknown token gives an empty
// set.
std::set<std::string> Sitzungen::rechte(const std::string& token) const
{
    if (token.size() != 64)
        return {};
    const std::string h = token_hash(token);
    std::lock_guard lock(mutex_);
    const auto it = sitzungen_.find(h);
    return it == sitzungen_.end() ? std::set<std::string>() : it->second.rechte;
}

std::size_t Sitzungen::anzahl() const
{
    std::lock_guard lock(mutex_);
    return sitzungen_.size();
}

// The caller must hold mutex_.
void Sitzungen::aufraeumen(Zeitpunkt jetzt)
{
    std::erase_if(sitzungen_, [&](const auto& s) { return jetzt - s.second.zuletzt >= leerlauf_; });
}

// " Ad min" and "admin" both give "admin". The cut to 200 bytes bounds the size of the map keys.
std::string Anmeldebremse::schluessel(const std::string& name)
{
    // "Admin" and "admin " are one name to an attacker guessing passwords.
    std::string r;
    for (const char c : name)
        if (c != ' ')
            r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r.substr(0, 200);
}

template <class K>
long long Anmeldebremse::rest(const std::map<K, Stand>& staende, const K& schluessel, Zeitpunkt jetzt)
{
    const auto it = staende.find(schluessel);
    if (it == staende.end() || it->second.frei_ab <= jetzt)
        return 0;
    // Rounded up, so that 0.2 s left reports 1 and 0 means free.
    return std::chrono::ceil<Sekunden>(it->second.frei_ab - jetzt).count();
}

long long Anmeldebremse::wartezeit(const std::string& name, const std::string& adresse, Zeitpunkt jetzt) const
{
    const auto paar = std::make_pair(schluessel(name), adresse);
    std::lock_guard lock(mutex_);
    // Both blocks must have run out, so the longer one counts.
    return std::max(rest(adressen_, adresse, jetzt), rest(paare_, paar, jetzt));
}

// The caller must hold mutex_. Priority is lost through too many failures, or through more than
// kVorrangAbweisungen rejections within the running window; exactly that many still pass.
bool Anmeldebremse::vorrang_roh(const std::string& adresse, Zeitpunkt jetzt) const
{
    if (const auto f = adressen_.find(adresse); f != adressen_.end() && f->second.fehler >= kVorrangFehler)
        return false;
    const auto a = anlaeufe_.find(adresse);
    return a == anlaeufe_.end() || jetzt - a->second.seit >= kVorrangFenster || a->second.anzahl <= kVorrangAbweisungen;
}

bool Anmeldebremse::mit_vorrang(const std::string& adresse, Zeitpunkt jetzt) const
{
    std::lock_guard lock(mutex_);
    return vorrang_roh(adresse, jetzt);
}

void Anmeldebremse::abgewiesen(const std::string& adresse, Zeitpunkt jetzt)
{
    std::lock_guard lock(mutex_);
    if (anlaeufe_.size() > 100000)
        std::erase_if(anlaeufe_, [&](const auto& a) { return jetzt - a.second.seit >= kVorrangFenster; });
    Anlauf& a = anlaeufe_[adresse];
    // A new entry or a window that has run out starts again at jetzt. Later rejections do not move
    // the start, so the window does not slide.
    if (a.anzahl == 0 || jetzt - a.seit >= kVorrangFenster)
        a = {0, jetzt};
    ++a.anzahl;
}

void Anmeldebremse::zaehlen(Stand& s, int frei, Zeitpunkt jetzt)
{
    ++s.fehler;
    if (s.fehler >= frei) {
        // The wait doubles with each failure from the limit on: with frei = 5, the 5th failure
        // gives 1 s, the 6th 2 s, the 8th 8 s, up to kLaengsteWartezeit. Capping the step at 20
        // keeps the shift from overflowing.
        const int stufe = std::min(s.fehler - frei, 20);
        s.frei_ab = jetzt + std::min(Sekunden(1LL << stufe), kLaengsteWartezeit);
    }
}

void Anmeldebremse::begrenzen(Zeitpunkt jetzt)
{
    // Many invented names or addresses: forget those that may try again anyway.
    const auto frei = [&](const auto& s) { return s.second.frei_ab <= jetzt && s.second.fehler < kFreiversuche; };
    if (paare_.size() > 200000)
        std::erase_if(paare_, frei);
    if (adressen_.size() > 100000)
        std::erase_if(adressen_, frei);
}

void Anmeldebremse::fehlschlag(const std::string& name, const std::string& adresse, Zeitpunkt jetzt)
{
    const auto paar = std::make_pair(schluessel(name), adresse);
    std::lock_guard lock(mutex_);
    // Runs before the counting, so the entries updated below cannot be swept away in the same
    // call.
    begrenzen(jetzt);
    zaehlen(paare_[paar], kFreiversuche, jetzt);
    zaehlen(adressen_[adresse], kFreiversucheAdresse, jetzt);
}

void Anmeldebremse::erfolg(const std::string& name, const std::string& adresse)
{
    std::lock_guard lock(mutex_);
    adressen_.erase(adresse);
    anlaeufe_.erase(adresse);
    // Pairs of this address with other names keep their failures and waits.
    paare_.erase({schluessel(name), adresse});
}
