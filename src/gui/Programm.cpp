#include "gui/Programm.h"

#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "gui/Unit_Listen.h"
#include "gui/Unit_Bediener.h"
#include "gui/Unit_WSchein.h"
#include "gui/Unit_Hoflist.h"
#include "platform/dialogs.h"
#include "platform/geraete_laden.h"
#include "station/Ereignisbuch.h"
#include "station/station.h"
#include "journal/journal.h"

namespace {

// The real I/O module and camera unless the caller brings its own; their
// adapters are loaded from the device module only when the settings name one.
Umgebung mit_geraeten(Umgebung u)
{
    const Geraete_Bauer modul = Geraete_aus_Modul();
    if (!u.einaus_bauen)
        u.einaus_bauen = modul.einaus;
    if (!u.kamera_bauen)
        u.kamera_bauen = modul.kamera;
    return u;
}

} // namespace

Programm::Programm(Umgebung u)
    : umgebung(mit_geraeten(std::move(u))), station(std::make_unique<Station>(static_cast<const Stationsumgebung&>(umgebung)))
{
    // The main window's creation handler runs first and alone, so the
    // first-start set-up has made the files before the others read them.
    Form_Haupt = new TForm_Haupt(*this);
    geschuetzt([this] { Form_Haupt->FormCreate(); });
    Form_Bediener = new TForm_Bediener(*this);
    Form_Halter = new TForm_Halter(*this);
    Form_Kunden = new TForm_Kunden(*this);
    Form_Materialien = new TForm_Materialien(*this);
    Form_Hoflist = new TForm_Hoflist(*this);
    Form_WSchein = new TForm_WSchein(*this);
    QObject::connect(station.get(), &Station::Hofliste_geaendert, Form_Hoflist, &TForm_Hoflist::Liste_aktualisieren);
    station->starten();
    // The delivery's status below the working area of the main window.
    if (Ereignisbuch* buch = station->ereignisbuch()) {
        QObject::connect(buch, &Ereignisbuch::status, Form_Haupt, &TForm_Haupt::Zentrale_zeigen);
        if (!buch->statustext().isEmpty())
            Form_Haupt->Zentrale_zeigen(buch->statustext(), buch->statusganz());
    }
    // The station has taken back what a crash left unfinished before the
    // yard list window reads its file.
    geschuetzt([this] { Form_Hoflist->FormCreate(); });
}

Programm::~Programm()
{
    ereignis(ereignis::Programmende);
    delete Form_WSchein;
    delete Form_Hoflist;
    delete Form_Materialien;
    delete Form_Kunden;
    delete Form_Halter;
    delete Form_Bediener;
    delete Form_Haupt;
    // The station ends the delivery (bounded), then the flush of what is left.
    station.reset();
}

Dialogs& Programm::dialogs() const
{
    return station->dialogs();
}

void Programm::geschuetzt(const std::function<void()>& handler) const
{
    fehlergrenze(dialogs(), handler);
}

void Programm::ereignis(const char* art, const std::string& text) const
{
    station->ereignis(art, text);
}

void fenster_zeigen(QWidget* fenster)
{
    fenster->show();
    fenster->raise();
    fenster->activateWindow();
}
