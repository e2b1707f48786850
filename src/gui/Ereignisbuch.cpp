#include "gui/Ereignisbuch.h"

#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/journal_sicherer.h"
#include "store/zentrale_lieferer.h"
#include "journal/journal.h"
#include "base/cp1252.h"
#include "base/text_lines.h"

#include <QDateTime>
#include <QLabel>
#include <stdexcept>

std::string Wiegung_text(const std::filesystem::path& schein, const std::string& kennzeichen, char waage,
                         const std::string& zeile, const std::string& daten, bool live)
{
    const std::u8string name = schein.filename().u8string();
    const std::string nummer = daten.size() > 10 ? Trim_beide(daten.substr(10, 5)) : std::string();
    return Wiegeereignis_text(utf8_nach_cp1252(std::string(name.begin(), name.end())), kennzeichen, waage,
                              Gewicht_kg_aus_Waegezeile(zeile).value_or(0), nummer, live);
}

std::string Ereignis_text(const char* was_utf8, const std::string& detail_cp1252)
{
    return utf8_nach_cp1252(was_utf8) + ": " + detail_cp1252;
}

Ereignisbuch::Ereignisbuch(Programm& programm) : p_(programm)
{
    // A line is written at once and flushed to the disk by a thread of its
    // own: the flush would cost a weighing milliseconds. Only flushed lines
    // go to the store.
    journal_ = std::make_unique<Journal>(p_.datei(kJournalDatei), p_.umgebung.station, Sicherung::spaeter);
    sicherer_ = std::make_unique<Journal_Sicherer>(p_.datei(kJournalDatei));
    connect(sicherer_.get(), &Journal_Sicherer::gesichert, this, [this](qlonglong bis) {
        if (anbindung_)
            anbindung_->anstossen(bis);
    });
    // The failure comes later than the event, in whatever the operator does
    // by then: a box that does not stop it.
    connect(sicherer_.get(), &Journal_Sicherer::fehlgeschlagen, this, [this](const QString& text) {
        if (ordner_existiert(p_.datei("Daten")))
            p_.dialogs().fehler_ohne_warten(text);
    });
    // The delivery's status below the working area of the main window.
    Label_Zentrale = new QLabel(p_.Form_Haupt);
    Label_Zentrale->setObjectName(QStringLiteral("Label_Zentrale"));
    Label_Zentrale->setGeometry(16, 540, 600, 18);
    Label_Zentrale->setStyleSheet(QStringLiteral("font: 11px \"Arial\";"));
    Label_Zentrale->setVisible(false);
}

Ereignisbuch::~Ereignisbuch() = default;

std::string Ereignisbuch::bediener() const
{
    const auto* haupt = p_.Form_Haupt;
    if (!haupt || !sichtbar(haupt->ui.Label_BedName))
        return {};
    return nach_cp1252(haupt->ui.Label_BedName->text());
}

void Ereignisbuch::melden(const char* art, const std::string& text)
{
    const QString zeit = p_.umgebung.uhr->jetzt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    try {
        const Journalzeile z = journal_->schreiben(zeit.toStdString(), bediener(), art, text);
        sicherer_->sichern(z.nr);
    } catch (const std::exception& e) {
        // The event has happened; only its record is missing. Without a data
        // folder the start has said so already, once is enough.
        if (ordner_existiert(p_.datei("Daten")))
            p_.dialogs().fehler(QString::fromUtf8(e.what()));
    }
}

void Ereignisbuch::leitung(bool da)
{
    if (da && leitung_da_ == false)
        melden(ereignis::Leitung_zurueck);
    else if (!da && leitung_da_ != false)
        melden(ereignis::Leitung_verloren);
    leitung_da_ = da;
}

void Ereignisbuch::zentrale_starten()
{
    if (anbindung_)
        return;
    Zentrale_Ort ort;
    try {
        ort = Zentrale_Ort_bestimmen(p_.umgebung.zentrale, p_.umgebung.basis.empty() ? "." : p_.umgebung.basis);
    } catch (const std::invalid_argument& e) {
        beschriften(Label_Zentrale, QStringLiteral("Zentrale: nicht erreichbar (%1)").arg(QString::fromUtf8(e.what())));
        Label_Zentrale->setVisible(true);
        return;
    }
    if (!ort.postgres)
        ort.sqlite_datei = std::filesystem::absolute(ort.sqlite_datei);
    anbindung_ = std::make_unique<Zentrale_Anbindung>(
        ort, std::filesystem::absolute(p_.umgebung.basis.empty() ? "." : p_.umgebung.basis), p_.umgebung.station,
        journal_->letzte_nr());
    connect(anbindung_.get(), &Zentrale_Anbindung::status, this, [this](const QString& text) {
        beschriften(Label_Zentrale, text);
        Label_Zentrale->setVisible(true);
    });
}

QString Ereignisbuch::statustext() const
{
    return Label_Zentrale->text();
}
