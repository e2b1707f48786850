/*
 * Sorts a driver's error into out of reach or refused and finds a few German words for it. The
 * server's five-character code is looked up first, whole and then by class; failing that, the
 * message is searched for known phrases; failing that, only the kind of error decides and the
 * short reason stays empty. The short reason comes from the two tables alone, so no driver text,
 * and with it no password, gets into it.
 */
#include "store/zentrale_fehler.h"

#include <QSqlError>
#include <QString>

namespace {

// The first entry contained in the message wins, so order matters. "unique constraint failed" must
// stand before "constraint failed", and "role \"" before "does not exist": a missing role then
// reads as a refused login, a missing database as "Datenbank unbekannt". A new entry must be in
// lower case, as the message is lowered before the search.
struct Textmuster {
    const char* teil; // lower case
    ZentraleFehler::Art art;
    const char* kurz;
};

// The driver's words for what happened before any statement: libpq, the
// server's start-up messages and SQLite, in the order they are looked for.
constexpr Textmuster kTexte[] = {
    {"connection refused", ZentraleFehler::Art::nicht_erreichbar, "Verbindung abgelehnt"},
    {"timeout expired", ZentraleFehler::Art::nicht_erreichbar, "Zeitüberschreitung"},
    {"timed out", ZentraleFehler::Art::nicht_erreichbar, "Zeitüberschreitung"},
    {"password authentication failed", ZentraleFehler::Art::nicht_erreichbar, "Anmeldung abgelehnt"},
    {"authentication failed", ZentraleFehler::Art::nicht_erreichbar, "Anmeldung abgelehnt"},
    {"no password supplied", ZentraleFehler::Art::nicht_erreichbar, "Anmeldung abgelehnt (kein Passwort)"},
    {"pg_hba.conf", ZentraleFehler::Art::nicht_erreichbar, "Anmeldung abgelehnt"},
    {"could not translate host name", ZentraleFehler::Art::nicht_erreichbar, "Name unbekannt"},
    {"name or service not known", ZentraleFehler::Art::nicht_erreichbar, "Name unbekannt"},
    {"temporary failure in name resolution", ZentraleFehler::Art::nicht_erreichbar, "Name unbekannt"},
    {"no route to host", ZentraleFehler::Art::nicht_erreichbar, "Netz nicht erreichbar"},
    {"network is unreachable", ZentraleFehler::Art::nicht_erreichbar, "Netz nicht erreichbar"},
    {"role \"", ZentraleFehler::Art::nicht_erreichbar, "Anmeldung abgelehnt"},
    {"does not exist", ZentraleFehler::Art::nicht_erreichbar, "Datenbank unbekannt"},
    {"the database system is starting up", ZentraleFehler::Art::nicht_erreichbar, "Server startet"},
    {"the database system is shutting down", ZentraleFehler::Art::nicht_erreichbar, "Server fährt herunter"},
    {"too many clients", ZentraleFehler::Art::nicht_erreichbar, "zu viele Verbindungen"},
    {"server closed the connection", ZentraleFehler::Art::nicht_erreichbar, "Verbindung abgebrochen"},
    {"no connection to the server", ZentraleFehler::Art::nicht_erreichbar, "Verbindung abgebrochen"},
    {"terminating connection", ZentraleFehler::Art::nicht_erreichbar, "Verbindung abgebrochen"},
    {"ssl error", ZentraleFehler::Art::nicht_erreichbar, "TLS-Fehler"},
    {"ssl syscall", ZentraleFehler::Art::nicht_erreichbar, "TLS-Fehler"},
    {"ssl was required", ZentraleFehler::Art::nicht_erreichbar, "TLS-Fehler"},
    {"no such file or directory", ZentraleFehler::Art::nicht_erreichbar, "Socket fehlt"},
    {"unable to open database file", ZentraleFehler::Art::nicht_erreichbar, "Datei nicht zu öffnen"},
    {"database is locked", ZentraleFehler::Art::fehler, "Datenbank gesperrt"},
    {"readonly database", ZentraleFehler::Art::fehler, "nur lesbar"},
    {"disk i/o error", ZentraleFehler::Art::fehler, "Schreibfehler"},
    {"database or disk is full", ZentraleFehler::Art::fehler, "Speicher voll"},
    {"unique constraint failed", ZentraleFehler::Art::fehler, "Eindeutigkeit verletzt"},
    {"constraint failed", ZentraleFehler::Art::fehler, "Bedingung verletzt"},
    {"no such table", ZentraleFehler::Art::fehler, "Tabelle fehlt"},
};

// Whole codes and classes share one table but are searched in separate passes, so a class may
// stand anywhere without hiding a whole code. An entry for a whole code is needed only where its
// meaning differs from its class or the class has no entry, as with 57.
struct Codemuster {
    const char* code; // a whole SQLSTATE, or its class of two characters
    ZentraleFehler::Art art;
    const char* kurz;
};

// The server's codes of a statement that failed; the whole code is looked
// for before its class.
constexpr Codemuster kCodes[] = {
    {"40001", ZentraleFehler::Art::fehler, "Serialisierungskonflikt"},
    {"40P01", ZentraleFehler::Art::fehler, "Verklemmung"},
    {"55P03", ZentraleFehler::Art::fehler, "Sperre nicht frei"},
    {"57014", ZentraleFehler::Art::fehler, "Zeitüberschreitung der Anweisung"},
    {"23505", ZentraleFehler::Art::fehler, "Eindeutigkeit verletzt"},
    {"42501", ZentraleFehler::Art::fehler, "Recht fehlt"},
    {"25006", ZentraleFehler::Art::fehler, "nur lesbar"},
    {"42P01", ZentraleFehler::Art::fehler, "Tabelle fehlt"},
    {"42P07", ZentraleFehler::Art::fehler, "Tabelle besteht schon"},
    {"3D000", ZentraleFehler::Art::nicht_erreichbar, "Datenbank unbekannt"},
    {"57P01", ZentraleFehler::Art::nicht_erreichbar, "Verbindung abgebrochen"},
    {"57P02", ZentraleFehler::Art::nicht_erreichbar, "Verbindung abgebrochen"},
    {"57P03", ZentraleFehler::Art::nicht_erreichbar, "Server startet"},
    {"08", ZentraleFehler::Art::nicht_erreichbar, "Verbindung abgebrochen"},
    {"28", ZentraleFehler::Art::nicht_erreichbar, "Anmeldung abgelehnt"},
    {"23", ZentraleFehler::Art::fehler, "Bedingung verletzt"},
    {"40", ZentraleFehler::Art::fehler, "Transaktion abgebrochen"},
    {"53", ZentraleFehler::Art::fehler, "Zentrale überlastet"},
    {"42", ZentraleFehler::Art::fehler, "Anweisung abgelehnt"},
};

} // namespace

Zentralegrund Zentralegrund_bestimmen(bool verbindung, const QString& code, const QString& text)
{
    // A server's code says most; SQLite's numbers are no SQLSTATE.
    if (code.size() == 5) {
        // Exact match: 23505 gives "Eindeutigkeit verletzt", not the broader words of class 23.
        for (const Codemuster& m : kCodes)
            if (code == QLatin1String(m.code))
                return {m.art, m.kurz};
        // Codes without an entry of their own fall back to their class: 23503 gives "Bedingung
        // verletzt", and 08006 counts as out of reach through 08.
        for (const Codemuster& m : kCodes)
            if (qstrlen(m.code) == 2 && code.startsWith(QLatin1String(m.code)))
                return {m.art, m.kurz};
    }
    // Reached without a code of five characters, as with SQLite's 5 for a locked file, and also
    // with one that neither pass knew, such as 57P04.
    const QString klein = text.toLower();
    for (const Textmuster& m : kTexte)
        if (klein.contains(QLatin1String(m.teil)))
            return {m.art, m.kurz};
    // The caller's flag counts only here. Code or text can overrule it: a connection error saying
    // "database is locked" comes back as `fehler`, which is why Zentrale_oeffnen takes only the
    // short reason from the result and sets the kind itself.
    if (verbindung)
        return {ZentraleFehler::Art::nicht_erreichbar, {}};
    return {ZentraleFehler::Art::fehler, {}};
}

Zentralegrund Zentralegrund_bestimmen(const QSqlError& e)
{
    // Qt reports a link that breaks during a statement as a statement error, so the flag is false
    // then; the text "server closed the connection" still makes it out of reach.
    return Zentralegrund_bestimmen(e.type() == QSqlError::ConnectionError, e.nativeErrorCode(), e.text());
}

ZentraleFehler Zentralefehler_aus(const QString& was, const QSqlError& e, const QString& ganz)
{
    // Judged from the driver's own error, not from `ganz`: the cleaned text is only shown, and its
    // replacements cannot change the kind.
    const Zentralegrund g = Zentralegrund_bestimmen(e);
    return ZentraleFehler((was + QStringLiteral(": ") + ganz).toStdString(), g.art, g.kurz);
}
