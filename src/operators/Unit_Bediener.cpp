/*
 * Leads the operator through the login in steps: type a name, look it up in the password file,
 * type the password, check it, log in. Each step shows the controls of the next, and a change to
 * an earlier field hides them again. The name lookup stores the record's password hash and rights
 * in the window; the later steps work with these and do not read the file again. The last step
 * hands the rights to the main window and closes this one.
 */
#include "operators/Unit_Bediener.h"

#include "app/Programm.h"
#include "app/Unit_Haupt.h"
#include "app/data_paths.h"
#include "app/gui_text.h"
#include "app/text_lines.h"
#include "operators/password_file.h"
#include "operators/password_hash.h"

namespace {

// Window widths: narrow for the plain login, wide when the group for new operators is shown beside
// it.
constexpr int kSchmal = 240;
constexpr int kBreit = 716;

} // namespace

template <class Sender, class Signal>
void TForm_Bediener::binden(Sender* sender, Signal signal, void (TForm_Bediener::*handler)())
{
    handler_binden(p_.dialogs(), this, sender, signal, handler);
}

TForm_Bediener::TForm_Bediener(Programm& programm) : p_(programm)
{
    ui.setupUi(this);
    // The login operations set the width before the window is shown.
    fensterrahmen(this, QRect(29, 22, 719, 384), QColor("yellow"), false);
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(16);
    setFont(schrift);
    // Names are scrambled as they stand and must stay short enough for that.
    for (QLineEdit* e : {ui.Edit_Name, ui.Edit_nName})
        e->setMaxLength(static_cast<int>(kMaxNamenLaenge));
    for (QLineEdit* e : {ui.Edit_Passw, ui.Edit_PasswWied, ui.Edit_nPassw, ui.Edit_nPasswWied}) {
        e->setMaxLength(static_cast<int>(kMaxPasswortLaenge));
        e->setEchoMode(QLineEdit::Password);
    }
    startsichtbarkeit_festlegen(this);

    binden(ui.Edit_Name, &QLineEdit::textChanged, &TForm_Bediener::Edit_NameChange);
    binden(ui.Button_PrName, &QPushButton::clicked, &TForm_Bediener::Button_PrNameClick);
    binden(ui.Edit_Passw, &QLineEdit::textChanged, &TForm_Bediener::Edit_PasswChange);
    binden(ui.Button_PrPassw, &QPushButton::clicked, &TForm_Bediener::Button_PrPasswClick);
    binden(ui.Button_anmeld, &QPushButton::clicked, &TForm_Bediener::Button_anmeldClick);
}

// Back to the first step: whatever belongs to a looked-up name disappears, because it no longer
// fits the name in the field.
void TForm_Bediener::Anmeldung_zuruecksetzen()
{
    ui.Edit_nName->clear();
    Anmeldemodus = 0;
    // The length is taken before trimming, so two blanks are enough to show the button.
    ui.Button_PrName->setVisible(ui.Edit_Name->text().size() >= 2);
    verbergen({ui.Label_Passw, ui.Edit_Passw, ui.Button_PrPassw, ui.Label_PasswWied, ui.Edit_PasswWied,
               ui.Button_PrPasswWied, ui.Button_loesch, ui.Button_anmeld, ui.Label_PWungleich, ui.Button_neuesPW,
               ui.GroupBox_neuerBed, ui.Label_nName, ui.Edit_nName});
    resize(kSchmal, height());
}

void TForm_Bediener::Edit_NameChange()
{
    Anmeldung_zuruecksetzen();
}

void TForm_Bediener::Button_PrNameClick()
{
    ui.Button_PrName->setVisible(false);
    const std::string name = Trim_beide(nach_cp1252(ui.Edit_Name->text()));
    // Written back before the lookup: a changed text fires textChanged, bound to Edit_NameChange,
    // which hides the password controls. They must be shown after that.
    ui.Edit_Name->setText(aus_cp1252(name));
    const auto datei = p_.datei(pfad::Passworte);
    if (datei_existiert(datei)) {
        beschriften(ui.Label_Passw, QStringLiteral("Passwort:"));
        ui.Edit_Passw->clear();
        const auto satz = Bediener_suchen(zeilen_lesen(datei), name);
        if (satz) {
            ui.Edit_Passw->setVisible(true);
            // Kept for Button_PrPasswClick and Button_anmeldClick; the hash is compared there, not
            // here.
            GespeichertesPasswort = satz->passwort;
            GespeicherteRechte = satz->rechte;
        } else {
            // The label doubles as the message, and the password field stays hidden, so the login
            // goes no further.
            beschriften(ui.Label_Passw, QStringLiteral("unbekannt"));
        }
    } else {
        beschriften(ui.Label_Passw, QStringLiteral("Datei fehlt"));
    }
    ui.Label_Passw->setVisible(true);
}

void TForm_Bediener::Edit_PasswChange()
{
    if (Anmeldemodus == 0) {
        ui.Button_PrPassw->setVisible(ui.Edit_Passw->text().size() >= 2);
        ui.Label_PasswWied->setVisible(false);
        ui.Button_PrPasswWied->setVisible(false);
    }
    // A password edited after its check takes the login button away again, so it has to be checked
    // once more.
    verbergen({ui.Label_PWungleich, ui.Button_loesch, ui.Button_anmeld, ui.Button_neuesPW});
}

void TForm_Bediener::Button_PrPasswClick()
{
    ui.Button_PrPassw->setVisible(false);
    // The typed password is taken exactly as typed, blanks included.
    if (!Passwort_pruefen(GespeichertesPasswort, nach_cp1252(ui.Edit_Passw->text()))) {
        beschriften(ui.Label_PasswWied, QStringLiteral("falsches Passwort"));
        ui.Label_PasswWied->setVisible(true);
        return;
    }
    // Right 1 is the first character: "10000000" opens the wide window, "01111111" keeps it
    // narrow.
    if (Recht(GespeicherteRechte, 1)) {
        resize(kBreit, height());
        ui.GroupBox_neuerBed->setVisible(true);
    } else {
        resize(kSchmal, height());
    }
    ui.Button_loesch->setText(QStringLiteral("löschen"));
    zeigen({ui.Button_anmeld, ui.Button_loesch, ui.Button_neuesPW, ui.Label_nName, ui.Edit_nName});
}

void TForm_Bediener::Button_anmeldClick()
{
    TForm_Haupt& haupt = *p_.Form_Haupt;
    haupt.Rechte = GespeicherteRechte;
    haupt.ui.Button_Anmelden->setVisible(false);
    haupt.ui.Button_abmelden->setVisible(true);
    haupt.Grundstellung();
    haupt.ui.Label_Bediener->setVisible(true);
    beschriften(haupt.ui.Label_BedName, ui.Edit_Name->text());
    haupt.ui.Label_BedName->setVisible(true);
    close();
}
