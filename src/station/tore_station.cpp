// The station's side of several gates: the claim before a second weighing
// is written, and this station's visits that another station closed.
#include "station/station.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/text_lines.h"
#include "journal/journal.h"
#include "platform/dialogs.h"
#include "station/Ereignisbuch.h"
#include "station/station_text.h"
#include "station/tore.h"
#include "store/schein_felder.h"
#include "tickets/ticket_file.h"
#include "weighing/yard_list.h"

namespace {

// Gives the bare file name in UTF-8, the form Abschlussauftrag::zweit_datei asks for. u8string()
// yields char8_t characters, so the bytes are copied one by one into a plain string.
std::string name_utf8(const std::filesystem::path& p)
{
    const std::u8string s = p.filename().u8string();
    return std::string(s.begin(), s.end());
}

QString q(const std::string& cp1252)
{
    return aus_cp1252(cp1252);
}

} // namespace

void Station::Tore_starten(const Zentrale_Ort& ort)
{
    // One PC with its SQLite file has no other gate.
    if (tore_ || !ort.postgres)
        return;
    // An empty basis stands for the current directory. Made absolute here, the path keeps its
    // meaning even if the working directory changes later.
    tore_ = std::make_unique<Tore>(ort, std::filesystem::absolute(u_.basis.empty() ? "." : u_.basis), u_.station);
    connect(tore_.get(), &Tore::Besuche_geaendert, this, &Station::Tore_geaendert);
    connect(tore_.get(), &Tore::Erreichbarkeit_geaendert, this, [this] { emit Tore_geaendert(); });
    // The takeover reads and rewrites files, so it runs inside geschuetzt; the two handlers below
    // only write journal entries.
    connect(tore_.get(), &Tore::fremd_geschlossen, this,
            [this](const std::vector<Fremdabschluss>& l) { geschuetzt([&] { Fremdabschluesse_uebernehmen(l); }); });
    connect(tore_.get(), &Tore::freigegeben, this, [this](const std::string& zweit_datei) {
        ereignis(ereignis::Abschluss_freigegeben,
                 "Wiegeschein \"" + utf8_nach_cp1252(zweit_datei) + "\" nie geschrieben, der Besuch ist wieder offen");
    });
    connect(tore_.get(), &Tore::Konflikte, this,
            [this](const std::vector<Abschlusskonflikt>& l) { Abschlusskonflikte_melden(l); });
}

// False when no link was ever started: a lone gate has no centre that it could miss.
bool Station::Zentrale_offline() const
{
    return tore_ && !tore_->erreichbar();
}

std::vector<Offener_Besuch> Station::Fremde_Besuche() const
{
    if (!tore_ || !tore_->erreichbar())
        return {};
    return tore_->besuche();
}

// An empty optional clears the choice. A chosen visit counts only while its plate equals the one
// in the form, which Abschluss_klaeren() compares before using it.
void Station::Fremden_Besuch_waehlen(std::optional<Offener_Besuch> besuch)
{
    fremd_ = std::move(besuch);
}

// Returns true when the claim has taken over the weighing: the caller must then write nothing,
// because the answer below either writes it or refuses it. False means that no claim was made and
// the caller decides and writes by itself.
bool Station::Abschluss_klaeren(const std::string& daten)
{
    if (!tore_ || Vorgang.Erstwaegung_aktiv())
        return false;
    const std::string kennzeichen = Trim_beide(feldtext(Kennzeichen));
    Abschlussangaben angaben;
    // The name the ticket will get, so the claim names it before it exists.
    angaben.schein = Scheinpfad_waehlen(u_.basis, Vorgang.Waegestempel, false, feldtext(Kennzeichen));
    Abschlussauftrag auftrag;
    auftrag.zweit_datei = name_utf8(angaben.schein);
    // A visit chosen for another plate does not count. If the plate was changed after the choice,
    // the weighing is treated as the close of an own visit.
    const bool fremd = fremd_ && fremd_->kennzeichen == kennzeichen;
    if (fremd) {
        // Another station's visit is named by station and ticket file, so plate and time stay
        // empty in the claim. The claim keeps the UTF-8 file name, while the details for writing
        // get it in Windows-1252.
        auftrag.erst_station = fremd_->station;
        auftrag.erst_datei = fremd_->datei;
        angaben.fremd_station = fremd_->station;
        angaben.fremd_schein = utf8_nach_cp1252(fremd_->datei);
    } else {
        const auto w = Waegezeile_lesen(Vorgang.Erstwaegung_Zeile);
        const auto erst_zeit = w ? Scheinzeit(*w) : std::nullopt;
        if (!erst_zeit)
            return false; // no first weighing to name: the local rules decide alone
        auftrag.kennzeichen = kennzeichen;
        auftrag.erst_zeit = *erst_zeit; // as the store keeps it, so the claim finds the ticket
    }
    // Each claim gets a fresh number, and wartet_ holds the one whose answer still counts; 0 means
    // none. If claim 4 was given up and claim 5 is out, the late answer to 4 finds wartet_ at 5
    // and leaves without writing.
    const unsigned nr = ++anspruch_nr_;
    wartet_ = nr;
    melden(Vorgang_Teil);
    // Weight data and details are captured by value, since the answer comes after this function
    // has returned and the form may have changed by then.
    tore_->beanspruchen(auftrag, [this, nr, daten, angaben, fremd, kennzeichen](const Anspruch& a, bool erreicht) {
        if (wartet_ != nr)
            return; // the screen has moved on: nothing is written
        wartet_ = 0;
        melden(Vorgang_Teil);
        // An own visit is written on gewonnen, on unbekannt and when the store gave no answer.
        // Another station's visit is written on gewonnen alone. The answers vergeben and storniert
        // refuse both kinds; whatever sets grund ends in the message below.
        geschuetzt([&] {
            QString grund;
            if (!erreicht) {
                // Offline a gate closes its own visits only; the claim follows later.
                if (!fremd) {
                    Waegung_schreiben(daten, angaben);
                    return;
                }
                grund = QStringLiteral("Zentrale nicht erreichbar: das Fahrzeug \"%1\" der Station \"%2\" "
                                       "kann hier nicht ausgewogen werden.")
                            .arg(q(kennzeichen), q(angaben.fremd_station));
            } else {
                switch (a.ergebnis) {
                case Anspruch::gewonnen:
                    Waegung_schreiben(daten, angaben);
                    return;
                case Anspruch::unbekannt:
                    if (!fremd) { // its first weighing is not delivered yet: claimed later
                        Waegung_schreiben(daten, angaben);
                        return;
                    }
                    grund = QStringLiteral("Die Erstwägung von \"%1\" der Station \"%2\" ist in der Zentrale "
                                           "nicht mehr offen.")
                                .arg(q(kennzeichen), q(angaben.fremd_station));
                    break;
                // The station name is taken from the answer, not from the claim: for an own visit
                // the claim carries no station at all.
                case Anspruch::vergeben:
                    grund = QStringLiteral("Das Fahrzeug \"%1\" wurde bereits an der Station \"%2\" ausgewogen.")
                                .arg(q(kennzeichen), q(a.station));
                    break;
                case Anspruch::storniert:
                    grund = QStringLiteral("Die Erstwägung von \"%1\" wurde an der Station \"%2\" storniert.")
                                .arg(q(kennzeichen), q(a.station));
                    break;
                }
            }
            dialogs().hinweis(grund + QStringLiteral("\nEs wurde nichts gewogen und nichts gespeichert."));
            Wiegen_wieder_anbieten();
            // A refusal can mean that the visits on the screen are out of date, so a poll is asked
            // for at once instead of waiting for the next regular one.
            tore_->abfragen();
        });
    });
    return true;
}

void Station::Fremdabschluesse_uebernehmen(const std::vector<Fremdabschluss>& liste)
{
    const auto hofliste = datei(pfad::Hofliste);
    bool geaendert = false;
    for (const Fremdabschluss& f : liste) {
        const auto schein = datei(pfad::Wiegescheine) / std::filesystem::u8path(f.erst_datei);
        // An entry that cannot be matched is skipped without a journal line, and the rest of the
        // batch goes on.
        if (!datei_existiert(schein) || !datei_existiert(hofliste))
            continue;
        const Zeilen s = zeilen_lesen(schein);
        if (s.size() < 6)
            continue;
        const std::string kennzeichen = Trim_beide(s[0]);
        // Read afresh for each entry, because an earlier turn of this loop may have rewritten the
        // list.
        const Zeilen hof = zeilen_lesen(hofliste);
        // Only while the plate's record is still this visit: a vehicle that came in again stays.
        const auto erste = Hofliste_Erstwaegung(hof, kennzeichen);
        // If the ticket's first weighing is from 08:10 and the list holds one from 13:40, the
        // vehicle has come in again and its record stays. A close delivered twice does no harm
        // either: the second time the record is already gone.
        if (!erste || *erste != Trim_beide(s[5]))
            continue;
        // The removal rule of a second weighing: every record of the plate, by safe replace.
        sicher_neu_schreiben(hofliste, Hofliste_ohne(hof, kennzeichen));
        geaendert = true;
        ereignis(ereignis::Abgang, "Kennzeichen \"" + kennzeichen + "\", Wiegeschein \"" + utf8_nach_cp1252(f.erst_datei)
                                       + "\", ausgewogen an Station \"" + f.zweit_station + "\", Wiegeschein \""
                                       + utf8_nach_cp1252(f.zweit_datei) + "\"");
    }
    // One signal for the whole batch, and none when no record was removed.
    if (geaendert)
        emit Hofliste_geaendert();
}

void Station::Abschlusskonflikte_melden(const std::vector<Abschlusskonflikt>& liste)
{
    // A conflict is only journalled here; tickets and yard list stay as they are. File names
    // arrive in UTF-8 and are converted for the journal, whereas the station name goes in
    // unchanged.
    for (const Abschlusskonflikt& k : liste)
        ereignis(ereignis::Abschlusskonflikt,
                 "Wiegeschein \"" + utf8_nach_cp1252(k.zweit_datei) + "\" schlie\xDF" "t den Besuch \""
                     + utf8_nach_cp1252(k.erst_datei) + "\", den die Station \"" + k.sieger_station
                     + "\" bereits mit Wiegeschein \"" + utf8_nach_cp1252(k.sieger_datei) + "\" abgeschlossen hat");
}
