#include "gui/Programm.h"

#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "gui/Unit_Listen.h"
#include "gui/Unit_Bediener.h"
#include "gui/Unit_WSchein.h"
#include "gui/Unit_Hoflist.h"
#include "gui/Ereignisbuch.h"
#include "journal/journal.h"
#include "platform/dialogs.h"

Programm::Programm(Umgebung u)
    : umgebung(std::move(u)), ohne_warten_(std::make_unique<DialogsOhneWarten>(*umgebung.dialogs))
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
    geschuetzt([this] { Form_Hoflist->FormCreate(); });
    Form_WSchein = new TForm_WSchein(*this);
    geschuetzt([this] { ereignisbuch = std::make_unique<Ereignisbuch>(*this); });
    ereignis(ereignis::Programmstart,
             umgebung.schnittstelle.empty() ? std::string("simuliert") : "live an " + umgebung.schnittstelle);
    if (ereignisbuch && umgebung.zentrale_liefern)
        ereignisbuch->zentrale_starten();
}

Programm::~Programm()
{
    ereignis(ereignis::Programmende);
    ereignisbuch.reset();  // ends the delivery thread, bounded
    delete Form_WSchein;
    delete Form_Hoflist;
    delete Form_Materialien;
    delete Form_Kunden;
    delete Form_Halter;
    delete Form_Bediener;
    delete Form_Haupt;
}

void Programm::geschuetzt(const std::function<void()>& handler) const
{
    fehlergrenze(dialogs(), handler);
}

void Programm::ereignis(const char* art, const std::string& text) const
{
    if (ereignisbuch)
        ereignisbuch->melden(art, text);
}

void Programm::leitung(bool da) const
{
    if (ereignisbuch)
        ereignisbuch->leitung(da);
}

void fenster_zeigen(QWidget* fenster)
{
    fenster->show();
    fenster->raise();
    fenster->activateWindow();
}
