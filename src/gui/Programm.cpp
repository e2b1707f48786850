#include "gui/Programm.h"

#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "gui/Unit_Listen.h"
#include "gui/Unit_Bediener.h"
#include "gui/Unit_WSchein.h"
#include "gui/Unit_Hoflist.h"
#include "platform/dialogs.h"
#include "platform/journal_sicherer.h"
#include "platform/geraete_laden.h"
#include "store/zentrale_lieferer.h"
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
    // A void a crash cut short is taken back before anything shows the files.
    geschuetzt([this] { station->Storno_aufraeumen(); });
    Form_Hoflist = new TForm_Hoflist(*this);
    geschuetzt([this] { Form_Hoflist->FormCreate(); });
    Form_WSchein = new TForm_WSchein(*this);
    QObject::connect(station.get(), &Station::Hofliste_geaendert, Form_Hoflist, &TForm_Hoflist::Liste_aktualisieren);
    geschuetzt([this] {
        station->Journal_oeffnen();
        journal_anschliessen();
    });
    ereignis(ereignis::Programmstart,
             umgebung.schnittstelle.empty() ? std::string("simuliert") : "live an " + umgebung.schnittstelle);
    // Before the window takes input and before the delivery starts, which
    // then takes what was journalled now.
    geschuetzt([this] { station->Unterbrochenes_nachholen(); });
    if (station->ereignisbuch() && umgebung.zentrale_liefern)
        zentrale_starten();
}

Programm::~Programm()
{
    ereignis(ereignis::Programmende);
    // Ends the delivery thread (bounded), then the flush of what is left.
    anbindung_.reset();
    sicherer_.reset();
    delete Form_WSchein;
    delete Form_Hoflist;
    delete Form_Materialien;
    delete Form_Kunden;
    delete Form_Halter;
    delete Form_Bediener;
    delete Form_Haupt;
}

void Programm::journal_anschliessen()
{
    Ereignisbuch* buch = station->ereignisbuch();
    sicherer_ = std::make_unique<Journal_Sicherer>(datei(kJournalDatei));
    Journal_Sicherer* sicherer = sicherer_.get();
    QObject::connect(buch, &Ereignisbuch::geschrieben, sicherer, [sicherer](long long nr) { sicherer->sichern(nr); });
    QObject::connect(sicherer, &Journal_Sicherer::gesichert, buch, [this](qlonglong bis) {
        if (anbindung_)
            anbindung_->anstossen(bis);
    });
    QObject::connect(sicherer, &Journal_Sicherer::fehlgeschlagen, buch, &Ereignisbuch::sicherung_fehlgeschlagen);
    // The delivery's status below the working area of the main window.
    QObject::connect(buch, &Ereignisbuch::status, Form_Haupt, &TForm_Haupt::Zentrale_zeigen);
}

void Programm::zentrale_starten()
{
    if (anbindung_)
        return;
    Ereignisbuch* buch = station->ereignisbuch();
    const auto ort = buch->zentrale_ort(umgebung.zentrale);
    if (!ort)
        return;
    anbindung_ = std::make_unique<Zentrale_Anbindung>(
        *ort, std::filesystem::absolute(umgebung.basis.empty() ? "." : umgebung.basis), umgebung.station,
        buch->letzte_nr());
    QObject::connect(anbindung_.get(), &Zentrale_Anbindung::status, buch, &Ereignisbuch::status_setzen);
    station->Tore_starten(*ort);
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
