#pragma once
// The office's order pages: the list with its search, one page per order
// with its tickets, totals and changes, and the forms that make, change and
// close orders. Rendered here, read and written through an Auftragsquelle;
// sessions, origin checks and headers stay with Buero.
#include "store/buero_auftraege.h"

#include <map>
#include <string>
#include <vector>

struct Auftragsanfrage {
    std::string methode;                      // "GET", "HEAD" or "POST"
    std::string pfad;                         // "/auftraege" or "/auftraege/<number>", decoded
    std::map<std::string, std::string> abfrage; // the query's fields
    std::map<std::string, std::string> formular; // a POST's fields
    std::string benutzer;
    bool darf_aendern = false; // the user has the right kRechtAuftraege
    std::string jetzt;         // local "JJJJ-MM-TT HH:MM:SS"
};

struct Auftragsantwort {
    int status = 200;
    std::string html;   // the page, unless `weiter`
    std::string weiter; // set: a redirect there (303, after a form)
};

// Answers a request under "/auftraege". A form of a user without the right
// gets 403; a form the rules refuse gets its page again with the German
// reasons. Throws ZentraleFehler when the store fails.
Auftragsantwort Auftraege_bearbeiten(Auftragsquelle& quelle, const Auftragsanfrage& anfrage);

// The overview's part: orders an offline booking took over their quantity;
// empty without any.
std::string Auftragskonflikte_html(const std::vector<Auftragskonflikt>& konflikte);

// "/auftraege/<number>" with the number percent-encoded.
std::string Auftragsadresse(const std::string& nummer);
