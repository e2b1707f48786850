// The main window's "anmelden" and "abmelden".
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "gui/Unit_Bediener.h"
#include "operators/scrambler.h"

// Wires the login and logout buttons and redraws the main window for the login state the station
// reports. Logging in passes two checks on the password file before the operator window opens;
// logging out is handed to the station.
void TForm_Haupt::Anmeldung_verbinden()
{
    binden(ui.Button_Anmelden, &QPushButton::clicked, &TForm_Haupt::Button_AnmeldenClick);
    binden(ui.Button_abmelden, &QPushButton::clicked, &TForm_Haupt::Button_abmeldenClick);
}

void TForm_Haupt::Button_AnmeldenClick()
{
    const auto datei = p_.datei(pfad::Passworte);
    if (!datei_existiert(datei)) {
        p_.dialogs().hinweis(QStringLiteral("Datei \"Daten/Passworte.BDX\" fehlt"));
        return;
    }
    if (!Siegel_pruefen(datei)) {
        p_.dialogs().hinweis(QStringLiteral("Datei \"Passworte.BDX\" manipuliert oder beschädigt"));
        return;
    }
    p_.Form_Bediener->Zur_Anmeldung_zeigen();
}

void TForm_Haupt::Button_abmeldenClick()
{
    station.abmelden();
}

void TForm_Haupt::Anmeldung_zeigen()
{
    const bool an = station.Anmeldung().angemeldet();
    ui.Button_Anmelden->setVisible(!an);
    ui.Button_abmelden->setVisible(an);
    // The reset asks the station for rights again, so the idle buttons fit whoever is logged in
    // now; it also drops a plate entry already begun.
    Grundstellung();
    ui.Label_Bediener->setVisible(an);
    if (an)
        beschriften(ui.Label_BedName, aus_cp1252(station.Anmeldung().Bediener));
    ui.Label_BedName->setVisible(an);
}
