/*
 * Runs the login window and the edits of the password file made from it: a new password, deleting
 * the checked operator, adding another. The name check loads the stored password and rights into
 * two members; the password check works on these and then uncovers the next buttons, plus the
 * group for new operators when the rights allow it. Progress lives in the visibility of the
 * widgets and in Anmeldemodus, and the change handlers take back later steps when an earlier entry
 * changes. File edits read the file afresh, replace it as a whole and are then journalled under
 * the checked name.
 */
#include "gui/Unit_Bediener.h"

#include "gui/Programm.h"
#include "station/Ereignisbuch.h"
#include "station/station.h"
#include "journal/journal.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "base/text_lines.h"
#include "operators/password_file.h"
#include "operators/password_hash.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Outer window widths in pixels: kSchmal for the login alone, kBreit once the group for new
// operators is shown beside it.
constexpr int kSchmal = 240;
constexpr int kBreit = 716;

} // namespace

// The handlers take no arguments, so the text or checked state a signal carries is dropped and
// they read the widgets themselves.
template <class Sender, class Signal>
void TForm_Bediener::binden(Sender* sender, Signal signal, void (TForm_Bediener::*handler)())
{
    handler_binden(p_.dialogs(), this, sender, signal, handler);
}

// Needs the station to exist already, because binden asks p_.dialogs(), which goes through it.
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
    // Under a parent with a style sheet of its own, Qt takes the password
    // character only from the parent's sheet, and only when that sheet is set
    // anew: without this the group's edits show dots instead of "X".
    const QString gruppenblatt =
        ui.GroupBox_neuerBed->styleSheet() + QStringLiteral(" QLineEdit { lineedit-password-character: 88; }");
    ui.GroupBox_neuerBed->setStyleSheet(QString());
    ui.GroupBox_neuerBed->setStyleSheet(gruppenblatt);
    startsichtbarkeit_festlegen(this);
    // The label's own colour would hide that it is disabled after the overwrite question.
    QString erlaubt = ui.Label_erlaubt->styleSheet();
    // A bare declaration list cannot stand next to a rule with a selector, so it is wrapped first:
    // "color: red" becomes "QLabel { color: red }", and the disabled rule can follow.
    if (!erlaubt.contains(u'{'))
        erlaubt = QStringLiteral("QLabel { %1 }").arg(erlaubt);
    ui.Label_erlaubt->setStyleSheet(erlaubt + QStringLiteral(" QLabel:disabled { color: gray; }"));

    // textChanged also fires for setText and clear called from code, at once, but not when the
    // text stays the same. The order of the steps in the handlers below depends on both.
    binden(ui.Edit_Name, &QLineEdit::textChanged, &TForm_Bediener::Edit_NameChange);
    binden(ui.Button_PrName, &QPushButton::clicked, &TForm_Bediener::Button_PrNameClick);
    binden(ui.Edit_Passw, &QLineEdit::textChanged, &TForm_Bediener::Edit_PasswChange);
    binden(ui.Button_PrPassw, &QPushButton::clicked, &TForm_Bediener::Button_PrPasswClick);
    binden(ui.Button_anmeld, &QPushButton::clicked, &TForm_Bediener::Button_anmeldClick);

    binden(ui.Button_neuesPW, &QPushButton::clicked, &TForm_Bediener::Button_neuesPWClick);
    binden(ui.Edit_PasswWied, &QLineEdit::textChanged, &TForm_Bediener::Edit_PasswWiedChange);
    binden(ui.Button_PrPasswWied, &QPushButton::clicked, &TForm_Bediener::Button_PrPasswWiedClick);
    binden(ui.Button_loesch, &QPushButton::clicked, &TForm_Bediener::Button_loeschClick);
    binden(ui.Edit_nName, &QLineEdit::textChanged, &TForm_Bediener::Edit_nNameChange);
    binden(ui.Button_nPrName, &QPushButton::clicked, &TForm_Bediener::Button_nPrNameClick);
    binden(ui.Edit_nPassw, &QLineEdit::textChanged, &TForm_Bediener::Edit_nPasswChange);
    binden(ui.Edit_nPasswWied, &QLineEdit::textChanged, &TForm_Bediener::Edit_nPasswWiedChange);
    binden(ui.Button_nPrPasswWied, &QPushButton::clicked, &TForm_Bediener::Button_nPrPasswWiedClick);
    binden(ui.Button_nspeichern, &QPushButton::clicked, &TForm_Bediener::Button_nspeichernClick);

    // Keyboard only: Return goes on to the next step, a focused button takes
    // Return too, and no typed blank can tick a right.
    for (QLineEdit* e : {ui.Edit_Name, ui.Edit_Passw, ui.Edit_PasswWied, ui.Edit_nName, ui.Edit_nPassw,
                         ui.Edit_nPasswWied})
        connect(e, &QLineEdit::returnPressed, this, [this, e] { Eingabe_weiter(e); });
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(true);
}

// Gives the focus to the first candidate that is visible and enabled; later ones are fallbacks. If
// none qualifies, the focus stays where it is.
void TForm_Bediener::Fokus(std::initializer_list<QWidget*> kandidaten)
{
    for (QWidget* w : kandidaten)
        if (sichtbar(w) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            // With the old text selected, the next typing replaces it.
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->selectAll();
            return;
        }
}

void TForm_Bediener::Eingabe_weiter(QLineEdit* feld)
{
    // Return clicks a button under the same conditions as the mouse, so the length limits set by
    // the change handlers hold here too: a name of one character leaves Button_PrName hidden and
    // Return does nothing.
    const auto druecken = [](QPushButton* b) {
        if (sichtbar(b) && b->isEnabled())
            b->click();
    };
    // Edit_Passw serves two purposes: at login Return checks the password, while a new password
    // still has to be repeated, so Return moves on to the second field.
    if (feld == ui.Edit_Name)
        druecken(ui.Button_PrName);
    else if (feld == ui.Edit_Passw && Anmeldemodus == 0)
        druecken(ui.Button_PrPassw);
    else if (feld == ui.Edit_Passw)
        Fokus({ui.Edit_PasswWied});
    else if (feld == ui.Edit_PasswWied)
        druecken(ui.Button_PrPasswWied);
    else if (feld == ui.Edit_nName)
        druecken(ui.Button_nPrName);
    else if (feld == ui.Edit_nPassw)
        Fokus({ui.Edit_nPasswWied});
    else if (feld == ui.Edit_nPasswWied)
        druecken(ui.Button_nPrPasswWied);
}

// Goes back to the state before the name check. The loaded password and rights stay in their
// members, but the buttons that use them are hidden until the checks have run again.
void TForm_Bediener::Anmeldung_zuruecksetzen()
{
    // Clearing a filled field runs Edit_nNameChange, which empties and hides the password steps of
    // the new-operator group as well.
    ui.Edit_nName->clear();
    Anmeldemodus = 0;
    // The check is offered from two characters on; the "?" placed by Zur_Anmeldung_zeigen has one,
    // so the button starts hidden.
    ui.Button_PrName->setVisible(ui.Edit_Name->text().size() >= 2);
    verbergen({ui.Label_Passw, ui.Edit_Passw, ui.Button_PrPassw, ui.Label_PasswWied, ui.Edit_PasswWied,
               ui.Button_PrPasswWied, ui.Button_loesch, ui.Button_anmeld, ui.Label_PWungleich, ui.Button_neuesPW,
               ui.GroupBox_neuerBed, ui.Label_nName, ui.Edit_nName});
    aussenbreite_setzen(this, kSchmal);
}

void TForm_Bediener::Zur_Anmeldung_zeigen()
{
    ui.Edit_Name->setText(QStringLiteral("?"));
    Anmeldemodus = 0;
    // Called explicitly because setText fires nothing when the field already holds "?", and the
    // window would then reopen in its last state.
    Anmeldung_zuruecksetzen();
    fenster_zeigen(this);
    // The name is typed first, over the "?".
    ui.Edit_Name->setFocus(Qt::OtherFocusReason);
    ui.Edit_Name->selectAll();
}

void TForm_Bediener::Edit_NameChange()
{
    Anmeldung_zuruecksetzen();
}

void TForm_Bediener::Button_PrNameClick()
{
    ui.Button_PrName->setVisible(false);
    const std::string name = Trim_beide(nach_cp1252(ui.Edit_Name->text()));
    // If trimming changes the text, Edit_NameChange resets the window at this point, so everything
    // that is to be shown must come afterwards.
    ui.Edit_Name->setText(aus_cp1252(name));
    const auto datei = p_.datei(pfad::Passworte);
    if (datei_existiert(datei)) {
        // The label doubles as the result of the name check and may still read "unbekannt" or
        // "Datei fehlt" from an earlier one.
        beschriften(ui.Label_Passw, QStringLiteral("Passwort:"));
        ui.Edit_Passw->clear();
        const auto satz = Bediener_suchen(zeilen_lesen(datei), name);
        if (satz) {
            ui.Edit_Passw->setVisible(true);
            // The password check, the login and the storing of a new password use these two values
            // without looking the record up again.
            GespeichertesPasswort = satz->passwort;
            GespeicherteRechte = satz->rechte;
        } else {
            beschriften(ui.Label_Passw, QStringLiteral("unbekannt"));
            p_.station->ereignis(ereignis::Anmeldung_fehlgeschlagen, Ereignis_text("unbekannter Name", name));
        }
    } else {
        beschriften(ui.Label_Passw, QStringLiteral("Datei fehlt"));
    }
    ui.Label_Passw->setVisible(true);
    // The password must never be typed into the name field.
    Fokus({ui.Edit_Passw, ui.Edit_Name});
}

void TForm_Bediener::Edit_PasswChange()
{
    if (Anmeldemodus == 0) {
        ui.Button_PrPassw->setVisible(ui.Edit_Passw->text().size() >= 2);
        // At login this label carries the message "falsches Passwort", which goes away as soon as
        // the password is edited.
        ui.Label_PasswWied->setVisible(false);
        ui.Button_PrPasswWied->setVisible(false);
    } else {
        // Puts the wording back, since a failed login may have left its message in the label.
        beschriften(ui.Label_PasswWied, QStringLiteral("Passwort wiederholen:"));
        const bool lang_genug = ui.Edit_Passw->text().size() >= 2;
        for (QWidget* w : {static_cast<QWidget*>(ui.Label_PasswWied), static_cast<QWidget*>(ui.Edit_PasswWied),
                           static_cast<QWidget*>(ui.Button_PrPasswWied)})
            w->setVisible(lang_genug);
    }
    // These rest on a check of the former text, so a changed password has to be checked or
    // repeated again.
    verbergen({ui.Label_PWungleich, ui.Button_loesch, ui.Button_anmeld, ui.Button_neuesPW});
}

void TForm_Bediener::Button_PrPasswClick()
{
    ui.Button_PrPassw->setVisible(false);
    // The typed password is taken exactly as typed, blanks included.
    if (!Passwort_pruefen(GespeichertesPasswort, nach_cp1252(ui.Edit_Passw->text()))) {
        beschriften(ui.Label_PasswWied, QStringLiteral("falsches Passwort"));
        ui.Label_PasswWied->setVisible(true);
        p_.station->ereignis(ereignis::Anmeldung_fehlgeschlagen, Ereignis_text("falsches Passwort", nach_cp1252(ui.Edit_Name->text())));
        // Fokus selects the rejected password; typing over it removes the message and brings the
        // check button back from the second character on.
        Fokus({ui.Edit_Passw});
        return;
    }
    if (erlaubt(GespeicherteRechte, Berechtigung::Bediener_anlegen)) {
        aussenbreite_setzen(this, kBreit);
        ui.GroupBox_neuerBed->setVisible(true);
    } else {
        aussenbreite_setzen(this, kSchmal);
    }
    // The button may still read "speichern" from an earlier password change.
    ui.Button_loesch->setText(QStringLiteral("löschen"));
    zeigen({ui.Button_anmeld, ui.Button_loesch, ui.Button_neuesPW, ui.Label_nName, ui.Edit_nName});
    Fokus({ui.Button_anmeld});
}

void TForm_Bediener::Button_anmeldClick()
{
    // The rights are those read at the name check. The button appears after a passed password
    // check or after storing a new password, and a changed name hides it.
    p_.station->anmelden(nach_cp1252(ui.Edit_Name->text()), GespeicherteRechte);
    close();
}

// ---------------------------------------------------------------- own record

void TForm_Bediener::Button_neuesPWClick()
{
    // Set before the fields are cleared, because clear() runs Edit_PasswChange, which branches on
    // it. That handler and Eingabe_weiter treat anything but 0 as a password change, while
    // Button_loeschClick tests for 2.
    Anmeldemodus = 2;
    ui.Edit_Passw->clear();
    ui.Edit_PasswWied->clear();
    // Must follow the clearing: emptying a filled Edit_PasswWied runs its change handler, which
    // shows Button_PrPasswWied.
    verbergen({ui.Label_PasswWied, ui.Edit_PasswWied, ui.Button_loesch, ui.Button_anmeld, ui.Button_PrPasswWied,
               ui.Button_neuesPW});
    Fokus({ui.Edit_Passw});
}

void TForm_Bediener::Edit_PasswWiedChange()
{
    ui.Button_PrPasswWied->setVisible(true);
    ui.Label_PWungleich->setVisible(false);
}

void TForm_Bediener::Button_PrPasswWiedClick()
{
    verbergen({ui.Label_PWungleich, ui.Button_loesch, ui.Button_anmeld, ui.Button_PrPasswWied, ui.Button_neuesPW});
    // Compared as typed, before any trimming: "abc" and "abc " count as different here, although
    // both would be stored as "abc".
    if (ui.Edit_Passw->text() == ui.Edit_PasswWied->text()) {
        ui.Button_loesch->setText(QStringLiteral("speichern"));
        ui.Button_loesch->setVisible(true);
        Fokus({ui.Button_loesch});
    } else {
        ui.Label_PWungleich->setVisible(true);
        Fokus({ui.Edit_PasswWied});
    }
}

// One button with two actions. Anmeldemodus decides which one runs; the caption merely follows it.
void TForm_Bediener::Button_loeschClick()
{
    if (Anmeldemodus == 2)
        Passwort_speichern();
    else
        Bediener_loeschen();
}

void TForm_Bediener::Bediener_loeschen()
{
    const auto datei = p_.datei(pfad::Passworte);
    // A failed read throws here, before the question is asked. The same lines serve the lock-out
    // check and the new content.
    const Zeilen alt = zeilen_lesen(datei);
    const std::string name = Trim_beide(nach_cp1252(ui.Edit_Name->text()));
    // Nobody could create or repair an operator afterwards.
    if (Loeschen_sperrt_aus(alt, name)) {
        p_.dialogs().hinweis(QStringLiteral("Der Bediener \"%1\" ist der letzte, der neue Bediener anlegen darf, "
                                            "und kann nicht gelöscht werden.\nZuerst einem anderen Bediener "
                                            "dieses Recht geben.")
                                 .arg(aus_cp1252(name)));
        return;
    }
    if (!p_.dialogs().frage(QStringLiteral("Bediener \"%1\" wirklich löschen?").arg(aus_cp1252(name))))
        return;
    ui.Edit_Name->setText(aus_cp1252(name));
    verbergen({ui.Button_neuesPW, ui.Button_anmeld});
    // The sealed content goes to the "_alt" sibling, which then replaces the
    // file in one step: a failure leaves the old, sealed file.
    sicher_neu_schreiben(datei, Datei_ohne_Bediener(alt, name, *p_.umgebung.zufall));
    // Reached after the file has been replaced, since a failed write throws; the journal therefore
    // names no deletion that did not happen.
    Aenderung_journalisieren("gelöscht", name);
    ui.Button_loesch->setVisible(false);
}

void TForm_Bediener::Passwort_speichern()
{
    const auto datei = p_.datei(pfad::Passworte);
    const Zeilen alt = zeilen_lesen(datei);
    const std::string name = Trim_beide(nach_cp1252(ui.Edit_Name->text()));
    const std::string passwort = Trim_beide(nach_cp1252(ui.Edit_Passw->text()));
    ui.Edit_Name->setText(aus_cp1252(name));
    // Shows the password as it is stored. If blanks are dropped, Edit_PasswChange runs and hides
    // the login and change buttons, so these are shown again at the end, after the write.
    ui.Edit_Passw->setText(aus_cp1252(passwort));
    ui.Edit_PasswWied->setText(aus_cp1252(Trim_beide(nach_cp1252(ui.Edit_PasswWied->text()))));
    // Hashing can fail for lack of memory: the error box ends the handler before anything is written.
    const std::string hash = Passwort_hashen(passwort);
    // The rights loaded at the name check go back into the record, so a new password leaves them
    // as they were.
    sicher_neu_schreiben(datei,
                         Datei_mit_neuem_Passwort(alt, name, hash, GespeicherteRechte, *p_.umgebung.zufall));
    Aenderung_journalisieren("neues Passwort", name);
    zeigen({ui.Button_anmeld, ui.Button_neuesPW});
    ui.Button_loesch->setVisible(false);
}

// Records the change under the name checked in this window, not under whoever is logged in at the
// station. Without an event book nothing is recorded.
void TForm_Bediener::Aenderung_journalisieren(const char* was_utf8, const std::string& detail_cp1252)
{
    // The name check left the field trimmed; the group is shown only after
    // its password was checked, and a new name hides it again.
    if (Ereignisbuch* buch = p_.station->ereignisbuch())
        buch->melden_fuer(Trim_beide(nach_cp1252(ui.Edit_Name->text())), ereignis::Bediener_geaendert,
                          Ereignis_text(was_utf8, detail_cp1252));
}

// ---------------------------------------------------------------- new operator

void TForm_Bediener::Edit_nNameChange()
{
    // A different name starts the group over: both passwords are emptied, and the label greyed by
    // the overwrite question is enabled again.
    ui.Button_nPrName->setVisible(ui.Edit_nName->text().size() >= 2);
    verbergen({ui.Label_nPassw, ui.Edit_nPassw});
    ui.Edit_nPassw->clear();
    verbergen({ui.Label_nPasswWied, ui.Edit_nPasswWied});
    ui.Edit_nPasswWied->clear();
    verbergen({ui.Button_nPrPasswWied, ui.Button_nspeichern});
    ui.Label_erlaubt->setEnabled(true);
}

void TForm_Bediener::Button_nPrNameClick()
{
    ui.Button_nPrName->setVisible(false);
    const auto datei = p_.datei(pfad::Passworte);
    if (datei_existiert(datei)) {
        const std::string name = Trim_beide(nach_cp1252(ui.Edit_nName->text()));
        // Has to come before the label is shown: if trimming changes the name, Edit_nNameChange
        // runs and hides the label again.
        ui.Edit_nName->setText(aus_cp1252(name));
        ui.Edit_nPassw->clear();
        ui.Label_nPassw->setVisible(true);
        const std::size_t vorhanden = Bediener_anzahl(zeilen_lesen(datei), name);
        // A new name skips the loop and keeps the label visible. For a taken name the answer sets
        // the label's visibility, and the label is what carries the decision on to the password
        // field below.
        for (std::size_t i = 0; i < vorhanden; ++i) {
            ui.Label_nPassw->setVisible(p_.dialogs().frage(QStringLiteral("Bediener schon vorhanden! Überschreiben?")));
            ui.Label_erlaubt->setEnabled(false);
        }
    }
    if (sichtbar(ui.Label_nPassw))
        ui.Edit_nPassw->setVisible(true);
    // Never onto the rights: a blank typed there would tick one.
    Fokus({ui.Edit_nPassw, ui.Edit_nName});
}

void TForm_Bediener::Edit_nPasswChange()
{
    const bool passwort = ui.Edit_nPassw->text().size() >= 2;
    // With "ab" in the first field and "a" in the second, the repetition is visible but its check
    // button is not yet.
    const bool beide = passwort && ui.Edit_nPasswWied->text().size() >= 2;
    ui.Label_nPasswWied->setVisible(passwort);
    ui.Edit_nPasswWied->setVisible(passwort);
    ui.Button_nPrPasswWied->setVisible(beide);
    ui.Label_nPWungleich->setVisible(false);
    // What "speichern" stores is this edit's text: a change needs a new check.
    ui.Button_nspeichern->setVisible(false);
}

void TForm_Bediener::Edit_nPasswWiedChange()
{
    // Same condition as in Edit_nPasswChange, because either of the two fields may be the last one
    // edited.
    ui.Button_nPrPasswWied->setVisible(ui.Edit_nPassw->text().size() >= 2 && ui.Edit_nPasswWied->text().size() >= 2);
    ui.Label_nPWungleich->setVisible(false);
}

void TForm_Bediener::Button_nPrPasswWiedClick()
{
    ui.Button_nPrPasswWied->setVisible(false);
    const bool gleich = ui.Edit_nPassw->text() == ui.Edit_nPasswWied->text();
    ui.Button_nspeichern->setVisible(gleich);
    ui.Label_nPWungleich->setVisible(!gleich);
    if (gleich)
        Fokus({ui.Button_nspeichern});
    else
        Fokus({ui.Edit_nPasswWied});
}

// Builds one character per box, '1' for ticked, in the fixed order of the list. The position alone
// tells which right is meant: only the first and the last box ticked gives "10000001", so
// reordering the list would change the meaning of stored records.
std::string TForm_Bediener::Rechte_aus_Haekchen() const
{
    std::string rechte;
    for (const QCheckBox* c : {ui.CheckBox_nBed, ui.CheckBox_EingW, ui.CheckBox_AusgW, ui.CheckBox_Waggonverf,
                               ui.CheckBox_LadBez, ui.CheckBox_KopfZ, ui.CheckBox_Rep, ui.CheckBox_WScheine})
        rechte += c->isChecked() ? '1' : '0';
    return rechte;
}

void TForm_Bediener::Button_nspeichernClick()
{
    const auto datei = p_.datei(pfad::Passworte);
    const Zeilen alt = zeilen_lesen(datei);
    const std::string name = Trim_beide(nach_cp1252(ui.Edit_nName->text()));
    // The name check has already trimmed the field, so this normally sets the same text and fires
    // nothing. A real change would run Edit_nNameChange and empty the password before it is hashed
    // below.
    ui.Edit_nName->setText(aus_cp1252(name));
    // Stored as the hash of the trimmed password, like every password.
    const std::string hash = Passwort_hashen(Trim_beide(nach_cp1252(ui.Edit_nPassw->text())));
    // The sibling is sealed before it replaces the file, so no failure can
    // leave the password file unsealed or sealed twice.
    sicher_neu_schreiben(datei, Datei_mit_neuem_Bediener(alt, {name, hash, Rechte_aus_Haekchen()},
                                                         *p_.umgebung.zufall));
    // With only CheckBox_nBed ticked, the entry for a name "Test" reads "neu: Test, Rechte
    // 10000000".
    Aenderung_journalisieren("neu", name + ", Rechte " + Rechte_aus_Haekchen());
    verbergen({ui.Button_nPrName, ui.Label_nPassw, ui.Edit_nPassw, ui.Label_nPasswWied, ui.Edit_nPasswWied,
               ui.Button_nPrPasswWied, ui.Button_nspeichern});
    // The stored name is selected, so typing the next one replaces it and leads through the group
    // from its first step.
    Fokus({ui.Edit_nName});
}
