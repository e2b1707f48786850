// The plate check, the plate register update and the recording of a weighing.
#include "gui/Ereignisbuch.h"
#include "journal/journal.h"
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "base/text_lines.h"
#include "platform/clock.h"
#include "gui/Unit_Hoflist.h"
#include "weighing/plate_register.h"
#include "weighing/recording.h"
#include "weighing/yard_list.h"
#include "scale/terminal_protocol.h"

namespace {

const QString kUnbekannt = QStringLiteral("- unbekannt -");
const QString kFahrt = QStringLiteral("Fahrt von  nach ");

// The plate goes into the ticket file's name: "yyyy.mm.dd hh-mm (k) " (21
// bytes), the plate and ".txt". A file name holds 255 bytes of UTF-8; a
// Windows-1252 character takes at most 3 of them, and room is left for a
// suffix that tells tickets of the same name apart.
constexpr int kMaxKennzeichen = 60;
constexpr std::size_t kMaxDateiname = 255;
constexpr std::size_t kNamensreserve = 16;
constexpr int kMinKennzeichen = 3;

bool Scheinname_passt(const std::string& kennzeichen)
{
    const std::string name = Wiegeschein_Name("00.00.0000 00:00", '1', kennzeichen);
    return cp1252_nach_utf8(name).size() + kNamensreserve <= kMaxDateiname;
}

} // namespace

void TForm_Haupt::Waegung_verbinden()
{
    binden(ui.Button_KennzP, &QPushButton::clicked, &TForm_Haupt::Button_KennzPClick);
    // No completion: a plate is taken only when typed or chosen in full.
    ui.ComboBox_KennZ->setCompleter(nullptr);
    binden(ui.ComboBox_KennZ, &QComboBox::editTextChanged, &TForm_Haupt::ComboBox_KennZChange);
    binden(ui.ComboBox_KennZ, &QComboBox::activated, &TForm_Haupt::ComboBox_KennZSelect);
    ui.Edit_Kennzeichen->setMaxLength(kMaxKennzeichen);
    binden(ui.Button_wiegen, &QPushButton::clicked, &TForm_Haupt::Button_wiegenClick);
}

std::string TForm_Haupt::feldtext(const QLineEdit* feld)
{
    return ohne_Steuerzeichen(nach_cp1252(feld->text()));
}

std::array<QLineEdit*, 4> TForm_Haupt::Detailfelder() const
{
    return {ui.Edit_Halter, ui.Edit_Kunde, ui.Edit_Material, ui.Edit_Zusatz};
}

void TForm_Haupt::Detailfelder_freigeben(bool frei)
{
    for (QLineEdit* e : Detailfelder())
        e->setEnabled(frei);
}

std::string TForm_Haupt::Kennzeichen_trimmen()
{
    const std::string kennzeichen = Trim_beide(feldtext(ui.Edit_Kennzeichen));
    ui.Edit_Kennzeichen->setText(aus_cp1252(kennzeichen));
    return kennzeichen;
}

void TForm_Haupt::Kennzeichen_pruefen()
{
    // "?" in place of such a character would make it another vehicle's plate.
    if (const QString m = nicht_speicherbar(ui.Edit_Kennzeichen->text(), QStringLiteral("im Kennzeichen"));
        !m.isEmpty()) {
        p_.dialogs().hinweis(m);
        return;
    }
    const std::string kennzeichen = Kennzeichen_trimmen();
    const auto register_datei = p_.datei(pfad::Kennzeichen);
    if (!datei_existiert(register_datei)) {
        p_.dialogs().bestaetigung(QStringLiteral("Datei \"Daten\\Kennzeichen.txt\" nicht vorhanden!"));
    } else if (const auto werte = Register_suchen(zeilen_lesen(register_datei), kennzeichen)) {
        const auto felder = Detailfelder();
        for (std::size_t i = 0; i < werte->size(); ++i)
            felder[i]->setText(aus_cp1252((*werte)[i]));
    } else {
        ui.Edit_Halter->setText(kUnbekannt);
        ui.Edit_Kunde->setText(kUnbekannt);
        ui.Edit_Material->setText(kUnbekannt);
        ui.Edit_Zusatz->setText(kFahrt);
    }

    zeigen({ui.Label_Halter, ui.Edit_Halter, ui.Button_HalterW, ui.Label_Kunde, ui.Edit_Kunde, ui.Button_KundeW,
            ui.Label_Material, ui.Edit_Material, ui.Label_Zusatz, ui.Edit_Zusatz, ui.Button_MatW});
    ui.Button_KennzP->setVisible(false);
    zeigen({ui.Button_wiegen, ui.Label_IstGew});

    const auto hofliste = p_.datei(pfad::Hofliste);
    std::optional<std::string> erste;
    if (datei_existiert(hofliste))
        erste = Hofliste_Erstwaegung(zeilen_lesen(hofliste), kennzeichen);
    if (erste) {
        ui.Panel_Waegung->setVisible(true);
        if (Erstwaegung_aktiv())
            ui.Label_imWerk->setVisible(true);
        beschriften(ui.Label_EW_Dat_Gew, aus_cp1252(*erste));
    } else {
        // A first-weighing line of another vehicle must not stay behind for this one.
        beschriften(ui.Label_EW_Dat_Gew, QString());
    }

    Detailfelder_freigeben(true);
}

void TForm_Haupt::Button_KennzPClick()
{
    Kennzeichen_pruefen();
}

void TForm_Haupt::ComboBox_KennZChange()
{
    const QString text = ui.ComboBox_KennZ->currentText();
    if (text.size() <= 2)
        return;
    if (ui.ComboBox_KennZ->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        ui.Edit_Kennzeichen->setText(text);
        Kennzeichen_pruefen();
    }
    Detailfelder_freigeben(true);
}

void TForm_Haupt::ComboBox_KennZSelect()
{
    // Typing takes a plate of three or more characters only; a shorter one
    // that stands in the yard list is taken when it is chosen from the list.
    const QString text = ui.ComboBox_KennZ->currentText();
    if (text.size() > 2 || text.isEmpty())
        return; // the change handler has taken it
    if (ui.ComboBox_KennZ->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return;
    ui.Edit_Kennzeichen->setText(text);
    Kennzeichen_pruefen();
    Detailfelder_freigeben(true);
}

bool TForm_Haupt::Waegung_zulaessig()
{
    const std::string kennzeichen = Trim_beide(feldtext(ui.Edit_Kennzeichen));
    QString grund;
    if (Erstwaegung_aktiv()) {
        if (kennzeichen.size() < static_cast<std::size_t>(kMinKennzeichen))
            grund = QStringLiteral("Das Kennzeichen muss mindestens %1 Zeichen haben "
                                   "(Leerzeichen am Anfang und am Ende zählen nicht).")
                        .arg(kMinKennzeichen);
    } else {
        // Only a vehicle inside can leave: its first weighing gives the net weight.
        const auto hofliste = p_.datei(pfad::Hofliste);
        const bool drin = !kennzeichen.empty() && datei_existiert(hofliste)
                          && Hofliste_Erstwaegung(zeilen_lesen(hofliste), kennzeichen).has_value();
        if (!drin)
            grund = QStringLiteral("Das Fahrzeug \"%1\" steht nicht in der Hofliste.").arg(aus_cp1252(kennzeichen));
    }
    const std::pair<QLineEdit*, const char*> felder[] = {
        {ui.Edit_Kennzeichen, "im Kennzeichen"}, {ui.Edit_Halter, "bei Spedition/Halter"},
        {ui.Edit_Kunde, "beim Kunden"},          {ui.Edit_Material, "beim Material"},
        {ui.Edit_Zusatz, "im Zusatz"}};
    for (const auto& [feld, wo] : felder)
        if (grund.isEmpty()) {
            grund = nicht_speicherbar(feld->text(), QString::fromUtf8(wo));
            if (!grund.isEmpty()) {
                p_.dialogs().hinweis(grund);
                return false;
            }
        }
    if (grund.isEmpty() && !Scheinname_passt(kennzeichen))
        grund = QStringLiteral("Das Kennzeichen ist zu lang für den Namen des Wiegescheins.");
    if (grund.isEmpty())
        return true;
    p_.dialogs().hinweis(grund + QStringLiteral("\nEs wurde nichts gewogen und nichts gespeichert."));
    return false;
}

void TForm_Haupt::Kennzeichen_eintragen(Aufzeichnung& a)
{
    // "wiegen" has offered to create a missing register; without it the
    // weighing goes on without a register update.
    const auto datei = p_.datei(pfad::Kennzeichen);
    if (!datei_existiert(datei))
        return;
    Registerwerte werte;
    const auto felder = Detailfelder();
    for (std::size_t i = 0; i < werte.size(); ++i)
        werte[i] = feldtext(felder[i]);
    a.kennzeichen = datei;
    a.kennzeichen_alt = zeilen_lesen(datei);
    a.kennzeichen_neu = Register_eintragen(a.kennzeichen_alt, feldtext(ui.Edit_Kennzeichen), werte);
}

void TForm_Haupt::Button_wiegenClick()
{
    if (!Waegung_zulaessig())
        return;
    const QDateTime jetzt = p_.umgebung.uhr->jetzt();
    Waegestempel = Waegestempel_bilden(jetzt.date().day(), jetzt.date().month(), jetzt.date().year(),
                                       jetzt.time().hour(), jetzt.time().minute());
    const std::string kennzeichen = Kennzeichen_trimmen();
    // Both questions come before anything is recorded: the recording is one
    // step and, in live operation, runs later inside the poll.
    const auto register_datei = p_.datei(pfad::Kennzeichen);
    if (!datei_existiert(register_datei)
        && p_.dialogs().frage(
            QStringLiteral("Datei \"Daten\\Kennzeichen.txt\" nicht vorhanden! Neue Datei anlagen?")))
        zeilen_schreiben(register_datei, {});
    const auto hofliste = p_.datei(pfad::Hofliste);
    if (Erstwaegung_aktiv() && !datei_existiert(hofliste)
        && p_.dialogs().frage(QStringLiteral("Datei \"Daten\\Hofliste.txt\" nicht vorhanden! Neue Datei anlagen?")))
        zeilen_schreiben(hofliste, {});

    ui.Button_wiegen->setVisible(false);
    Detailfelder_freigeben(false);
    verbergen({ui.Button_HalterW, ui.Button_KundeW, ui.Button_MatW});
    if (Simulation) {
        Waegung_speichern(nach_cp1252(ui.Label_IstGew->text()));
    } else {
        Kommando = "ABS" + Waegestempel;
        Auftrag = Speicherauftrag{kennzeichen, Erstwaegung_aktiv(), Waegestempel};
        Auftrag_zuletzt = kennzeichen;
    }
}

void TForm_Haupt::Wiegen_wieder_anbieten()
{
    verbergen({ui.Button_Ja, ui.Button_nein, ui.Label_WKdrucken, ui.Label_WKdru_2, ui.Label_ZW, ui.Label_ZW_Dat_Gew,
               ui.Label_Netto, ui.Label_NettoGew});
    zeigen({ui.Button_wiegen, ui.Button_HalterW, ui.Button_KundeW, ui.Button_MatW});
    Detailfelder_freigeben(true);
}

void TForm_Haupt::Waegung_speichern(const std::string& daten)
{
    const auto hofliste = p_.datei(pfad::Hofliste);
    if (!datei_existiert(hofliste)) {
        Wiegen_wieder_anbieten();
        return;
    }
    // In live operation the screen may have changed since "wiegen".
    if (!Waegung_zulaessig()) {
        Wiegen_wieder_anbieten();
        return;
    }
    if (const auto mangel = Waegedaten_pruefen(daten, !Simulation); mangel != Waegedatenfehler::keiner) {
        p_.dialogs().hinweis(QStringLiteral("Wägung nicht gespeichert: %1\nBitte erneut wiegen.")
                                 .arg(Waegedaten_Mangeltext(mangel, daten)));
        Wiegen_wieder_anbieten();
        return;
    }

    const bool erst = Erstwaegung_aktiv();
    const std::string kennzeichen = feldtext(ui.Edit_Kennzeichen);
    const std::string zeile = Waegezeile(Waegestempel, daten, AktiveWaage);
    std::string ew = nach_cp1252(ui.Label_EW_Dat_Gew->text());
    std::string netto;
    Aufzeichnung a;
    std::filesystem::path gespeichert;
    try {
        Zeilen hof = zeilen_lesen(hofliste);
        a.hofliste = hofliste;
        if (erst) {
            a.hofliste_anhaengen = Hofliste_Eintrag(kennzeichen, zeile);
            hof.insert(hof.end(), a.hofliste_anhaengen.begin(), a.hofliste_anhaengen.end());
        } else {
            // The vehicle leaves the yard list: every record of its plate goes.
            a.hofliste_neu = Hofliste_ohne(hof, kennzeichen);
        }
        if (const auto erste = Hofliste_Erstwaegung(hof, kennzeichen))
            ew = *erste;
        if (!erst)
            netto = Netto_Text(ew, zeile);
        a.schein_zeilen = {kennzeichen, feldtext(ui.Edit_Halter), feldtext(ui.Edit_Kunde), feldtext(ui.Edit_Material),
                           feldtext(ui.Edit_Zusatz), ew};
        if (!erst)
            a.schein_zeilen.push_back(zeile);
        const std::string name = Wiegeschein_Name(Waegestempel, erst ? '1' : '2', kennzeichen);
        a.schein = p_.datei(pfad::Wiegescheine) / std::filesystem::u8path(cp1252_nach_utf8(name));
        Kennzeichen_eintragen(a);
        gespeichert = Waegung_aufzeichnen(a);
    } catch (const std::exception& e) {
        p_.dialogs().fehler(QString::fromUtf8(e.what()) + QStringLiteral("\nDie Wägung wurde nicht gespeichert."));
        Wiegen_wieder_anbieten();
        return;
    }

    // Stored: now the screen shows it and offers the print.
    if (erst)
        ui.Button_nein->setVisible(true);
    ui.Label_WKdrucken->setVisible(true);
    ui.Button_wiegen->setVisible(false);
    ui.Button_Ja->setVisible(true);
    ui.Panel_Waegung->setVisible(true);
    beschriften(ui.Label_EW_Dat_Gew, aus_cp1252(ew));
    if (!erst) {
        ui.Label_ZW->setVisible(true);
        beschriften(ui.Label_ZW_Dat_Gew, aus_cp1252(zeile));
        ui.Label_ZW_Dat_Gew->setVisible(true);
        ui.Label_Netto->setVisible(true);
        beschriften(ui.Label_NettoGew, aus_cp1252(netto));
        ui.Label_NettoGew->setVisible(true);
    }
    p_.ereignis(erst ? ereignis::Erstwiegung : ereignis::Zweitwiegung,
                Wiegung_text(gespeichert, kennzeichen, AktiveWaage, zeile, daten, !Simulation));
    beschriften(ui.Label_IstGew, aus_cp1252(daten.substr(0, 10)));
    p_.Form_Hoflist->Liste_aktualisieren();
}
