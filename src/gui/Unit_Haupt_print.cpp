// The main window's print operation and its "JA" button.
#include "journal/journal.h"
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "tickets/auftragsbuchungen.h"
#include "gui/gui_text.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "tickets/ticket_druck.h"

#include <QApplication>

void TForm_Haupt::Druck_verbinden()
{
    binden(ui.Button_Ja, &QPushButton::clicked, &TForm_Haupt::Button_JaClick);
}

void TForm_Haupt::Wiegeschein_drucken(const Wiegeschein& schein, bool wiederholen, Seitenvermerke vermerke)
{
    // The archive, or the same ticket again.
    const bool nachdruck = !wiederholen || station.verwiegung().Vorgang().Druck_wiederholen;
    // Before the dialog, so a cancelled dialog changes the question too.
    ui.Label_WKdrucken->setVisible(false);
    station.verwiegung().Druckfrage_stellen(wiederholen);

    TicketPrinter* drucker = p_.umgebung.drucker;
    if (!drucker)
        throw DruckFehler("Es ist kein Drucker eingerichtet.");
    // The main window's dialog, shown over the window that asked for the print.
    QWidget* ueber = QApplication::activeWindow();
    if (!drucker->dialog(ueber ? ueber : this))
        return;

    const QDateTime jetzt = p_.umgebung.uhr->jetzt();
    const std::string zeit = Druckzeit_Text(jetzt.date().day(), jetzt.date().month(), jetzt.date().year(),
                                            jetzt.time().hour(), jetzt.time().minute(), jetzt.time().second());
    const QImage logo = ui.Image_Logo->pixmap().toImage();
    const QSize groesse = logo.isNull() ? QSize(129, 63) : logo.size();
    // The archive's print is a copy; "Druck wiederholen" right after the
    // weighing prints the same original again, only the print time differs.
    vermerke.duplikat = !wiederholen;
    Auftrag_vermerken(vermerke, Auftragsbuchungen::lesen(p_.umgebung.basis), schein.name);
    const Wiegeschein_Seite seite =
        Wiegeschein_Seite_aus_Schein(schein, station.Anmeldung().Bediener, zeit, vermerke,
                                     station.Einstellungen().mindestlast, groesse.width(), groesse.height());
    drucker->drucken(seite, logo);
    station.ereignis(nachdruck ? ereignis::Nachdruck : ereignis::Druck, schein.kennzeichen());

    ui.Button_nein->setVisible(wiederholen);
}

void TForm_Haupt::Button_JaClick()
{
    // The ticket as it was stored, read from its file.
    Wiegeschein_drucken(Wiegeschein_lesen(station.verwiegung().Vorgang().Schein), true);
}
