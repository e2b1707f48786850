#include "office/sitzungen.h"

#include <algorithm>
#include <cctype>
#include <sodium.h>
#include <stdexcept>

namespace {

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
    if (sodium_init() < 0)
        throw std::runtime_error("Die Kryptobibliothek kann nicht gestartet werden.");
}

std::string Sitzungen::anlegen(const std::string& name, Zeitpunkt jetzt)
{
    unsigned char zufall[32];
    randombytes_buf(zufall, sizeof zufall);
    const std::string token = hex(zufall, sizeof zufall);
    std::lock_guard lock(mutex_);
    aufraeumen(jetzt);
    if (sitzungen_.size() >= hoechstens_) {
        // Full: the session unused for longest makes room.
        const auto aelteste = std::min_element(sitzungen_.begin(), sitzungen_.end(), [](const auto& a, const auto& b) {
            return a.second.zuletzt < b.second.zuletzt;
        });
        sitzungen_.erase(aelteste);
    }
    sitzungen_[token_hash(token)] = {name, jetzt};
    return token;
}

std::optional<std::string> Sitzungen::pruefen(const std::string& token, Zeitpunkt jetzt)
{
    if (token.size() != 64)
        return std::nullopt;
    const std::string h = token_hash(token);
    std::lock_guard lock(mutex_);
    const auto it = sitzungen_.find(h);
    if (it == sitzungen_.end())
        return std::nullopt;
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

std::size_t Sitzungen::anzahl() const
{
    std::lock_guard lock(mutex_);
    return sitzungen_.size();
}

void Sitzungen::aufraeumen(Zeitpunkt jetzt)
{
    std::erase_if(sitzungen_, [&](const auto& s) { return jetzt - s.second.zuletzt >= leerlauf_; });
}

std::string Anmeldebremse::schluessel(const std::string& name)
{
    // "Admin" and "admin " are one name to an attacker guessing passwords.
    std::string r;
    for (const char c : name)
        if (c != ' ')
            r += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r.substr(0, 200);
}

long long Anmeldebremse::wartezeit(const std::string& name, Zeitpunkt jetzt) const
{
    std::lock_guard lock(mutex_);
    const auto it = staende_.find(schluessel(name));
    if (it == staende_.end() || it->second.frei_ab <= jetzt)
        return 0;
    const auto rest = std::chrono::ceil<Sekunden>(it->second.frei_ab - jetzt);
    return rest.count();
}

void Anmeldebremse::fehlschlag(const std::string& name, Zeitpunkt jetzt)
{
    std::lock_guard lock(mutex_);
    if (staende_.size() > 100000) // many invented names: forget those that may try again anyway
        std::erase_if(staende_, [&](const auto& s) { return s.second.frei_ab <= jetzt && s.second.fehler < kFreiversuche; });
    Stand& s = staende_[schluessel(name)];
    ++s.fehler;
    if (s.fehler >= kFreiversuche) {
        const int stufe = std::min(s.fehler - kFreiversuche, 20);
        s.frei_ab = jetzt + std::min(Sekunden(1LL << stufe), kLaengsteWartezeit);
    }
}

void Anmeldebremse::erfolg(const std::string& name)
{
    std::lock_guard lock(mutex_);
    staende_.erase(schluessel(name));
}
