/*
 * Ties one gate to the central store: it creates the link, passes its changes on as signals, and
 * turns closes made at other stations into yard list changes and journal entries. A close from
 * elsewhere is compared with the local ticket and the yard list before a record is removed. A
 * conflict leaves the yard list alone and leads to a note, a journal entry and, if the note is
 * new, a message. Both deliveries do their file work inside k_.geschuetzt. starten() has to create
 * the link before beanspruchen() may be called; the polling and the queries also work without it.
 */
#include "station/torverbund.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/text_lines.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "station/stationskontext.h"
#include "station/station_text.h"
#include "tickets/storno.h"
#include "tickets/ticket_file.h"
#include "weighing/yard_list.h"

#include <QStringList>

// Only a reference to the context is kept, so k must outlive this object.
Torverbund::Torverbund(const Stationskontext& k, std::string station) : k_(k), station_(std::move(station)) {}

Torverbund::~Torverbund() = default;

void Torverbund::starten(const Zentrale_Ort& ort)
{
    // One PC with its SQLite file has no other gate.
    if (tore_ || !ort.postgres)
        return;
    // The store thread gets an absolute folder, with an empty basis taken as the current
    // directory, so that it does not depend on later changes of the working directory.
    tore_ = std::make_unique<Tore>(ort, std::filesystem::absolute(k_.basis.empty() ? "." : k_.basis), station_);
    connect(tore_.get(), &Tore::Besuche_geaendert, this, &Torverbund::geaendert);
    connect(tore_.get(), &Tore::Erreichbarkeit_geaendert, this, [this] { emit geaendert(); });
    connect(tore_.get(), &Tore::fremd_geschlossen, this,
            [this](const std::vector<Fremdabschluss>& l) { k_.geschuetzt([&] { Fremdabschluesse_uebernehmen(l); }); });
    connect(tore_.get(), &Tore::freigegeben, this, [this](const std::string& zweit_datei) {
        k_.ereignis(ereignis::Abschluss_freigegeben,
                    "Wiegeschein \"" + utf8_nach_cp1252(zweit_datei) + "\" nie geschrieben, der Besuch ist wieder offen");
    });
    connect(tore_.get(), &Tore::Konflikte, this,
            [this](const std::vector<Abschlusskonflikt>& l) { Konflikte_melden(l); });
}

bool Torverbund::offline() const
{
    return tore_ && !tore_->erreichbar();
}

// Returns a copy, so a caller can keep walking through the list while a later poll replaces the
// one held by the link.
std::vector<Offener_Besuch> Torverbund::besuche() const
{
    if (!tore_ || !tore_->erreichbar())
        return {};
    return tore_->besuche();
}

// Needs a started link, that is aktiv() must be true: tore_ is used here without the test that
// abfragen() makes.
void Torverbund::beanspruchen(const Abschlussauftrag& auftrag,
                              std::function<void(const Anspruch&, bool erreicht)> antwort)
{
    tore_->beanspruchen(auftrag, std::move(antwort));
}

void Torverbund::abfragen()
{
    if (tore_)
        tore_->abfragen();
}

void Torverbund::Fremdabschluesse_uebernehmen(const std::vector<Fremdabschluss>& liste)
{
    const auto hofliste = k_.datei(pfad::Hofliste);
    bool geaendert = false;
    for (const Fremdabschluss& f : liste) {
        const auto schein = k_.datei(pfad::Wiegescheine) / std::filesystem::u8path(f.erst_datei);
        if (!datei_existiert(schein) || !datei_existiert(hofliste))
            continue;
        const Zeilen s = zeilen_lesen(schein);
        if (s.size() < 6)
            continue;
        const std::string kennzeichen = Trim_beide(s[0]);
        // The list is loaded anew in each turn; a copy from before the loop would bring back
        // records that an earlier entry has just removed.
        const Zeilen hof = zeilen_lesen(hofliste);
        // Only while the plate's record is still this visit: a vehicle that came in again stays.
        const auto erste = Hofliste_Erstwaegung(hof, kennzeichen);
        // The first weighing identifies the visit, not the plate alone. It also makes a repeated
        // delivery harmless, since the record no longer matches once it has been removed.
        if (!erste || *erste != Trim_beide(s[5]))
            continue;
        // The removal rule of a second weighing: every record of the plate, by safe replace.
        sicher_neu_schreiben(hofliste, Hofliste_ohne(hof, kennzeichen));
        geaendert = true;
        k_.ereignis(ereignis::Abgang, "Kennzeichen \"" + kennzeichen + "\", Wiegeschein \"" + utf8_nach_cp1252(f.erst_datei)
                                       + "\", ausgewogen an Station \"" + f.zweit_station + "\", Wiegeschein \""
                                       + utf8_nach_cp1252(f.zweit_datei) + "\"");
    }
    if (geaendert)
        emit Hofliste_geaendert();
}

void Torverbund::Konflikte_melden(const std::vector<Abschlusskonflikt>& liste)
{
    // The first close claimed in the store counts; this gate's close is kept,
    // marked beside the tickets, and billed nowhere. The operator is told.
    QStringList hinweise;
    for (const Abschlusskonflikt& k : liste) {
        const std::string schein = utf8_nach_cp1252(k.zweit_datei);
        const std::string sieger = utf8_nach_cp1252(k.sieger_datei);
        // Stays false unless the note is reported as new, so a conflict already noted does not
        // bring the message up again. The journal entry below does not depend on it.
        bool neu = false;
        k_.geschuetzt([&] {
            neu = Doppelabschluss_vermerken(
                k_.basis, {schein, k_.uhr->jetzt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
                           k.sieger_station, sieger});
        });
        k_.ereignis(ereignis::Abschlusskonflikt,
                 "Wiegeschein \"" + schein + "\" schlie\xDF" "t den Besuch \""
                     + utf8_nach_cp1252(k.erst_datei) + "\", den die Station \"" + k.sieger_station
                     + "\" bereits mit Wiegeschein \"" + sieger + "\" abgeschlossen hat; "
                     + utf8_nach_cp1252(kDoppelabschlussText));
        if (neu)
            hinweise << QStringLiteral("Wiegeschein %1: Die Station \"%2\" hat diesen Besuch bereits mit Wiegeschein "
                                       "%3 abgeschlossen. Dieser Wiegeschein ist als \u201EDoppelter Abschluss \u2013 "
                                       "nicht zur Abrechnung\u201C vermerkt.")
                            .arg(aus_cp1252(Scheinname_anzeige(schein)), aus_cp1252(k.sieger_station),
                                 aus_cp1252(Scheinname_anzeige(sieger)));
    }
    // New conflicts of one delivery are gathered into a single message: three of them give one
    // text with three paragraphs.
    if (!hinweise.isEmpty())
        k_.dialogs().hinweis_ohne_warten(hinweise.join(QStringLiteral("\n\n")));
}
