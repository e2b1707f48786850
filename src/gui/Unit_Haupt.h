#pragma once
#include "tickets/ticket_file.h"
#include "tickets/ticket_page.h"
// The main window. Declared once here; each subsystem implements its part of
// it in its own file next to its core code.
#include "ui_Unit_Haupt.h"

#include "gui/gui_text.h"
#include "station/station.h"
#include "station/verwiegung.h"
#include "station/waagen.h"

#include <QHash>
#include <QTimer>
#include <QDateTime>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

class Programm;

class TForm_Haupt : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Haupt(Programm& programm);

    Ui::TForm_Haupt ui;
    // The station's 200 ms tick.
    QTimer& Timer1;

    // The gate's state items live in the station; the window names them as before.
    Station& station;
    std::string& Rechte;         // rights string, eight characters
    std::string& Kommando;       // pending command for the weighing terminal
    unsigned char& Nachkommastellen;
    std::string& Einheit;        // scale unit, "kg" or "t"
    char& AktiveWaage;           // 'A', 'B' or a blank before the first selection
    bool& Simulation;            // the simulation switch
    double& SimGewichtA;
    double& SimGewichtB;
    unsigned char& NullSperreA;
    unsigned char& NullSperreB;
    double& SimZiel;             // simulation target
    std::string& Waegestempel;   // weighing stamp
    int& Startzaehler;           // live terminal link
    int& Ruhezaehler;
    int& Ohne_Antwort;
    std::string& Sendefach;
    int& LetzteSekunde;
    Rahmenleser& Empfang;
    bool& Oeffnungsversuch;
    std::optional<Speicherauftrag>& Auftrag;
    std::string& Auftrag_zuletzt;
    int& Wiederverbindung;

    void FormCreate();
    // Runs a handler behind the error boundary.
    void geschuetzt(const std::function<void()>& handler);
    void Daten_anlegen();

    // Scales (Unit_Haupt_scale.cpp).
    void Waage_A_aktiv();
    void Waage_B_aktiv();
    void Panel_GewAClick();
    void Panel_GewBClick();
    void Button_Null_AClick();
    void Button_Null_BClick();
    void Timer1Timer();
    // Draws a new simulation target from 0 to below `spanne`, in simulation only.
    void Simziel_setzen(double spanne);

    // What the station reports, painted (Unit_Haupt_live.cpp).
    void Button_NeuStartClick();

    // Main screen states (Unit_Haupt_screen.cpp).
    void Grundstellung();
    void Button_ErstwClick();
    void Button_ZweitwClick();
    void Edit_KennzeichenChange();
    void Button_zurueckClick();
    void Button_neinClick();
    void Button_HoflisteClick();
    void Button_WScheineClick();
    void Button_HalterWClick();
    void Button_KundeWClick();
    void Button_MatWClick();
    void Label_ZusatzClick();
    // First-weighing mode: "Erstwägung" shown and "Zweitwägung" hidden.
    bool Erstwaegung_aktiv() const;
    // "übernehmen" of a list window: the chosen entry into the field.
    void Detail_uebernehmen(Verwiegung::Feld feld, const QString& text);

    // Plate check and recording (Unit_Haupt_weighing.cpp).
    void Kennzeichen_pruefen();
    void Button_KennzPClick();
    void ComboBox_KennZChange();
    void ComboBox_KennZSelect();
    void Button_wiegenClick();
    void Waegung_speichern(const std::string& daten);
    // Stored tares: "Tara speichern" beside "wiegen", and their list.
    QPushButton* Button_Tara = nullptr;
    QPushButton* Button_Taraliste = nullptr;
    class TForm_Tara* Form_Tara = nullptr;
    void Button_TaraClick();
    void Button_TaralisteClick();

    // Ticket printing (Unit_Haupt_print.cpp).
    // Prints a ticket of the model; `wiederholen`: the print question after
    // a weighing, else a copy from the archive with its marks.
    void Wiegeschein_drucken(const Wiegeschein& schein, bool wiederholen, Seitenvermerke vermerke = {});
    void Button_JaClick();

    // Login (Unit_Haupt_login.cpp).
    void Button_AnmeldenClick();
    void Button_abmeldenClick();

    // The delivery's status below the working area.
    Statuslabel* Label_Zentrale = nullptr;
    Statuslabel* Label_EinAus = nullptr;
    // Notes where the operator looks (Unit_Haupt_hinweise.cpp).
    QLabel* Label_Mindestlast = nullptr;
    QLabel* Label_Tarahinweis = nullptr;
    QLabel* Label_Sperrgrund = nullptr;
    class Torbild* Torbild_Tor = nullptr;
    void Hinweise_anlegen();
    void Hinweise_darstellen();
    QLabel* Label_Sicherung = nullptr;  // red while the last backup failed
    // The legal side (Unit_Haupt_eichung.cpp): Max, Min, e in each scale's
    // panel, the verification's lapse, the program's identification.
    QLabel* Label_EichungA = nullptr;
    QLabel* Label_EichungB = nullptr;
    QLabel* Label_Eichfrist = nullptr;
    QPushButton* Button_Info = nullptr;
    class TForm_Info* Form_Info = nullptr;
    void Eichung_anlegen();
    void Eichung_darstellen();
    void Button_InfoClick();
    // Several gates (Unit_Haupt_tore.cpp): beside the plate box while the
    // store is away; the other stations' open visits after the local plates.
    QLabel* Label_Tore = nullptr;
    // Orders (Unit_Haupt_auftrag.cpp): the field beside the extra text and
    // what is left below it.
    QLineEdit* Edit_Auftrag = nullptr;
    QLabel* Label_Auftrag = nullptr;
    class QStringListModel* Auftragsliste = nullptr; // the matches shown
    class QCompleter* Auftragsvorschlag = nullptr;
    QStringList Auftragseintraege, Auftragsschluessel; // every open order, and case-folded
    void Auftraege_filtern(const QString& text);
    QDateTime Auftragsliste_stand;
    std::size_t Auftragsliste_zahl = 0;
    void Auftraege_verbinden();
    void Auftrag_nehmen(const QString& eintrag);
    void Auftrag_darstellen();
    void Auftragbuch_liste_uebernehmen();
    std::vector<Offener_Besuch> Fremde_Eintraege;
    int Lokale_Eintraege = 0;
    void Tore_verbinden();
    void Tore_zeigen();
    // The notice stands while the store is away and the plate list is shown.
    void Tore_Hinweis_setzen();
    void Zweitwaegung_Liste_fuellen();
    // The combo's text names another station's visit: it is taken.
    bool Fremden_Besuch_nehmen(const QString& text);
    static QString Fremder_Eintrag(const Offener_Besuch& b);
    void Zentrale_zeigen(const QString& text, const QString& ganz = {});

signals:
    // The operator confirmed closing: the program ends.
    void Programmende();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* objekt, QEvent* ereignis) override;

private:
    bool Schliessen();
    Dialogs& dialogs();
    // Binds a click on a control that has no click signal (panels, labels).
    void bei_klick(QWidget* w, std::function<void()> handler);
    // Binds a signal to a handler behind the error boundary.
    template <class Sender, class Signal>
    void binden(Sender* sender, Signal signal, void (TForm_Haupt::*handler)());

    void Waagen_verbinden();
    void Ablauf_verbinden();
    void Waegung_verbinden();
    void Anmeldung_verbinden();
    void Druck_verbinden();
    // Haulier, customer, material and extra text: filled and locked together.
    std::array<QLineEdit*, 4> Detailfelder() const;
    void Detailfelder_freigeben(bool frei);
    // Writes the plate as the weighing takes it (trimmed) back into its field.
    void Kennzeichen_trimmen();
    // Back to the details with "wiegen": nothing of a weighing is on the screen.
    void Wiegen_wieder_anbieten();
    void Gespeichert_zeigen(bool erstwaegung);
    void Anmeldung_zeigen();
    // Paint what the station's parts report.
    void Waage_darstellen(char code, unsigned teile);
    void Aktive_Waage_darstellen();
    void Freigabe_darstellen();
    void Diagnose_darstellen();
    void Tor_darstellen();
    void Vorgang_darstellen();
    void blinken();
    struct Waage;
    Waage waage(char code);

    QHash<QObject*, std::function<void()>> klicks_;

    Programm& p_;
};

template <class Sender, class Signal>
void TForm_Haupt::binden(Sender* sender, Signal signal, void (TForm_Haupt::*handler)())
{
    handler_binden(dialogs(), this, sender, signal, handler);
}
