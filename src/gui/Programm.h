#pragma once
// The running program: its services and its seven windows, created once in a
// fixed order and alive until the end.
#include "setup/first_start.h"
#include "station/station.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class TicketPrinter;
class TForm_Haupt;
class TForm_Bediener;
class TForm_Halter;
class TForm_Kunden;
class TForm_Materialien;
class TForm_Hoflist;
class TForm_WSchein;

// The station's surroundings and what only the windows need besides.
struct Umgebung : Stationsumgebung {
    TicketPrinter* drucker = nullptr;
    Erstbediener erstbediener;
    // Where a generated first password is told besides the notice box.
    std::function<void(const QString&)> konsole;
};

class Programm {
public:
    explicit Programm(Umgebung umgebung);
    ~Programm();
    Programm(const Programm&) = delete;
    Programm& operator=(const Programm&) = delete;

    Umgebung umgebung;
    // The gate itself; the windows show it and call it.
    std::unique_ptr<Station> station;

    TForm_Haupt* Form_Haupt = nullptr;
    TForm_Bediener* Form_Bediener = nullptr;
    TForm_Halter* Form_Halter = nullptr;
    TForm_Kunden* Form_Kunden = nullptr;
    TForm_Materialien* Form_Materialien = nullptr;
    TForm_Hoflist* Form_Hoflist = nullptr;
    TForm_WSchein* Form_WSchein = nullptr;

    std::filesystem::path datei(const char* relativ) const { return umgebung.basis / relativ; }
    // Inside the tick every box goes out without waiting.
    Dialogs& dialogs() const;

    // Runs a handler behind the error boundary.
    void geschuetzt(const std::function<void()>& handler) const;

    // Records one event in the journal (text in Windows-1252); never throws.
    void ereignis(const char* art, const std::string& text = {}) const;
};

// Shows a modeless window, or brings it to the front when it is shown already.
class QWidget;
void fenster_zeigen(QWidget* fenster);
