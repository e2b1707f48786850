// The weighing's side of several gates: a second weighing claims its close
// in the store before its ticket is written.
#include "station/verwiegung.h"

#include "base/cp1252.h"
#include "base/text_lines.h"
#include "platform/dialogs.h"
#include "station/stationskontext.h"
#include "station/station_text.h"
#include "station/torverbund.h"
#include "store/schein_felder.h"
#include "tickets/ticket_file.h"

namespace {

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

bool Verwiegung::Abschluss_klaeren(const std::string& daten)
{
    if (!tore_.aktiv() || vorgang_.Erstwaegung_aktiv())
        return false;
    const std::string kennzeichen = Trim_beide(feldtext(Kennzeichen));
    Abschlussangaben angaben;
    // The name the ticket will get, so the claim names it before it exists.
    angaben.schein = Scheinpfad_waehlen(k_.basis, vorgang_.Waegestempel, false, feldtext(Kennzeichen));
    Abschlussauftrag auftrag;
    auftrag.zweit_datei = name_utf8(angaben.schein);
    const bool fremd = fremd_ && fremd_->kennzeichen == kennzeichen;
    if (fremd) {
        auftrag.erst_station = fremd_->station;
        auftrag.erst_datei = fremd_->datei;
        angaben.fremd_station = fremd_->station;
        angaben.fremd_schein = utf8_nach_cp1252(fremd_->datei);
    } else {
        const auto w = Waegezeile_lesen(vorgang_.Erstwaegung_Zeile);
        const auto erst_zeit = w ? Scheinzeit(*w) : std::nullopt;
        if (!erst_zeit)
            return false; // no first weighing to name: the local rules decide alone
        auftrag.kennzeichen = kennzeichen;
        auftrag.erst_zeit = *erst_zeit; // as the store keeps it, so the claim finds the ticket
    }
    const unsigned nr = ++anspruch_nr_;
    wartet_ = nr;
    emit geaendert();
    tore_.beanspruchen(auftrag, [this, nr, daten, angaben, fremd, kennzeichen](const Anspruch& a, bool erreicht) {
        if (wartet_ != nr)
            return; // the screen has moved on: nothing is written
        wartet_ = 0;
        emit geaendert();
        k_.geschuetzt([&] {
            QString grund;
            if (!erreicht) {
                // Offline a gate closes its own visits only; the claim follows later.
                if (!fremd) {
                    schreiben(daten, angaben);
                    return;
                }
                grund = QStringLiteral("Zentrale nicht erreichbar: das Fahrzeug \"%1\" der Station \"%2\" "
                                       "kann hier nicht ausgewogen werden.")
                            .arg(q(kennzeichen), q(angaben.fremd_station));
            } else {
                switch (a.ergebnis) {
                case Anspruch::gewonnen:
                    schreiben(daten, angaben);
                    return;
                case Anspruch::unbekannt:
                    if (!fremd) { // its first weighing is not delivered yet: claimed later
                        schreiben(daten, angaben);
                        return;
                    }
                    grund = QStringLiteral("Die Erstwägung von \"%1\" der Station \"%2\" ist in der Zentrale "
                                           "nicht mehr offen.")
                                .arg(q(kennzeichen), q(angaben.fremd_station));
                    break;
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
            k_.dialogs().hinweis(grund + QStringLiteral("\nEs wurde nichts gewogen und nichts gespeichert."));
            // The store said no: that vehicle cannot leave here, back to the start.
            // Unreached, the same weighing may go through once it answers.
            if (erreicht)
                Grundstellung();
            else
                Wiegen_wieder_anbieten();
            tore_.abfragen();
        });
    });
    return true;
}

