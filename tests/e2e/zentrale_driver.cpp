// A gate without windows for the store's end-to-end runs: it weighs vehicles
// the way the main window records them (ticket file, then journal line) and
// delivers to the store.
//   zentrale_driver laufen ORDNER          weigh and deliver until killed
//   zentrale_driver wiegen ORDNER N        weigh N vehicles, deliver nothing
//   zentrale_driver zaehlen ORDNER         compare the store with the folder
//   zentrale_driver erststart ORDNER       deliver once as a gate's start does,
//                                          printing each status; 0 once delivered
//   zentrale_driver schema anlegen|entfernen NAME   a schema in WAAGE_TEST_PG
//   zentrale_driver ausfall ORDNER CLUSTER N  stop the server, weigh N
//                                          vehicles, start it, wait for them
// The store comes from WAAGE_ZENTRALE (empty: the SQLite file), the gate's
// name from WAAGE_STATION.
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "platform/journal_sicherer.h"
#include "store/zentrale_db.h"
#include "store/zentrale_lieferer.h"
#include "store/zentrale_lieferung.h"
#include "journal/journal.h"
#include "weighing/recording.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The variable may be unset, and a std::string must not be built from a null pointer, so that case
// becomes the empty setting.
Zentrale_Ort ort_von(const fs::path& ordner)
{
    const char* z = std::getenv("WAAGE_ZENTRALE");
    return Zentrale_Ort_bestimmen(z ? z : "", ordner);
}

// Windows-1252, as journal and delivery take it; zahl converts it back for its query.
std::string station()
{
    return utf8_nach_cp1252(Station_bestimmen(""));
}

std::string jetzt()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// One weighing: the ticket first, then its journal line, as the window does.
void wiegen(Journal& journal, const fs::path& ordner, std::mt19937& zufall)
{
    // One reading of the clock serves both the file name and the weighing line, so the two cannot
    // differ when the minute changes in between.
    const QDateTime t = QDateTime::currentDateTime();
    const std::string stempel = t.toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
    const std::string kennzeichen = "K " + std::to_string(zufall() % 100000);
    // Between 1000 and 30999 kg, so the text with its unit has at most 8 characters and the
    // padding below never gets a negative length.
    const long long kg = 1000 + zufall() % 30000;
    std::string gewicht = std::to_string(kg) + " kg";
    // Right-aligns the weight to 10 characters: "1234 kg" has 7 and gets 3 spaces in front.
    gewicht = std::string(10 - gewicht.size(), ' ') + gewicht;
    const Zeilen schein = {kennzeichen, "Halter", "Kunde", "Kies", "", Waegezeile(stempel, gewicht, 'A')};
    const fs::path pfad = Wiegeschein_anlegen(
        ordner / pfad::Wiegescheine / fs::u8path(cp1252_nach_utf8(Wiegeschein_Name(stempel, '1', kennzeichen))), schein);
    // The journal takes the name from the path that Wiegeschein_anlegen returned, not from the one
    // asked for, so that it names the ticket as it was created. The name goes through UTF-8 to
    // Windows-1252, independent of the system's locale.
    const std::u8string name = pfad.filename().u8string();
    journal.schreiben(jetzt(), "Fahrer", ereignis::Erstwiegung,
                      Wiegeereignis_text(utf8_nach_cp1252(std::string(name.begin(), name.end())), kennzeichen, 'A', kg, "",
                                         false));
}

// The query must have exactly one placeholder, for the station. A failure gives -1, which no row
// or file count can equal, so zaehlen reports it as a mismatch. The NULL that MAX gives for a
// station without rows reads as 0.
long long zahl(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.prepare(sql);
    q.addBindValue(QString::fromStdString(cp1252_nach_utf8(station())));
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Runs until killed; a store that fails does not end it, while other exceptions reach main.
int laufen(const fs::path& ordner)
{
    // As the window: lines flushed by their own thread, only flushed ones delivered.
    Journal journal(ordner / kJournalDatei, station(), Sicherung::spaeter);
    Journal_Sicherer sicherer(ordner / kJournalDatei);
    // Atomic because the flush thread writes it while the loop below reads it. It starts at the
    // last number already in the journal, so lines left by a killed run are delivered as well.
    std::atomic<long long> gesichert{journal.letzte_nr()};
    // The direct connection runs the lambda in the thread that emits the signal. The loop below
    // never processes events, so a queued call would never arrive and the number would stand
    // still.
    QObject::connect(&sicherer, &Journal_Sicherer::gesichert, &sicherer,
                     [&gesichert](qlonglong bis) { gesichert = bis; }, Qt::DirectConnection);
    Zentrale_Lieferung lieferung(ort_von(ordner), ordner, station(), QStringLiteral("laufen"));
    std::mt19937 zufall(std::random_device{}());
    while (true) {
        // Writes 0 to 3 weighings per round, so deliveries meet an unchanged journal as well as
        // several new lines.
        for (unsigned i = zufall() % 4; i > 0; --i) {
            wiegen(journal, ordner, zufall);
            sicherer.sichern(journal.letzte_nr());
        }
        try {
            // The limit may lag behind the last line written; what is not flushed yet goes out in
            // a later round.
            lieferung.journal_liefern(gesichert);
        } catch (const ZentraleFehler& e) {
            std::fprintf(stderr, "%s\n", e.what());
            // Drops the failed connection; the loop goes on weighing and tries the delivery again
            // in the next round.
            lieferung.trennen();
        }
    }
}

// Compares exactly, so nothing may still be on its way to the store when it runs. A missing
// journal counts as empty.
int zaehlen(const fs::path& ordner)
{
    const Zeilen journal = datei_existiert(ordner / kJournalDatei) ? zeilen_lesen(ordner / kJournalDatei) : Zeilen{};
    long long scheine = 0;
    for (const auto& e : fs::directory_iterator(ordner / pfad::Wiegescheine))
        scheine += e.path().extension() == ".txt";
    QSqlDatabase db = Zentrale_oeffnen(ort_von(ordner), QStringLiteral("zaehlen"));
    const long long ereignisse = zahl(db, QStringLiteral("SELECT COUNT(*) FROM ereignisse WHERE station = ?"));
    const long long verschieden = zahl(db, QStringLiteral("SELECT COUNT(DISTINCT nr) FROM ereignisse WHERE station = ?"));
    const long long hoechste = zahl(db, QStringLiteral("SELECT MAX(nr) FROM ereignisse WHERE station = ?"));
    const long long gespeichert = zahl(db, QStringLiteral("SELECT COUNT(*) FROM wiegescheine WHERE station = ?"));
    std::printf("journal=%zu ereignisse=%lld verschieden=%lld hoechste=%lld dateien=%lld scheine=%lld\n",
                journal.size(), ereignisse, verschieden, hoechste, scheine, gespeichert);
    // Rows, distinct numbers and highest number must all equal the line count, which leaves only 1
    // to n. Five lines stored as 1, 2, 3, 4, 6 give 5 rows and 5 distinct numbers, but the highest
    // is 6 and the check fails.
    const bool gut = ereignisse == static_cast<long long>(journal.size()) && verschieden == ereignisse &&
                     hoechste == ereignisse && gespeichert == scheine;
    return gut ? 0 : 1;
}

// Processes events before each test, so signals already queued can make the condition true. It
// tests once more after the time is up. With a condition that is never true it serves as a pause
// that keeps events running.
bool warten_bis(const std::function<bool()>& bedingung, int ms)
{
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (bedingung())
            return true;
        QThread::msleep(20);
    }
    return bedingung();
}

// The delivery of a gate's start: its thread, its status line, its retries.
int erststart(const fs::path& ordner)
{
    Journal journal(ordner / kJournalDatei, station());
    // Gets the last number in the journal as the limit, so the start delivers what earlier runs
    // left behind.
    Zentrale_Anbindung anbindung(ort_von(ordner), ordner, station(), journal.letzte_nr());
    QObject::connect(&anbindung, &Zentrale_Anbindung::status, [&](const QString& s, const QString& ganz) {
        std::printf("Status: %s\n", s.toUtf8().constData());
        if (!ganz.isEmpty())
            std::printf("Grund: %s\n", ganz.toUtf8().constData());
        std::fflush(stdout);
    });
    // Asks for the status text instead of waiting for the signal, so a status reached before the
    // signal was connected is not missed.
    if (!warten_bis([&] { return anbindung.statustext() == Zentrale_status_verbunden(); }, 30000))
        return 1;
    // Compares without a further wait, so it relies on the connected status appearing only once
    // the delivery has caught up.
    return zaehlen(ordner);
}

// Returns 0 only when the delivery reconnects by itself and everything written during the outage
// is then in the store.
int ausfall(const fs::path& ordner, const std::string& cluster, int n)
{
    Journal journal(ordner / kJournalDatei, station(), Sicherung::spaeter);
    // A fixed seed repeats the same plates and weights in each run.
    std::mt19937 zufall(7);
    wiegen(journal, ordner, zufall);
    // The journal is opened with flushing left for later, so this first line is flushed by hand
    // before its number is given to the delivery as ready.
    datei_sichern(ordner / kJournalDatei);
    Zentrale_Anbindung anbindung(ort_von(ordner), ordner, station(), journal.letzte_nr());
    Journal_Sicherer sicherer(ordner / kJournalDatei);
    // With anbindung as receiver, a signal from the flush thread is queued for this thread. It
    // arrives only while events are processed, which the warten_bis calls see to.
    QObject::connect(&sicherer, &Journal_Sicherer::gesichert, &anbindung,
                     [&anbindung](qlonglong bis) { anbindung.anstossen(bis); });
    // The last wait below asks for more than two entries, as "connected" alone could still be the
    // status from before the outage: connected, unreachable, connected makes three.
    QStringList verlauf;
    QObject::connect(&anbindung, &Zentrale_Anbindung::status, [&](const QString& s) {
        verlauf << s;
        std::printf("Status: %s\n", s.toUtf8().constData());
        std::fflush(stdout);
    });
    if (!warten_bis([&] { return anbindung.statustext() == Zentrale_status_verbunden(); }, 30000)) {
        std::printf("FEHLER: nie verbunden\n");
        return 1;
    }
    const std::string stop = "pg_ctlcluster 15 " + cluster + " stop -m fast";
    if (std::system(stop.c_str()) != 0)
        return 1;
    for (int i = 0; i < n; ++i) {
        wiegen(journal, ordner, zufall);
        // Asks for a flush after each line, as the delivery is told of new lines only through the
        // flush signal.
        sicherer.sichern(journal.letzte_nr());
        warten_bis([] { return false; }, 40);  // the window goes on between weighings
    }
    // Keeps the server down until the delivery has noticed the outage, for at most 30 seconds;
    // otherwise a small N could have it back before any attempt failed.
    warten_bis([&] { return anbindung.statustext().startsWith(QStringLiteral("Zentrale: nicht erreichbar")); }, 30000);
    std::printf("%d Wägungen während des Ausfalls gemacht\n", n);
    const std::string start = "pg_ctlcluster 15 " + cluster + " start";
    if (std::system(start.c_str()) != 0)
        return 1;
    // Waits grow to a minute, so the delivery may need that long to notice.
    const bool angekommen = warten_bis(
        [&] { return anbindung.statustext() == Zentrale_status_verbunden() && verlauf.size() > 2; }, 120000);
    std::printf("nach dem Neustart: %s\n", angekommen ? "verbunden" : "nicht verbunden");
    // Being connected again is not enough; the count decides whether the lines and tickets of the
    // outage arrived.
    return angekommen ? zaehlen(ordner) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "Aufruf: zentrale_driver laufen|zaehlen|ausfall ORDNER [CLUSTER N]\n");
        return 2;
    }
    const std::string was = argv[1];
    // Handled before the folder modes, because here the second argument is an action and must not
    // become a directory.
    if (was == "schema" && argc == 4) {
        // Keeps the test password off every command line.
        Zentrale_Ort ort = Zentrale_Ort_bestimmen(std::getenv("WAAGE_TEST_PG") ? std::getenv("WAAGE_TEST_PG") : "", ".");
        const std::string name = argv[3];
        // A schema name cannot be bound as a query value and goes into the statement as text, so
        // only lower-case letters, digits and underscores are let through. SQLite has no such
        // schemas, hence the demand for PostgreSQL.
        if (!ort.postgres || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
            return 2;
        bool gut = false;
        {
            // The inner block destroys the query and the database handle before the connection is
            // closed by name; Qt expects no handle to be left when a connection is removed.
            QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("schema"));
            QSqlQuery q(db);
            // Any action other than "anlegen" drops the schema with everything in it. Dropping one
            // that does not exist succeeds, so a clean-up can be repeated.
            gut = q.exec(QString::fromStdString(std::string(argv[2]) == "anlegen" ? "CREATE SCHEMA " + name
                                                                                   : "DROP SCHEMA IF EXISTS " + name + " CASCADE"));
        }
        Zentrale_schliessen(QStringLiteral("schema"));
        return gut ? 0 : 1;
    }
    const fs::path ordner = fs::absolute(argv[2]);
    // The error code keeps create_directories from throwing here, outside the try block; a folder
    // that could not be made shows up when the mode uses it.
    std::error_code ec;
    fs::create_directories(ordner / pfad::Daten, ec);
    fs::create_directories(ordner / pfad::Wiegescheine, ec);
    try {
        if (was == "laufen")
            return laufen(ordner);
        if (was == "wiegen" && argc == 4) {
            Journal journal(ordner / kJournalDatei, station());
            // The fixed seed gives the same plates and weights each time. A count that is zero,
            // negative or unreadable weighs nothing and still ends with 0.
            std::mt19937 zufall(11);
            for (int i = std::atoi(argv[3]); i > 0; --i)
                wiegen(journal, ordner, zufall);
            return 0;
        }
        if (was == "zaehlen")
            return zaehlen(ordner);
        if (was == "erststart")
            return erststart(ordner);
        if (was == "ausfall" && argc == 5)
            return ausfall(ordner, argv[3], std::atoi(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zentrale_driver: %s\n", e.what());
        return 1;
    }
    // An unknown mode and a wrong number of arguments both end here, after the folders have been
    // created.
    return 2;
}
