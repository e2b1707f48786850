#pragma once
// The office's orders ("Aufträge"): what its pages read and what its forms
// write, and the rights of its users. The interface is Qt-free (the office's
// pages use it, its tests fake it); Auftragsspeicher is the one over Qt SQL.
// Texts are UTF-8; times local "JJJJ-MM-TT HH:MM:SS"; quantities kg, prices
// euro cents per t, as the store keeps them.
#include "store/zentrale_fehler.h"
#include "store/zentrale_ort.h"
#include "tickets/ticket_file.h" // Tag

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The right that lets an office user make, change and close orders.
inline constexpr const char* kRechtAuftraege = "Aufträge";

// The fields of an order as a form sets them. The number names the order
// and never changes once it is made.
struct Auftragsdaten {
    std::string nummer, richtung = "Ausgang", kunde, material, halter, baustelle;
    std::optional<long long> menge_kg;   // nothing: open quantity
    std::optional<long long> preis_cent; // per t; nothing: no price
    std::optional<int> mwst_prozent;
    Tag gueltig_von = 0, gueltig_bis = 0; // 0: no bound
};

struct Auftragszeile : Auftragsdaten {
    std::string status = "offen"; // "offen" or "geschlossen" (by hand)
    long long gewogen_kg = 0;     // the nets of its booked tickets that count
    std::string angelegt, angelegt_von, geaendert, geaendert_von;

    std::optional<long long> offen_kg() const
    {
        return menge_kg ? std::optional<long long>(*menge_kg - gewogen_kg) : std::nullopt;
    }
    // "offen", "geschlossen" or "aufgebraucht" (open, its quantity weighed).
    std::string zustand() const
    {
        if (status != "offen")
            return status;
        return menge_kg && gewogen_kg >= *menge_kg ? "aufgebraucht" : status;
    }
};

// A ticket an order names: its first weighing or its booking.
struct Auftragsschein {
    long long id = 0; // of the ticket in the store; 0 while only the booking has arrived
    std::string station, datei, art, zeit, bediener, kennzeichen;
    std::optional<long long> netto;
    bool offline = false;
    bool storniert = false, doppelt = false;
    bool zaehlt = false; // a booking whose net the order takes
    std::optional<long long> ueberschritten_kg;
};

// A change of an order after its first weighing; `feld` is the column.
struct Auftragsaenderung {
    std::string zeit, benutzer, feld, alt, neu;
};

// A booking made offline that took its order over the agreed quantity.
struct Auftragskonflikt {
    std::string auftrag, station, datei, zeit;
    long long ueber_kg = 0;
    std::optional<long long> schein_id;
};

// A page of the list by key: the orders after (or before) a number.
struct Auftragssuche {
    std::string text;   // in number, customer, material and site
    std::string status; // empty: all; "offen" or "geschlossen"
    std::optional<std::string> nach, vor;
};
inline constexpr long long kAuftragsseite = 100;

struct Auftragsliste {
    std::vector<Auftragszeile> zeilen;
    bool weitere = false, vorige = false;
};

// A form that the store refuses by its rules (a number taken, an order
// closed or unknown): a German text for the user, no fault of the store.
class Auftragsfehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A store out of reach throws ZentraleFehler.
class Auftragsquelle {
public:
    virtual ~Auftragsquelle() = default;
    // The rights of an office user (kRechtAuftraege, ...); none for an unknown name.
    virtual std::vector<std::string> rechte(const std::string& benutzer) = 0;
    virtual Auftragsliste auftraege(const Auftragssuche& suche) = 0;
    virtual std::optional<Auftragszeile> auftrag(const std::string& nummer) = 0;
    // Its tickets, newest first, and its changes, newest first.
    virtual std::vector<Auftragsschein> scheine(const std::string& nummer) = 0;
    virtual std::vector<Auftragsaenderung> aenderungen(const std::string& nummer) = 0;
    // Orders taken over their quantity by a booking made offline, newest first.
    virtual std::vector<Auftragskonflikt> konflikte() = 0;
    // Each one transaction; Auftragsfehler for a rule. `zeit`: now, local.
    virtual void anlegen(const Auftragsdaten& d, const std::string& benutzer, const std::string& zeit) = 0;
    // The order of d.nummer gets d's fields; once a ticket names it, every
    // changed field is journalled in the same transaction.
    virtual void aendern(const Auftragsdaten& d, const std::string& benutzer, const std::string& zeit) = 0;
    virtual void schliessen(const std::string& nummer, const std::string& benutzer, const std::string& zeit) = 0;
};

class Auftragsspeicher : public Auftragsquelle {
public:
    explicit Auftragsspeicher(Zentrale_Ort ort);

    std::vector<std::string> rechte(const std::string& benutzer) override;
    Auftragsliste auftraege(const Auftragssuche& suche) override;
    std::optional<Auftragszeile> auftrag(const std::string& nummer) override;
    std::vector<Auftragsschein> scheine(const std::string& nummer) override;
    std::vector<Auftragsaenderung> aenderungen(const std::string& nummer) override;
    std::vector<Auftragskonflikt> konflikte() override;
    void anlegen(const Auftragsdaten& d, const std::string& benutzer, const std::string& zeit) override;
    void aendern(const Auftragsdaten& d, const std::string& benutzer, const std::string& zeit) override;
    void schliessen(const std::string& nummer, const std::string& benutzer, const std::string& zeit) override;

private:
    std::string verbindung(); // this thread's connection, writable, opened on first use

    Zentrale_Ort ort_;
    int nummer_;
    std::once_flag schema_;
    static std::atomic<int> naechste_;
};

// Sets the rights of an existing office user (an empty list takes them all).
// False when there is no such user. Throws ZentraleFehler.
bool Buerobenutzer_rechte_setzen(const Zentrale_Ort& ort, const std::string& name, const std::vector<std::string>& rechte);
