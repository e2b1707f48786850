#pragma once
// The devices the weighing drives at the scale: traffic lights, barrier and
// position beams through the I/O module, and the camera. The rules come from
// weighing/gate_rules; this part feeds them and talks to the adapters. A
// station without the settings' sections has none of it.
#include "platform/einaus.h"
#include "platform/kamera.h"
#include "station/einstellungen.h"
#include "weighing/gate_rules.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Tor {
public:
    struct Anschluss {
        std::filesystem::path basis;
        // Journals one event (text in Windows-1252).
        std::function<bool(const char* art, const std::string& text)> journal;
        // Status, lock or lights have changed.
        std::function<void()> geaendert;
        EinAus_Bauer einaus_bauen;
        Kamera_Bauer kamera_bauen;
    };
    Tor(const Stationseinstellungen& e, Anschluss a);
    ~Tor();

    bool hat_modul() const { return modul_ != nullptr; }
    // On each tick: the active scale ('A' when none is chosen) and its weight, unknown as nullopt.
    void Takt(char waage, std::optional<double> gewicht_kg);
    void Waegung_begonnen();
    void Waegung_abgebrochen();
    // Stored: the exit opens and the camera of `waage` takes the picture for
    // `schein` (none for a stored tare, which has no ticket).
    void Waegung_gespeichert(const std::filesystem::path& schein, char waage);

    Wiegefreigabe freigabe() const;
    bool gesperrt() const { return freigabe().art == Wiegefreigabe::gesperrt; }
    // The module's status and why "wiegen" is locked, for the line below the
    // main window's working area.
    QString Anzeigetext() const;
    // "Ein-/Ausgänge: …", empty without a module.
    const QString& Statustext() const { return status_; }
    const Torausgaenge& ausgaenge() const { return soll_; }
    const Torablauf& ablauf() const { return ablauf_; }

    // Deletes picture files older than the settings' days; journalled. At the
    // start and then once a day.
    void Bilder_aufraeumen(const QDateTime& jetzt);

    // A picture's file beside its ticket: the same name ending in ".jpg".
    static std::filesystem::path Bilddatei(const std::filesystem::path& schein);

private:
    Torspulen spulen() const;
    void schalten();
    void eingaenge(const std::vector<bool>& werte);
    void bild_ablegen(const std::filesystem::path& schein, const std::string& jpeg, const std::string& fehler);

    Stationseinstellungen e_;
    Anschluss a_;
    std::unique_ptr<EinAusModul> modul_;
    std::unique_ptr<Kamera> kamera_;
    Torablauf ablauf_;
    Torausgaenge soll_ = kTor_sicher;
    std::optional<Torausgaenge> gemeldet_; // last journalled
    QString status_;
    char waage_ = 'A';
    QDate aufgeraeumt_;
    // The beams of A (front, back) and B as last read.
    std::array<std::optional<bool>, 4> letzte_;
};
