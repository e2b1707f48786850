// Notes where the operator looks: below the minimum load above the print
// question, a lapsed stored tare over the plate, why "wiegen" is locked under
// it, and the gate's lights and barrier as a small picture.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "gui/torbild.h"

#include "station/tor.h"
#include "tickets/mindestlast.h"
#include "tickets/ticket_file.h"

#include <QLabel>

namespace {

QLabel* hinweis(QWidget* eltern, const char* name, const QString& farbe)
{
    auto* l = new QLabel(eltern);
    l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(QStringLiteral("color: %1; font: 11px \"Arial\";").arg(farbe));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextFormat(Qt::PlainText);
    l->setVisible(false);
    return l;
}

} // namespace

void TForm_Haupt::Hinweise_anlegen()
{
    const int rechts = ui.Button_zurueck->x() - 8;
    // Above the print question, beside the weighing's panel: where "wiegen" stood.
    Label_Mindestlast = hinweis(this, "Label_Mindestlast", QStringLiteral("#ff4040"));
    Label_Mindestlast->setGeometry(ui.Label_WKdrucken->x(), ui.Button_wiegen->y() - 32, rechts - ui.Label_WKdrucken->x(), 30);
    // Over the plate, where the first weighing has room.
    Label_Tarahinweis = hinweis(this, "Label_Tarahinweis", QStringLiteral("yellow"));
    Label_Tarahinweis->setGeometry(ui.Label_imWerk->x(), ui.Label_imWerk->y(), ui.Label_AktWP->x() - 8 - ui.Label_imWerk->x(),
                                   ui.Edit_Kennzeichen->y() - 1 - ui.Label_imWerk->y());
    // Under "wiegen" and "Tara speichern" (and the row of "JA" and "nein", which
    // never stand with it), from the fields' column up to "zurück".
    const int unter = ui.Button_Ja->geometry().bottom() + 1;
    const int links = ui.Edit_Kennzeichen->x();
    Label_Sperrgrund = hinweis(this, "Label_Sperrgrund", QStringLiteral("yellow"));
    Label_Sperrgrund->setGeometry(links, unter, rechts - links, Label_Zentrale->y() - 1 - unter);
    // Under the logo's row, left of the customer's logo.
    Torbild_Tor = new Torbild(this);
    Torbild_Tor->setObjectName(QStringLiteral("Torbild_Tor"));
    Torbild_Tor->setGeometry(ui.Image_LogoKunde->x() - 8 - 96, ui.Image_LogoKunde->y() - 2, 96, 30);
    Torbild_Tor->setVisible(false);

    connect(&station.verwiegung(), &Verwiegung::geaendert, this, [this] { Hinweise_darstellen(); });
    connect(&station, &Station::Tor_geaendert, this, [this] { Hinweise_darstellen(); });
    connect(&station.waagen(), &Waagen::Freigabe_geaendert, this, [this] { Hinweise_darstellen(); });
}

void TForm_Haupt::Hinweise_darstellen()
{
    const Waegevorgang& v = station.verwiegung().Vorgang();
    // A completed visit below the minimum load: billed nowhere, said at once.
    bool unter = false;
    if (v.Druckfrage && v.Zweitwaegung_gezeigt && !v.Schein.empty() && datei_existiert(v.Schein))
        unter = Unter_Mindestlast(Wiegeschein_lesen(v.Schein), station.Einstellungen().mindestlast);
    if (unter)
        Label_Mindestlast->setText(QStringLiteral("Netto unter Mindestlast \u2013 nicht zur Abrechnung"));
    Label_Mindestlast->setVisible(unter);

    const QString& tara = station.verwiegung().Tarahinweis();
    Label_Tarahinweis->setText(tara);
    Label_Tarahinweis->setVisible(!tara.isEmpty() && v.Erstwaegung_aktiv() && !v.Druckfrage);

    const Tor* tor = station.tor();
    const bool gesperrt = tor && tor->gesperrt() && v.Wiegen_angeboten;
    if (gesperrt)
        Label_Sperrgrund->setText(QStringLiteral("gesperrt: ")
                                          + QString::fromUtf8(tor->freigabe().grund.c_str()));
    Label_Sperrgrund->setVisible(gesperrt);

    Torbild_Tor->setVisible(tor && tor->hat_modul());
    if (tor)
        Torbild_Tor->setzen(tor->ausgaenge());
}
