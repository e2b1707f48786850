#pragma once
// The two scales on one weighing terminal: the simulated scales or the live
// link, what each scale's panel shows, the standstill copy of the active
// scale's weight and the line's diagnostics. It reports what happened to the
// scales; the weighing hears the terminal's answers to its store command.
#include "scale/terminal_link.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class SerialLine;
struct Stationskontext;

// What one scale's panel shows.
struct Waagenanzeige {
    QString gewicht = QStringLiteral("  ????? kg");
    bool null = true;      // zero mark
    bool still = true;     // standstill mark
    bool nullknopf = true; // "0 - stellen"
    QString fehler = QStringLiteral("Schnittstelle");
    bool fehler_zeigen = true;
};

// The scales' state items under their names.
struct Waagenstand {
    unsigned char Nachkommastellen = 0;
    std::string Einheit;          // scale unit, "kg" or "t"
    char AktiveWaage = ' ';       // 'A', 'B' or a blank before the first selection
    bool Simulation = false;      // the simulation switch
    double SimGewichtA = 0;
    double SimGewichtB = 0;
    unsigned char NullSperreA = 0;
    unsigned char NullSperreB = 0;
    double SimZiel = 0;           // simulation target
};

// What went over the line last: the hidden diagnostic labels.
struct Leitungsdiagnose {
    QString status, send, empf;
};

class Waagen : public QObject {
    Q_OBJECT
public:
    // What of a scale's panel a report touches: a weight reply alone leaves
    // the marks and the zero button as they are.
    enum Anzeigeteil : unsigned { Gewicht = 1, Marken = 2, Nullknopf = 4, Fehler = 8 };

    // `schnittstelle`: the terminal's device; empty: simulated scales.
    Waagen(const Stationskontext& k, SerialLine* leitung, std::string schnittstelle);
    ~Waagen() override;

    Waagenstand Stand;
    Terminalverbindung Verbindung; // Kommando and the link's counters

    // How the weighing hears the terminal: the "AS" reply to its store
    // command and the "AU" refusal; what the scales ask of it: whether the
    // standstill copy is held (the print question shows the stored weight).
    struct Anschluss {
        std::function<void(const std::string& daten)> gespeichert;
        std::function<void()> abgelehnt;
        std::function<bool()> istgewicht_halten;
        // "wiegen" is on the screen (the "scale A only" notice).
        std::function<bool()> wiegen_angeboten;
        // A line event for the journal: the terminal line goes or comes back.
        std::function<void(bool da)> leitung;
    };
    void anschliessen(Anschluss a) { a_ = std::move(a); }

    // The start values of the window's creation.
    void zuruecksetzen();
    // One 200 ms tick: a simulation step of both scales, or the live poll.
    void takt();
    void aktivieren(char waage);
    // "0 - stellen" of a scale.
    void nullstellen(char waage);
    // Draws a new simulation target from 0 to below `spanne`, in simulation only.
    void Simziel_setzen(double spanne);
    // "Neustart": the error under scale A goes.
    void Fehler_quittieren();

    const Waagenanzeige& anzeige(char waage) const { return waage == 'A' ? anzeige_a_ : anzeige_b_; }
    // The standstill copy of the active scale's weight: what "wiegen" weighs in simulation.
    const QString& Istgewicht() const { return istgewicht_; }
    void Istgewicht_setzen(const QString& text);
    // The live link's own lock of "wiegen" (scale B active, an error under A).
    bool frei() const { return frei_; }
    bool nur_waage_a() const { return nur_waage_a_; }
    const Leitungsdiagnose& diagnose() const { return diagnose_; }
    // The weight the active scale's panel shows in kg; nothing when it shows none.
    std::optional<double> gewicht_kg(char waage) const;

signals:
    // A scale's panel shows something new: `teile` of Anzeigeteil.
    void Anzeige_geaendert(char waage, unsigned teile);
    void Aktive_Waage_geaendert();
    void Istgewicht_geaendert();
    // "wiegen" locked or freed by the link, or the "scale A only" notice.
    void Freigabe_geaendert();
    void Diagnose_geaendert();
    // A send cycle begins: what blinks changes its colour or size.
    void Sendetakt();
    // Every reply payload of the terminal, before the scales act on it (the alibi read-back listens).
    void Antwort_erhalten(const std::string& nutzlast);

private:
    // Besides the panels' parts (A in the low bits, B shifted by 4).
    enum Meldung : unsigned { Ist = 1u << 8, Freigabe = 1u << 9, Diagnose = 1u << 10 };
    // A tick may bring hundreds of frames: each report goes out once, at its end.
    class Sammeln;
    void melden(unsigned m);
    static unsigned teil(char waage, unsigned teile) { return waage == 'A' ? teile : teile << 4; }
    Waagenanzeige& anz(char waage) { return waage == 'A' ? anzeige_a_ : anzeige_b_; }
    void Fehler_melden(char waage, const QString& text);
    void Simulationsschritt_Waage(char code);
    void Stillstandskopie(char code);
    void Nullknopf_Regel(char code, bool unter_50);
    void Live_Abfrage();
    // One reply of the terminal.
    void Antwort_verarbeiten(const std::string& nutzlast);
    void Gewichte_ungueltig();
    // "Schnittstelle <device>: <reason>" after a failed open, else empty.
    QString Oeffnungsfehler(const std::string& grund) const;

    const Stationskontext& k_;
    std::string schnittstelle_;
    Anschluss a_;
    Waagenanzeige anzeige_a_, anzeige_b_;
    QString istgewicht_ = QStringLiteral("  ????? kg");
    bool frei_ = true;
    bool nur_waage_a_ = false;
    Leitungsdiagnose diagnose_;
    int sammeln_ = 0;
    unsigned gesammelt_ = 0;
};
