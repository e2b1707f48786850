// Two gates, one yard, end to end: a station core without windows that weighs
// vehicles in, weighs out its own and the other station's, and delivers to
// the store, until it is killed.
//   tore_driver laufen ORDNER STATION          weigh until killed
//   tore_driver ruhe ORDNER STATION SEKUNDEN   start, catch up, deliver and learn, then end
//   tore_driver pruefen ORDNER STATION ORDNER STATION   compare the store with both folders
//   tore_driver ausfall ORDNER ORDNER CLUSTER  two gates in one process; the
//                                      cluster stops while one weighs out, then starts
// The store comes from WAAGE_ZENTRALE (PostgreSQL).
#include "tor_kern.h"

#include "base/text_lines.h"
#include "store/zentrale_db.h"
#include "weighing/yard_list.h"

#include <functional>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

using namespace tor_kern;

// Weighs in an endless loop, so it ends only by a kill or by an exception, which main turns into
// exit code 1. Of four equally likely draws, two weigh a vehicle in, one weighs out an own vehicle
// and one weighs out a visit of another station. A draw that finds nothing to weigh out only
// waits.
int laufen(const fs::path& ordner, const std::string& station)
{
    Torkern tor(ordner, station);
    std::mt19937 z(std::random_device{}());
    // The first character of the station name starts each plate, so two gates whose names begin
    // differently never produce the same plate.
    const std::string vorsilbe = station.substr(0, 1) + " ";
    while (true) {
        const unsigned wahl = z() % 4;
        if (wahl < 2) {
            // First weights run from 10000 to 29999 kg and second weights from 30000 to 39999 kg,
            // so a vehicle always leaves heavier than it came, whichever gate weighs it out.
            tor.erst(vorsilbe + std::to_string(100000 + z() % 900000), 10000 + z() % 20000);
        } else if (wahl == 2) {
            const auto hof = zeilen_lesen(ordner / pfad::Hofliste);
            const auto kennzeichen = Hofliste_Kennzeichen(hof);
            // An empty yard list must skip the weighing, because the draw below takes a remainder
            // by the list's size.
            if (!kennzeichen.empty())
                tor.zweit(Trim_rechts(kennzeichen[z() % kennzeichen.size()]), 30000 + z() % 10000, std::nullopt);
        } else {
            const auto besuche = tor.st->torverbund().besuche();
            if (!besuche.empty()) {
                // The list and the chosen visit are held as copies: zweit processes events while
                // it waits for the store, and those events may bring news from the other gates.
                const Offener_Besuch b = besuche[z() % besuche.size()];
                tor.zweit(b.kennzeichen, 30000 + z() % 10000, b);
            }
        }
        // Pauses 20 to 79 ms. The pause runs the event loop, so what the other threads have queued
        // for this one is handled between weighings.
        warten(20 + static_cast<int>(z() % 60));
    }
}

// Gives a no verdict, only time: 0 means the seconds have passed, and whether everything arrived
// is for pruefen to find out. A count that std::atoi cannot read becomes 0 and ends the wait at
// once.
int ruhe(const fs::path& ordner, const std::string& station, int sekunden)
{
    Torkern tor(ordner, station);
    // Nothing is weighed now: a claim without its ticket is a leftover of a kill.
    tor.st->torverbund().tore()->Verwaist_Frist_setzen(0);
    // Has to be warten and not a plain sleep, since the events of this thread are processed only
    // while it runs.
    warten(sekunden * 1000);
    return 0;
}

// Text from the store comes as Unicode, while station names, plates and ticket files here are
// Windows-1252. Without this conversion a name such as "Tor Süd" would never match in the
// comparisons below. NULL becomes an empty string.
std::string t(const QVariant& v)
{
    return utf8_nach_cp1252(v.toString().toStdString());
}

// Returns 0 when store and folders agree, 1 after findings and 2 when a query fails. The counts
// are compared exactly, so both gates must have stopped and delivered everything before; a line
// still on its way counts as an error.
int pruefen(const std::vector<std::pair<fs::path, std::string>>& tore)
{
    QSqlDatabase db = Zentrale_oeffnen(Zentrale_Ort_bestimmen(zentrale_angabe(), "."), QStringLiteral("pruefen"));
    int fehler = 0;
    // Only counts and prints, so that one run lists all findings instead of ending at the first.
    auto melden = [&](const std::string& text) {
        ++fehler;
        std::printf("FEHLER: %s\n", text.c_str());
    };
    // Every journal line and every ticket in the store, once.
    long long zusammen_scheine = 0;
    for (const auto& [ordner, station] : tore) {
        QSqlQuery q(db);
        // Row count, distinct numbers and highest number must all equal the journal's line count;
        // together they show the numbers 1 to n without gap or repeat. For three lines, the
        // numbers 1, 2, 2 fail on the distinct count (2) and 1, 2, 4 on the maximum (4). COALESCE
        // turns the NULL maximum of a station without events into 0, which matches an empty
        // journal.
        q.prepare(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT nr), COALESCE(MAX(nr), 0), "
                                 "(SELECT COUNT(*) FROM wiegescheine WHERE station = ?) FROM ereignisse WHERE station = ?"));
        // Bound twice, once for the ticket subquery and once for the outer condition. The station
        // name is Windows-1252 here and must become UTF-8 before QString takes it.
        q.addBindValue(QString::fromStdString(cp1252_nach_utf8(station)));
        q.addBindValue(QString::fromStdString(cp1252_nach_utf8(station)));
        if (!q.exec() || !q.next())
            return 2;
        const long long zeilen = static_cast<long long>(zeilen_lesen(ordner / kJournalDatei).size());
        long long dateien = 0;
        // Counts only .txt files, as other files in the folder have no row in the store.
        for (const auto& e : fs::directory_iterator(ordner / pfad::Wiegescheine))
            dateien += e.path().extension() == ".txt";
        zusammen_scheine += dateien;
        if (q.value(0).toLongLong() != zeilen || q.value(1).toLongLong() != zeilen || q.value(2).toLongLong() != zeilen)
            melden(station + ": Journal " + std::to_string(zeilen) + " Zeilen, Zentrale " + q.value(0).toString().toStdString());
        if (q.value(3).toLongLong() != dateien)
            melden(station + ": " + std::to_string(dateien) + " Wiegescheine, Zentrale " + q.value(3).toString().toStdString());
    }
    // Every visit closed at most once: by its own station's ticket or by a claim, never both, never two.
    QSqlQuery b(db);
    // One row per first ticket. The third column counts second tickets of the same station with
    // the same plate and first time, the fourth counts claims by another station, and the fifth
    // the recorded conflicts. The join counts a claim only when the second ticket it names is in
    // the store too.
    if (!b.exec(QStringLiteral(
            "SELECT e.station, e.datei, "
            "(SELECT COUNT(*) FROM wiegescheine z WHERE z.station = e.station AND z.kennzeichen = e.kennzeichen "
            "AND z.erst_zeit = e.erst_zeit AND z.zweit_zeit IS NOT NULL), "
            "(SELECT COUNT(*) FROM abschluesse a JOIN wiegescheine z ON z.station = a.zweit_station "
            "AND z.datei = a.zweit_datei WHERE a.erst_station = e.station AND a.erst_datei = e.datei "
            "AND a.zweit_station <> e.station), "
            "(SELECT COUNT(*) FROM abschluss_konflikte k WHERE k.erst_station = e.station AND k.erst_datei = e.datei) "
            "FROM wiegescheine e WHERE e.zweit_zeit IS NULL AND e.erst_zeit IS NOT NULL")))
        return 2;
    long long besuche = 0, geschlossen = 0, fremd = 0, konflikte = 0;
    std::map<std::string, std::set<std::pair<std::string, std::string>>> offen; // station -> (plate, first line date)
    // Station and ticket file of each visit nobody has closed; below, these decide which plates
    // each yard list must hold.
    std::set<std::pair<std::string, std::string>> offene_dateien;
    while (b.next()) {
        ++besuche;
        const long long eigen = b.value(2).toLongLong(), anders = b.value(3).toLongLong(),
                        konflikt = b.value(4).toLongLong();
        konflikte += konflikt;
        // Each recorded conflict permits one closing more. An own ticket plus a foreign claim
        // makes 2: with one conflict recorded the limit is 2 and the visit passes, without one the
        // limit is 1 and it is reported.
        if (eigen + anders > 1 + konflikt)
            melden("Besuch " + t(b.value(1)) + " von " + t(b.value(0)) + " ist " + std::to_string(eigen + anders)
                   + "-mal abgeschlossen");
        if (eigen + anders > 0)
            ++geschlossen;
        fremd += anders;
        if (eigen + anders == 0)
            offene_dateien.emplace(t(b.value(0)), t(b.value(1)));
    }
    // No vehicle inside that has left, none that is inside missing.
    for (const auto& [ordner, station] : tore) {
        // A gate without a yard list file counts as having an empty yard.
        const Zeilen hof = datei_existiert(ordner / pfad::Hofliste) ? zeilen_lesen(ordner / pfad::Hofliste) : Zeilen{};
        std::set<std::string> drin;
        for (const auto& k : Hofliste_Kennzeichen(hof))
            drin.insert(Trim_rechts(k));
        std::set<std::string> soll;
        for (const auto& [st, datei] : offene_dateien)
            if (st == station) {
                // The file name is converted back to UTF-8 for the path, and the plate is the
                // ticket's first line. A missing or empty ticket does not pass quietly: at(0)
                // throws on an empty one, and main then ends with 1.
                const Zeilen s = zeilen_lesen(ordner / pfad::Wiegescheine / fs::u8path(cp1252_nach_utf8(datei)));
                soll.insert(Trim_rechts(s.at(0)));
            }
        // Checked in both directions, since equal sizes alone would hide one vehicle too many next
        // to another one missing.
        for (const auto& k : drin)
            if (!soll.count(k))
                melden(station + ": \"" + k + "\" steht in der Hofliste, ist aber ausgewogen");
        for (const auto& k : soll)
            if (!drin.count(k))
                melden(station + ": \"" + k + "\" ist im Werk, fehlt aber in der Hofliste");
    }
    std::printf("Besuche %lld, abgeschlossen %lld, davon an der anderen Station %lld, Konflikte %lld, "
                "Wiegescheine %lld\n",
                besuche, geschlossen, fremd, konflikte, zusammen_scheine);
    return fehler == 0 ? 0 : 1;
}

// Polls a condition while the event loop keeps running. The condition is tested before the clock,
// so one that already holds returns at once, and the last test comes after the time is up.
bool bis(const std::function<bool()>& bedingung, int ms)
{
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung()) {
        if (uhr.elapsed() > ms)
            return false;
        warten(20);
    }
    return true;
}

// Both gates run in this one thread and share its event loop, so waiting for one also moves the
// other on. Folders and store must start empty, because the checks expect absolute numbers, such
// as one second ticket per gate and two claims. Returns 2 when the cluster cannot be stopped or
// started, otherwise 0 or 1 by the checks.
int ausfall(const fs::path& nord_ordner, const fs::path& sued_ordner, const std::string& cluster)
{
    Torkern nord(nord_ordner, "Tor Nord");
    Torkern sued(sued_ordner, utf8_nach_cp1252("Tor Süd"));
    int fehler = 0;
    // A failed check is counted and the run goes on; the flush keeps the lines in order and
    // visible even if the process dies later.
    auto pruefe = [&](bool gut, const char* was) {
        std::printf("%s: %s\n", gut ? "gut" : "FEHLER", was);
        std::fflush(stdout);
        fehler += !gut;
    };
    // The visit as Süd is offered it at this moment, returned as a copy, or nothing when the plate
    // is not on offer.
    auto fremd = [&](const std::string& k) {
        std::optional<Offener_Besuch> r;
        for (const auto& b : sued.st->torverbund().besuche())
            if (b.kennzeichen == k)
                r = b;
        return r;
    };
    // Reads the file anew on each call, so a poll with bis sees the yard list as Nord last wrote
    // it.
    auto bei_nord = [&](const std::string& k) {
        return Hofliste_Erstwaegung(zeilen_lesen(nord_ordner / pfad::Hofliste), k).has_value();
    };
    // Recognises second tickets by the " (2) " in their file names.
    auto zweite = [](const fs::path& ordner) {
        int n = 0;
        for (const auto& e : fs::directory_iterator(ordner / pfad::Wiegescheine))
            n += e.path().filename().string().find(" (2) ") != std::string::npos;
        return n;
    };
    nord.erst("AUS 1", 12000);
    nord.erst("AUS 2", 13000);
    pruefe(bis([&] { return fremd("AUS 1") && fremd("AUS 2"); }, 30000), "Süd sieht beide Besuche von Nord");
    // Taken before the stop, because Süd's list is expected to be empty during the outage and the
    // visit could no longer be looked up then.
    const auto besuch = fremd("AUS 1");

    // The fast mode ends open connections instead of waiting for clients to leave; both gates keep
    // theirs, so a waiting stop would hang.
    if (std::system(("pg_ctlcluster 15 " + cluster + " stop -m fast").c_str()) != 0)
        return 2;
    // Süd weighs out while the store is gone: refused, nothing written.
    if (besuch)
        sued.zweit("AUS 1", 30000, besuch);
    // Can be checked without polling, since zweit returns only when the weighing no longer waits
    // for the store.
    pruefe(zweite(sued_ordner) == 0, "ohne Zentrale schreibt Süd für den fremden Besuch nichts");
    pruefe(sued.st->torverbund().offline() && sued.st->torverbund().besuche().empty(), "Süd meldet die Zentrale als fehlend");
    // Nord weighs out its own vehicle: allowed, claimed later.
    nord.zweit("AUS 2", 31000, std::nullopt);
    // An own vehicle needs no answer from the store: the ticket must be written and the plate gone
    // from the yard list while the server is still down.
    pruefe(zweite(nord_ordner) == 1 && !bei_nord("AUS 2"), "Nord wiegt sein eigenes Fahrzeug ohne Zentrale aus");

    if (std::system(("pg_ctlcluster 15 " + cluster + " start").c_str()) != 0)
        return 2;
    // Being online is not enough, as the list of visits may fill later. AUS 1 must be on offer
    // again because the refused attempt closed nothing.
    pruefe(bis([&] { return !sued.st->torverbund().offline() && fremd("AUS 1").has_value(); }, 60000),
           "nach dem Neustart sieht Süd den Besuch wieder");
    const auto wieder = fremd("AUS 1");
    if (wieder)
        sued.zweit("AUS 1", 30000, wieder);
    pruefe(zweite(sued_ordner) == 1, "Süd wiegt den Besuch von Nord aus");
    // Nord hears of this closing only through the store, hence the long wait with events running.
    pruefe(bis([&] { return !bei_nord("AUS 1"); }, 60000), "Nord erfährt es und nimmt ihn aus der Hofliste");
    QSqlDatabase db = Zentrale_oeffnen(Zentrale_Ort_bestimmen(zentrale_angabe(), "."), QStringLiteral("ausfall_blick"));
    // Two claims are expected: AUS 1 closed by Süd and AUS 2 closed by Nord during the outage. A
    // failing query counts as not yet and is tried again until the time is up.
    const bool beansprucht = bis([&] {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM abschluesse")) && q.next() && q.value(0).toInt() == 2;
    }, 60000);
    pruefe(beansprucht, "beide Abschlüsse stehen in der Zentrale, der offline gemachte nachgetragen");
    pruefe(bis([&] { return !fremd("AUS 2"); }, 10000), "den offline abgeschlossenen Besuch bietet Süd nicht mehr an");
    QSqlQuery k(db);
    // AUS 2 was on offer to Süd before the outage, but only Nord closed it, so the late claim must
    // not count as a conflict.
    pruefe(k.exec(QStringLiteral("SELECT COUNT(*) FROM abschluss_konflikte")) && k.next() && k.value(0).toInt() == 0,
           "kein Konflikt");
    return fehler == 0 ? 0 : 1;
}

} // namespace

// Exit code 2 stands for wrong usage or a run that could not be judged, 1 for findings or an
// exception, 0 for success.
int main(int argc, char** argv)
{
    // Must exist before any gate is built, since the event processing in warten depends on it.
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "Aufruf: tore_driver laufen|ruhe|pruefen ORDNER STATION ...\n");
        return 2;
    }
    const std::string was = argv[1];
    try {
        // Station names come as the command line has them (UTF-8); the station keeps Windows-1252.
        const auto station = [&](int i) { return utf8_nach_cp1252(argv[i]); };
        if (was == "laufen")
            return laufen(fs::absolute(argv[2]), station(3));
        if (was == "ruhe" && argc == 5)
            return ruhe(fs::absolute(argv[2]), station(3), std::atoi(argv[4]));
        if (was == "ausfall" && argc == 5)
            return ausfall(fs::absolute(argv[2]), fs::absolute(argv[3]), argv[4]);
        if (was == "pruefen" && argc == 6)
            return pruefen({{fs::absolute(argv[2]), station(3)}, {fs::absolute(argv[4]), station(5)}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tore_driver: %s\n", e.what());
        return 1;
    }
    // Reached by an unknown mode and also by a known one with the wrong number of arguments.
    return 2;
}
