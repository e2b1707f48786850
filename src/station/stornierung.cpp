#include "station/stornierung.h"

#include "journal/journal.h"
#include "platform/clock.h"
#include "station/stationskontext.h"

#include <QDateTime>

Stornoauftrag Stornierung::auftrag(const std::string& schein, const std::string& grund,
                                   const std::optional<Registerwerte>& ersatz) const
{
    if (!k_.darf(Berechtigung::Bediener_anlegen))
        throw Stornofehler("Stornieren darf nur, wer Bediener anlegen darf.");
    Stornoauftrag a;
    a.schein = schein;
    a.zeit = k_.uhr->jetzt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    a.bediener = k_.Anmeldung.Bediener;
    a.grund = grund;
    a.ersatz = ersatz;
    return a;
}

Stornoergebnis Stornierung::pruefen(const std::string& schein, const std::string& grund,
                                    const std::optional<Registerwerte>& ersatz) const
{
    return Storno_pruefen(k_.basis, auftrag(schein, grund, ersatz));
}

void Stornierung::vorpruefen(const std::string& schein, const std::optional<Registerwerte>& ersatz) const
{
    Storno_vorpruefen(k_.basis, auftrag(schein, {}, ersatz));
}

Stornoergebnis Stornierung::stornieren(const std::string& schein, const std::string& grund,
                                       const std::optional<Registerwerte>& ersatz)
{
    const Stornoergebnis e = Schein_stornieren(k_.basis, auftrag(schein, grund, ersatz));
    k_.ereignis(ereignis::Storno, Stornoereignis_text(e.storno.schein, e.storno.ersatz, e.storno.zeit, e.storno.grund));
    if (e.hofliste)
        emit Hofliste_geaendert();
    return e;
}

void Stornierung::aufraeumen()
{
    Storno_aufraeumen(k_.basis);
}
