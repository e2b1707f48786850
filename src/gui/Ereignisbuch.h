#pragma once
// The journal of the running program: every event of the windows goes through
// here into "Daten/Journal.txt", and from there the delivery thread takes it
// to the central store. A journal that cannot be written never stops the
// event itself: the error box names the file and the program goes on.
#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class Journal;
class Journal_Sicherer;
class Programm;
class QLabel;
class Zentrale_Anbindung;

// The details of a weighing: the stored ticket, plate, scale, the weighing
// line's weight in kg, the terminal's number (characters 11 to 15 of the
// weighing data) and live or simulated. Windows-1252.
std::string Wiegung_text(const std::filesystem::path& schein, const std::string& kennzeichen, char waage,
                         const std::string& zeile, const std::string& daten, bool live);
// "<what>: <detail>" with the German word given in UTF-8, as Windows-1252.
std::string Ereignis_text(const char* was_utf8, const std::string& detail_cp1252);

class Ereignisbuch : public QObject {
    Q_OBJECT
public:
    explicit Ereignisbuch(Programm& programm);
    ~Ereignisbuch() override;

    // Appends one event; `text` is Windows-1252. The operator is the one logged in.
    void melden(const char* art, const std::string& text = {});
    // The terminal line: an event only when it goes and when it comes back.
    void leitung(bool da);
    // Starts the delivery to the central store (once).
    void zentrale_starten();

    // The status of the delivery, as on the main window.
    QString statustext() const;
    QLabel* Label_Zentrale = nullptr;

private:
    std::string bediener() const;

    Programm& p_;
    std::optional<bool> leitung_da_;
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<Journal_Sicherer> sicherer_;
    std::unique_ptr<Zentrale_Anbindung> anbindung_;
};
