// The main window's "anmelden" and "abmelden".
#include "gui/Ereignisbuch.h"
#include "journal/journal.h"
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "gui/Unit_Bediener.h"
#include "operators/scrambler.h"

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
    TForm_Bediener& bediener = *p_.Form_Bediener;
    bediener.ui.Edit_Name->setText(QStringLiteral("?"));
    bediener.Anmeldemodus = 0;
    bediener.Anmeldung_zuruecksetzen();
    fenster_zeigen(&bediener);
    // The name is typed first, over the "?".
    bediener.ui.Edit_Name->setFocus(Qt::OtherFocusReason);
    bediener.ui.Edit_Name->selectAll();
}

void TForm_Haupt::Button_abmeldenClick()
{
    p_.ereignis(ereignis::Abmeldung);
    ui.Button_Anmelden->setVisible(true);
    ui.Button_abmelden->setVisible(false);
    Rechte = "00000000";
    Grundstellung();
    ui.Label_Bediener->setVisible(false);
    ui.Label_BedName->setVisible(false);
}
