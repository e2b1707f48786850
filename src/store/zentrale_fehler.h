#pragma once
// The one error of the central store: out of reach, refused, or a statement
// that failed. The text is German and never holds a password.
#include <stdexcept>
#include <string>

class QSqlError;
class QString;

class ZentraleFehler : public std::runtime_error {
public:
    enum class Art {
        nicht_erreichbar, // no connection: refused, time-out, name, login, the link broke
        fehler,           // the store answered and refused: rights, a conflict, a lock, the schema
    };
    // `kurz`: the reason in a few German words (UTF-8), for a status line;
    // empty means "Fehler der Zentrale" or "nicht erreichbar".
    explicit ZentraleFehler(const std::string& text, Art art = Art::fehler, std::string kurz = {})
        : std::runtime_error(text), art_(art), kurz_(std::move(kurz))
    {
    }
    Art art() const { return art_; }
    const std::string& kurz() const { return kurz_; }

private:
    Art art_;
    std::string kurz_;
};

// What a driver's error means, in German: out of reach or refused, and why in
// a few words ("Verbindung abgelehnt", "Zeitüberschreitung", "Anmeldung
// abgelehnt", "Name unbekannt", "Serialisierungskonflikt", …). From the error
// type, the server's code (SQLSTATE on PostgreSQL) and the driver's text.
struct Zentralegrund {
    ZentraleFehler::Art art = ZentraleFehler::Art::fehler;
    std::string kurz; // UTF-8
};
Zentralegrund Zentralegrund_bestimmen(const QSqlError& e);
Zentralegrund Zentralegrund_bestimmen(bool verbindung, const QString& code, const QString& text);

// The error for `was` failing with the driver's `e`; `ganz` is the driver's
// whole text, cleaned of passwords by the caller.
ZentraleFehler Zentralefehler_aus(const QString& was, const QSqlError& e, const QString& ganz);

// The store answers, but not in time: a statement cancelled at its deadline,
// or no connection free because the others wait for theirs.
class ZentraleUeberlastet : public ZentraleFehler {
public:
    using ZentraleFehler::ZentraleFehler;
};
