// The main window's print operation and its "JA" button.
#include "journal/journal.h"
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "tickets/mindestlast.h"
#include "tickets/ticket_page.h"

#include <QApplication>

void TForm_Haupt::Druck_verbinden()
{
    binden(ui.Button_Ja, &QPushButton::clicked, &TForm_Haupt::Button_JaClick);
}

void TForm_Haupt::Wiegeschein_drucken(const QString& kennzeichen, const QString& halter, const QString& kunde,
                                      const QString& material, const QString& erstwaegung,
                                      const QString& zweitwaegung, const QString& netto, const QString& zusatz,
                                      bool wiederholen, bool zweitwaegung_zeigen, Seitenvermerke vermerke)
{
    // The archive, or the same ticket again.
    const bool nachdruck = !wiederholen || station.Vorgang.Druck_wiederholen;
    // Before the dialog, so a cancelled dialog changes the question too.
    ui.Label_WKdrucken->setVisible(false);
    station.Druckfrage_stellen(wiederholen);

    TicketPrinter* drucker = p_.umgebung.drucker;
    if (!drucker)
        throw DruckFehler("Es ist kein Drucker eingerichtet.");
    // The main window's dialog, shown over the window that asked for the print.
    QWidget* ueber = QApplication::activeWindow();
    if (!drucker->dialog(ueber ? ueber : this))
        return;

    Wiegeschein_Daten d;
    d.kennzeichen = nach_cp1252(kennzeichen);
    d.halter = nach_cp1252(halter);
    d.kunde = nach_cp1252(kunde);
    d.material = nach_cp1252(material);
    d.erstwaegung = nach_cp1252(erstwaegung);
    d.zweitwaegung = nach_cp1252(zweitwaegung);
    d.netto = nach_cp1252(netto);
    d.zusatz = nach_cp1252(zusatz);
    d.mit_zweitwaegung = zweitwaegung_zeigen;
    if (zweitwaegung_zeigen)
        d.unter_mindestlast = Unter_Mindestlast(
            Wiegeschein_aus_Zeilen({d.kennzeichen, d.halter, d.kunde, d.material, d.zusatz, d.erstwaegung, d.zweitwaegung}),
            station.Einstellungen.mindestlast);
    const QDateTime jetzt = p_.umgebung.uhr->jetzt();
    const std::string zeit = Druckzeit_Text(jetzt.date().day(), jetzt.date().month(), jetzt.date().year(),
                                            jetzt.time().hour(), jetzt.time().minute(), jetzt.time().second());
    const QImage logo = ui.Image_Logo->pixmap().toImage();
    const QSize groesse = logo.isNull() ? QSize(129, 63) : logo.size();
    Wiegeschein_Seite seite =
        Wiegeschein_Seite_bilden(d, station.Anmeldung.Bediener, zeit, groesse.width(), groesse.height());
    // The archive's print is a copy; "Druck wiederholen" right after the
    // weighing prints the same original again, only the print time differs.
    vermerke.duplikat = !wiederholen;
    Vermerke_anbringen(seite, vermerke);
    drucker->drucken(seite, logo);
    station.ereignis(nachdruck ? ereignis::Nachdruck : ereignis::Druck, d.kennzeichen);

    ui.Button_nein->setVisible(wiederholen);
}

void TForm_Haupt::Button_JaClick()
{
    const Waegevorgang& v = station.Vorgang;
    Wiegeschein_drucken(ui.Edit_Kennzeichen->text(), ui.Edit_Halter->text(), ui.Edit_Kunde->text(),
                        ui.Edit_Material->text(), aus_cp1252(v.Erstwaegung_Zeile), aus_cp1252(v.Zweitwaegung_Zeile),
                        aus_cp1252(v.Netto), ui.Edit_Zusatz->text(), true, v.Zweitwaegung_gezeigt);
}
