/*
 * Shows the stored tares in a table and deletes the chosen one on request. Liste_aktualisieren
 * copies the list from the station and fills the table from it; it runs when the main window opens
 * the list, after a delete attempt and on the geaendert signal of the tare store. Deletion takes
 * the plate from the first cell of the current row, not an index into the list, so it does not
 * depend on the store's order.
 */
#include "gui/Unit_Tara.h"

#include "gui/gui_text.h"
#include "platform/dialogs.h"
#include "station/station.h"
#include "station/taraverwaltung.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

TForm_Tara::TForm_Tara(Station& station, QWidget* eltern) : QWidget(eltern, Qt::Window), station_(station)
{
    setObjectName(QStringLiteral("Form_Tara"));
    setWindowTitle(QStringLiteral("Gespeicherte Tara"));
    resize(720, 320);
    Grid_Tara = new QTableWidget(0, 6, this);
    Grid_Tara->setObjectName(QStringLiteral("Grid_Tara"));
    Grid_Tara->setHorizontalHeaderLabels({QStringLiteral("Kennzeichen"), QStringLiteral("Tara kg"),
                                          QStringLiteral("Waage/Nr."), QStringLiteral("gewogen am"),
                                          QStringLiteral("gültig bis"), QStringLiteral("Bediener")});
    Grid_Tara->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Tara->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_Tara->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Tara->verticalHeader()->setVisible(false);
    Grid_Tara->horizontalHeader()->setStretchLastSection(true);
    Button_TaraLoeschen = new QPushButton(QStringLiteral("löschen"), this);
    Button_TaraLoeschen->setObjectName(QStringLiteral("Button_TaraLoeschen"));
    Button_TaraSchliessen = new QPushButton(QStringLiteral("schließen"), this);
    Button_TaraSchliessen->setObjectName(QStringLiteral("Button_TaraSchliessen"));
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addWidget(Button_TaraLoeschen);
    knoepfe->addStretch();
    knoepfe->addWidget(Button_TaraSchliessen);
    auto* rahmen = new QVBoxLayout(this);
    rahmen->addWidget(Grid_Tara);
    rahmen->addLayout(knoepfe);
    connect(Button_TaraLoeschen, &QPushButton::clicked, this,
            [this] { station_.geschuetzt([this] { Button_TaraLoeschenClick(); }); });
    connect(Button_TaraSchliessen, &QPushButton::clicked, this, &QWidget::close);
    // The signal carries a flag that is not needed here; Qt lets a slot take fewer arguments.
    connect(&station_.tara(), &Taraverwaltung::geaendert, this, &TForm_Tara::Liste_aktualisieren);
}

void TForm_Tara::Liste_aktualisieren()
{
    const std::vector<Tara> liste = station_.tara().liste();
    const int tage = station_.Einstellungen().tara_gueltig_tage;
    const Tag heute = station_.heute();
    // The count comes first, as setItem needs the row to exist; surplus rows of a longer list
    // before are dropped with it.
    Grid_Tara->setRowCount(static_cast<int>(liste.size()));
    for (int i = 0; i < static_cast<int>(liste.size()); ++i) {
        const Tara& t = liste[static_cast<std::size_t>(i)];
        // An expired tare stays listed, with its last day marked as expired.
        const bool gueltig = Tara_gueltig(t, heute, tage);
        const QString bis = aus_cp1252(Tag_Text(Tara_gueltig_bis(t, tage)));
        // In the order of the header labels; the weight is rounded to whole kilograms, so 7999.6
        // reads 8000.
        const QString zellen[] = {aus_cp1252(t.kennzeichen),
                                  QString::number(std::llround(t.waegung.gewicht_kg)),
                                  aus_cp1252(t.waegung.waage_nummer()),
                                  aus_cp1252(t.waegung.datum + " " + t.waegung.zeit),
                                  gueltig ? bis : bis + QStringLiteral(" (abgelaufen)"),
                                  aus_cp1252(t.bediener)};
        for (int s = 0; s < 6; ++s)
            Grid_Tara->setItem(i, s, new QTableWidgetItem(zellen[s]));
    }
    Grid_Tara->resizeColumnsToContents();
    Button_TaraLoeschen->setEnabled(!liste.empty());
}

void TForm_Tara::Button_TaraLoeschenClick()
{
    const int zeile = Grid_Tara->currentRow();
    if (zeile < 0 || !Grid_Tara->item(zeile, 0)) {
        station_.dialogs().hinweis(QStringLiteral("Bitte zuerst eine Tara in der Liste wählen."));
        return;
    }
    // Copied before the question opens: a change in the tare store meanwhile would rebuild the
    // table, and the row could then hold another plate.
    const QString kennzeichen = Grid_Tara->item(zeile, 0)->text();
    if (!station_.dialogs().frage(QStringLiteral("Tara für \"%1\" löschen?").arg(kennzeichen)))
        return;
    // False means no tare is stored under that plate any more; the refresh below then removes the
    // stale row.
    if (!station_.tara().loeschen(nach_cp1252(kennzeichen)))
        station_.dialogs().hinweis(QStringLiteral("Für \"%1\" ist keine Tara gespeichert.").arg(kennzeichen));
    Liste_aktualisieren();
}
