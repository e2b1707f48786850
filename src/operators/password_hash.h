#pragma once
// Passwords are never stored reversibly: the password line of an operator
// record holds the scrambled Argon2id hash string of the trimmed password.
#include <string>

// Longest name and password an operator may have. A name is scrambled as it
// stands, so it must stay below kMaxZeilentext.
constexpr std::size_t kMaxNamenLaenge = 40;
constexpr std::size_t kMaxPasswortLaenge = 64;

// Argon2id hash string (interactive limits) of the password.
std::string Passwort_hashen(const std::string& passwort);
// True when the typed password matches the stored hash string.
bool Passwort_pruefen(const std::string& hash, const std::string& eingabe);
// A random password for a new password file when none was configured.
std::string Passwort_erzeugen(std::size_t laenge = 12);
