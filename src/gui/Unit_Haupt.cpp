#include "gui/Unit_Haupt.h"

#include "gui/Programm.h"
#include "setup/first_start.h"
#include "gui/gui_text.h"
#include "gui/logo.h"

#include <QCloseEvent>
#include <QMouseEvent>

TForm_Haupt::TForm_Haupt(Programm& programm)
    : station(*programm.station), Rechte(station.Anmeldung.Rechte), Kommando(station.Verbindung.Kommando),
      Nachkommastellen(station.Nachkommastellen), Einheit(station.Einheit), AktiveWaage(station.AktiveWaage),
      Simulation(station.Simulation), SimGewichtA(station.SimGewichtA), SimGewichtB(station.SimGewichtB),
      NullSperreA(station.NullSperreA), NullSperreB(station.NullSperreB), SimZiel(station.SimZiel),
      Waegestempel(station.Vorgang.Waegestempel), Startzaehler(station.Verbindung.Startzaehler),
      Ruhezaehler(station.Verbindung.Ruhezaehler), Ohne_Antwort(station.Verbindung.Ohne_Antwort),
      Sendefach(station.Verbindung.Sendefach), LetzteSekunde(station.Verbindung.LetzteSekunde),
      Empfang(station.Verbindung.Empfang), Oeffnungsversuch(station.Verbindung.Oeffnungsversuch),
      Auftrag(station.Vorgang.Auftrag), Auftrag_zuletzt(station.Vorgang.Auftrag_zuletzt),
      Wiederverbindung(station.Verbindung.Wiederverbindung), p_(programm)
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
    Label_Zentrale->setGeometry(16, 540, 600, 18);
    Label_Zentrale->setStyleSheet(QStringLiteral("font: 11px \"Arial\";"));
    Label_Zentrale->setVisible(false);
    // Lights and barrier: the module's status and why "wiegen" is locked,
    // in a line the window gains below its working area when it has them.
    Label_EinAus = new Statuslabel(this);
    Label_EinAus->setObjectName(QStringLiteral("Label_EinAus"));
    Label_EinAus->setGeometry(16, 0, 600, 18);
    Label_EinAus->setStyleSheet(QStringLiteral("font: 11px \"Arial\";"));
    Label_EinAus->setVisible(false);

    // Each status text keeps to its place: up to the next control in its row,
    // the store's status up to the window's margin.
    constexpr int kAbstand = 4;
    ui.Label_ComFehlerA->platz_setzen(ui.Button_Null_B->x() - kAbstand - ui.Label_ComFehlerA->x(),
                                      QString::fromLocal8Bit(station.umgebung().schnittstelle.c_str()));
    ui.Label_ComFehlerB->platz_setzen(ui.Image_LogoKunde->x() - kAbstand - ui.Label_ComFehlerB->x());
    Label_Zentrale->platz_setzen(width() - 2 * Label_Zentrale->x());
    Label_EinAus->platz_setzen(width() - 2 * Label_EinAus->x());

    Timer1.setInterval(200);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&station, &Station::geaendert, this, &TForm_Haupt::darstellen);
    connect(&station, &Station::Sendetakt, this, &TForm_Haupt::blinken);
    connect(&station, &Station::Anmeldung_geaendert, this, &TForm_Haupt::Anmeldung_zeigen);
    connect(&station, &Station::wieder_angeboten, this, &TForm_Haupt::Wiegen_wieder_anbieten);
    connect(&station, &Station::gespeichert, this, &TForm_Haupt::Gespeichert_zeigen);
    // The station reads the fields as plain values; every change goes over first.
    const std::pair<QLineEdit*, Station::Feld> felder[] = {
        {ui.Edit_Kennzeichen, Station::Kennzeichen}, {ui.Edit_Halter, Station::Halter},
        {ui.Edit_Kunde, Station::Kunde},             {ui.Edit_Material, Station::Material},
        {ui.Edit_Zusatz, Station::Zusatz}};
    for (const auto& [edit, feld] : felder) {
        station.Feld_setzen(feld, edit->text());
        connect(edit, &QLineEdit::textChanged, this, [this, f = feld](const QString& text) { station.Feld_setzen(f, text); });
    }
    Waagen_verbinden();
    Ablauf_verbinden();
    Waegung_verbinden();
    Anmeldung_verbinden();
    Druck_verbinden();
    Tore_verbinden();
}

void TForm_Haupt::geschuetzt(const std::function<void()>& handler)
{
    p_.geschuetzt(handler);
}

void TForm_Haupt::bei_klick(QWidget* w, std::function<void()> handler)
{
    klicks_.insert(w, std::move(handler));
    w->installEventFilter(this);
}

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

void TForm_Haupt::FormCreate()
{
    station.FormCreate();

    if (Einrichtung_noetig(p_.umgebung.basis))
        Daten_anlegen();
    Waage_A_aktiv();
    Grundstellung();
}

void TForm_Haupt::Daten_anlegen()
{
    const Umgebung& u = p_.umgebung;
    const Einrichtung e = ::Daten_anlegen(u.basis, u.erstbediener, *u.zufall);
    if (e.erzeugtes_passwort.empty())
        return;
    // Told once, so the first login is possible; it is stored only as a hash.
    const QString name = aus_cp1252(u.erstbediener.name);
    const QString pw = aus_cp1252(e.erzeugtes_passwort);
    if (u.konsole)
        u.konsole(QStringLiteral("Erster Bediener \"%1\", Passwort: %2").arg(name, pw));
    u.dialogs->hinweis_mit_titel(
        QStringLiteral("Erster Bediener"),
        QStringLiteral("Die Passwortdatei wurde neu angelegt.\n\n"
                       "Erster Bediener: %1\nPasswort: %2\n\n"
                       "Bitte das Passwort notieren; es wird nicht noch einmal angezeigt.")
            .arg(name, pw));
}

void TForm_Haupt::Zentrale_zeigen(const QString& text)
{
    beschriften(Label_Zentrale, text);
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

void TForm_Haupt::closeEvent(QCloseEvent* event)
{
    if (Schliessen()) {
        event->accept();
        emit Programmende();
    } else {
        event->ignore();
    }
}
