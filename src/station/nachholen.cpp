/*
 * Finishes at program start what the last run left half done and brings the journal into line with
 * the files. It works in three steps: the open weighing, the voids, then tickets without a journal
 * line. The steps share the set of ticket names already journalled, and the first two add what
 * they have dealt with so that the ticket scan does not write a second line. Where a journal write
 * fails, the work stays recognisable as undone and the next start can take it up again. Notices
 * for the operator are collected and shown in one dialog at the end.
 */
#include "station/nachholen.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "journal/journal.h"
#include "platform/dialogs.h"
#include "station/Ereignisbuch.h"
#include "weighing/open_recording.h"

#include "tickets/storno.h"
#include "tickets/ticket_file.h"
#include "tickets/ticket_page.h"

#include <QStringList>
#include <cmath>

namespace {

// Texts of a weighing are held in CP1252 and have to be converted before they reach a QString;
// read as UTF-8, their umlauts would be garbled.
QString text(const std::string& cp1252)
{
    return QString::fromStdString(cp1252_nach_utf8(cp1252));
}

QString art_text(bool erstwaegung)
{
    return erstwaegung ? QStringLiteral("Erstwägung") : QStringLiteral("Zweitwägung");
}

// The details of a ticket found without its line: what the ticket tells.
std::string Schein_text(const std::filesystem::path& datei, const std::string& name_utf8)
{
    const Wiegeschein s = Wiegeschein_lesen(datei);
    // Used when the ticket holds no valid weighing or leaves a field blank: the line then reads
    // scale "?", number "-" and, without a valid weighing, 0 kg.
    std::string waage = "?", nummer = "-";
    long long kg = 0;
    if (s.gueltig()) {
        const Waegung& w = s.letzte();
        if (!w.waage.empty())
            waage = w.waage;
        if (!w.nummer.empty())
            nummer = w.nummer;
        // Rounds to whole kilograms, halves away from zero: 12340.5 becomes 12341.
        kg = std::llround(w.gewicht_kg);
    }
    return "Datei \"" + utf8_nach_cp1252(name_utf8) + "\", Kennzeichen \"" + s.kennzeichen() + "\", Waage " + waage
           + ", Gewicht " + std::to_string(kg) + " kg, Nummer " + nummer + ", ohne Journaleintrag gefunden";
}

} // namespace

bool Unterbrochenes_nachholen(const std::filesystem::path& basis, Ereignisbuch& buch, Dialogs& dialogs)
{
    QStringList hinweise;
    bool geschrieben = false;
    bool hofliste = false;
    std::set<std::string> stornos_im_journal;
    // The names in this set are UTF-8 while `w->schein` is CP1252, hence the conversion before
    // each lookup and insert. A name left unconverted would miss its match as soon as it holds an
    // umlaut.
    std::set<std::string> im_journal = Scheine_im_Journal(basis / kJournalDatei, &stornos_im_journal);

    const auto offen = basis / pfad::Waegung_offen;
    if (datei_existiert(offen)) {
        const auto w = Offene_Waegung_lesen(zeilen_lesen(offen));
        bool gemeldet = false;
        if (!w) {
            // An unreadable record names no operator, so the line is written without one.
            gemeldet = buch.melden_fuer({}, ereignis::Verworfen,
                                          utf8_nach_cp1252("Daten\\Waegung_offen.txt unlesbar, nichts vervollständigt"));
            hinweise << QStringLiteral("Eine beim letzten Programmlauf unterbrochene Wägung ist nicht lesbar "
                                       "(Daten\\Waegung_offen.txt) und wurde verworfen. "
                                       "Bitte die Hofliste und die Wiegescheine prüfen.");
        } else {
            // The ticket decides what follows: with `schein_da` the weighing is entered in the
            // journal, without it the weighing is reported as dropped and has to be repeated.
            const Vollendung v = Waegung_vollenden(basis, *w);
            hofliste = hofliste || v.geaendert;
            const QString wer = QStringLiteral("\"%1\" (%2 vom %3)")
                                    .arg(text(w->kennzeichen), art_text(w->erstwaegung), text(w->stempel));
            if (v.schein_da && im_journal.count(cp1252_nach_utf8(w->schein))) {
                gemeldet = true; // journalled already: only the intent was left
            } else if (v.schein_da) {
                std::string details = Wiegung_text(v.schein, w->kennzeichen, w->waage, v.zeile, w->daten, w->live);
                if (!w->fremd_station.empty())
                    Vor_Betriebsart_einfuegen(details, Fremdabschluss_text(w->fremd_station, w->fremd_schein));
                gemeldet = buch.melden_fuer(w->bediener, ereignis::Nachgetragen, details);
                // Noted even if the journal write failed. The record of the open weighing then
                // stays and the next start writes the full line, whereas the ticket scan below
                // would add one with fewer details.
                im_journal.insert(cp1252_nach_utf8(w->schein));
                hinweise << QStringLiteral("Die Wägung von %1 wurde beim letzten Programmlauf unterbrochen und "
                                           "ist jetzt vollständig gespeichert (Wiegeschein \"%2\"). "
                                           "Bitte das Fahrzeug nicht noch einmal wiegen.")
                                .arg(wer, text(Scheinname_anzeige(w->schein)));
            } else {
                // There is no ticket to take the weight from, so the weighing line is rebuilt from
                // the recorded scale data and the weight read out of that.
                gemeldet = buch.melden_fuer(
                    w->bediener, ereignis::Verworfen,
                    utf8_nach_cp1252(w->erstwaegung ? "Erstwägung" : "Zweitwägung") + " von \"" + w->kennzeichen
                        + "\" vom " + w->stempel + ", Waage " + std::string(1, w->waage) + ", Gewicht "
                        + std::to_string(std::llround(Gewicht_aus_Waegezeile(Waegezeile(w->stempel, w->daten, w->waage))))
                        + utf8_nach_cp1252(" kg: unterbrochen, bevor der Wiegeschein gespeichert war"));
                hinweise << QStringLiteral("Die Wägung von %1 wurde beim letzten Programmlauf unterbrochen, "
                                           "bevor ihr Wiegeschein gespeichert war: sie ist nicht gespeichert. "
                                           "Bitte das Fahrzeug erneut wiegen.")
                                .arg(wer);
            }
        }
        // Without its journal line the intent stays, and the next start tries again.
        if (gemeldet)
            datei_entfernen(offen);
        geschrieben = gemeldet;
    }

    // A void stands in its file once its line is there; a crash before its
    // journal line would keep it from the store and leave its replacement
    // looking unjournalled.
    try {
        const Stornoliste stornos = Stornos_lesen(basis);
        for (const Storno& s : stornos.eintraege()) {
            if (stornos_im_journal.count(cp1252_nach_utf8(s.schein)))
                continue;
            // A failed journal write ends the loop. The remaining voids still lack their lines, so
            // the next start finds them again.
            if (!buch.melden_fuer(s.bediener, ereignis::Storno,
                                    Stornoereignis_text(s.schein, s.ersatz, s.zeit, s.grund)))
                break;
            geschrieben = true;
            if (!s.ersatz.empty())
                im_journal.insert(cp1252_nach_utf8(s.ersatz));
        }
    } catch (const DateiFehler&) {
        // unreadable: the archive says so when it reads the voids
    }

    // Tickets without their line: a power cut took the line, or an older
    // version was cut off. The store gets them with the line.
    const std::vector<std::string> ohne = Scheine_ohne_Journalzeile(basis / pfad::Wiegescheine, im_journal);
    QStringList namen;
    for (const std::string& name : ohne) {
        const auto pfad = basis / pfad::Wiegescheine / std::filesystem::u8path(name);
        std::string details;
        try {
            details = Schein_text(pfad, name);
        } catch (const DateiFehler&) {
            continue; // unreadable: the archive and --abgleich say so
        }
        // The journal line names no operator here. After a failed write the loop stops, and the
        // tickets left over are found again at the next start.
        if (!buch.melden_fuer({}, ereignis::Nachgetragen, details))
            break;
        geschrieben = true;
        // The dialog spells out at most five names; the journal lines are not subject to this
        // limit.
        if (namen.size() < 5)
            namen << QString::fromStdString(Scheinname_anzeige(name));
    }
    if (!namen.isEmpty()) {
        QString liste = QStringLiteral("\"") + namen.join(QStringLiteral("\", \"")) + QStringLiteral("\"");
        if (ohne.size() > static_cast<std::size_t>(namen.size()))
            liste += QStringLiteral(" und %1 weitere").arg(ohne.size() - static_cast<std::size_t>(namen.size()));
        hinweise << QStringLiteral("Wiegescheine ohne Journaleintrag wurden ins Journal nachgetragen: %1.").arg(liste);
    }

    // Done once after all three steps rather than after each line, and only when something was
    // reported.
    if (geschrieben)
        buch.sichern_jetzt();
    if (!hinweise.isEmpty())
        dialogs.hinweis(hinweise.join(QStringLiteral("\n\n")));
    // Only completing the open weighing can set this; voids and tickets found later do not change
    // the yard list here.
    return hofliste;
}
