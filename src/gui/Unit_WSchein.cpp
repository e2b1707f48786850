/*
 * Lists the stored weigh tickets, shows the chosen one with its marks and picture, and prints,
 * voids, replaces or checks it. Button_aktuallClick reads the folder and the void file into the
 * model and blanks the panel; choosing a row runs ListBox_WScheineNamenClick, which reads that
 * ticket and decides whether "drucken" is enabled. Stornoknoepfe_setzen derives the voiding
 * buttons from that state, so "drucken" has to be set first. A void goes from a pre-check through
 * the TForm_Storno dialog to Stornieren, which asks, writes and refills the list. The model holds
 * names in UTF-8, the void file in code page 1252.
 */
#include "gui/Unit_WSchein.h"

#include "gui/Programm.h"
#include "gui/Unit_Eichpruefung.h"
#include "gui/Unit_Haupt.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "journal/journal.h"
#include "lists/master_list.h"
#include "station/tor.h"
#include "tickets/ticket_file.h"

#include "base/cp1252.h"
#include "platform/dialogs.h"
#include "station/station.h"
#include "station/stornierung.h"
#include "tickets/ticket_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QItemSelectionModel>

namespace fs = std::filesystem;

namespace {

// The details a replacement corrects, in the order of Registerwerte.
constexpr const char* kDetailnamen[] = {"Spedition/Halter", "Kunde", "Material", "Zusatz"};

// Converts the four details to code page 1252 in unchanged order, so index 1 is the customer here
// as in kDetailnamen.
Registerwerte registerwerte(const std::array<QString, 4>& details)
{
    Registerwerte w;
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = nach_cp1252(details[i]);
    return w;
}

// The entries of a master list to choose from; a list that cannot be read
// is told and offered empty, so the details can still be typed.
QStringList auswahlliste(const fs::path& datei, Dialogs& dialogs)
{
    QStringList r;
    // A missing list is no failure and gives an empty choice without a word; the catch below is
    // for a file that exists but cannot be read.
    if (!datei_existiert(datei))
        return r;
    try {
        for (const std::string& e : Liste_einlesen(Listendatei_lesen(datei)))
            if (!e.empty())
                r << aus_cp1252(e);
    } catch (const DateiFehler& f) {
        dialogs.hinweis(QString::fromUtf8(f.what()) + QStringLiteral("\nDie Liste wird nicht zur Auswahl angeboten."));
    }
    return r;
}

// An empty detail gets a visible word, so the question can show that a value was added or removed.
QString wert_anzeige(const std::string& cp1252)
{
    return cp1252.empty() ? QStringLiteral("(leer)") : aus_cp1252(cp1252);
}

} // namespace

// Builds the controls the form design lacks, connects them and loads the list once. The order
// matters: Stornoknoepfe_setzen and then Button_aktuallClick run during construction, so the
// widgets they touch are made before.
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
    // The panel's last line, under the weighings: why the ticket is not
    // printed, or its void (Label_Storno below).
    Label_nichtDruckbar = new Statuslabel(ui.Panel_WSchein);
    Label_nichtDruckbar->setObjectName(QStringLiteral("Label_nichtDruckbar"));
    Label_nichtDruckbar->setGeometry(16, 310, 100, 14);
    Label_nichtDruckbar->setProperty("autoSize", true);
    Label_nichtDruckbar->platz_setzen(ui.Panel_WSchein->width() - 32);
    schriftfarbe_setzen(Label_nichtDruckbar, QColor("red"));
    Label_nichtDruckbar->setVisible(false);

    // Voiding, beside "drucken"; the reason note takes the room before them.
    Button_stornieren = new QPushButton(QStringLiteral("stornieren"), this);
    Button_stornieren->setObjectName(QStringLiteral("Button_stornieren"));
    // Steps of 83 leave a gap of 4 between buttons 79 wide: "stornieren" starts 166 left of
    // "drucken", "ersetzen" 83 left.
    Button_stornieren->setGeometry(ui.Button_drucken->x() - 2 * 83, ui.Button_drucken->y(), 79, 25);
    Button_ersetzen = new QPushButton(QStringLiteral("ersetzen"), this);
    Button_ersetzen->setObjectName(QStringLiteral("Button_ersetzen"));
    Button_ersetzen->setGeometry(ui.Button_drucken->x() - 83, ui.Button_drucken->y(), 79, 25);
    for (QPushButton* k : {Button_stornieren, Button_ersetzen}) {
        k->setStyleSheet(ui.Button_drucken->styleSheet());
        k->setEnabled(false);
    }
    // Left of the voiding buttons, clear of the check box.
    Button_Eichpruefung = new QPushButton(QStringLiteral("Eichpr\u00fcfung"), this);
    Button_Eichpruefung->setObjectName(QStringLiteral("Button_Eichpruefung"));
    Button_Eichpruefung->setGeometry(Button_stornieren->x() - 91, ui.Button_drucken->y(), 87, 25);
    Button_Eichpruefung->setStyleSheet(ui.Button_drucken->styleSheet());
    Button_Eichpruefung->setVisible(true);
    handler_binden(p_.dialogs(), this, Button_Eichpruefung, &QPushButton::clicked, &TForm_WSchein::Button_EichpruefungClick);
    Label_Storno = new Statuslabel(ui.Panel_WSchein);
    Label_Storno->setObjectName(QStringLiteral("Label_Storno"));
    // Both labels can share one place because ListBox_WScheineNamenClick shows this one for a
    // valid ticket and the other for an invalid one.
    Label_Storno->setGeometry(Label_nichtDruckbar->geometry());
    Label_Storno->setProperty("autoSize", true);
    Label_Storno->platz_setzen(Label_nichtDruckbar->platz());
    schriftfarbe_setzen(Label_Storno, QColor("red"));
    Label_Storno->setVisible(false);
    CheckBox_Stornierte = new QCheckBox(QStringLiteral("stornierte ausblenden"), this);
    CheckBox_Stornierte->setObjectName(QStringLiteral("CheckBox_Stornierte"));
    // In the row of "drucken", under the panel: the window has no room below the list.
    CheckBox_Stornierte->setGeometry(ui.Panel_WSchein->x(), ui.Button_drucken->y() + 3, 180, 20);
    CheckBox_Stornierte->setVisible(true);
    handler_binden(p_.dialogs(), this, Button_stornieren, &QPushButton::clicked, &TForm_WSchein::Button_stornierenClick);
    handler_binden(p_.dialogs(), this, Button_ersetzen, &QPushButton::clicked, &TForm_WSchein::Button_ersetzenClick);
    // Ticking the box rebuilds the list like the refresh button, which also takes the shown ticket
    // off the panel.
    handler_binden(p_.dialogs(), this, CheckBox_Stornierte, &QCheckBox::toggled, &TForm_WSchein::Button_aktuallClick);
    connect(p_.station.get(), &Station::Anmeldung_geaendert, this, [this] { Stornoknoepfe_setzen(); });
    Stornoknoepfe_setzen();
    // A new row by mouse or keys shows its ticket; a click on the row that is
    // already chosen reads it again.
    connect(ui.ListBox_WScheineNamen->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& zeile) {
        // Focus alone makes a row current without choosing it.
        if (!zeile.isValid() || !ui.ListBox_WScheineNamen->selectionModel()->isSelected(zeile))
            return;
        // Tells the clicked signal that follows a mouse press that this row has been read; without
        // it one click would read the ticket twice.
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
    // A press starts with the flag down. A row reached by keys leaves it set, and the next click
    // on that same row would otherwise be skipped as already read.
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
            // On losing the front, remember whether a modal box took it: with a print dialog open
            // the flag is set, and the return clears it without a refill.
            unter_dialog_ = QApplication::activeModalWidget() != nullptr;
        } else if (unter_dialog_) {
            unter_dialog_ = false;
        } else {
            p_.geschuetzt([this] { Button_aktuallClick(); });
        }
    }
    QWidget::changeEvent(ereignis);
}

// Replaces the whole content between beginResetModel and endResetModel, so views drop their
// current row and do not see names and void marks of different loads.
void Wiegescheinliste::setzen(Wiegescheinnamen eintraege, std::unordered_map<std::string, QString> storniert,
                              bool ausblenden)
{
    beginResetModel();
    eintraege_ = std::move(eintraege);
    storniert_ = std::move(storniert);
    // Without voids there is nothing to hide, and rows then map straight to entries while zeilen_
    // stays empty. The member is asked, as the parameter has been moved from.
    ausblenden_ = ausblenden && !storniert_.empty();
    zeilen_.clear();
    // With three entries and the second voided, zeilen_ becomes 0, 2, so row 1 shows entry 2.
    if (ausblenden_)
        for (std::size_t i = 0; i < eintraege_.size(); ++i)
            if (!storniert_.count(std::string(eintraege_[i])))
                zeilen_.push_back(static_cast<std::uint32_t>(i));
    endResetModel();
}

// Gives the name's bytes for a visible row, empty when the row is out of range. The view points
// into eintraege_ and is good only until the next setzen.
std::string_view Wiegescheinliste::roh(int zeile) const
{
    if (zeile < 0 || zeile >= rowCount())
        return {};
    return eintraege_[ausblenden_ ? zeilen_[static_cast<std::size_t>(zeile)] : static_cast<std::size_t>(zeile)];
}

QString Wiegescheinliste::eintrag(int zeile) const
{
    const std::string_view e = roh(zeile);
    return QFile::decodeName(QByteArray(e.data(), static_cast<qsizetype>(e.size())));
}

QString Wiegescheinliste::stornogrund(int zeile) const
{
    if (storniert_.empty())
        return {};
    const auto it = storniert_.find(std::string(roh(zeile)));
    // A null string means the ticket is not voided; data tests for null and not for empty.
    return it == storniert_.end() ? QString() : it->second;
}

int Wiegescheinliste::rowCount(const QModelIndex& eltern) const
{
    if (eltern.isValid())
        return 0;
    return static_cast<int>(ausblenden_ ? zeilen_.size() : eintraege_.size());
}

QVariant Wiegescheinliste::data(const QModelIndex& index, int rolle) const
{
    if (index.column() != 0)
        return {};
    if (rolle == Qt::DisplayRole)
        return eintrag(index.row());
    // Views ask for many roles per row; those not handled here leave before the reason is looked
    // up.
    if (rolle != Qt::ForegroundRole && rolle != Qt::FontRole && rolle != Qt::ToolTipRole)
        return {};
    // A voided ticket: struck through in grey, its reason as the tip.
    const QString grund = stornogrund(index.row());
    if (grund.isNull())
        return {};
    if (rolle == Qt::ForegroundRole)
        return QColor("gray");
    if (rolle == Qt::ToolTipRole)
        return QStringLiteral("Storniert: ") + grund;
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(13);
    f.setBold(true);
    f.setStrikeOut(true);
    return f;
}

// One dialog for both tasks: with details it also asks for the corrected values, without them it
// asks for the reason alone and leaves Edit_Details unset. Of auswahl, positions 1 and 2 are used,
// the customer and the material.
TForm_Storno::TForm_Storno(QWidget* eltern, const QString& schein, const std::optional<std::array<QString, 4>>& details,
                           const std::array<QStringList, 4>& auswahl)
    : QDialog(eltern)
{
    setObjectName(QStringLiteral("TForm_Storno"));
    setWindowTitle(details ? QStringLiteral("Wiegeschein ersetzen") : QStringLiteral("Wiegeschein stornieren"));
    auto* form = new QFormLayout(this);
    auto* name = new QLabel(schein, this);
    name->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Wiegeschein:"), name);
    if (details) {
        const char* namen[] = {"Halter", "Kunde", "Material", "Zusatz"};
        const char* listen[] = {nullptr, "Kundenliste", "Materialliste", nullptr};
        for (std::size_t i = 0; i < 4; ++i) {
            const QString beschriftung = QString::fromUtf8(kDetailnamen[i]) + QLatin1Char(':');
            if (!listen[i]) {
                Edit_Details[i] = new QLineEdit((*details)[i], this);
                Edit_Details[i]->setMinimumWidth(360);
                form->addRow(beschriftung, Edit_Details[i]);
            } else {
                // Chosen from the list like the main window's "wählen", or typed.
                auto* k = new QComboBox(this);
                k->setObjectName(QStringLiteral("ComboBox_") + QString::fromLatin1(namen[i]));
                // Editable first: this gives the box the line edit and the completer used below.
                k->setEditable(true);
                // Enter must not add a typed value to the choice.
                k->setInsertPolicy(QComboBox::NoInsert);
                k->setMaxVisibleItems(20);
                k->addItems(auswahl[i]);
                k->setMinimumWidth(360);
                // Typing completes from the list in a popup, never by adding
                // letters the operator did not type.
                k->completer()->setCompletionMode(QCompleter::PopupCompletion);
                k->completer()->setFilterMode(Qt::MatchContains);
                k->setToolTip(QStringLiteral("aus der %1 w\u00e4hlen oder frei eingeben").arg(QString::fromLatin1(listen[i])));
                // The entry it holds is the current one, so choosing any
                // other entry replaces the text.
                k->setCurrentIndex(k->findText((*details)[i], Qt::MatchExactly));
                // After the index: setting it replaces the text, and a value that is not in the
                // list gives index -1, which clears it.
                k->setEditText((*details)[i]);
                ComboBox_Details[i] = k;
                // The box's own line edit, so callers read a typed or chosen value in the same way
                // as a plain field.
                Edit_Details[i] = k->lineEdit();
                form->addRow(beschriftung, k);
            }
            Edit_Details[i]->setObjectName(QStringLiteral("Edit_") + QString::fromLatin1(namen[i]));
        }
    }
    Edit_Grund = new QLineEdit(this);
    Edit_Grund->setObjectName(QStringLiteral("Edit_Grund"));
    Edit_Grund->setMinimumWidth(360);
    Edit_Grund->setPlaceholderText(QStringLiteral("mindestens %1 Zeichen").arg(kGrundMindestens));
    form->addRow(QStringLiteral("Grund:"), Edit_Grund);
    auto* knoepfe = new QDialogButtonBox(this);
    Button_OK = knoepfe->addButton(details ? QStringLiteral("ersetzen") : QStringLiteral("stornieren"),
                                   QDialogButtonBox::AcceptRole);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    knoepfe->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    form->addRow(knoepfe);
    // The reason must be typed before the dialog can be left with OK.
    const auto pruefen = [this] {
        // Counts what Stornogrund leaves of the text, not the raw input.
        Button_OK->setEnabled(Stornogrund(nach_cp1252(Edit_Grund->text())).size() >= kGrundMindestens);
    };
    connect(Edit_Grund, &QLineEdit::textChanged, this, pruefen);
    // Once by hand, since the empty field has sent no change yet.
    pruefen();
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    Edit_Grund->setFocus();
}

// Empties the window before it reads anything, so if reading the folder or the void file fails,
// neither an old list nor an old ticket remains on show.
void TForm_WSchein::Button_aktuallClick()
{
    Eintraege.setzen({});
    ui.Panel_WSchein->setVisible(false);
    // Nothing shown, nothing to print: never the ticket shown before.
    ui.Button_drucken->setEnabled(false);
    gezeigter_schein_.clear();
    verbergen({Label_Storno});
    Stornoknoepfe_setzen();
    Wiegescheinnamen namen = Wiegescheine_namen(p_.datei(pfad::Wiegescheine));
    stornos_ = Stornos_lesen(p_.umgebung.basis);
    // A damaged line of the void file is told once, not at every activation.
    if (stornos_.warnungen() != gezeigte_warnungen_) {
        // A changed set is stored even when it is empty, so damage that goes away and returns is
        // told again.
        gezeigte_warnungen_ = stornos_.warnungen();
        QStringList text;
        for (const std::string& w : gezeigte_warnungen_)
            text << QString::fromUtf8(w.c_str());
        if (!text.isEmpty())
            p_.dialogs().hinweis_ohne_warten(text.join(QLatin1Char('\n')));
    }
    std::unordered_map<std::string, QString> storniert;
    for (const Storno& st : stornos_.eintraege()) {
        std::string name = cp1252_nach_utf8(st.schein);
        // Cuts ".txt", as the model's names carry no extension. emplace below keeps the first
        // reason if a ticket is named twice.
        name.resize(name.size() - 4);
        storniert.emplace(std::move(name), aus_cp1252(st.grund));
    }
    Eintraege.setzen(std::move(namen), std::move(storniert), CheckBox_Stornierte->isChecked());
}

// Gives the shown ticket's file name with ".txt" in code page 1252, the form the void file uses,
// or an empty string. A current row is not enough: the panel must be visible too, so after a
// refill nothing counts as chosen until a ticket is shown.
std::string TForm_WSchein::gewaehlter_schein() const
{
    const QModelIndex gewaehlt = ui.ListBox_WScheineNamen->currentIndex();
    if (!gewaehlt.isValid() || !ui.Panel_WSchein->isVisibleTo(const_cast<TForm_WSchein*>(this)))
        return {};
    const QByteArray name = QFile::encodeName(Eintraege.eintrag(gewaehlt.row()) + QStringLiteral(".txt"));
    return utf8_nach_cp1252(std::string(name.constData(), static_cast<std::size_t>(name.size())));
}

void TForm_WSchein::Stornoknoepfe_setzen()
{
    // The right to create operators also decides about voiding; without it both buttons are
    // hidden, not just disabled.
    const bool recht = p_.station->darf(Berechtigung::Bediener_anlegen);
    Button_stornieren->setVisible(recht);
    Button_ersetzen->setVisible(recht);
    // Only a ticket shown whole that counts; printable is the same test.
    const std::string schein = gewaehlter_schein();
    const bool frei = recht && !schein.empty() && ui.Button_drucken->isEnabled() && !stornos_.storniert(schein);
    Button_stornieren->setEnabled(frei);
    Button_ersetzen->setEnabled(frei);
}

// Pre-check, reason, then Stornieren, which looks up the chosen ticket itself and checks again
// with the reason.
void TForm_WSchein::Button_stornierenClick()
{
    const std::string schein = gewaehlter_schein();
    if (schein.empty())
        return;
    // A void that will be refused is told before a reason is typed for it.
    if (!Storno_moeglich(schein, std::nullopt))
        return;
    TForm_Storno dialog(this, aus_cp1252(Scheinname_anzeige(schein)), std::nullopt);
    if (Storno_dialog_bestaetigt(dialog))
        Stornieren(dialog.Edit_Grund->text());
}

// Tells the operator why the station refuses and gives false; exceptions other than Stornofehler
// pass on to the caller's error boundary.
bool TForm_WSchein::Storno_moeglich(const std::string& schein, const std::optional<std::array<QString, 4>>& details)
{
    try {
        p_.station->stornierung().vorpruefen(schein, details ? std::optional(registerwerte(*details)) : std::nullopt);
    } catch (const Stornofehler& e) {
        p_.dialogs().hinweis(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

bool TForm_WSchein::Storno_dialog_bestaetigt(TForm_Storno& dialog)
{
    if (dialog_geoeffnet)
        dialog_geoeffnet(dialog);  // a test answers instead of the operator
    else
        dialog.exec();
    // A dialog that was not run counts as rejected, so dialog_geoeffnet has to accept it for the
    // void to go on.
    return dialog.result() == QDialog::Accepted;
}

void TForm_WSchein::Button_ersetzenClick()
{
    const std::string schein = gewaehlter_schein();
    if (schein.empty())
        return;
    // Taken from the panel, where ListBox_WScheineNamenClick has put the ticket's lines, in the
    // order of kDetailnamen.
    const std::array<QString, 4> details{ui.Label_Halter_V->text(), ui.Label_Kunde_V->text(),
                                         ui.Label_Material_V->text(), ui.Label_Zusatz_V->text()};
    if (!Storno_moeglich(schein, details))
        return;
    Dialogs& d = p_.dialogs();
    // The first and last detail are plain text fields in the dialog, so they get empty lists.
    TForm_Storno dialog(this, aus_cp1252(Scheinname_anzeige(schein)), details,
                        {QStringList(), auswahlliste(p_.datei(pfad::Kunden), d),
                         auswahlliste(p_.datei(pfad::Materialien), d), QStringList()});
    if (!Storno_dialog_bestaetigt(dialog))
        return;
    Stornieren(dialog.Edit_Grund->text(), std::array<QString, 4>{dialog.Edit_Details[0]->text(),
                                                                 dialog.Edit_Details[1]->text(),
                                                                 dialog.Edit_Details[2]->text(),
                                                                 dialog.Edit_Details[3]->text()});
}

// pruefen delivers the plan from which the question is written; stornieren acts after the yes and
// may still refuse, as things can have changed while the question stood open. True means the void
// went through; no chosen ticket, a refusal, an unchanged replacement or a no gives false.
bool TForm_WSchein::Stornieren(const QString& grund, const std::optional<std::array<QString, 4>>& details)
{
    const std::string schein = gewaehlter_schein();
    if (schein.empty())
        return false;
    std::optional<Registerwerte> ersatz;
    if (details)
        ersatz = registerwerte(*details);
    Station& station = *p_.station;
    const std::string grund_1252 = nach_cp1252(grund);
    Stornoergebnis plan;
    try {
        plan = station.stornierung().pruefen(schein, grund_1252, ersatz);
    } catch (const Stornofehler& e) {
        p_.dialogs().hinweis(QString::fromUtf8(e.what()));
        return false;
    }
    // A replacement equal to its ticket would only void it under another name.
    if (ersatz && plan.aenderungen.empty()) {
        p_.dialogs().hinweis(QStringLiteral("Es wurde keine Angabe ge\u00e4ndert: Der Ersatz w\u00e4re dem Wiegeschein "
                                            "gleich.\nZum Stornieren ohne Ersatz bitte \u201Estornieren\u201C w\u00e4hlen."));
        return false;
    }
    QString frage = (ersatz ? QStringLiteral("Wiegeschein \"%1\" stornieren und durch einen Wiegeschein mit den "
                                             "ge\u00e4nderten Angaben ersetzen?")
                            : QStringLiteral("Wiegeschein \"%1\" stornieren?"))
                        .arg(aus_cp1252(Scheinname_anzeige(schein)));
    // One line per changed detail, for example "Material: Kies → Sand", with "(leer)" where a side
    // is empty.
    for (const Angabenaenderung& a : plan.aenderungen)
        frage += QStringLiteral("\n%1: %2 \u2192 %3")
                     .arg(QString::fromUtf8(kDetailnamen[a.feld]), wert_anzeige(a.alt), wert_anzeige(a.neu));
    frage += QStringLiteral("\nGrund: ") + aus_cp1252(Stornogrund(grund_1252));
    if (plan.hofliste)
        frage += QStringLiteral("\nDas Fahrzeug wird aus der Hofliste genommen.");
    // With a replacement the line is left out, as the new ticket takes the old one's place.
    if (plan.zweitwaegung && !ersatz)
        frage += QStringLiteral("\nDie ganze Fahrt z\u00e4hlt dann nicht mehr.");
    if (!p_.dialogs().frage(frage))
        return false;
    Stornoergebnis e;
    try {
        e = station.stornierung().stornieren(schein, grund_1252, ersatz);
    } catch (const Stornofehler& f) {
        p_.dialogs().hinweis(QString::fromUtf8(f.what()));
        return false;
    }
    // The list shows the void; the replacement, when there is one, is chosen.
    Button_aktuallClick();
    // Picks the replacement's name if there is one, else the voided ticket's, and brings it into
    // the model's form: UTF-8 without ".txt".
    const std::string zeigen = cp1252_nach_utf8(e.storno.ersatz.empty() ? e.storno.schein : e.storno.ersatz);
    const QString name = QFile::decodeName(QByteArray::fromStdString(zeigen.substr(0, zeigen.size() - 4)));
    // Making the row current runs the row handler, which shows the ticket. If voided tickets are
    // hidden and there is no replacement, no name matches and the panel stays blank.
    for (int i = 0; i < Eintraege.rowCount(); ++i)
        if (Eintraege.eintrag(i) == name) {
            ui.ListBox_WScheineNamen->setCurrentIndex(Eintraege.index(i));
            break;
        }
    return true;
}

// Shows the current row's ticket. "drucken" goes off first and comes back on only after the file
// was read and found valid, so an exception on the way leaves nothing printable.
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
    const fs::path pfad = p_.datei(pfad::Wiegescheine) / fs::path(std::string(name.constData(), name.size()));
    const Wiegeschein schein = Wiegeschein_lesen(pfad);
    Bild_zeigen(pfad);

    QLabel* const felder[] = {ui.Label_KennZ_V, ui.Label_Halter_V,  ui.Label_Kunde_V,
                              ui.Label_Material_V, ui.Label_Zusatz_V, ui.Label_EW_Dat_Gew};
    // The first lines of the ticket file stand in the order of felder; the loop ends at the
    // shorter of the two, so a short file is not read past its end.
    for (std::size_t i = 0; i < schein.zeilen.size() && i < std::size(felder); ++i)
        beschriften(felder[i], aus_cp1252(schein.zeilen[i]));
    if (schein.abgeschlossen()) {
        ui.Label_ZW->setVisible(true);
        beschriften(ui.Label_ZW_Dat_Gew, aus_cp1252(schein.zeile(kZeileZweitwaegung)));
        ui.Label_ZW_Dat_Gew->setVisible(true);
        beschriften(ui.Label_NettoGew, aus_cp1252(schein.netto_text()));
        zeigen({ui.Label_Netto, ui.Label_NettoGew});
    } else {
        // An open ticket has no second weighing; the fields are hidden so that those of the ticket
        // before do not stay.
        verbergen({ui.Label_ZW, ui.Label_ZW_Dat_Gew, ui.Label_Netto, ui.Label_NettoGew});
    }
    verbergen({Label_Storno});
    if (!schein.gueltig()) {
        // An invalid ticket still shows the lines it has, with the reason in place of the marks;
        // gezeigter_schein_ is left alone, since "drucken" is off.
        beschriften(Label_nichtDruckbar, QStringLiteral("Nicht druckbar: %1.").arg(QString::fromUtf8(schein.fehler.c_str())));
        Label_nichtDruckbar->setVisible(true);
        Stornoknoepfe_setzen();
        return;
    }
    ui.Button_drucken->setEnabled(true);
    gezeigter_schein_ = pfad;
    const Seitenvermerke v = Kopievermerke(stornos_, utf8_nach_cp1252(std::string(name.constData(), name.size())));
    QStringList vermerk;
    if (v.storniert)
        vermerk << QStringLiteral("STORNIERT ") + aus_cp1252(Stornovermerk_Text(v));
    if (!v.ersatz_fuer.empty())
        vermerk << aus_cp1252(Ersatzvermerk_Text(v));
    if (v.doppelt)
        vermerk << aus_cp1252(Doppelvermerk_Text(v));
    if (!vermerk.isEmpty()) {
        // A ticket can carry more than one mark, for example when a replacement was itself voided;
        // they stand in one line, parted by a dash.
        beschriften(Label_Storno, vermerk.join(QStringLiteral(" \u2013 ")));
        Label_Storno->setVisible(true);
    }
    Stornoknoepfe_setzen();
}

// Shows the ticket's picture right of the panel and widens the window for it, or takes both back
// when there is none. A missing, an unreadable and an undecodable file end alike as a null image.
void TForm_WSchein::Bild_zeigen(const fs::path& schein)
{
    constexpr int kBildBreite = 320, kBildHoehe = 240;
    const fs::path bild = Tor::Bilddatei(schein);
    QImage jpeg;
    if (datei_existiert(bild)) {
        try {
            const std::string daten = datei_lesen(bild, kBildGrenze);
            jpeg.loadFromData(reinterpret_cast<const uchar*>(daten.data()), static_cast<int>(daten.size()), "JPEG");
        } catch (const DateiFehler&) {
            // An unreadable picture is no picture; the ticket still shows.
        }
    }
    if (jpeg.isNull()) {
        if (Image_Bild && !Image_Bild->isHidden()) {
            Image_Bild->setVisible(false);
            resize(breite_ohne_bild_, height());
        }
        return;
    }
    if (!Image_Bild) {
        Image_Bild = new QLabel(this);
        Image_Bild->setObjectName(QStringLiteral("Image_Bild"));
        Image_Bild->setGeometry(ui.Panel_WSchein->x() + ui.Panel_WSchein->width() + 8, ui.Panel_WSchein->y(), kBildBreite,
                                kBildHoehe);
        Image_Bild->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Hidden at first, so that the last block sees the step from hidden to shown and widens
        // the window.
        Image_Bild->setVisible(false);
    }
    // Scaled to fit 320 by 240 with its proportions kept: 1920 by 1080 becomes 320 by 180.
    Image_Bild->setPixmap(QPixmap::fromImage(
        jpeg.scaled(kBildBreite, kBildHoehe, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Image_Bild->setToolTip(QFile::decodeName(QByteArray::fromStdString(bild.filename().string())));
    if (Image_Bild->isHidden()) {
        // The width is noted only on this step: with a second picture in a row the window is
        // already 336 wider, and noting that width would keep it from shrinking back.
        breite_ohne_bild_ = width();
        resize(width() + kBildBreite + 16, height());
        Image_Bild->setVisible(true);
    }
}

// Prints by the path kept in gezeigter_schein_, not by the current row; the button's conditions
// are tested again for calls that do not come from a click.
void TForm_WSchein::Button_druckenClick()
{
    // The ticket shown, read afresh from its file with the marks the void file
    // holds now: the page is what the file holds.
    if (gezeigter_schein_.empty() || !ui.Panel_WSchein->isVisibleTo(this) || !ui.Button_drucken->isEnabled())
        return;
    stornos_ = Stornos_lesen(p_.umgebung.basis);
    p_.Form_Haupt->Wiegeschein_drucken(Wiegeschein_lesen(gezeigter_schein_), false,
                                       Kopievermerke(stornos_, utf8_nach_cp1252(gezeigter_schein_.filename().string())));
}

// Needs a ticket on the panel, but not a printable one: the state of "drucken" is not asked here.
void TForm_WSchein::Button_EichpruefungClick()
{
    const QModelIndex gewaehlt = ui.ListBox_WScheineNamen->currentIndex();
    if (!gewaehlt.isValid() || gewaehlter_schein().empty()) {
        p_.dialogs().hinweis(QStringLiteral("Bitte zuerst einen Wiegeschein w\u00e4hlen."));
        return;
    }
    // Made on first use and kept, so a running check is still known at the next click.
    if (!Form_Eichpruefung)
        Form_Eichpruefung = new TForm_Eichpruefung(this, *p_.station);
    // One check at a time: a second request brings the running one to the front.
    if (Form_Eichpruefung->laeuft()) {
        Form_Eichpruefung->raise();
        p_.dialogs().hinweis(QStringLiteral("Die Eichpr\u00fcfung des vorigen Wiegescheins l\u00e4uft noch."));
        return;
    }
    const QByteArray name = QFile::encodeName(Eintraege.eintrag(gewaehlt.row()) + QStringLiteral(".txt"));
    const fs::path pfad = p_.datei(pfad::Wiegescheine) / fs::path(std::string(name.constData(), name.size()));
    Wiegeschein schein = Wiegeschein_lesen(pfad);
    // The check gets the name in code page 1252 with ".txt", as gewaehlter_schein gives it.
    schein.name = gewaehlter_schein();
    Form_Eichpruefung->pruefen(schein);
    Form_Eichpruefung->show();
    Form_Eichpruefung->raise();
}
