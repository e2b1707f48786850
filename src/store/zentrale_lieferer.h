#pragma once
// The delivery to the central store in a thread of its own. The window only
// starts it, nudges it after each journal line and hears its status text
// through a queued signal; the thread owns its connection and shares nothing
// else with the GUI thread.
#include "store/zentrale_fehler.h"
#include "store/zentrale_ort.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>

class QThread;
class QTimer;
class Zentrale_Lieferung;

// Lives in the delivery thread.
class Zentrale_Lieferer : public QObject {
    Q_OBJECT
public:
    Zentrale_Lieferer(Zentrale_Ort ort, std::filesystem::path arbeitsordner, std::string station,
                      long long bestaetigt_bis);
    ~Zentrale_Lieferer() override;

    // Waits after failed tries: 1 s, doubled each time, at most a minute.
    static constexpr int kErsteWarteMs = 1000;
    static constexpr int kLaengsteWarteMs = 60000;
    // A look at the journal now and then even without a nudge.
    static constexpr int kNachschauMs = 10000;

public slots:
    void starten();
    // Journal lines up to `bis` are complete on disk.
    void anstossen(qlonglong bis);
    void beenden();

signals:
    // The short line for the window, and the whole reason behind it (the
    // driver's own words, without passwords), empty when there is none.
    void status(const QString& text, const QString& ganz);

private:
    void versuchen();
    void melden(const QString& text, const QString& ganz = {});

    Zentrale_Ort ort_;
    std::filesystem::path arbeitsordner_;
    std::string station_;
    long long bis_;
    std::unique_ptr<Zentrale_Lieferung> lieferung_;
    QTimer* timer_ = nullptr;
    int warte_ms_ = 0;
    QString gemeldet_;
};

// Owned by the GUI thread: starts the thread, forwards nudges, ends it.
class Zentrale_Anbindung : public QObject {
    Q_OBJECT
public:
    // `station` is Windows-1252. `bestaetigt_bis`: the journal's last number at start.
    Zentrale_Anbindung(const Zentrale_Ort& ort, const std::filesystem::path& arbeitsordner,
                       const std::string& station, long long bestaetigt_bis, QObject* eltern = nullptr);
    // Asks the thread to stop and waits a bounded time; a thread stuck in a
    // store call is left to the end of the process rather than hang the window.
    ~Zentrale_Anbindung() override;

    void anstossen(long long bis);
    const QString& statustext() const { return statustext_; }
    const QString& statusganz() const { return statusganz_; }

    static constexpr int kEndeWarteMs = 3000;

signals:
    void status(const QString& text, const QString& ganz);

private:
    QThread* thread_ = nullptr;
    Zentrale_Lieferer* lieferer_ = nullptr;
    QString statustext_, statusganz_;
};

// The status texts; `grund` a few German words ("Verbindung abgelehnt").
QString Zentrale_status_verbunden();
QString Zentrale_status_offen(long long offen, const QString& grund = {});
QString Zentrale_status_nicht_erreichbar(const QString& grund);
// The status after a failed delivery: "nicht erreichbar (…)" or, when the
// store answered and refused, "N offen (…)".
QString Zentrale_status_fehler(const ZentraleFehler& e, bool erreichbar, long long offen);
