/*
 * Delivers the station's journal to the store from a thread of its own and reports the state as a
 * short status line. Zentrale_Anbindung, in the owner's thread, starts that thread and sends it
 * queued calls; Zentrale_Lieferer does the work there and answers with a queued signal, so neither
 * side needs a lock. Each attempt sets the timer for the next: a fixed pause after success, a
 * growing one after failure.
 */
#include "store/zentrale_lieferer.h"

#include "store/zentrale_lieferung.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Line breaks become spaces first, then the length is cut: 200 characters leave 157 and three
// dots, 160 in all.
QString kurz(QString grund)
{
    grund = grund.simplified();
    if (grund.size() > 160)
        grund = grund.left(157) + QStringLiteral("...");
    return grund;
}

// Qt's connection names hold for the whole process, so each deliverer takes a number of its own.
std::atomic<int> naechste_verbindung{0};

} // namespace

QString Zentrale_status_verbunden()
{
    return QStringLiteral("Zentrale: verbunden");
}

QString Zentrale_status_offen(long long offen, const QString& grund)
{
    QString t = QStringLiteral("Zentrale: %1 offen").arg(offen);
    if (!grund.isEmpty())
        t += QStringLiteral(" (%1)").arg(kurz(grund));
    return t;
}

QString Zentrale_status_nicht_erreichbar(const QString& grund)
{
    if (grund.isEmpty())
        return QStringLiteral("Zentrale: nicht erreichbar");
    return QStringLiteral("Zentrale: nicht erreichbar (%1)").arg(kurz(grund));
}

QString Zentrale_status_fehler(const ZentraleFehler& e, bool erreichbar, long long offen)
{
    const QString grund = QString::fromStdString(e.kurz());
    if (e.art() == ZentraleFehler::Art::nicht_erreichbar)
        return Zentrale_status_nicht_erreichbar(grund);
    // A refusal that the store is gone since: the refusal's reason no longer holds.
    if (!erreichbar)
        return Zentrale_status_nicht_erreichbar({});
    // A refusal is never shown with nothing open: a count of 0 gives "Zentrale: 1 offen (Datenbank
    // gesperrt)".
    return Zentrale_status_offen(std::max(1LL, offen), grund.isEmpty() ? QStringLiteral("Fehler der Zentrale") : grund);
}

Zentrale_Lieferer::Zentrale_Lieferer(Zentrale_Ort ort, std::filesystem::path arbeitsordner, std::string station,
                                     long long bestaetigt_bis)
    : ort_(std::move(ort)), arbeitsordner_(std::move(arbeitsordner)), station_(std::move(station)),
      bis_(bestaetigt_bis)
{
}

Zentrale_Lieferer::~Zentrale_Lieferer() = default;

void Zentrale_Lieferer::starten()
{
    // Made here and not in the constructor, which runs in the owner's thread: the timer must
    // belong to the thread whose loop fires it.
    lieferung_ = std::make_unique<Zentrale_Lieferung>(
        ort_, arbeitsordner_, station_,
        QStringLiteral("zentrale_lieferung_%1").arg(naechste_verbindung.fetch_add(1)));
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &Zentrale_Lieferer::versuchen);
    versuchen();
}

void Zentrale_Lieferer::anstossen(qlonglong bis)
{
    // The bound only grows, so a late or repeated nudge cannot lower it. It is kept even when no
    // attempt follows, and the next retry delivers up to it.
    if (bis > bis_)
        bis_ = bis;
    // While waiting after a failure the nudge does not shorten the wait.
    if (lieferung_ && warte_ms_ == 0)
        versuchen();
}

void Zentrale_Lieferer::beenden()
{
    if (timer_)
        timer_->stop();
    lieferung_.reset();  // closes the connection in the thread that opened it
    QThread::currentThread()->quit();
}

void Zentrale_Lieferer::melden(const QString& text, const QString& ganz)
{
    // Only the short text is compared, so retries failing for the same reason emit one signal.
    if (text == gemeldet_)
        return;
    gemeldet_ = text;
    emit status(text, ganz);
}

void Zentrale_Lieferer::versuchen()
{
    if (!lieferung_)
        return;
    timer_->stop();
    try {
        lieferung_->journal_liefern(bis_, [this](long long offen) {
            if (offen > 0)
                melden(Zentrale_status_offen(offen));
        });
        // Zero means no failure is pending and lets nudges start an attempt at once again.
        warte_ms_ = 0;
        melden(Zentrale_status_verbunden());
        timer_->start(kNachschauMs);
        return;
    } catch (const ZentraleFehler& e) {
        // The store is asked only if the error itself does not already say it is out of reach, and
        // the open count only if it answers.
        const bool erreichbar = e.art() != ZentraleFehler::Art::nicht_erreichbar && lieferung_->erreichbar();
        melden(Zentrale_status_fehler(e, erreichbar, erreichbar ? lieferung_->offen() : 0), QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        melden(Zentrale_status_nicht_erreichbar({}), QString::fromUtf8(e.what()));
    }
    lieferung_->trennen();
    // The wait doubles from kErsteWarteMs up to kLaengsteWarteMs: one, two, four times the first.
    warte_ms_ = warte_ms_ == 0 ? kErsteWarteMs : std::min(2 * warte_ms_, kLaengsteWarteMs);
    timer_->start(warte_ms_);
}

Zentrale_Anbindung::Zentrale_Anbindung(const Zentrale_Ort& ort, const std::filesystem::path& arbeitsordner,
                                       const std::string& station, long long bestaetigt_bis, QObject* eltern)
    : QObject(eltern)
{
    // Neither object gets a parent: moveToThread refuses an object with one, and the destructor
    // must be able to leave the thread behind.
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("Zentrale"));
    lieferer_ = new Zentrale_Lieferer(ort, arbeitsordner, station, bestaetigt_bis);
    lieferer_->moveToThread(thread_);
    connect(thread_, &QThread::started, lieferer_, &Zentrale_Lieferer::starten);
    connect(thread_, &QThread::finished, lieferer_, &QObject::deleteLater);
    // Queued with `this` as context, the lambda runs in the owner's thread, the only one to write
    // these two texts.
    connect(lieferer_, &Zentrale_Lieferer::status, this, [this](const QString& text, const QString& ganz) {
        statustext_ = text;
        statusganz_ = ganz;
        emit status(text, ganz);
    }, Qt::QueuedConnection);
    thread_->start();
}

Zentrale_Anbindung::~Zentrale_Anbindung()
{
    // beenden() closes the connection in its own thread and ends the loop there.
    QMetaObject::invokeMethod(lieferer_, &Zentrale_Lieferer::beenden, Qt::QueuedConnection);
    // The wait is bounded. After a timeout the thread object is left undeleted, since destroying a
    // QThread that still runs aborts the program.
    if (thread_->wait(kEndeWarteMs)) {
        delete thread_;
        return;
    }
    // Stuck in a store call: the process ends around it.
    std::fputs("fahrzeugwaage: Die Lieferung an die Zentrale endet nicht rechtzeitig; offene Einträge "
               "werden beim nächsten Start geliefert.\n",
               stderr);
}

void Zentrale_Anbindung::anstossen(long long bis)
{
    // Called by name, so the argument type must match the slot's qlonglong exactly.
    QMetaObject::invokeMethod(lieferer_, "anstossen", Qt::QueuedConnection, Q_ARG(qlonglong, bis));
}
