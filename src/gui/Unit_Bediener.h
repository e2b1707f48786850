#pragma once
// The login window; it also serves the administration of operators.
#include "ui_Unit_Bediener.h"

#include <QWidget>
#include <initializer_list>
#include <string>

class Programm;

class TForm_Bediener : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Bediener(Programm& programm);

    Ui::TForm_Bediener ui;

    // 0: password check ("löschen"), 2: new-password entry ("speichern").
    int Anmeldemodus = 0;
    // Of the record found by the last successful name check.
    std::string GespeichertesPasswort; // Argon2id hash string
    std::string GespeicherteRechte;

    void Anmeldung_zuruecksetzen();
    // "anmelden" of the main window: shown with "?" for the name, typed over first.
    void Zur_Anmeldung_zeigen();
    void Edit_NameChange();
    void Button_PrNameClick();
    void Edit_PasswChange();
    void Button_PrPasswClick();
    void Button_anmeldClick();

    void Button_neuesPWClick();
    void Edit_PasswWiedChange();
    void Button_PrPasswWiedClick();
    void Button_loeschClick();
    void Edit_nNameChange();
    void Button_nPrNameClick();
    void Edit_nPasswChange();
    void Edit_nPasswWiedChange();
    void Button_nPrPasswWiedClick();
    void Button_nspeichernClick();

    // The rights string of a new operator, from the eight check boxes.
    std::string Rechte_aus_Haekchen() const;

private:
    template <class Sender, class Signal>
    void binden(Sender* sender, Signal signal, void (TForm_Bediener::*handler)());
    void Bediener_loeschen();
    // Return in a field does what the operator would do next there.
    void Eingabe_weiter(QLineEdit* feld);
    // Gives the focus to the first of these that is shown.
    void Fokus(std::initializer_list<QWidget*> kandidaten);
    void Passwort_speichern();
    // Journals a change of the operators in the name of the operator whose
    // password the window checked: that one made it, logged in or not.
    void Aenderung_journalisieren(const char* was_utf8, const std::string& detail_cp1252);

    Programm& p_;
};
