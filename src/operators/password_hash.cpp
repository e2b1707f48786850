/*
 * Wraps libsodium's password hashing and random numbers; the entry points first make sure that the
 * library is initialised.
 */
#include "operators/password_hash.h"

#include <sodium.h>
#include <stdexcept>

namespace {

void sodium_bereit()
{
    // The static runs sodium_init once, even with several threads; if it throws, the next call
    // tries again.
    static const bool bereit = [] {
        if (sodium_init() < 0)
            throw std::runtime_error("Die Kryptobibliothek kann nicht gestartet werden.");
        return true;
    }();
    (void)bereit;
}

} // namespace

std::string Passwort_hashen(const std::string& passwort)
{
    sodium_bereit();
    char hash[crypto_pwhash_STRBYTES];
    // The result carries its own random salt and limits, so hashing one password twice gives
    // different strings. Compare only through Passwort_pruefen.
    if (crypto_pwhash_str(hash, passwort.data(), passwort.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("Für das Passwort ist nicht genug Speicher frei.");
    return hash;
}

bool Passwort_pruefen(const std::string& hash, const std::string& eingabe)
{
    sodium_bereit();
    // A real hash string is not empty and fits the buffer with its closing zero.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), eingabe.data(), eingabe.size()) == 0;
}

std::string Passwort_erzeugen(std::size_t laenge)
{
    sodium_bereit();
    // No 0/O, 1/l/I: the password is read off a screen and typed in.
    static const std::string zeichen = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string r;
    for (std::size_t i = 0; i < laenge; ++i)
        r += zeichen[randombytes_uniform(static_cast<uint32_t>(zeichen.size()))];
    return r;
}
