#include "gui/Unit_Haupt.h"

#include "gui/Programm.h"
#include "setup/first_start.h"
#include "gui/gui_text.h"
#include "gui/logo.h"

#include <QCloseEvent>
#include <QMouseEvent>

TForm_Haupt::TForm_Haupt(Programm& programm) : p_(programm)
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

    Timer1.setInterval(200);
    Timer1.setTimerType(Qt::PreciseTimer);
    Waagen_verbinden();
    Ablauf_verbinden();
    Waegung_verbinden();
    Anmeldung_verbinden();
    Druck_verbinden();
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
    Rechte = "00000000";
    Nachkommastellen = 0;
    Einheit = "kg";
    AktiveWaage = ' ';
    Simulation = p_.umgebung.schnittstelle.empty(); // a terminal device means live operation
    SimGewichtA = SimGewichtB = 0;
    NullSperreA = NullSperreB = 0;
    Startzaehler = Ruhezaehler = Ohne_Antwort = 0;
    Sendefach.clear();
    LetzteSekunde = -1;
    Empfang = Rahmenleser();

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
