/*
 * Login sets name, rights and flag together; logout and reset withdraw rights and flag but leave
 * `Bediener` standing, which is why Journalname tests the flag.
 */
#include "operators/login_state.h"

#include "operators/password_file.h"

void Anmeldestand::anmelden(const std::string& name, const std::string& rechte)
{
    Rechte = rechte;
    Bediener = name;
    angemeldet_ = true;
}

void Anmeldestand::abmelden()
{
    Rechte = kKeineRechte;
    angemeldet_ = false;
}

void Anmeldestand::zuruecksetzen()
{
    Rechte = kKeineRechte;
    angemeldet_ = false;
}

bool erlaubt(const std::string& rechte, Berechtigung b)
{
    return Recht(rechte, static_cast<int>(b));
}
