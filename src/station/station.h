#pragma once
// The gate's runtime, without a window: it owns the 200 ms tick, the journal,
// its flush and its delivery to the central store, and wires the gate's
// parts — the scales, the weighing, the stored tares, the voids, the gate's
// devices and the other gates. Windows call the parts and show what they
// report; the program and the tests start a station with one call.
#include "platform/einaus.h"
#include "platform/kamera.h"
#include "station/stationskontext.h"

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Auftragsbuch;
class Datensicherung;
class Dialogs;
class Ereignisbuch;
class SerialLine;
class Stornierung;
class Taraverwaltung;
class Tor;
class Torverbund;
class Waagen;
class Verwiegung;
class Zustellung;
class Zufall;

// Version and SHA-256 of the program's files, as computed at start.
struct Programmkennung {
    std::string version, sha256;
    std::vector<std::string> dateien; // the files' names the hash covers
    std::string text() const { return version.empty() ? std::string() : "Version " + version + ", SHA-256 " + sha256; }
};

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
    // The central store: --zentrale or WAAGE_ZENTRALE (empty: the SQLite file in
    // "Daten"), and whether the journal is delivered there.
    std::string zentrale;
    bool zentrale_liefern = false;
    // The journal's flush thread; off only where a test counts the file layer's steps.
    bool journal_sichern = true;
    // Journalled at every start; empty: not computed (tests).
    Programmkennung kennung;
};

class Station : public QObject {
    Q_OBJECT
public:
    explicit Station(Stationsumgebung umgebung);
    // Ends the delivery (bounded), then the flush of what is left.
    ~Station() override;

    // The start values of the window's creation and the settings.
    void einrichten();
    // The start, before the window takes input: `einrichten` unless done, a
    // void a crash cut short taken back, the journal and its flush, what a
    // crash left unfinished, the delivery and the other gates. The tick runs
    // once the program starts `Taktgeber()`.
    void starten();
    // One 200 ms tick: the scales, then the gate's devices.
    void takt();
    QTimer& Taktgeber() { return takt_; }
    // Reads Daten/Einstellungen.ini; a bad value is named in an error box.
    void Einstellungen_laden();
    const Stationseinstellungen& Einstellungen() const { return k_.Einstellungen; }
    const Stationskontext& kontext() const { return k_; }
    const Programmkennung& kennung() const { return u_.kennung; }
    // Today as yyyymmdd, from the station's clock.
    Tag heute() const { return k_.heute(); }

    Waagen& waagen() const { return *waagen_; }
    Verwiegung& verwiegung() const { return *verwiegung_; }
    Taraverwaltung& tara() const { return *tara_; }
    Stornierung& stornierung() const { return *stornierung_; }
    Torverbund& torverbund() const { return *torverbund_; }
    // The orders: the open ones, the one on the screen, the tickets' order lines.
    Auftragsbuch& auftraege() const { return *auftragsbuch_; }
    // The daily backup ([Sicherung]).
    Datensicherung& datensicherung() const { return *datensicherung_; }
    // Lights, barrier, beams and camera; none without their settings.
    Tor* tor() const { return tor_.get(); }

    // Login.
    void anmelden(const std::string& name, const std::string& rechte);
    // Journalled with the operator still named, then the rights go.
    void abmelden();
    const Anmeldestand& Anmeldung() const { return k_.Anmeldung; }
    Anmeldestand& Anmeldung() { return k_.Anmeldung; }
    bool darf(Berechtigung b) const { return k_.darf(b); }

    // Modal boxes; inside the live poll none of them waits.
    Dialogs& dialogs() const { return k_.dialogs(); }
    void geschuetzt(const std::function<void()>& handler) const { k_.geschuetzt(handler); }
    // The journal, opened by `starten`; `ereignis` never throws and is false
    // when the line could not be written.
    Ereignisbuch* ereignisbuch() const { return buch_.get(); }
    bool ereignis(const char* art, const std::string& text = {}) const { return k_.ereignis(art, text); }

signals:
    // Someone logged in or out.
    void Anmeldung_geaendert();
    // The yard list file has changed.
    void Hofliste_geaendert();
    // The devices' status, the lock of "wiegen" or the lights have changed.
    void Tor_geaendert();

private:
    void Tor_anlegen();
    void Journal_oeffnen();

    Stationsumgebung u_;
    Stationskontext k_;
    std::unique_ptr<Dialogs> ohne_warten_;
    QTimer takt_;
    std::unique_ptr<Ereignisbuch> buch_;
    std::unique_ptr<Zustellung> zustellung_;
    std::unique_ptr<Tor> tor_;
    std::unique_ptr<Waagen> waagen_;
    std::unique_ptr<Torverbund> torverbund_;
    std::unique_ptr<Auftragsbuch> auftragsbuch_;
    std::unique_ptr<Verwiegung> verwiegung_;
    std::unique_ptr<Taraverwaltung> tara_;
    std::unique_ptr<Stornierung> stornierung_;
    std::unique_ptr<Datensicherung> datensicherung_;
    bool eingerichtet_ = false;
};
