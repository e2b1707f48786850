// The main window's side of several gates: the other stations' open visits
// in the "Zweitwägung" list, marked with their station, and the notice beside
// the plate box while the store cannot be reached.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"

#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "station/torverbund.h"
#include "weighing/yard_list.h"

#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

void TForm_Haupt::Tore_verbinden()
{
    Label_Tore = new QLabel(QStringLiteral("Zentrale nicht erreichbar: nur Fahrzeuge dieses Tores"), this);
    Label_Tore->setObjectName(QStringLiteral("Label_Tore"));
    // In the title row after the mode's name, up to the window's right edge:
    // beside the plate box stands the live weight once a vehicle is chosen.
    const QRect titel = ui.Label_Unterprogramm->geometry();
    const int links = titel.x() + 130;
    const int oben = titel.y() - 8;
    // Up to the customer's logo, which may stand below the own one.
    Label_Tore->setGeometry(links, oben, ui.Image_LogoKunde->x() - 8 - links, std::min(36, ui.Label_AktWP->y() - 2 - oben));
    Label_Tore->setStyleSheet(QStringLiteral("color: yellow;"));
    Label_Tore->setWordWrap(true);
    Label_Tore->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label_Tore->setVisible(false);
    connect(&station.torverbund(), &Torverbund::geaendert, this, [this] { geschuetzt([this] { Tore_zeigen(); }); });
    connect(&station, &Station::Hofliste_geaendert, this, [this] { geschuetzt([this] { Tore_zeigen(); }); });
    connect(&station.verwiegung(), &Verwiegung::geaendert, this, &TForm_Haupt::Tore_Hinweis_setzen);
}

void TForm_Haupt::Tore_Hinweis_setzen()
{
    Label_Tore->setVisible(station.torverbund().offline() && !ui.ComboBox_KennZ->isHidden());
}

QString TForm_Haupt::Fremder_Eintrag(const Offener_Besuch& b)
{
    return aus_cp1252(b.kennzeichen) + QStringLiteral("  [") + aus_cp1252(b.station) + QLatin1Char(']');
}

void TForm_Haupt::Tore_zeigen()
{
    Tore_Hinweis_setzen();
    // The list follows while nothing is typed or chosen in it.
    if (!ui.ComboBox_KennZ->isHidden() && ui.ComboBox_KennZ->currentText().isEmpty()
        && ui.ComboBox_KennZ->isEnabled())
        Zweitwaegung_Liste_fuellen();
}

void TForm_Haupt::Zweitwaegung_Liste_fuellen()
{
    QStringList eintraege;
    const auto datei = p_.datei(pfad::Hofliste);
    if (datei_existiert(datei))
        for (const auto& k : Hofliste_Kennzeichen(zeilen_lesen(datei)))
            eintraege << aus_cp1252(k);
    Lokale_Eintraege = static_cast<int>(eintraege.size());
    Fremde_Eintraege = station.torverbund().besuche();
    for (const Offener_Besuch& b : Fremde_Eintraege)
        eintraege << Fremder_Eintrag(b);
    Tore_Hinweis_setzen();
    // Filling the list must not put a plate into the text: that would choose it.
    const QSignalBlocker sperre(ui.ComboBox_KennZ);
    ui.ComboBox_KennZ->clear();
    ui.ComboBox_KennZ->addItems(eintraege);
    ui.ComboBox_KennZ->setCurrentIndex(-1);
    ui.ComboBox_KennZ->setEditText(QString());
}

bool TForm_Haupt::Fremden_Besuch_nehmen(const QString& text)
{
    const int i = ui.ComboBox_KennZ->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < Lokale_Eintraege || i - Lokale_Eintraege >= static_cast<int>(Fremde_Eintraege.size()))
        return false;
    const Offener_Besuch b = Fremde_Eintraege[static_cast<std::size_t>(i - Lokale_Eintraege)];
    if (text != Fremder_Eintrag(b))
        return false;
    // The plate first: a new plate resets the choice.
    ui.Edit_Kennzeichen->setText(aus_cp1252(b.kennzeichen));
    station.verwiegung().Fremden_Besuch_waehlen(b);
    Kennzeichen_pruefen();
    Detailfelder_freigeben(true);
    return true;
}
