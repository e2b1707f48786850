/*
 * Builds the main window around the station's state and ties the two together. The constructor
 * binds references to the station's values, adds the status lines, connects the station's signals
 * to the painting methods and passes field edits back to the weighing. FormCreate then sets up the
 * station, creates the first data if needed and brings up the start screen. Handlers bound to
 * plain panels and labels come in through eventFilter and run inside geschuetzt, and closing asks
 * the operator first.
 */
#include "gui/Unit_Haupt.h"
#include "station/datensicherung.h"

#include "gui/Programm.h"
#include "station/waagen.h"
#include "setup/first_start.h"
#include "gui/gui_text.h"
#include "gui/logo.h"

#include <QCloseEvent>
#include <QMouseEvent>

// The references alias values inside the station's parts, so a write on either side is seen on the
// other, and the station must outlive the window. Members initialise in the order of their
// declaration: station has to stay declared before the references that are bound through it.
TForm_Haupt::TForm_Haupt(Programm& programm)
    : Timer1(programm.station->Taktgeber()), station(*programm.station), Rechte(station.Anmeldung().Rechte),
      Kommando(station.waagen().Verbindung.Kommando), Nachkommastellen(station.waagen().Stand.Nachkommastellen),
      Einheit(station.waagen().Stand.Einheit), AktiveWaage(station.waagen().Stand.AktiveWaage),
      Simulation(station.waagen().Stand.Simulation), SimGewichtA(station.waagen().Stand.SimGewichtA),
      SimGewichtB(station.waagen().Stand.SimGewichtB), NullSperreA(station.waagen().Stand.NullSperreA),
      NullSperreB(station.waagen().Stand.NullSperreB), SimZiel(station.waagen().Stand.SimZiel),
      Waegestempel(station.verwiegung().Vorgang().Waegestempel), Startzaehler(station.waagen().Verbindung.Startzaehler),
      Ruhezaehler(station.waagen().Verbindung.Ruhezaehler), Ohne_Antwort(station.waagen().Verbindung.Ohne_Antwort),
      Sendefach(station.waagen().Verbindung.Sendefach), LetzteSekunde(station.waagen().Verbindung.LetzteSekunde),
      Empfang(station.waagen().Verbindung.Empfang), Oeffnungsversuch(station.waagen().Verbindung.Oeffnungsversuch),
      Auftrag(station.verwiegung().Vorgang().Auftrag), Auftrag_zuletzt(station.verwiegung().Vorgang().Auftrag_zuletzt),
      Wiederverbindung(station.waagen().Verbindung.Wiederverbindung), p_(programm)
{
    ui.setupUi(this);
    setObjectName(QStringLiteral("TForm_Haupt"));
    fensterrahmen(this, QRect(180, 97, 791, 563), QColor("teal"), true);
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(11);
    setFont(schrift);
    for (QLabel* l : {ui.Label_GewichtA, ui.Label_Null_A, ui.Label_Still_A, ui.Label_GewichtB, ui.Label_Null_B,
                      ui.Label_Still_B})
        schriftfarbe_setzen(l, QColor("aqua"));
    ui.Image_Logo->setPixmap(Waagenlogo());
    ui.Image_LogoKunde->setPixmap(Logo_erzeugen(QSize(105, 56), QStringLiteral("KUNDE")));
    startsichtbarkeit_festlegen(this);
    beschriftungen_unten(this);

    // The delivery's status below the working area; the journal reports it.
    Label_Zentrale = new Statuslabel(this);
    Label_Zentrale->setObjectName(QStringLiteral("Label_Zentrale"));
    // The weighing line of a stored tare ends in "PT": the panel takes it with a margin.
    ui.Panel_Waegung->resize(ui.Panel_Waegung->width() + 16, ui.Panel_Waegung->height());
    // Below the weighing's panel, never touching it.
    Label_Zentrale->setGeometry(16, ui.Panel_Waegung->geometry().bottom() + 4, 600, 14);
    Label_Zentrale->setStyleSheet(QStringLiteral("font: 11px \"Arial\";"));
    Label_Zentrale->setVisible(false);
    // Lights and barrier: the module's status and why "wiegen" is locked,
    // in a line the window gains below its working area when it has them.
    Label_EinAus = new Statuslabel(this);
    Label_EinAus->setObjectName(QStringLiteral("Label_EinAus"));
    Label_EinAus->setGeometry(16, 0, 600, 18);
    Label_EinAus->setStyleSheet(QStringLiteral("font: 11px \"Arial\";"));
    Label_EinAus->setVisible(false);
    // A failed backup stands in red above the store's status until one succeeds.
    Label_Sicherung = new QLabel(this);
    Label_Sicherung->setObjectName(QStringLiteral("Label_Sicherung"));
    // A line of its own the window gains below everything when a backup fails.
    Label_Sicherung->setGeometry(16, 0, width() - 32, 18);
    Label_Sicherung->setStyleSheet(QStringLiteral("font: 11px \"Arial\"; color: red;"));
    Label_Sicherung->setVisible(false);
    connect(&station.datensicherung(), &Datensicherung::Zustand_geaendert, this, [this] {
        const QString grund = station.datensicherung().fehler();
        Label_Sicherung->setText(QStringLiteral("Sicherung fehlgeschlagen: ") + grund);
        Label_Sicherung->setToolTip(grund);
        // y 0 marks that the window has not grown yet. The first failure makes it 22 pixels taller
        // (18 for the label, 4 spare) and puts the label at the old bottom edge: a height of 600
        // becomes 622, with the label at 600. Later failures find y above 0 and leave the size
        // alone; a success hides the label but keeps the height.
        if (!grund.isEmpty() && Label_Sicherung->y() == 0) {
            const int unten = height();
            setFixedSize(width(), unten + Label_Sicherung->height() + 4);
            Label_Sicherung->move(Label_Sicherung->x(), unten);
        }
        Label_Sicherung->setVisible(!grund.isEmpty());
    });

    // Each status text keeps to its place: up to the next control in its row,
    // the store's status up to the window's margin.
    constexpr int kAbstand = 4;
    // The room runs from the label's left edge to 4 pixels before the button: with the label at
    // 100 and the button at 300 it is 196. The interface name is in the system's local encoding,
    // unlike the cp1252 texts elsewhere.
    ui.Label_ComFehlerA->platz_setzen(ui.Button_Null_B->x() - kAbstand - ui.Label_ComFehlerA->x(),
                                      QString::fromLocal8Bit(programm.umgebung.schnittstelle.c_str()));
    ui.Label_ComFehlerB->platz_setzen(ui.Image_LogoKunde->x() - kAbstand - ui.Label_ComFehlerB->x());
    // Twice the left offset leaves equal margins: at x 16 in a window 800 wide, 768 remain.
    Label_Zentrale->platz_setzen(width() - 2 * Label_Zentrale->x());
    Label_EinAus->platz_setzen(width() - 2 * Label_EinAus->x());

    const Waagen* waagen = &station.waagen();
    connect(waagen, &Waagen::Anzeige_geaendert, this, &TForm_Haupt::Waage_darstellen);
    connect(waagen, &Waagen::Aktive_Waage_geaendert, this, &TForm_Haupt::Aktive_Waage_darstellen);
    connect(waagen, &Waagen::Istgewicht_geaendert, this,
            [this] { beschriften(ui.Label_IstGew, station.waagen().Istgewicht()); });
    connect(waagen, &Waagen::Freigabe_geaendert, this, &TForm_Haupt::Freigabe_darstellen);
    connect(waagen, &Waagen::Diagnose_geaendert, this, &TForm_Haupt::Diagnose_darstellen);
    connect(waagen, &Waagen::Sendetakt, this, &TForm_Haupt::blinken);
    connect(&station, &Station::Tor_geaendert, this, &TForm_Haupt::Tor_darstellen);
    connect(&station, &Station::Anmeldung_geaendert, this, &TForm_Haupt::Anmeldung_zeigen);
    const Verwiegung* v = &station.verwiegung();
    connect(v, &Verwiegung::geaendert, this, &TForm_Haupt::Vorgang_darstellen);
    connect(v, &Verwiegung::wieder_angeboten, this, &TForm_Haupt::Wiegen_wieder_anbieten);
    connect(v, &Verwiegung::gespeichert, this, &TForm_Haupt::Gespeichert_zeigen);
    // The weighing reads the fields as plain values; every change goes over first.
    const std::pair<QLineEdit*, Verwiegung::Feld> felder[] = {
        {ui.Edit_Kennzeichen, Verwiegung::Kennzeichen}, {ui.Edit_Halter, Verwiegung::Halter},
        {ui.Edit_Kunde, Verwiegung::Kunde},             {ui.Edit_Material, Verwiegung::Material},
        {ui.Edit_Zusatz, Verwiegung::Zusatz}};
    // textChanged reports changes only, so the text a field already holds is handed over once by
    // itself.
    for (const auto& [edit, feld] : felder) {
        station.verwiegung().Feld_setzen(feld, edit->text());
        // f is a copy of the field's identifier, because felder is gone once the constructor ends.
        connect(edit, &QLineEdit::textChanged, this,
                [this, f = feld](const QString& text) { station.verwiegung().Feld_setzen(f, text); });
    }
    // Qt calls slots in the order they were connected. Anything connected to textChanged from here
    // on therefore finds the new text already in the weighing; keep these calls after the loop.
    Waagen_verbinden();
    Ablauf_verbinden();
    Waegung_verbinden();
    Anmeldung_verbinden();
    Druck_verbinden();
    Tore_verbinden();
    Auftraege_verbinden();
    Hinweise_anlegen();
    Eichung_anlegen();
}

void TForm_Haupt::geschuetzt(const std::function<void()>& handler)
{
    p_.geschuetzt(handler);
}

// A second call for the same control replaces its handler. Entries are not removed, so this is for
// controls that live as long as the window.
void TForm_Haupt::bei_klick(QWidget* w, std::function<void()> handler)
{
    klicks_.insert(w, std::move(handler));
    w->installEventFilter(this);
}

// A click counts on release of the left button inside the control, so pressing, dragging off and
// letting go does nothing: in a control 100 wide, a release at x 120 is ignored. A handled release
// is swallowed and does not reach the control; other events pass through.
bool TForm_Haupt::eventFilter(QObject* objekt, QEvent* ereignis)
{
    if (ereignis->type() == QEvent::MouseButtonRelease) {
        auto* maus = static_cast<QMouseEvent*>(ereignis);
        auto* w = qobject_cast<QWidget*>(objekt);
        const auto it = klicks_.constFind(objekt);
        if (it != klicks_.cend() && maus->button() == Qt::LeftButton && w && w->rect().contains(maus->position().toPoint())) {
            geschuetzt(*it);
            return true;
        }
    }
    return QWidget::eventFilter(objekt, ereignis);
}

// Runs after the constructor, when the signals are connected, so what the station reports during
// the set-up is painted.
void TForm_Haupt::FormCreate()
{
    station.einrichten();

    if (Einrichtung_noetig(p_.umgebung.basis))
        Daten_anlegen();
    Waage_A_aktiv();
    Grundstellung();
}

void TForm_Haupt::Daten_anlegen()
{
    const Umgebung& u = p_.umgebung;
    // The :: is needed, since the plain name would find this method itself. An empty password in
    // the result means none was generated, and there is nothing to announce.
    const Einrichtung e = ::Daten_anlegen(u.basis, u.erstbediener, *u.zufall);
    if (e.erzeugtes_passwort.empty())
        return;
    // Told once, so the first login is possible; it is stored only as a hash.
    const QString name = aus_cp1252(u.erstbediener.name);
    const QString pw = aus_cp1252(e.erzeugtes_passwort);
    if (u.konsole)
        u.konsole(QStringLiteral("Erster Bediener \"%1\", Passwort: %2").arg(name, pw));
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the name would be replaced by the password.
    u.dialogs->hinweis_mit_titel(
        QStringLiteral("Erster Bediener"),
        QStringLiteral("Die Passwortdatei wurde neu angelegt.\n\n"
                       "Erster Bediener: %1\nPasswort: %2\n\n"
                       "Bitte das Passwort notieren; es wird nicht noch einmal angezeigt.")
            .arg(name, pw));
}

// An empty `ganz` leaves the tooltip of an earlier call in place. The constructor hides the line,
// so the first status makes it visible.
void TForm_Haupt::Zentrale_zeigen(const QString& text, const QString& ganz)
{
    beschriften(Label_Zentrale, text);
    // The short German reason on the line, the store's whole words behind it.
    if (!ganz.isEmpty())
        Label_Zentrale->setToolTip(ganz);
    Label_Zentrale->setVisible(true);
}

Dialogs& TForm_Haupt::dialogs()
{
    return p_.dialogs();
}

bool TForm_Haupt::Schliessen()
{
    return p_.dialogs().frage(QStringLiteral("Programm beenden?"));
}

// Qt comes here for each close request, from the title bar or from close(). After a "no" the event
// is ignored, the window stays open and Programmende is not emitted.
void TForm_Haupt::closeEvent(QCloseEvent* event)
{
    if (Schliessen()) {
        event->accept();
        emit Programmende();
    } else {
        event->ignore();
    }
}
