// The main screen's states: the idle screen by the operator's rights, plate
// entry for first and second weighing, the way back, and the other windows.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "station/taraverwaltung.h"
#include "gui/Unit_Listen.h"
#include "gui/Unit_WSchein.h"
#include "gui/Unit_Hoflist.h"
#include "weighing/yard_list.h"

#include <QSignalBlocker>

// Moves the main window between its idle screen and plate entry for a first or second weighing,
// and opens the other windows from it. Grundstellung is the common base: both weighing buttons run
// it before setting up their own screen, and going back or answering no simply returns to it. The
// station's Waegevorgang holds the state of the weighing, and Vorgang_darstellen copies it onto
// the controls. Typing a plate withdraws what was shown for the previous one.
void TForm_Haupt::Ablauf_verbinden()
{
    binden(ui.Button_Erstw, &QPushButton::clicked, &TForm_Haupt::Button_ErstwClick);
    binden(ui.Button_Zweitw, &QPushButton::clicked, &TForm_Haupt::Button_ZweitwClick);
    binden(ui.Edit_Kennzeichen, &QLineEdit::textChanged, &TForm_Haupt::Edit_KennzeichenChange);
    binden(ui.Button_zurueck, &QPushButton::clicked, &TForm_Haupt::Button_zurueckClick);
    binden(ui.Button_nein, &QPushButton::clicked, &TForm_Haupt::Button_neinClick);
    binden(ui.Button_Hofliste, &QPushButton::clicked, &TForm_Haupt::Button_HoflisteClick);
    binden(ui.Button_WScheine, &QPushButton::clicked, &TForm_Haupt::Button_WScheineClick);
    binden(ui.Button_HalterW, &QPushButton::clicked, &TForm_Haupt::Button_HalterWClick);
    binden(ui.Button_KundeW, &QPushButton::clicked, &TForm_Haupt::Button_KundeWClick);
    binden(ui.Button_MatW, &QPushButton::clicked, &TForm_Haupt::Button_MatWClick);
    bei_klick(ui.Label_Zusatz, [this] { Label_ZusatzClick(); });
}

bool TForm_Haupt::Erstwaegung_aktiv() const
{
    return station.verwiegung().Vorgang().Erstwaegung_aktiv();
}

void TForm_Haupt::Vorgang_darstellen()
{
    // The controls whose state the weighing's rules read: only the station sets them.
    const Waegevorgang& v = station.verwiegung().Vorgang();
    ui.Button_Erstw->setVisible(v.Erstw_gezeigt);
    ui.Button_Zweitw->setVisible(v.Zweitw_gezeigt);
    ui.Button_wiegen->setVisible(v.Wiegen_angeboten);
    // Button_Tara may not exist; its visibility comes from the station's tare side and not from
    // the Waegevorgang.
    if (Button_Tara)
        Button_Tara->setVisible(station.tara().angeboten());
    ui.Button_Ja->setVisible(v.Druckfrage);
    ui.Label_WKdru_2->setVisible(v.Druck_wiederholen);
    ui.Label_ZW->setVisible(v.Zweitwaegung_gezeigt);
    beschriften(ui.Label_EW_Dat_Gew, aus_cp1252(v.Erstwaegung_Zeile));
    beschriften(ui.Label_ZW_Dat_Gew, aus_cp1252(v.Zweitwaegung_Zeile));
    beschriften(ui.Label_NettoGew, aus_cp1252(v.Netto));
}

void TForm_Haupt::Grundstellung()
{
    station.verwiegung().Grundstellung();
    beschriften(ui.Label_Unterprogramm, QString());
    ui.Button_Hofliste->setVisible(station.darf(Berechtigung::Hofliste));
    ui.Button_WScheine->setVisible(station.darf(Berechtigung::Wiegescheine));
    if (Button_Taraliste)
        Button_Taraliste->setVisible(station.darf(Berechtigung::Erstwaegung));
    // Undoes the greying done by Button_ErstwClick and Button_ZweitwClick. Whether the two
    // weighing buttons are visible is decided in Vorgang_darstellen.
    for (QWidget* w : {ui.Button_Erstw, ui.Button_Zweitw, ui.Button_Hofliste})
        w->setEnabled(true);

    verbergen({ui.Label_imWerk, ui.Button_zurueck, ui.Label_Kennzeichen, ui.Edit_Kennzeichen});
    // Clearing a typed plate fires textChanged and so runs Edit_KennzeichenChange; that returns at
    // once for an empty text, so the reset is not disturbed.
    ui.Edit_Kennzeichen->clear();
    verbergen({ui.Button_KennzP, ui.ComboBox_KennZ});
    if (Label_Tore)
        Label_Tore->setVisible(false); // it stands beside the plate box only

    verbergen({ui.Label_Halter, ui.Edit_Halter, ui.Button_HalterW, ui.Label_Kunde, ui.Edit_Kunde,
               ui.Button_KundeW, ui.Label_Material, ui.Edit_Material, ui.Button_MatW});
    ui.Edit_Halter->clear();
    ui.Edit_Kunde->clear();
    ui.Edit_Material->clear();
    if (Edit_Auftrag)
        Edit_Auftrag->clear();

    verbergen({ui.Button_nein, ui.Label_IstGew, ui.Label_WKdrucken, ui.Panel_Waegung, ui.Label_ZW_Dat_Gew,
               ui.Label_Netto, ui.Label_NettoGew, ui.Label_Zusatz, ui.Edit_Zusatz});
}

void TForm_Haupt::Button_ErstwClick()
{
    // The reset must come first: it enables both weighing buttons and hides the plate controls,
    // which would undo the lines below.
    Grundstellung();
    station.verwiegung().Erstwaegung_waehlen();
    beschriften(ui.Label_Unterprogramm, ui.Button_Erstw->text());
    ui.Button_Erstw->setEnabled(false);
    Button_Taraliste->setVisible(false);
    zeigen({ui.Button_zurueck, ui.Label_Kennzeichen, ui.Edit_Kennzeichen});
    // The operator types the plate next; a key must not reach a button instead.
    ui.Edit_Kennzeichen->setFocus();
}

void TForm_Haupt::Button_ZweitwClick()
{
    Grundstellung();
    station.verwiegung().Zweitwaegung_waehlen();
    beschriften(ui.Label_Unterprogramm, ui.Button_Zweitw->text());
    ui.Button_Zweitw->setEnabled(false);
    Button_Taraliste->setVisible(false);
    zeigen({ui.Button_zurueck, ui.Label_Kennzeichen, ui.ComboBox_KennZ});
    ui.ComboBox_KennZ->setFocus();

    // The box is emptied and refilled at each click, so no entry or typed plate carries over from
    // the last time.
    ui.ComboBox_KennZ->clear();
    ui.ComboBox_KennZ->setEditText(QString());
    Zweitwaegung_Liste_fuellen();
}

void TForm_Haupt::Edit_KennzeichenChange()
{
    // Up to two characters nothing happens: "AB" returns here, "AB1" goes on. Shortening a plate
    // back to two characters therefore leaves the screen as the longer text set it.
    if (ui.Edit_Kennzeichen->text().size() <= 2)
        return;
    ui.Label_imWerk->setVisible(false);
    ui.Button_KennzP->setVisible(true);
    // The details shown may belong to the plate as it was before this keystroke. They are hidden,
    // not cleared, so their text stays until it is overwritten or reset.
    verbergen({ui.Label_Halter, ui.Edit_Halter, ui.Button_HalterW, ui.Label_Kunde, ui.Edit_Kunde,
               ui.Button_KundeW, ui.Label_Material, ui.Edit_Material, ui.Label_Zusatz, ui.Edit_Zusatz,
               ui.Button_MatW});
    station.verwiegung().Kennzeichen_neu();
    verbergen({ui.Label_WKdrucken, ui.Button_nein, ui.Panel_Waegung, ui.Label_ZW_Dat_Gew, ui.Label_Netto,
               ui.Label_NettoGew});
}

void TForm_Haupt::Button_zurueckClick()
{
    Grundstellung();
}

void TForm_Haupt::Button_neinClick()
{
    Grundstellung();
}

void TForm_Haupt::Button_HoflisteClick()
{
    fenster_zeigen(p_.Form_Hoflist);
}

void TForm_Haupt::Button_WScheineClick()
{
    fenster_zeigen(p_.Form_WSchein);
}

void TForm_Haupt::Button_HalterWClick()
{
    fenster_zeigen(p_.Form_Halter);
}

void TForm_Haupt::Button_KundeWClick()
{
    fenster_zeigen(p_.Form_Kunden);
}

void TForm_Haupt::Button_MatWClick()
{
    fenster_zeigen(p_.Form_Materialien);
}

void TForm_Haupt::Detail_uebernehmen(Verwiegung::Feld feld, const QString& text)
{
    const auto felder = Detailfelder();
    // Detailfelder must list its fields in the order of the enum, since the distance from Halter
    // is the index: Halter itself gives 0. A value outside Halter to Zusatz is ignored.
    if (feld >= Verwiegung::Halter && feld <= Verwiegung::Zusatz)
        felder[static_cast<std::size_t>(feld - Verwiegung::Halter)]->setText(text);
}

void TForm_Haupt::Label_ZusatzClick()
{
    // Replaces whatever was in the field with a template: the double space leaves the gap for the
    // place of departure, and the destination goes at the end.
    ui.Edit_Zusatz->setText(QStringLiteral("Fahrt von  nach "));
}
