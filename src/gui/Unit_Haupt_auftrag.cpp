// The order of the vehicle on the screen: a field beside the extra text, typed or
// chosen from a list filtered as one types; choosing fills the details and
// the line below them says what is left.
#include "gui/Unit_Haupt.h"

#include "gui/Programm.h"
#include "platform/clock.h"

#include "gui/gui_text.h"
#include "station/auftragsbuch.h"
#include "station/station.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringListModel>

namespace {

const QString kTrenner = QStringLiteral(" · ");
// Number, customer and site side by side.
constexpr int kListenbreite = 520;

// The order field stands and goes with the details, and is locked with them.
class Detailspiegel : public QObject {
public:
    Detailspiegel(QWidget* vorbild, std::initializer_list<QWidget*> folgende, QObject* eltern)
        : QObject(eltern), folgende_(folgende)
    {
        vorbild->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = static_cast<QWidget*>(o);
        // Shown or hidden by the window's rules, also while the window itself is not on screen.
        if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
            for (QWidget* f : folgende_)
                f->setVisible(e->type() == QEvent::ShowToParent);
        else if (e->type() == QEvent::EnabledChange)
            for (QWidget* f : folgende_)
                f->setEnabled(w->isEnabled());
        return false;
    }

private:
    std::vector<QWidget*> folgende_;
};

} // namespace

void TForm_Haupt::Auftraege_verbinden()
{
    Edit_Auftrag = new QLineEdit(this);
    Edit_Auftrag->setObjectName(QStringLiteral("Edit_Auftrag"));
    Edit_Auftrag->setPlaceholderText(QStringLiteral("Auftrag"));
    Edit_Auftrag->setToolTip(QStringLiteral("Auftrag: Nummer, Kunde oder Baustelle tippen und aus der Liste wählen"));
    // Beside the extra text, up to the window's edge: right of the plate box
    // stands the live weight in large figures.
    const QRect zusatz = ui.Edit_Zusatz->geometry();
    const int links = zusatz.right() + 8;
    Edit_Auftrag->setGeometry(links, zusatz.y(), width() - 11 - links, zusatz.height());
    Edit_Auftrag->setStyleSheet(QStringLiteral("font: 19px \"Arial\";"));
    Edit_Auftrag->setVisible(false);

    // Below it, above "wiegen"'s row: what is left, and as of when offline.
    Label_Auftrag = new QLabel(this);
    Label_Auftrag->setObjectName(QStringLiteral("Label_Auftrag"));
    Label_Auftrag->setGeometry(links, zusatz.bottom() + 4, Edit_Auftrag->width(), ui.Button_wiegen->y() - 2 - zusatz.bottom() - 4);
    Label_Auftrag->setWordWrap(true);
    Label_Auftrag->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label_Auftrag->setVisible(false);

    // The list shows the first matches of what is typed; the field filters
    // itself (a completer filtering 10,000 rows and laying them out in its
    // popup took longer than a frame per key).
    Auftragsliste = new QStringListModel(this);
    Auftragsvorschlag = new QCompleter(Auftragsliste, this);
    Auftragsvorschlag->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    Auftragsvorschlag->setMaxVisibleItems(12);
    Auftragsvorschlag->setWidget(Edit_Auftrag);
    connect(Auftragsvorschlag, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& eintrag) { geschuetzt([this, eintrag] { Auftrag_nehmen(eintrag); }); });
    connect(Edit_Auftrag, &QLineEdit::returnPressed, this, [this] {
        geschuetzt([this] {
            if (!Auftragsvorschlag->popup()->isVisible())
                Auftrag_nehmen(Edit_Auftrag->text());
        });
    });
    connect(Edit_Auftrag, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typing over the chosen order lets it go.
        const ::Auftrag* a = station.auftraege().gewaehlt();
        if (a && text != a->nummer)
            station.auftraege().abwaehlen();
        if (text.isEmpty())
            Auftrag_darstellen();
        Auftraege_filtern(text);
    });
    new Detailspiegel(ui.Edit_Halter, {Edit_Auftrag, Label_Auftrag}, this);
    connect(&station.auftraege(), &Auftragsbuch::geaendert, this, [this] { geschuetzt([this] { Auftrag_darstellen(); }); });
    Auftrag_darstellen();
}

void TForm_Haupt::Auftrag_nehmen(const QString& eintrag)
{
    const QString nummer = eintrag.section(kTrenner, 0, 0).trimmed();
    const QString grund = station.auftraege().waehlen(nummer);
    const ::Auftrag* a = station.auftraege().gewaehlt();
    if (!grund.isEmpty() || !a) {
        // The field keeps what was typed, so the operator can mend it.
        if (!grund.isEmpty())
            station.dialogs().hinweis(grund);
        Auftrag_darstellen();
        return;
    }
    {
        const QSignalBlocker sperre(Edit_Auftrag);
        Edit_Auftrag->setText(a->nummer);
    }
    const auto setzen = [](QLineEdit* e, const QString& text) {
        e->setText(text);
        e->setCursorPosition(0); // a long name shows its beginning
    };
    if (!a->halter.isEmpty())
        setzen(ui.Edit_Halter, a->halter);
    setzen(ui.Edit_Kunde, a->kunde);
    setzen(ui.Edit_Material, a->material);
    setzen(ui.Edit_Zusatz, a->baustelle);
    Auftrag_darstellen();
}

void TForm_Haupt::Auftrag_darstellen()
{
    Auftragbuch_liste_uebernehmen();
    const Auftragsbuch& b = station.auftraege();
    const ::Auftrag* a = b.gewaehlt();
    if (a && Edit_Auftrag->text() != a->nummer) {
        // Chosen by the weighing (the order the visit came in with).
        const QSignalBlocker sperre(Edit_Auftrag);
        Edit_Auftrag->setText(a->nummer);
    } else if (!a && Edit_Auftrag->isHidden()) {
        Edit_Auftrag->clear();
    }
    QString text, ganz;
    QString farbe = QStringLiteral("white");
    if (a) {
        text = b.offen_text().replace(QStringLiteral(" (Stand"), QStringLiteral("\n(Stand"));
        ganz = QStringLiteral("Auftrag ") + a->nummer + kTrenner + a->kunde
               + (a->baustelle.isEmpty() ? QString() : kTrenner + a->baustelle) + kTrenner + b.offen_text();
        if (a->offen_kg() && *a->offen_kg() <= 0)
            farbe = QStringLiteral("yellow");
    }
    Label_Auftrag->setStyleSheet(QStringLiteral("font: bold 11px \"Arial\"; color: %1;").arg(farbe));
    beschriften(Label_Auftrag, text);
    Label_Auftrag->setToolTip(ganz);
    Edit_Auftrag->setToolTip(ganz.isEmpty() ? QStringLiteral("Auftrag: Nummer, Kunde oder Baustelle tippen und aus der Liste wählen")
                                            : ganz);
}

void TForm_Haupt::Auftragbuch_liste_uebernehmen()
{
    const Auftragsbuch& b = station.auftraege();
    // The list is built anew only when a new one was read.
    if (b.stand() == Auftragsliste_stand && Auftragsliste_zahl == b.liste().size())
        return;
    Auftragsliste_zahl = b.liste().size();
    Auftragsliste_stand = b.stand();
    Auftragseintraege.clear();
    Auftragsschluessel.clear();
    const QDate heute = p_.umgebung.uhr->jetzt().date();
    Auftragseintraege.reserve(static_cast<qsizetype>(b.liste().size()));
    Auftragsschluessel.reserve(static_cast<qsizetype>(b.liste().size()));
    for (const ::Auftrag& a : b.liste()) {
        if (!Auftrag_sperrgrund(a, heute).isEmpty())
            continue; // kept to say why it is refused, not offered
        QString e = a.nummer + kTrenner + a.kunde;
        if (!a.baustelle.isEmpty())
            e += kTrenner + a.baustelle;
        Auftragsschluessel << e.toCaseFolded();
        Auftragseintraege << std::move(e);
    }
}

void TForm_Haupt::Auftraege_filtern(const QString& text)
{
    constexpr int kHoechstens = 50;
    const QString gesucht = text.trimmed().toCaseFolded();
    QStringList treffer;
    if (!gesucht.isEmpty())
        for (qsizetype i = 0; i < Auftragsschluessel.size() && treffer.size() < kHoechstens; ++i)
            if (Auftragsschluessel.at(i).contains(gesucht))
                treffer << Auftragseintraege.at(i);
    Auftragsliste->setStringList(treffer);
    if (treffer.isEmpty())
        Auftragsvorschlag->popup()->hide();
    else // the list's right edge at the field's: it opens into the window
        Auftragsvorschlag->complete(QRect(Edit_Auftrag->width() - kListenbreite, 0, kListenbreite, Edit_Auftrag->height()));
}
