/*
 * Shows one master list in a window where entries can be added, deleted or handed to a field of
 * the main window. TForm_Liste does the work; three small classes at the end give it their file,
 * right, colour and target field. The list is loaded when the window is shown or activated and
 * again after a change, so the box follows the file. Rechte, copied at the end of a load, decides
 * which change buttons are offered; the handlers that write ask the station again before they
 * touch the file.
 */
#include "gui/Unit_Listen.h"
#include "station/Ereignisbuch.h"
#include "journal/journal.h"

#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "base/text_lines.h"
#include "lists/master_list.h"

#include <QEvent>
#include <QShowEvent>

TForm_Liste::TForm_Liste(Programm& programm, Art art, const char* objektname) : p_(programm), art_(std::move(art))
{
    ui.setupUi(this);
    setObjectName(QString::fromLatin1(objektname));
    setWindowTitle(art_.titel);
    fensterrahmen(this, QRect(art_.platz, QSize(320, 518)), art_.farbe, true);
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(11);
    setFont(schrift);
    // Every row has the same height; telling the view so keeps long lists fast.
    ui.ListBox_alle->setUniformItemSizes(true);
    startsichtbarkeit_festlegen(this);

    Dialogs& d = p_.dialogs();
    handler_binden(d, this, ui.Edit_Zeile, &QLineEdit::textChanged, &TForm_Liste::Edit_ZeileChange);
    // A click on another row runs this handler twice, here and through itemClicked; the second run
    // sets the same text and buttons again.
    handler_binden(d, this, ui.ListBox_alle, &QListWidget::itemSelectionChanged, &TForm_Liste::ListBox_alleClick);
    // A click on the entry that is selected already selects nothing new.
    handler_binden(d, this, ui.ListBox_alle, &QListWidget::itemClicked, &TForm_Liste::ListBox_alleClick);
    handler_binden(d, this, ui.SpeedButton_Speich, &QToolButton::clicked, &TForm_Liste::SpeedButton_SpeichClick);
    handler_binden(d, this, ui.SpeedButton_loesch, &QToolButton::clicked, &TForm_Liste::SpeedButton_loeschClick);
    handler_binden(d, this, ui.Button_uebertr, &QPushButton::clicked, &TForm_Liste::Button_uebertrClick);

    p_.geschuetzt([this] { FormCreate(); });
}

void TForm_Liste::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show by the program loads here.
    if (!event->spontaneous())
        neu_laden();
}

bool TForm_Liste::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        if (nach_ladefehler_)
            nach_ladefehler_ = false;
        else
            neu_laden();
    }
    return QWidget::event(event);
}

void TForm_Liste::neu_laden()
{
    // Stays true unless FormCreate returns: an exception leaves the lambda before the flag is
    // cleared.
    bool fehler = true;
    p_.geschuetzt([this, &fehler] {
        FormCreate();
        fehler = false;
    });
    nach_ladefehler_ = fehler;
}

void TForm_Liste::FormCreate()
{
    // Start with no rights: Liste_laden fetches the real ones in its last line, so after a load
    // that fails the handlers offer no change buttons.
    Rechte = art_.startrechte;
    Liste_laden();
}

void TForm_Liste::Liste_laden()
{
    ui.ListBox_alle->clear();
    const auto datei = p_.datei(art_.datei);
    if (datei_existiert(datei)) {
        const Zeilen eintraege = Liste_einlesen(Listendatei_lesen(datei));
        QStringList texte;
        texte.reserve(static_cast<qsizetype>(eintraege.size()));
        for (const auto& e : eintraege)
            texte << aus_cp1252(e);
        ui.ListBox_alle->addItems(texte);
    }
    // Also runs after a saved change, so the copy is renewed together with the list.
    Rechte = p_.station->Anmeldung().Rechte;
}

bool TForm_Liste::darf_aendern() const
{
    return erlaubt(Rechte, art_.recht);
}

bool TForm_Liste::Recht_jetzt()
{
    if (p_.station->darf(art_.recht))
        return true;
    p_.dialogs().hinweis(QStringLiteral("Keine Berechtigung für diese Liste."));
    return false;
}

void TForm_Liste::Edit_ZeileChange()
{
    // Typed text counts as a new entry, so deleting is withdrawn and saving is offered instead.
    ui.SpeedButton_loesch->setVisible(false);
    ui.SpeedButton_Speich->setVisible(darf_aendern());
    ui.Button_uebertr->setVisible(uebernehmbar(nach_cp1252(ui.Edit_Zeile->text())));
}

void TForm_Liste::ListBox_alleClick()
{
    const auto gewaehlt = ui.ListBox_alle->selectedItems();
    if (gewaehlt.isEmpty())
        return;
    // Must come before the two buttons are set: a changed text runs Edit_ZeileChange at once,
    // which hides "löschen" and may show "speichern".
    ui.Edit_Zeile->setText(gewaehlt.first()->text());
    ui.SpeedButton_Speich->setVisible(false);
    ui.SpeedButton_loesch->setVisible(darf_aendern());
}

void TForm_Liste::SpeedButton_SpeichClick()
{
    if (!Recht_jetzt())
        return;
    if (const QString m = nicht_speicherbar(ui.Edit_Zeile->text(), QStringLiteral("im Eintrag")); !m.isEmpty()) {
        p_.dialogs().hinweis(m);
        return;
    }
    ui.SpeedButton_Speich->setVisible(false);
    const std::string eintrag = Listeneintrag(nach_cp1252(ui.Edit_Zeile->text()));
    ui.Edit_Zeile->setText(aus_cp1252(eintrag));

    const auto datei = p_.datei(art_.datei);
    if (!datei_existiert(datei)) {
        if (!p_.dialogs().frage(
                QStringLiteral("Datei \"%1\" nicht vorhanden! Neue Datei anlagen?").arg(art_.datei_anzeige)))
            return;
        // An empty file first, so that the read below finds one; if the question is declined,
        // nothing is written.
        zeilen_schreiben(datei, {});
    }
    sicher_neu_schreiben(datei, Liste_mit_Eintrag(Listendatei_lesen(datei), eintrag));
    // Logged after the write, so an entry that could not be written leaves no event.
    p_.station->ereignis(ereignis::Liste_geaendert, nach_cp1252(art_.datei_anzeige) + Ereignis_text(" neu", eintrag));
    Liste_laden();
}

void TForm_Liste::SpeedButton_loeschClick()
{
    if (!Recht_jetzt())
        return;
    ui.SpeedButton_loesch->setVisible(false);
    const auto datei = p_.datei(art_.datei);
    // "?" in place of such a character would delete other entries.
    if (const QString m = nicht_speicherbar(ui.Edit_Zeile->text(), QStringLiteral("im Eintrag")); !m.isEmpty()) {
        p_.dialogs().hinweis(m);
        return;
    }
    // No existence test: a missing file ends here with the error box.
    sicher_neu_schreiben(datei, Liste_ohne_Eintrag(Listendatei_lesen(datei), nach_cp1252(ui.Edit_Zeile->text())));
    p_.station->ereignis(ereignis::Liste_geaendert, nach_cp1252(art_.datei_anzeige) + Ereignis_text(" gelöscht", nach_cp1252(ui.Edit_Zeile->text())));
    Liste_laden();
}

void TForm_Liste::Button_uebertrClick()
{
    // The text goes through code page 1252 and back because Trim_beide works on those bytes.
    p_.Form_Haupt->Detail_uebernehmen(art_.feld, aus_cp1252(Trim_beide(nach_cp1252(ui.Edit_Zeile->text()))));
    close();
}

TForm_Halter::TForm_Halter(Programm& programm)
    : TForm_Liste(programm,
                  {QStringLiteral("Speditionsliste / Halter"), QColor("green"), QPoint(692, 44), pfad::Halter,
                   QStringLiteral("Daten\\Halter.txt"), Berechtigung::Halterliste, "00000005", Verwiegung::Halter},
                  "TForm_Halter")
{
}

TForm_Kunden::TForm_Kunden(Programm& programm)
    : TForm_Liste(programm,
                  {QStringLiteral("Kundenliste"), QColor("navy"), QPoint(692, 77), pfad::Kunden,
                   QStringLiteral("Daten\\Kunden.txt"), Berechtigung::Kundenliste, "00000006", Verwiegung::Kunde},
                  "TForm_Kunden")
{
}

TForm_Materialien::TForm_Materialien(Programm& programm)
    : TForm_Liste(programm,
                  {QStringLiteral("Materialienliste"), QColor("maroon"), QPoint(692, 112), pfad::Materialien,
                   QStringLiteral("Daten\\Materialien.txt"), Berechtigung::Materialliste, "00000007", Verwiegung::Material},
                  "TForm_Materialien")
{
}
