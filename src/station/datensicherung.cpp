/*
 * Writes one backup archive a day without blocking the window. takt decides whether one is due and
 * jetzt_sichern starts it on a worker thread, which gets copies of all settings it needs. The
 * result returns as a queued call to beendet, so the day done, the retry time and the error text
 * are changed only in the object's thread. Between the threads only the two atomic flags are
 * shared: fertig_ tells that the work is over, abbrechen_ asks it to stop.
 */
#include "station/datensicherung.h"

#include "base/cp1252.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "station/sicherungsarchiv.h"

#include <QMetaObject>
#include <filesystem>

namespace fs = std::filesystem;

Datensicherung::Datensicherung(Stationskontext& k, std::string station) : k_(k), station_(std::move(station)) {}

Datensicherung::~Datensicherung()
{
    abbrechen_ = true;
    // A finished thread stays joinable until it is joined, and destroying a joinable std::thread
    // ends the program.
    if (arbeiter_.joinable())
        arbeiter_.join();
}

void Datensicherung::takt()
{
    const Sicherung_Einstellungen& e = k_.Einstellungen.sicherung;
    if (e.ziel.empty() || laeuft())
        return;
    const QDateTime jetzt = k_.uhr->jetzt();
    // uhrzeit_min counts minutes from midnight: 22:30 is 1350, compared as 81000000 ms.
    if (erledigt_ == jetzt.date() || jetzt.time().msecsSinceStartOfDay() < e.uhrzeit_min * 60000)
        return;
    // Holds back only the tick after a failure; a direct call of jetzt_sichern does not look at
    // it.
    if (naechster_.isValid() && jetzt < naechster_)
        return;
    jetzt_sichern();
}

bool Datensicherung::jetzt_sichern()
{
    const Sicherung_Einstellungen e = k_.Einstellungen.sicherung;
    if (e.ziel.empty() || laeuft())
        return false;
    // laeuft() was false, so the last worker is at its end and this hardly waits. Assigning to a
    // std::thread that is still joinable would end the program.
    if (arbeiter_.joinable())
        arbeiter_.join();
    const QDateTime jetzt = k_.uhr->jetzt();
    const std::string zeit = jetzt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    const std::string station = cp1252_nach_utf8(station_);
    const QDate tag = jetzt.date();
    const fs::path basis = k_.basis;
    // Must be set before the thread starts, or a quick worker's true could be overwritten and
    // laeuft() would stay true.
    fertig_ = false;
    arbeiter_ = std::thread([this, e, zeit, station, tag, basis] {
        bool ok = false;
        QString text, archiv;
        try {
            const fs::path ziel = fs::u8path(e.ziel);
            std::error_code ec;
            if (!fs::is_directory(ziel, ec))
                throw Sicherungsfehler(Sicherungsfehler::Art::ziel,
                                       "Der Sicherungsordner \"" + e.ziel + "\" ist nicht erreichbar.");
            // A program started again the same day finds its backup there.
            const std::string heute = "_" + tag.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + "_";
            // An archive of this station with today's date between underscores counts as done,
            // also for a backup started by hand. The run then succeeds with an empty archiv, and
            // beendet writes no journal line.
            bool schon = false;
            for (fs::directory_iterator it(ziel, ec), ende; !ec && it != ende; it.increment(ec)) {
                const std::u8string n = it->path().filename().u8string();
                const std::string name(n.begin(), n.end());
                schon = schon || (Ist_Sicherung_von(name, station) && name.find(heute) != std::string::npos);
            }
            if (!schon) {
                const Sicherungsbericht b = Sicherung_schreiben(basis, ziel, station, WAAGE_VERSION, zeit, &abbrechen_);
                // Old archives go only after the new one is written; an exception while writing
                // skips this.
                Alte_Sicherungen_entfernen(ziel, station, e.aufbewahren);
                archiv = QString::fromStdString(b.archiv.filename().string());
                text = QStringLiteral("%1: %2 Dateien, %3 Bytes, Journal bis Nr. %4")
                           .arg(QString::fromStdString(b.archiv.string()))
                           .arg(b.angaben.dateien)
                           .arg(b.angaben.bytes)
                           .arg(b.angaben.journal_nr);
            }
            ok = true;
        } catch (const std::exception& f) {
            text = QString::fromUtf8(f.what());
        }
        fertig_ = true;
        if (!abbrechen_)
            QMetaObject::invokeMethod(this, [this, ok, text, archiv, tag] {
                // The day the run started, not the day it ended: a backup that runs past midnight
                // does not use up the next day's.
                if (ok)
                    erledigt_ = tag;
                beendet(ok, text, archiv);
            }, Qt::QueuedConnection);
    });
    return true;
}

void Datensicherung::beendet(bool ok, const QString& text, const QString& archiv)
{
    if (ok) {
        naechster_ = {};
        fehler_.clear();
        if (!archiv.isEmpty())
            k_.ereignis(ereignis::Sicherung, u32_nach_cp1252(text.toStdU32String()));
    } else {
        naechster_ = k_.uhr->jetzt().addSecs(3600);
        fehler_ = text;
        k_.ereignis(ereignis::Sicherung_fehlgeschlagen, u32_nach_cp1252(text.toStdU32String()));
    }
    emit Zustand_geaendert();
}
