/*
 * Builds one gate from its parts, drives them from a repeating timer and runs the start and
 * shutdown sequence. The constructor creates the parts around one shared context, whose callbacks
 * look up the dialogs and the journal at the moment of use, so parts can exist before the journal
 * does. Starting then applies the settings, opens the journal, catches up on interrupted work and
 * only afterwards starts the delivery and the links to the other gates. Each tick passes the fresh
 * weight from the scales to the gate's devices, if there are any.
 */
#include "station/station.h"

#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "station/Ereignisbuch.h"
#include "station/datensicherung.h"
#include "station/eichaufsicht.h"
#include "station/nachholen.h"
#include "station/stornierung.h"
#include "station/taraverwaltung.h"
#include "station/tor.h"
#include "station/torverbund.h"
#include "station/auftragsbuch.h"
#include "station/waagen.h"
#include "station/verwiegung.h"
#include "station/zustellung.h"

#include <QDate>
#include <utility>

// Packs the date into one decimal number, so 7 March 2024 gives 20240000 + 300 + 7 = 20240307.
// Later days therefore compare as larger, but subtracting two values does not give a number of
// days.
Tag Stationskontext::heute() const
{
    const QDate d = uhr->jetzt().date();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

Station::Station(Stationsumgebung umgebung)
    : u_(std::move(umgebung)), ohne_warten_(std::make_unique<DialogsOhneWarten>(*u_.dialogs))
{
    k_.basis = u_.basis;
    k_.uhr = u_.uhr;
    k_.zufall = u_.zufall;
    // Chosen anew on each call, so the same part gets the non-waiting boxes during the poll and
    // the normal ones otherwise.
    k_.dialogs = [this]() -> Dialogs& { return k_.im_takt ? *ohne_warten_ : *u_.dialogs; };
    // Yields false until Journal_oeffnen has set buch_; parts may report before that, but the line
    // is not kept.
    k_.journal = [this](const char* art, const std::string& text) { return buch_ && buch_->melden(art, text); };

    waagen_ = std::make_unique<Waagen>(k_, u_.leitung, u_.schnittstelle);
    torverbund_ = std::make_unique<Torverbund>(k_, u_.station);
    auftragsbuch_ = std::make_unique<Auftragsbuch>(k_);
    // tor_ is still null here. The unique_ptr itself is handed over, not the Tor, because
    // Tor_anlegen replaces the object whenever the settings are loaded.
    verwiegung_ = std::make_unique<Verwiegung>(k_, *waagen_, tor_, *torverbund_, *auftragsbuch_);
    tara_ = std::make_unique<Taraverwaltung>(k_, *waagen_, *verwiegung_, tor_);
    stornierung_ = std::make_unique<Stornierung>(k_);
    datensicherung_ = std::make_unique<Datensicherung>(k_, u_.station);

    // The terminal's answers go to the weighing; the print question holds
    // the standstill copy.
    Verwiegung* w = verwiegung_.get();
    waagen_->anschliessen({[w](const std::string& daten) { w->Speicherantwort(daten); }, [w] { w->abgelehnt(); },
                           [w] { return w->Vorgang().Druckfrage; }, [w] { return w->Vorgang().Wiegen_angeboten; },
                           [this](bool da) {
                               if (buch_)
                                   buch_->leitung(da);
                           }});
    Taraverwaltung* t = tara_.get();
    verwiegung_->tara_festhalten = [t](const std::string& daten) { t->festhalten(daten); };
    connect(verwiegung_.get(), &Verwiegung::Hofliste_geaendert, this, &Station::Hofliste_geaendert);
    connect(torverbund_.get(), &Torverbund::Hofliste_geaendert, this, &Station::Hofliste_geaendert);
    connect(stornierung_.get(), &Stornierung::Hofliste_geaendert, this, &Station::Hofliste_geaendert);

    // Five ticks a second; the timer is only configured here, not started.
    takt_.setInterval(200);
    takt_.setTimerType(Qt::PreciseTimer);
    connect(&takt_, &QTimer::timeout, this, [this] { geschuetzt([this] { takt(); }); });
}

Station::~Station()
{
    // Stopped first so that no further tick reaches parts that are being taken down.
    takt_.stop();
    datensicherung_.reset();
    // The delivery ends first, then the flush takes what is left.
    zustellung_.reset();
    torverbund_.reset();
}

void Station::einrichten()
{
    // Keeps a later starten from resetting the login and the scales a second time.
    eingerichtet_ = true;
    k_.Anmeldung.zuruecksetzen();
    waagen_->zuruecksetzen();
    Einstellungen_laden();
}

void Station::starten()
{
    if (!eingerichtet_)
        einrichten();
    // A void a crash cut short is taken back before anything shows the files.
    geschuetzt([this] { stornierung_->aufraeumen(); });
    geschuetzt([this] { Journal_oeffnen(); });
    ereignis(ereignis::Programmstart, u_.schnittstelle.empty() ? std::string("simuliert") : "live an " + u_.schnittstelle);
    Programmkennung_melden(k_, u_.kennung);
    // Before the window takes input and before the delivery starts, which
    // then takes what was journalled now.
    geschuetzt([this] {
        if (buch_ && Unterbrochenes_nachholen(u_.basis, *buch_, dialogs()))
            emit Hofliste_geaendert();
        verwiegung_->Unterbrochenen_Auftrag_melden();
        auftragsbuch_->laden();
    });
    // zustellung_ is created only after buch_, so this test also covers the use of buch_ below.
    if (!zustellung_ || !u_.zentrale_liefern)
        return;
    const auto ort = buch_->zentrale_ort(u_.zentrale);
    if (!ort)
        return;
    zustellung_->zentrale_starten(*ort);
    torverbund_->starten(*ort);
    auftragsbuch_->starten(*ort);
}

void Station::Journal_oeffnen()
{
    // The name is asked for through a callback, so a login after opening needs no new journal
    // object.
    buch_ = std::make_unique<Ereignisbuch>(
        u_.basis, u_.station, *u_.uhr, [this]() -> Dialogs& { return dialogs(); },
        [this] { return k_.Anmeldung.Journalname(); });
    if (u_.journal_sichern)
        zustellung_ = std::make_unique<Zustellung>(*buch_, u_.station);
}

void Station::takt()
{
    // The scales come first, so the gate's devices see this tick's weight. Any active scale other
    // than 'B' counts as 'A'.
    waagen_->takt();
    datensicherung_->takt();
    if (!tor_)
        return;
    const char waage = waagen_->Stand.AktiveWaage == 'B' ? 'B' : 'A';
    tor_->Takt(waage, waagen_->gewicht_kg(waage));
    tor_->Bilder_aufraeumen(u_.uhr->jetzt());
}

void Station::Einstellungen_laden()
{
    const Einstellungslesung l = Einstellungen_lesen(u_.basis);
    // Taken over before the box and before Tor_anlegen, which reads the settings from the context.
    k_.Einstellungen = l.werte;
    if (!l.fehler.isEmpty())
        dialogs().fehler(l.fehler.join(QLatin1Char('\n'))
                         + QStringLiteral("\nBis zur Korrektur gilt die Voreinstellung."));
    Tor_anlegen();
}

void Station::Tor_anlegen()
{
    // The old devices are released before new ones are built. With neither an I/O module nor a
    // camera URL set, tor_ stays null, and takt skips the device part.
    tor_.reset();
    const Stationseinstellungen& e = k_.Einstellungen;
    if (!e.einaus.da && e.kamera.a_url.empty() && e.kamera.b_url.empty())
        return;
    Tor::Anschluss a;
    a.basis = u_.basis;
    a.journal = [this](const char* art, const std::string& text) { return ereignis(art, text); };
    a.geaendert = [this] { emit Tor_geaendert(); };
    a.einaus_bauen = u_.einaus_bauen;
    a.kamera_bauen = u_.kamera_bauen;
    tor_ = std::make_unique<Tor>(e, std::move(a));
    emit Tor_geaendert();
}

void Station::anmelden(const std::string& name, const std::string& rechte)
{
    // Set before the event is written, since the journal asks for the current name and the login
    // line should carry the new one.
    k_.Anmeldung.anmelden(name, rechte);
    emit Anmeldung_geaendert();
    ereignis(ereignis::Anmeldung);
}

void Station::abmelden()
{
    ereignis(ereignis::Abmeldung);
    k_.Anmeldung.abmelden();
    emit Anmeldung_geaendert();
}
