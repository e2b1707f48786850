#pragma once
// The gate as a machine, without a window: the 200 ms tick with the simulated
// scales or the live link to the weighing terminal, what each scale's display
// shows, the weighing process, who is logged in, and the journal. Windows
// hand it plain values and show what it reports through `geaendert`.
#include "operators/login_state.h"
#include "station/einstellungen.h"
#include "platform/einaus.h"
#include "platform/kamera.h"
#include "scale/terminal_link.h"
#include "store/abschluesse.h"
#include "weighing/voiding.h"
#include "weighing/weighing_process.h"

#include <QObject>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Clock;
class Dialogs;
class Ereignisbuch;
class SerialLine;
class Tor;
class Tore;
class Zufall;
struct Zentrale_Ort;

struct Stationsumgebung {
    std::filesystem::path basis; // working folder holding "Daten" and "Wiegescheine"
    Dialogs* dialogs = nullptr;
    Clock* uhr = nullptr;
    Zufall* zufall = nullptr;
    SerialLine* leitung = nullptr;
    std::string schnittstelle; // device of the weighing terminal; empty: simulated scales
    std::string station = "Waage"; // this gate's name in the journal, Windows-1252
    // The I/O module and the camera, when the settings name them; none: not driven.
    EinAus_Bauer einaus_bauen;
    Kamera_Bauer kamera_bauen;
};

// What one scale's panel shows.
struct Waagenanzeige {
    QString gewicht = QStringLiteral("  ????? kg");
    bool null = true;      // zero mark
    bool still = true;     // standstill mark
    bool nullknopf = true; // "0 - stellen"
    QString fehler = QStringLiteral("Schnittstelle");
    bool fehler_zeigen = true;
};

class Station : public QObject {
    Q_OBJECT
public:
    // The parts of the screen a change touches.
    enum Teil : unsigned {
        GewichtA = 1u << 0,
        MarkenA = 1u << 1,
        NullknopfA = 1u << 2,
        FehlerA = 1u << 3,
        GewichtB = 1u << 4,
        MarkenB = 1u << 5,
        NullknopfB = 1u << 6,
        FehlerB = 1u << 7,
        Istgewicht_Teil = 1u << 8,
        Aktive_Waage = 1u << 9,
        Wiegen_frei = 1u << 10,
        Nur_Waage_A = 1u << 11,
        Status = 1u << 12,
        Send = 1u << 13,
        Empf = 1u << 14,
        Vorgang_Teil = 1u << 15,
        Anmeldung_Teil = 1u << 16,
        EinAus_Teil = 1u << 17,
    };
    // The fields of the main screen the rules read.
    enum Feld { Kennzeichen, Halter, Kunde, Material, Zusatz };

    explicit Station(Stationsumgebung umgebung);
    ~Station() override;

    const Stationsumgebung& umgebung() const { return u_; }
    std::filesystem::path datei(const char* relativ) const { return u_.basis / relativ; }

    // The state items under their names.
    Anmeldestand Anmeldung;       // Rechte, the operator
    Terminalverbindung Verbindung; // Kommando and the link's counters
    Waegevorgang Vorgang;         // Waegestempel, Auftrag, the print question
    unsigned char Nachkommastellen = 0;
    std::string Einheit;          // scale unit, "kg" or "t"
    char AktiveWaage = ' ';       // 'A', 'B' or a blank before the first selection
    bool Simulation = false;      // the simulation switch
    double SimGewichtA = 0;
    double SimGewichtB = 0;
    unsigned char NullSperreA = 0;
    unsigned char NullSperreB = 0;
    double SimZiel = 0;           // simulation target
    Stationseinstellungen Einstellungen; // Daten/Einstellungen.ini, read at start

    // What the screen shows.
    const Waagenanzeige& anzeige(char waage) const { return waage == 'A' ? anzeige_a_ : anzeige_b_; }
    // The standstill copy of the active scale's weight: what "wiegen" weighs in simulation.
    const QString& Istgewicht() const { return istgewicht_; }
    void Istgewicht_setzen(const QString& text);
    // Locked as well while a position beam of the active scale is broken.
    bool wiegen_frei() const { return wiegen_frei_ && !Tor_gesperrt(); }
    bool nur_waage_a() const { return nur_waage_a_; }
    const QString& Statustext() const { return status_; }
    const QString& Sendetext() const { return send_; }
    const QString& Empfangstext() const { return empf_; }

    // The fields' texts as typed; the main window hands every change over.
    void Feld_setzen(Feld f, const QString& text);
    const QString& Feldtext(Feld f) const { return felder_[f]; }

    // Modal boxes; inside the tick none of them waits.
    Dialogs& dialogs() const;
    void geschuetzt(const std::function<void()>& handler) const;

    // The start values of the window's creation.
    void FormCreate();
    void Timer1Timer();
    void Waage_A_aktiv();
    void Waage_B_aktiv();
    void Button_Null_AClick();
    void Button_Null_BClick();
    // Draws a new simulation target from 0 to below `spanne`, in simulation only.
    void Simziel_setzen(double spanne);
    void Button_NeuStartClick();
    void Antwort_verarbeiten(const std::string& nutzlast);

    // The weighing process.
    void Grundstellung();
    void Erstwaegung_waehlen();
    void Zweitwaegung_waehlen();
    // A new plate is being typed: the details and any weighing leave the screen.
    void Kennzeichen_neu();
    // Whether the plate field holds only characters the files can hold;
    // otherwise a notice says which one.
    bool Kennzeichen_speicherbar();
    // The plate check of the trimmed plate: the register's details, nothing
    // (after a box) when the register is missing. "wiegen" is offered then.
    std::optional<Registerwerte> Kennzeichen_pruefen(const std::string& kennzeichen);
    // The yard list's first weighing of the plate, now shown (empty when none).
    std::optional<std::string> Erstwaegung_zeigen(const std::string& kennzeichen);
    // The plate may be weighed in the current mode; otherwise a notice says why.
    bool Waegung_zulaessig();
    // "wiegen": the stamp, the offer to create a missing register or yard
    // list, and "wiegen" goes from the screen.
    void Waegung_vorbereiten();
    // Then the simulation records at once and live operation sends the store
    // command for the trimmed plate.
    void Waegung_ausloesen(const std::string& kennzeichen);
    void Waegung_speichern(const std::string& daten);
    // Stored tares. "Tara speichern" is offered beside "wiegen" of a first
    // weighing to an operator who may weigh in.
    bool Tara_angeboten() const;
    // Weighs the empty vehicle: the simulation stores the tare at once, live
    // operation sends the store command and stores it with the reply.
    void Tara_ausloesen(const std::string& kennzeichen);
    // The stored tares with their validity; deleting one is journalled.
    std::vector<Tara> Taraliste() const;
    bool Tara_loeschen(const std::string& kennzeichen);
    // The tare the current first weighing completes its visit with, chosen at "wiegen".
    const std::optional<Tara>& Einmal_Tara() const { return einmal_tara_; }
    // Today as yyyymmdd, from the station's clock.
    Tag heute() const;
    // Reads Daten/Einstellungen.ini; a bad value is named in an error box.
    void Einstellungen_laden();

    // Lights, barrier, beams and camera (tor.cpp). The status of the I/O
    // module and why "wiegen" is locked, empty without them.
    Tor* tor() const { return tor_.get(); }
    QString Tor_text() const;
    bool Tor_gesperrt() const;
    // Before "wiegen": false (after a notice) while a beam is broken; while
    // the beams are unknown the operator confirms the vehicle's position.
    bool Stellung_pruefen();

    // Before the print dialog: the question turns to "print again" (or goes,
    // for a ticket of the archive).
    void Druckfrage_stellen(bool wiederholen);

    // Voiding a ticket of the archive (file name with ".txt", Windows-1252)
    // and, with corrected details, replacing it. Only an operator with the
    // right to create operators. Throws Stornofehler when refused, DateiFehler
    // when a file fails (then nothing has changed). Journalled; a change of
    // the yard list is reported.
    Stornoergebnis Schein_stornieren(const std::string& schein, const std::string& grund,
                                     const std::optional<Registerwerte>& ersatz = std::nullopt);
    // What a void would do, for the question before it; throws like it.
    Stornoergebnis Storno_pruefen(const std::string& schein, const std::string& grund,
                                  const std::optional<Registerwerte>& ersatz = std::nullopt);
    // Takes back a void a crash left unfinished; at the start.
    void Storno_aufraeumen();

    // Login.
    void anmelden(const std::string& name, const std::string& rechte);
    // Journalled with the operator still named, then the rights go.
    void Button_abmeldenClick();
    bool darf(Berechtigung b) const { return Anmeldung.darf(b); }

    // The journal, opened after the windows; `ereignis` never throws.
    void Journal_oeffnen();
    Ereignisbuch* ereignisbuch() const { return buch_.get(); }
    // False when the line could not be written.
    bool ereignis(const char* art, const std::string& text = {}) const;

    // At the start, before any input: a weighing cut off by a crash is
    // completed from its ticket or dropped, tickets without their journal
    // line are journalled, and a notice names what was done. Needs the journal.
    void Unterbrochenes_nachholen();

    // Several gates, one yard (PostgreSQL only; a lone gate or SQLite never
    // starts it): the other stations' open visits, the claim of every close,
    // and this station's visits closed elsewhere leave the yard list.
    void Tore_starten(const Zentrale_Ort& ort);
    Tore* tore() const { return tore_.get(); }
    // Started and the store did not answer the last call.
    bool Zentrale_offline() const;
    // The other stations' open visits as last read; empty without the store.
    std::vector<Offener_Besuch> Fremde_Besuche() const;
    // "Zweitwägung" of another station's visit: chosen from Fremde_Besuche
    // after the plate was set; nothing: none.
    void Fremden_Besuch_waehlen(std::optional<Offener_Besuch> besuch);
    const std::optional<Offener_Besuch>& Fremder_Besuch() const { return fremd_; }
    // The weighing waits for the store's answer to its claim.
    bool Wartet_auf_Zentrale() const { return wartet_ != 0; }
    // This station's visits another one closed: each leaves the yard list
    // through the removal rule and is journalled.
    void Fremdabschluesse_uebernehmen(const std::vector<Fremdabschluss>& liste);

signals:
    void geaendert(unsigned teile);
    // A send cycle begins: what blinks changes its colour or size.
    void Sendetakt();
    // Someone logged in or out.
    void Anmeldung_geaendert();
    // The weighing was not stored: back to the details with "wiegen".
    void wieder_angeboten();
    // The weighing is stored; the screen shows it and asks for the print.
    void gespeichert(bool erstwaegung);
    // The yard list file has changed.
    void Hofliste_geaendert();
    // A tare was stored or deleted; after storing, the screen goes back to its start.
    void Tara_geaendert(bool gespeichert);
    // The other stations' open visits or the store's reachability changed.
    void Tore_geaendert();

private:
    Waagenanzeige& anz(char waage) { return waage == 'A' ? anzeige_a_ : anzeige_b_; }
    static unsigned teil(char waage, unsigned teil_a) { return waage == 'A' ? teil_a : teil_a << 4; }
    void melden(unsigned teile);
    // Reports the parts a weight update touches once, at its end: the tick
    // may bring hundreds of frames.
    class Sammeln;
    void Fehler_melden(char waage, const QString& text);
    void Nullstellen(char code);
    void Simulationsschritt_Waage(char code);
    void Stillstandskopie(char code);
    void Nullknopf_Regel(char code, bool unter_50);
    void Live_Abfrage();
    void Gewichte_ungueltig();
    void Speicherantwort(const std::string& daten);
    void Tara_festhalten(const std::string& daten);
    void Auftrag_verwerfen();
    void Wiegen_wieder_anbieten();
    std::string feldtext(Feld f) const;
    void Tor_anlegen();
    void Tor_takt();
    Stornoauftrag stornoauftrag(const std::string& schein, const std::string& grund,
                                const std::optional<Registerwerte>& ersatz) const;
    // What a second weighing closes beyond the yard list.
    struct Abschlussangaben {
        std::string fremd_station, fremd_schein; // another station's visit
        std::filesystem::path schein;             // chosen before the claim
    };
    // Claims the close in the store before the ticket is written: true when
    // it has taken the weighing over (it writes it on the answer, or refuses).
    bool Abschluss_klaeren(const std::string& daten);
    void Waegung_schreiben(const std::string& daten, const Abschlussangaben& abschluss);
    void Abschlusskonflikte_melden(const std::vector<Abschlusskonflikt>& liste);
    // "Schnittstelle <device>: <reason>" after a failed open, else empty.
    QString Oeffnungsfehler(const std::string& grund) const;

    Stationsumgebung u_;
    std::unique_ptr<Dialogs> ohne_warten_;
    bool im_takt_ = false;
    Waagenanzeige anzeige_a_, anzeige_b_;
    QString istgewicht_ = QStringLiteral("  ????? kg");
    bool wiegen_frei_ = true;
    bool nur_waage_a_ = false;
    QString status_, send_, empf_;
    std::array<QString, 5> felder_;
    int sammeln_ = 0;
    unsigned gesammelt_ = 0;
    std::unique_ptr<Ereignisbuch> buch_;
    std::optional<Tara> einmal_tara_;
    std::unique_ptr<Tor> tor_;
    std::unique_ptr<Tore> tore_;
    std::optional<Offener_Besuch> fremd_;
    unsigned wartet_ = 0;      // the claim being waited for; 0: none
    unsigned anspruch_nr_ = 0;
};
