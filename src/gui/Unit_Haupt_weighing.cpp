// The main window's side of the plate check and the weighing: it reads its
// fields, calls the station and paints the screen that follows.
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/text_lines.h"
#include "gui/gui_text.h"
#include "gui/Unit_Hoflist.h"
#include "gui/Unit_Tara.h"
#include "station/taraverwaltung.h"

#include <QSignalBlocker>
#include "weighing/weighing_process.h"

namespace {

// The plate goes into the ticket file's name, which must stay short enough.
constexpr int kMaxKennzeichen = 60;

} // namespace

void TForm_Haupt::Waegung_verbinden()
{
    binden(ui.Button_KennzP, &QPushButton::clicked, &TForm_Haupt::Button_KennzPClick);
    // No completion: a plate is taken only when typed or chosen in full.
    ui.ComboBox_KennZ->setCompleter(nullptr);
    binden(ui.ComboBox_KennZ, &QComboBox::editTextChanged, &TForm_Haupt::ComboBox_KennZChange);
    binden(ui.ComboBox_KennZ, &QComboBox::activated, &TForm_Haupt::ComboBox_KennZSelect);
    ui.Edit_Kennzeichen->setMaxLength(kMaxKennzeichen);
    binden(ui.Button_wiegen, &QPushButton::clicked, &TForm_Haupt::Button_wiegenClick);

    Button_Tara = new QPushButton(QStringLiteral("Tara speichern"), this);
    Button_Tara->setObjectName(QStringLiteral("Button_Tara"));
    Button_Tara->setGeometry(ui.Button_wiegen->x(), ui.Button_wiegen->y() + ui.Button_wiegen->height() + 6,
                             ui.Button_wiegen->width(), 25);
    Button_Tara->setVisible(false);
    binden(Button_Tara, &QPushButton::clicked, &TForm_Haupt::Button_TaraClick);
    Button_Taraliste = new QPushButton(QStringLiteral("Taraliste"), this);
    Button_Taraliste->setObjectName(QStringLiteral("Button_Taraliste"));
    // Under the archive button, where the weighing panel stands during a
    // weighing: so it is offered on the idle screen only.
    Button_Taraliste->setGeometry(ui.Button_WScheine->x(), ui.Button_WScheine->y() + 40, ui.Button_WScheine->width(),
                                  ui.Button_WScheine->height());
    Button_Taraliste->setVisible(false);
    binden(Button_Taraliste, &QPushButton::clicked, &TForm_Haupt::Button_TaralisteClick);
    connect(&station.tara(), &Taraverwaltung::geaendert, this, [this](bool gespeichert) {
        if (gespeichert)
            geschuetzt([this] { Grundstellung(); });
    });
    // "wiegen" or "Tara speichern" accepted: the plate as weighed, the details locked.
    connect(&station.verwiegung(), &Verwiegung::begonnen, this, [this] {
        Kennzeichen_trimmen();
        Detailfelder_freigeben(false);
        verbergen({ui.Button_HalterW, ui.Button_KundeW, ui.Button_MatW});
    });
}

void TForm_Haupt::Button_TaraClick()
{
    if (!station.tara().angeboten() || !station.verwiegung().Waegung_zulaessig())
        return;
    Kennzeichen_trimmen();
    Detailfelder_freigeben(false);
    station.tara().speichern();
}

void TForm_Haupt::Button_TaralisteClick()
{
    if (!station.darf(Berechtigung::Erstwaegung))
        return;
    if (!Form_Tara)
        Form_Tara = new TForm_Tara(station, this);
    Form_Tara->Liste_aktualisieren();
    fenster_zeigen(Form_Tara);
}

std::array<QLineEdit*, 4> TForm_Haupt::Detailfelder() const
{
    return {ui.Edit_Halter, ui.Edit_Kunde, ui.Edit_Material, ui.Edit_Zusatz};
}

void TForm_Haupt::Detailfelder_freigeben(bool frei)
{
    for (QLineEdit* e : Detailfelder())
        e->setEnabled(frei);
}

void TForm_Haupt::Kennzeichen_trimmen()
{
    // The weighing has it trimmed already: writing it back is no new plate.
    const QSignalBlocker sperre(ui.Edit_Kennzeichen);
    ui.Edit_Kennzeichen->setText(aus_cp1252(station.verwiegung().Kennzeichen_text()));
}

void TForm_Haupt::Kennzeichen_pruefen()
{
    const auto p = station.verwiegung().Kennzeichen_pruefen();
    if (!p)
        return;
    Kennzeichen_trimmen();
    if (p->werte) {
        const auto felder = Detailfelder();
        for (std::size_t i = 0; i < p->werte->size(); ++i)
            felder[i]->setText(aus_cp1252((*p->werte)[i]));
    }

    zeigen({ui.Label_Halter, ui.Edit_Halter, ui.Button_HalterW, ui.Label_Kunde, ui.Edit_Kunde, ui.Button_KundeW,
            ui.Label_Material, ui.Edit_Material, ui.Label_Zusatz, ui.Edit_Zusatz, ui.Button_MatW});
    ui.Button_KennzP->setVisible(false);
    // "wiegen" with it, from the station.
    ui.Label_IstGew->setVisible(true);

    if (p->erstwaegung) {
        ui.Panel_Waegung->setVisible(true);
        if (Erstwaegung_aktiv())
            ui.Label_imWerk->setVisible(true);
    }

    Detailfelder_freigeben(true);
}

void TForm_Haupt::Button_KennzPClick()
{
    Kennzeichen_pruefen();
}

void TForm_Haupt::ComboBox_KennZChange()
{
    const QString text = ui.ComboBox_KennZ->currentText();
    if (Fremden_Besuch_nehmen(text))
        return;
    if (text.size() <= 2)
        return;
    if (ui.ComboBox_KennZ->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        ui.Edit_Kennzeichen->setText(text);
        Kennzeichen_pruefen();
    }
    Detailfelder_freigeben(true);
}

void TForm_Haupt::ComboBox_KennZSelect()
{
    // Typing takes a plate of three or more characters only; a shorter one
    // that stands in the yard list is taken when it is chosen from the list.
    const QString text = ui.ComboBox_KennZ->currentText();
    if (Fremden_Besuch_nehmen(text))
        return;
    if (text.size() > 2 || text.isEmpty())
        return; // the change handler has taken it
    if (ui.ComboBox_KennZ->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        return;
    ui.Edit_Kennzeichen->setText(text);
    Kennzeichen_pruefen();
    Detailfelder_freigeben(true);
}

void TForm_Haupt::Button_wiegenClick()
{
    station.verwiegung().wiegen();
}

void TForm_Haupt::Wiegen_wieder_anbieten()
{
    verbergen({ui.Button_nein, ui.Label_WKdrucken, ui.Label_ZW_Dat_Gew, ui.Label_Netto, ui.Label_NettoGew});
    zeigen({ui.Button_HalterW, ui.Button_KundeW, ui.Button_MatW});
    Detailfelder_freigeben(true);
}

void TForm_Haupt::Gespeichert_zeigen(bool erstwaegung)
{
    if (erstwaegung)
        ui.Button_nein->setVisible(true);
    ui.Label_WKdrucken->setVisible(true);
    ui.Panel_Waegung->setVisible(true);
    if (!erstwaegung)
        zeigen({ui.Label_ZW_Dat_Gew, ui.Label_Netto, ui.Label_NettoGew});
}

void TForm_Haupt::Waegung_speichern(const std::string& daten)
{
    station.verwiegung().speichern(daten);
}
