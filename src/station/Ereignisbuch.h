#pragma once
// The journal of the running program: every event of the gate goes through
// here into "Daten/Journal.txt". A journal that cannot be written never stops
// the event itself: the error box names the file and the program goes on.
// The flush to disk and the delivery to the central store run in threads of
// their own that the station wires to this object's signals (Zustellung).
#include "store/zentrale_ort.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Clock;
class Dialogs;
class Journal;

// The details of a weighing: the stored ticket, plate, scale, the weighing
// line's weight in kg, the terminal's number (characters 11 to 15 of the
// weighing data) and live or simulated. Windows-1252.
std::string Wiegung_text(const std::filesystem::path& schein, const std::string& kennzeichen, char waage,
                         const std::string& zeile, const std::string& daten, bool live);
// What a second weighing of another station's visit adds to its text:
// ", Erstwägung an Station "<station>", Wiegeschein "<first ticket>"".
std::string Fremdabschluss_text(const std::string& station, const std::string& schein);
// Adds `zusatz` to a weighing's text before its operating mode, which stays
// last: the delivery reads it from the text's end.
void Vor_Betriebsart_einfuegen(std::string& text, const std::string& zusatz);
// "<what>: <detail>" with the German word given in UTF-8, as Windows-1252.
std::string Ereignis_text(const char* was_utf8, const std::string& detail_cp1252);

class Ereignisbuch : public QObject {
    Q_OBJECT
public:
    // `dialogs` gives the boxes as the moment allows; `bediener` the operator logged in.
    Ereignisbuch(std::filesystem::path basis, const std::string& station, const Clock& uhr,
                 std::function<Dialogs&()> dialogs, std::function<std::string()> bediener);
    ~Ereignisbuch() override;

    // Appends one event; `text` is Windows-1252. The operator is the one
    // logged in. False when the line could not be written (the box told it).
    bool melden(const char* art, const std::string& text = {});
    // The same for an event of an operator who is not the one logged in now.
    bool melden_fuer(const std::string& bediener, const char* art, const std::string& text);
    // Makes the lines written so far durable now, not only by the flush thread.
    void sichern_jetzt();
    // The terminal line: an event only when it goes and when it comes back.
    void leitung(bool da);

    // The flush thread could not make the journal durable.
    void sicherung_fehlgeschlagen(const QString& text);
    // Where the delivery goes; nothing when `zentrale` names no usable place,
    // and the status says why.
    std::optional<Zentrale_Ort> zentrale_ort(const std::string& zentrale);
    long long letzte_nr() const;
    const std::filesystem::path& basis() const { return basis_; }

    // The status of the delivery, as on the main window; empty before the
    // first. `ganz`: the whole reason behind a short one, for a tooltip; a
    // disturbance is journalled with it once, and its end.
    QString statustext() const { return statustext_; }
    QString statusganz() const { return statusganz_; }
    void status_setzen(const QString& text, const QString& ganz = {});

signals:
    // A line up to `nr` is written and waits for its flush.
    void geschrieben(long long nr);
    void status(const QString& text, const QString& ganz);

private:
    std::filesystem::path basis_;
    const Clock& uhr_;
    std::function<Dialogs&()> dialogs_;
    std::function<std::string()> bediener_;
    std::optional<bool> leitung_da_;
    std::unique_ptr<Journal> journal_;
    QString statustext_, statusganz_;
    QString gestoert_; // the status of the disturbance last journalled
};
