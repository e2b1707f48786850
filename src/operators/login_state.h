#pragma once
// Who is logged in at the gate and what the rights string allows. The rights
// are eight characters "0"/"1"; position 1 is the first character.
#include <string>

// What each position of the rights string allows.
enum class Berechtigung {
    Bediener_anlegen = 1,  // create and change operators
    Erstwaegung = 2,
    Zweitwaegung = 3,
    Hofliste = 4,
    Halterliste = 5,       // change the haulier list
    Kundenliste = 6,
    Materialliste = 7,
    Wiegescheine = 8,      // the archive of tickets
};

// Whether the rights string grants `b`.
bool erlaubt(const std::string& rechte, Berechtigung b);

class Anmeldestand {
public:
    static constexpr const char* kKeineRechte = "00000000";

    // Logs the operator in with the rights of the record (Windows-1252 name).
    void anmelden(const std::string& name, const std::string& rechte);
    // Back to no rights. The name stays for the ticket's operator line, which
    // prints the last operator also after logout.
    void abmelden();
    // The start of the program: nobody logged in, no rights.
    void zuruecksetzen();

    bool angemeldet() const { return angemeldet_; }
    bool darf(Berechtigung b) const { return erlaubt(Rechte, b); }
    // The operator named in the journal: the one logged in, else nobody.
    std::string Journalname() const { return angemeldet_ ? Bediener : std::string(); }

    std::string Rechte = kKeineRechte;
    // The last operator who logged in; "?" before the first.
    std::string Bediener = "?";

private:
    bool angemeldet_ = false;
};
