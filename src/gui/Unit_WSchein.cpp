#include "gui/Unit_WSchein.h"

#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "tickets/ticket_file.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <QFile>
#include <QItemSelectionModel>

namespace fs = std::filesystem;

TForm_WSchein::TForm_WSchein(Programm& programm) : p_(programm)
{
    ui.setupUi(this);
    setObjectName(QStringLiteral("TForm_WSchein"));
    fensterrahmen(this, QRect(80, 313, 939, 405), QColor("silver"), false);
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(11);
    setFont(schrift);
    hintergrund_setzen(ui.Panel_WSchein, Qt::white);
    ui.ListBox_WScheineNamen->setModel(&Eintraege);
    startsichtbarkeit_festlegen(this);

    handler_binden(p_.dialogs(), this, ui.Button_aktuall, &QPushButton::clicked, &TForm_WSchein::Button_aktuallClick);
    connect(ui.Button_drucken, &QPushButton::clicked, this,
            [this] { fehlergrenze(p_.dialogs(), [this] { Button_druckenClick(); }); });
    // Printing needs a chosen ticket; before that only placeholders stand there.
    ui.Button_drucken->setEnabled(false);
    Label_nichtDruckbar = new Statuslabel(this);
    Label_nichtDruckbar->setObjectName(QStringLiteral("Label_nichtDruckbar"));
    Label_nichtDruckbar->setGeometry(ui.Panel_WSchein->x(), ui.Button_drucken->y() + 5, 100, 16);
    Label_nichtDruckbar->setProperty("autoSize", true);
    Label_nichtDruckbar->platz_setzen(ui.Button_drucken->x() - 4 - ui.Panel_WSchein->x());
    schriftfarbe_setzen(Label_nichtDruckbar, QColor("red"));
    Label_nichtDruckbar->setVisible(false);
    // A new row by mouse or keys shows its ticket; a click on the row that is
    // already chosen reads it again.
    connect(ui.ListBox_WScheineNamen->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& zeile) {
        // Focus alone makes a row current without choosing it.
        if (!zeile.isValid() || !ui.ListBox_WScheineNamen->selectionModel()->isSelected(zeile))
            return;
        gelesen_beim_druecken_ = true;
        p_.geschuetzt([this] { ListBox_WScheineNamenClick(); });
    });
    connect(ui.ListBox_WScheineNamen, &QListView::clicked, this, [this] {
        if (gelesen_beim_druecken_) {
            gelesen_beim_druecken_ = false;
            return;
        }
        p_.geschuetzt([this] { ListBox_WScheineNamenClick(); });
    });
    ui.ListBox_WScheineNamen->viewport()->installEventFilter(this);
    // Another window in front in between: the next activation refills.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* fenster) {
        if (fenster && fenster != windowHandle() && !QApplication::activeModalWidget())
            unter_dialog_ = false;
    });

    p_.geschuetzt([this] { Button_aktuallClick(); });
}

bool TForm_WSchein::eventFilter(QObject* objekt, QEvent* ereignis)
{
    if (objekt == ui.ListBox_WScheineNamen->viewport() && ereignis->type() == QEvent::MouseButtonPress)
        gelesen_beim_druecken_ = false;
    return QWidget::eventFilter(objekt, ereignis);
}

void TForm_WSchein::changeEvent(QEvent* ereignis)
{
    // Shown or brought to the front: the list reflects the folder now. Back
    // from a box or the print dialog opened over it, it was in front all along,
    // and the ticket shown stays.
    if (ereignis->type() == QEvent::ActivationChange) {
        if (!isActiveWindow()) {
            unter_dialog_ = QApplication::activeModalWidget() != nullptr;
        } else if (unter_dialog_) {
            unter_dialog_ = false;
        } else {
            p_.geschuetzt([this] { Button_aktuallClick(); });
        }
    }
    QWidget::changeEvent(ereignis);
}

void Wiegescheinliste::setzen(Wiegescheinnamen eintraege)
{
    beginResetModel();
    eintraege_ = std::move(eintraege);
    endResetModel();
}

QString Wiegescheinliste::eintrag(int zeile) const
{
    if (zeile < 0 || static_cast<std::size_t>(zeile) >= eintraege_.size())
        return {};
    const std::string_view e = eintraege_[static_cast<std::size_t>(zeile)];
    return QFile::decodeName(QByteArray::fromRawData(e.data(), static_cast<qsizetype>(e.size())));
}

int Wiegescheinliste::rowCount(const QModelIndex& eltern) const
{
    return eltern.isValid() ? 0 : static_cast<int>(eintraege_.size());
}

QVariant Wiegescheinliste::data(const QModelIndex& index, int rolle) const
{
    if (rolle != Qt::DisplayRole || index.column() != 0)
        return {};
    return eintrag(index.row());
}

void TForm_WSchein::Button_aktuallClick()
{
    Eintraege.setzen({});
    Eintraege.setzen(Wiegescheine_namen(p_.datei(pfad::Wiegescheine)));
    ui.Panel_WSchein->setVisible(false);
}

void TForm_WSchein::ListBox_WScheineNamenClick()
{
    const QModelIndex gewaehlt = ui.ListBox_WScheineNamen->currentIndex();
    if (!gewaehlt.isValid())
        return;
    // "drucken" prints what the panel shows: only a ticket read whole and
    // one the exports take, never the captions or the ticket before.
    ui.Button_drucken->setEnabled(false);
    Label_nichtDruckbar->setVisible(false);
    ui.Panel_WSchein->setVisible(true);
    const QByteArray name = QFile::encodeName(Eintraege.eintrag(gewaehlt.row()) + QStringLiteral(".txt"));
    const Wiegeschein schein =
        Wiegeschein_lesen(p_.datei(pfad::Wiegescheine) / fs::path(std::string(name.constData(), name.size())));

    QLabel* const felder[] = {ui.Label_KennZ_V, ui.Label_Halter_V,  ui.Label_Kunde_V,
                              ui.Label_Material_V, ui.Label_Zusatz_V, ui.Label_EW_Dat_Gew};
    for (std::size_t i = 0; i < schein.zeilen.size() && i < std::size(felder); ++i)
        beschriften(felder[i], aus_cp1252(schein.zeilen[i]));
    if (schein.abgeschlossen()) {
        ui.Label_ZW->setVisible(true);
        beschriften(ui.Label_ZW_Dat_Gew, aus_cp1252(schein.zeile(kZeileZweitwaegung)));
        ui.Label_ZW_Dat_Gew->setVisible(true);
        beschriften(ui.Label_NettoGew, aus_cp1252(schein.netto_text()));
        zeigen({ui.Label_Netto, ui.Label_NettoGew});
    } else {
        verbergen({ui.Label_ZW, ui.Label_ZW_Dat_Gew, ui.Label_Netto, ui.Label_NettoGew});
    }
    if (!schein.gueltig()) {
        beschriften(Label_nichtDruckbar, QStringLiteral("Nicht druckbar: %1.").arg(QString::fromUtf8(schein.fehler.c_str())));
        Label_nichtDruckbar->setVisible(true);
        return;
    }
    ui.Button_drucken->setEnabled(true);
}

void TForm_WSchein::Button_druckenClick()
{
    p_.Form_Haupt->Wiegeschein_drucken(ui.Label_KennZ_V->text(), ui.Label_Halter_V->text(), ui.Label_Kunde_V->text(),
                                       ui.Label_Material_V->text(), ui.Label_EW_Dat_Gew->text(),
                                       ui.Label_ZW_Dat_Gew->text(), ui.Label_NettoGew->text(),
                                       ui.Label_Zusatz_V->text(), false, sichtbar(ui.Label_ZW));
}
