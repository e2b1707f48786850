#pragma once
// The main window. Declared once here; each subsystem implements its part of
// it in its own file next to its core code.
#include "ui_Unit_Haupt.h"

#include "gui/gui_text.h"
#include "scale/terminal_protocol.h"

#include <QHash>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

class Programm;
struct Aufzeichnung;

class TForm_Haupt : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Haupt(Programm& programm);

    Ui::TForm_Haupt ui;
    QTimer Timer1;

    // Fields of the window.
    std::string Rechte;          // rights string, eight characters
    std::string Kommando;        // pending command for the weighing terminal
    unsigned char Nachkommastellen = 0;

    // State of the window's unit.
    std::string Einheit;         // scale unit, "kg" or "t"
    char AktiveWaage = ' ';      // 'A', 'B' or a blank before the first selection
    bool Simulation = false;     // the simulation switch
    double SimGewichtA = 0;
    double SimGewichtB = 0;
    unsigned char NullSperreA = 0;
    unsigned char NullSperreB = 0;
    double SimZiel = 0;          // simulation target
    std::string Waegestempel;    // weighing stamp
    int Startzaehler = 0;        // live terminal link
    int Ruhezaehler = 0;         // ticks since bytes arrived (ends a transmission)
    int Ohne_Antwort = 0;        // ticks since a valid frame arrived (the line check)
    std::string Sendefach;       // the command the next send cycle sends
    int LetzteSekunde = -1;      // last digit of the seconds at the last send cycle, -1 before the first
    Rahmenleser Empfang;         // receive buffer and reply payload
    bool Oeffnungsversuch = false;
    // The store command of "wiegen" in live operation and the screen it was
    // sent from: an "AS" reply records only for it, and only once.
    struct Speicherauftrag {
        std::string kennzeichen;
        bool erstwaegung = true;
        std::string stempel;
    };
    std::optional<Speicherauftrag> Auftrag;
    std::string Auftrag_zuletzt; // plate of the last store command, for notices
    int Wiederverbindung = 0;    // ticks since the last attempt to open the port again

    void FormCreate();
    // Runs a handler behind the error boundary.
    void geschuetzt(const std::function<void()>& handler);
    void Daten_anlegen();

    // Scales (src/scale/Unit_Haupt_scale.cpp).
    void Waage_A_aktiv();
    void Waage_B_aktiv();
    void Panel_GewAClick();
    void Panel_GewBClick();
    void Button_Null_AClick();
    void Button_Null_BClick();
    void Timer1Timer();
    // Draws a new simulation target from 0 to below `spanne`, in simulation only.
    void Simziel_setzen(double spanne);

    // Serial line and live poll (src/scale/Unit_Haupt_live.cpp).
    bool Schnittstelle_oeffnen(const std::string& geraet);
    bool Schnittstelle_einstellen(int baud);
    bool Schnittstelle_senden(const std::string& text);
    unsigned Schnittstelle_lesen(std::string& text);
    void Antwort_verarbeiten(const std::string& nutzlast);
    void Button_NeuStartClick();

    // Main screen states (src/weighing/Unit_Haupt_screen.cpp).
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

    // Plate check and recording (src/weighing/Unit_Haupt_weighing.cpp).
    void Kennzeichen_pruefen();
    void Button_KennzPClick();
    void ComboBox_KennZChange();
    void ComboBox_KennZSelect();
    // Adds the plate register's new content to the weighing's files.
    void Kennzeichen_eintragen(Aufzeichnung& a);
    void Button_wiegenClick();
    void Waegung_speichern(const std::string& daten);

    // Ticket printing (src/tickets/Unit_Haupt_print.cpp).
    void Wiegeschein_drucken(const QString& kennzeichen, const QString& halter, const QString& kunde,
                             const QString& material, const QString& erstwaegung, const QString& zweitwaegung,
                             const QString& netto, const QString& zusatz, bool wiederholen, bool zweitwaegung_zeigen);
    void Button_JaClick();

    // Login (src/operators/Unit_Haupt_login.cpp).
    void Button_AnmeldenClick();
    void Button_abmeldenClick();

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
    // A field's text as it may go into a line file: Windows-1252, no control characters.
    static std::string feldtext(const QLineEdit* feld);
    // Haulier, customer, material and extra text: filled and locked together.
    std::array<QLineEdit*, 4> Detailfelder() const;
    void Detailfelder_freigeben(bool frei);
    // Trims the plate field on both sides and writes it back.
    std::string Kennzeichen_trimmen();
    // The plate may be weighed in the current mode; otherwise a notice says why.
    bool Waegung_zulaessig();
    // Back to the details with "wiegen": nothing of a weighing is on the screen.
    void Wiegen_wieder_anbieten();
    // The terminal's "AS" reply: recorded only for the pending store command.
    void Speicherantwort(const std::string& daten);
    // Drops a store command that has not been answered yet.
    void Auftrag_verwerfen();
    struct Waage;
    Waage waage(char code);
    void Waage_aktiv(char code);
    void Nullstellen(char code);
    void Simulationsschritt_Waage(char code);
    void Stillstandskopie(char code);
    void Nullknopf_Regel(char code, bool unter_50);
    // The live poll of the weighing terminal, taken with the simulation switch off.
    void Live_Abfrage();
    void Sendezyklus(int sekunde);
    void Wieder_verbinden();
    // The terminal has not answered for too long: no weight on screen is current.
    bool Leitung_verloren() const { return Ohne_Antwort > 30; }
    void Gewichte_ungueltig();
    // "Schnittstelle <device>: <reason>" after a failed open, else empty.
    QString Oeffnungsfehler() const;

    QHash<QObject*, std::function<void()>> klicks_;

    Programm& p_;
};

template <class Sender, class Signal>
void TForm_Haupt::binden(Sender* sender, Signal signal, void (TForm_Haupt::*handler)())
{
    handler_binden(dialogs(), this, sender, signal, handler);
}
