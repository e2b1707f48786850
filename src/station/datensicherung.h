#pragma once
// The station's daily backup ([Sicherung] in the settings): once a day after
// its time the archive is written on a thread of its own (the window never
// waits on a slow or vanished target), journalled as "Sicherung" or
// "Sicherung fehlgeschlagen", and a failure stands until a backup succeeds;
// after one it is tried again every hour.
#include "station/stationskontext.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

class Datensicherung : public QObject {
    Q_OBJECT
public:
    // `station` as the journal names it (Windows-1252).
    Datensicherung(Stationskontext& k, std::string station);
    // Stops a backup still running (its part-written archive goes) and waits for it.
    ~Datensicherung() override;

    // From the station's tick: starts the backup when it is due.
    void takt();
    // Starts a backup now unless one runs; false when none is set up or one runs.
    bool jetzt_sichern();
    bool laeuft() const { return arbeiter_.joinable() && !fertig_; }
    // Why the last backup failed (German); empty once one has succeeded.
    QString fehler() const { return fehler_; }

signals:
    // A backup has ended, well or not.
    void Zustand_geaendert();

private:
    void beendet(bool ok, const QString& text, const QString& archiv);

    Stationskontext& k_;
    std::string station_;
    std::thread arbeiter_;
    std::atomic<bool> fertig_{true};
    std::atomic<bool> abbrechen_{false};
    QDate erledigt_;        // the day whose backup is done (or was found in the target)
    QDateTime naechster_;   // after a failure: not before then
    QString fehler_;
};
