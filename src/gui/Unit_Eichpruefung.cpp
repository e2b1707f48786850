/*
 * Compares a ticket's weighings with the entries of the alibi memory and shows both side by side.
 * pruefen keeps a copy of the ticket and hands its numbers to the reader, whose fertig signal
 * brings the answers to zeigen. There Schein_pruefen gives the verdict, from which the table, the
 * coloured result line and the journal entry are made before geprueft goes out. Until then
 * ergebnis_ is empty, so callers read it after that signal.
 */
#include "gui/Unit_Eichpruefung.h"

#include "journal/eichereignisse.h"
#include "station/alibileser.h"
#include "station/station.h"
#include "station/station_text.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TForm_Eichpruefung::TForm_Eichpruefung(QWidget* eltern, Station& station) : QDialog(eltern), station_(station)
{
    setObjectName(QStringLiteral("TForm_Eichpruefung"));
    setWindowTitle(QStringLiteral("Eichpr\u00fcfung"));
    auto* spalte = new QVBoxLayout(this);
    Tabelle = new QTableWidget(0, 3, this);
    Tabelle->setObjectName(QStringLiteral("Tabelle_Eichpruefung"));
    Tabelle->setHorizontalHeaderLabels({QString(), QStringLiteral("Wiegeschein"), QStringLiteral("Alibispeicher")});
    Tabelle->verticalHeader()->setVisible(false);
    Tabelle->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Tabelle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    spalte->addWidget(Tabelle);
    Label_Ergebnis = new QLabel(this);
    Label_Ergebnis->setObjectName(QStringLiteral("Label_Ergebnis"));
    Label_Ergebnis->setTextFormat(Qt::PlainText);
    Label_Ergebnis->setWordWrap(true);
    spalte->addWidget(Label_Ergebnis);
    resize(560, 300);
    leser_ = new Alibileser(station_.waagen(), station_.Einstellungen().eichung.alibi, this);
    connect(leser_, &Alibileser::fertig, this, &TForm_Eichpruefung::zeigen);
}

bool TForm_Eichpruefung::laeuft() const
{
    return leser_->laeuft();
}

// Copies the ticket because the answers can come after this call has returned. fertig carries no
// ticket, so zeigen judges whatever schein_ holds at that moment.
void TForm_Eichpruefung::pruefen(const Wiegeschein& schein)
{
    schein_ = schein;
    ergebnis_ = {};
    Tabelle->setRowCount(0);
    std::vector<std::string> nummern;
    for (const auto* w : {&schein.erst, &schein.zweit})
        if (*w && !(*w)->nummer.empty())
            nummern.push_back((*w)->nummer);
    Label_Ergebnis->setStyleSheet(QString());
    Label_Ergebnis->setText(QStringLiteral("Wiegeschein \"%1\": lese den Alibispeicher des W\u00e4geterminals \u2026")
                                .arg(aus_cp1252(schein.name)));
    // With no weighing or no number there is nothing to read. The empty map still takes the normal
    // way through zeigen, so this case is also judged and journaled, and geprueft is emitted
    // before pruefen returns.
    if (nummern.empty()) {
        zeigen({});
        return;
    }
    leser_->lesen(nummern);
}

void TForm_Eichpruefung::zeigen(const std::map<std::string, Alibiantwort>& antworten)
{
    // The answers are keyed by Alibinummer(), not by the number as the ticket spells it, so the
    // lookup must convert first.
    ergebnis_ = Schein_pruefen(schein_, [&antworten](const std::string& nummer) {
        const auto it = antworten.find(Alibinummer(nummer));
        return it == antworten.end() ? Alibiantwort{} : it->second;
    });
    Tabelle->setRowCount(0);
    const auto zeile = [this](const QString& was, const QString& schein, const QString& speicher, bool gleich) {
        const int r = Tabelle->rowCount();
        Tabelle->insertRow(r);
        Tabelle->setItem(r, 0, new QTableWidgetItem(was));
        Tabelle->setItem(r, 1, new QTableWidgetItem(schein));
        auto* s = new QTableWidgetItem(speicher);
        if (!gleich)
            s->setForeground(QColor("red"));
        Tabelle->setItem(r, 2, s);
    };
    for (const Waegungspruefung& p : ergebnis_.waegungen) {
        const Waegung& w = p.schein;
        const bool da = p.speicher.art == Alibiantwort::Eintrag;
        const Alibieintrag& e = p.speicher.eintrag;
        const QString fehlt = da ? QString() : QStringLiteral("\u2013");
        zeile(aus_cp1252(p.welche), {}, {}, true);
        // Both weights are compared as shown, in whole kilograms: 12340.4 and 12339.6 both become
        // "12340 kg" and count as equal. This colours the row only; the verdict is p.stand.
        // Without an entry the rows show a dash and stay uncoloured.
        const QString gewicht = QString::number(std::llround(w.gewicht_kg)) + QStringLiteral(" kg");
        const QString gewicht_speicher = da ? QString::number(std::llround(e.gewicht_kg)) + QStringLiteral(" kg") : fehlt;
        zeile(QStringLiteral("  Gewicht"), gewicht, gewicht_speicher, !da || gewicht == gewicht_speicher);
        zeile(QStringLiteral("  Waage"), aus_cp1252(w.waage), da ? aus_cp1252(e.waage) : fehlt, !da || w.waage == e.waage);
        const std::string stempel = w.datum + " " + w.zeit;
        zeile(QStringLiteral("  Datum/Zeit"), aus_cp1252(stempel), da ? aus_cp1252(e.stempel) : fehlt,
              !da || stempel == e.stempel);
        // Passing true keeps this row uncoloured even where ticket and memory spell the number
        // differently.
        zeile(QStringLiteral("  Nummer"), aus_cp1252(w.nummer), da ? aus_cp1252(e.nummer) : fehlt, true);
        zeile(QStringLiteral("  Ergebnis"), aus_cp1252(p.text), {}, p.stand == Pruefstand::stimmt);
        // zeile colours only the memory column, which is empty in this row, so the verdict's
        // colour goes directly onto column 1 of the row just added.
        Tabelle->item(Tabelle->rowCount() - 1, 1)
            ->setForeground(p.stand == Pruefstand::stimmt ? QColor("darkgreen") : QColor("red"));
    }
    Label_Ergebnis->setText(QStringLiteral("Wiegeschein \"%1\": ").arg(aus_cp1252(ergebnis_.schein))
                            + aus_cp1252(ergebnis_.text));
    Label_Ergebnis->setStyleSheet(ergebnis_.stimmt() ? QStringLiteral("color: darkgreen; font-weight: bold;")
                                                    : QStringLiteral("color: red; font-weight: bold;"));
    station_.ereignis(ereignis::Eichpruefung, Pruefung_journaltext(ergebnis_));
    emit geprueft();
}
