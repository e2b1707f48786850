// The office's store queries on SQLite and, with WAAGE_TEST_PG, on PostgreSQL.
#include "pg_test_ort.h"
#include "../auftragsspalten.h"
#include "../temp_dir.h"
#include "base/cp1252.h"
#include "export/export.h"
#include "journal/journal.h"
#include "office/ausfuhr.h"
#include "office/kette.h"
#include "store/buero_speicher.h"
#include "store/zentrale_db.h"
#include "store/zentrale_lieferung.h"
#include "weighing/recording.h"
#include "weighing/voiding.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Provides an empty store per test, on SQLite for the parameter false and on PostgreSQL for true.
// It holds only the location and the writing connection "schreiber"; each test builds its own
// Speicherquelle, since some need a deadline or a chain checker of their own, and reads through it
// what was written here.
class Speicher : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            // The skip leaves SetUp before a connection is opened; the test body does not run, but
            // TearDown does.
            const auto url = test_pg_url();
            if (!url)
                GTEST_SKIP() << "WAAGE_TEST_PG is not set: no PostgreSQL to test against";
            ort.postgres = true;
            ort.url = test_pg_schema(*url, "buero");
        } else {
            // The folders come before the database, because SQLite does not create missing ones.
            std::filesystem::create_directories(tmp / "Daten");
            ort = Zentrale_Ort_bestimmen("", tmp.pfad());
        }
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("schreiber"));
        Zentrale_schema_anlegen(db);
    }
    void TearDown() override { Zentrale_schliessen(QStringLiteral("schreiber")); }

    // Writes over the connection of the fixture, not that of the source under test. A failed
    // ASSERT ends only this helper, so the test itself carries on with the row missing.
    void ausfuehren(const QString& sql, const QVariantList& werte = {})
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("schreiber")));
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const auto& w : werte)
            q.addBindValue(w);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // One ticket; `zweit` empty for a first weighing.
    void schein(const QString& station, const QString& datei, const QString& kennzeichen, const QString& kunde,
                const QString& material, const QString& erst, const QString& zweit = {}, qlonglong netto = 0)
    {
        // The first weight is fixed at 30000 kg. Without `zweit` the second time, second weight
        // and net are all stored as NULL, and that is what makes the row a first weighing; with a
        // net of 1000 the second weight becomes 29000.
        ausfuehren(QStringLiteral("INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, "
                                  "erst_zeit, erst_gewicht, erst_waage, zweit_zeit, zweit_gewicht, netto, bediener, inhalt) "
                                  "VALUES (?, ?, ?, 'Halter', ?, ?, '', ?, 30000, 'A', ?, ?, ?, 'Otto', 'x')"),
                   {station, datei, kennzeichen, kunde, material, erst, zweit.isEmpty() ? QVariant() : QVariant(zweit),
                    zweit.isEmpty() ? QVariant() : QVariant(30000 - netto),
                    zweit.isEmpty() ? QVariant() : QVariant(netto)});
    }

    TempDir tmp;
    Zentrale_Ort ort;
};

TEST_P(Speicher, PeriodByLastWeighingNewestFirstWithCountAndSum)
{
    // Ticket a was begun on the 13th and finished ten minutes after midnight, so it belongs to the
    // 14th. Ticket b has no second weighing and is placed by its first.
    schein("Tor 1", "a", "HH-A 1", "Bau", "Kies", "2026-12-13 23:00:00", "2026-12-14 00:10:00", 1000);
    schein("Tor 1", "b", "HH-A 2", "Bau", "Sand", "2026-12-14 08:00:00");
    schein("Tor 2", "c", "HH-A 3", "Bau", "Kies", "2026-12-14 09:00:00", "2026-12-14 23:59:00", 2000);
    schein("Tor 1", "d", "HH-A 4", "Bau", "Kies", "2026-12-13 10:00:00", "2026-12-13 11:00:00", 4000); // day before
    schein("Tor 1", "e", "HH-A 5", "Bau", "Kies", "2026-12-15 00:00:00");                               // day after
    Speicherquelle q(ort, Journalkette_fortsetzen);
    // The fields of a search are first day, last day, text, station and page; both days are
    // included. The sum is 1000 + 2000, since ticket b has no net to add.
    const Suchergebnis r = q.suchen({20261214, 20261214, {}, {}, 1});
    EXPECT_EQ(r.anzahl, 3);
    EXPECT_EQ(r.netto, 3000);
    ASSERT_EQ(r.scheine.size(), 3u);
    EXPECT_EQ(r.scheine[0].datei, "c");
    EXPECT_EQ(r.scheine[1].datei, "b");
    EXPECT_EQ(r.scheine[2].datei, "a");
    EXPECT_EQ(r.scheine[0].zweit_zeit, "2026-12-14 23:59:00");
    // A missing second weighing is an empty time but an unset net, so it can't be taken for a net
    // of 0 kg.
    EXPECT_EQ(r.scheine[1].zweit_zeit, "");
    EXPECT_FALSE(r.scheine[1].netto);
    // Over three days Tor 1 has a, b, d and e; ticket c belongs to Tor 2.
    EXPECT_EQ(q.suchen({20261213, 20261215, {}, "Tor 1", 1}).anzahl, 4);
    EXPECT_EQ(q.stationen(), (std::vector<std::string>{"Tor 1", "Tor 2"}));
}

TEST_P(Speicher, SearchTakesTheTextLiterally)
{
    // The stored texts contain the characters that have a meaning in SQL or in its patterns:
    // percent sign, underscore and quote. Ticket e differs from b only by a space where b has an
    // underscore.
    schein("Tor 1", "a", "HH-50 1", "Bau 50% Rabatt", "Kies", "2026-12-14 08:00:00");
    schein("Tor 1", "b", "HH-5001", "Bau", "Kies_fein", "2026-12-14 08:01:00");
    schein("Tor 1", "c", "OD-X 7", "Müller & Söhne", "Sand", "2026-12-14 08:02:00");
    schein("Tor 1", "d", "HH'; DROP TABLE wiegescheine; --", "Bau", "Sand", "2026-12-14 08:03:00");
    schein("Tor 1", "e", "HH-9", "Bau", "Kies fein", "2026-12-14 08:04:00");
    Speicherquelle q(ort, Journalkette_fortsetzen);
    // As a pattern, "%" would match all five tickets and "KIES_" would also match "Kies fein";
    // taken literally each finds one. "HH-50" finds two, because a text may stand anywhere in a
    // field: "HH-50 1" and "HH-5001".
    const struct {
        const char* text;
        long long anzahl;
    } faelle[] = {{"50%", 1}, {"%", 1}, {"_", 1}, {"s_fein", 1}, {"kies", 3}, {"KIES_", 1}, {"Müller", 1},
                  {"'; DROP", 1}, {"\\", 0}, {"HH-50", 2},
                  // never across two fields
                  {"9Bau", 0}, {"HH-9\nBau", 0}, {"fein\n", 0}};
    for (const auto& f : faelle)
        EXPECT_EQ(q.suchen({20261214, 20261214, f.text, {}, 1}).anzahl, f.anzahl) << f.text;
    EXPECT_EQ(q.suchen({20261214, 20261214, {}, {}, 1}).anzahl, 5) << "the table is still there";
}

TEST_P(Speicher, CaseFoldsAlikeOnBothEnginesBeyondAscii)
{
    // SQLite's own LIKE and lower() fold only the letters A to Z, while PostgreSQL's folding
    // depends on its locale. Umlauts are therefore stored in both cases and searched in the
    // opposite one.
    schein("Tor 1", "a", "HH-Ä 1", "Müller Bau", "Kies", "2026-12-14 08:00:00");
    schein("Tor 1", "b", "HH-B 2", "Bau", "ÖLSAND", "2026-12-14 08:01:00");
    Speicherquelle q(ort, Journalkette_fortsetzen);
    const std::pair<const char*, long long> faelle[] = {
        {"MÜLLER", 1}, {"müller", 1}, {"hh-ä", 1}, {"ölsand", 1}, {"Ölsand", 1}, {"x", 0}};
    for (const auto& [text, anzahl] : faelle)
        EXPECT_EQ(q.suchen({20261214, 20261214, text, {}, 1}).anzahl, anzahl) << text;
}

TEST_P(Speicher, ThePeriodMayEndOnTheLastDayOfTheYear9999)
{
    // The day after 31 December 9999 needs a five-digit year. As text, "10000-01-01" sorts before
    // "2026", so a period bounded by "before the next day" would come out empty here.
    schein("Tor 1", "a", "HH-A 1", "Bau", "Kies", "2026-12-14 08:00:00", "2026-12-14 09:00:00", 100);
    schein("Tor 1", "b", "HH-A 2", "Bau", "Kies", "9999-12-31 23:00:00", "9999-12-31 23:59:00", 200);
    Speicherquelle q(ort, Journalkette_fortsetzen);
    EXPECT_EQ(q.suchen({20260101, 99991231, {}, {}, 1}).anzahl, 2);
    EXPECT_EQ(q.suchen({99991231, 99991231, {}, {}, 1}).anzahl, 1);
    // The export read takes the same period by a path of its own and must handle the same last
    // day.
    int je = 0;
    q.scheine_fuer_ausfuhr(20260101, 99991231, [&](const Gespeicherter_Schein&) { ++je; });
    EXPECT_EQ(je, 2);
}

TEST_P(Speicher, PagesOfAHundred)
{
    // One transaction around the inserts: otherwise each would be committed by itself, which is
    // slow on SQLite for hundreds of rows.
    QSqlDatabase::database(QStringLiteral("schreiber")).transaction();
    // One ticket per minute from 10:00, so `datei` is also the position in time: number 204 is at
    // 13:24 and is the newest.
    for (int i = 0; i < 205; ++i)
        schein("Tor 1", QString::number(i), "HH", "K", "M",
               QStringLiteral("2026-12-14 %1:%2:00").arg(i / 60 + 10, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
    QSqlDatabase::database(QStringLiteral("schreiber")).commit();
    Speicherquelle q(ort, Journalkette_fortsetzen);
    const auto seite = [&](long long n) { return q.suchen({20261214, 20261214, {}, {}, n}); };
    EXPECT_EQ(seite(1).scheine.size(), 100u);
    EXPECT_EQ(seite(1).scheine.front().datei, "204");
    EXPECT_EQ(seite(1).anzahl, 205);
    // 205 tickets leave 5 for the third page, and its last row is the oldest ticket.
    EXPECT_EQ(seite(3).scheine.size(), 5u);
    EXPECT_EQ(seite(3).scheine.back().datei, "0");
    // A page past the end is empty and no error, and it still carries the total.
    EXPECT_EQ(seite(4).scheine.size(), 0u);
    EXPECT_EQ(seite(4).anzahl, 205);
}

TEST_P(Speicher, PagesByKeyWalkThePeriodBothWaysAsTheOffsetDid)
{
    // Two tickets share each minute, for example 248 and 249 at 12:04. With the time alone as key,
    // a page limit between such a pair would skip or repeat a ticket, so the key also holds the
    // id.
    QSqlDatabase::database(QStringLiteral("schreiber")).transaction();
    // Ties of the time are broken by id; a second weighing counts by its own time.
    for (int i = 0; i < 250; ++i)
        schein("Tor 1", QString::number(i), "HH", "K", "M",
               QStringLiteral("2026-12-14 %1:%2:00").arg(i / 120 + 10, 2, 10, QLatin1Char('0')).arg(i / 2 % 60, 2, 10, QLatin1Char('0')));
    QSqlDatabase::database(QStringLiteral("schreiber")).commit();
    Speicherquelle q(ort, Journalkette_fortsetzen);
    std::vector<std::string> alle;
    Suche s{20261214, 20261214, {}, {}, 1, {}};
    std::vector<Suchergebnis> seiten;
    // Walks forward as a user would: the last row of a page gives the key for the next, and false
    // means onward. The page number is raised along with it, and `vorige` is checked against it.
    for (;;) {
        const Suchergebnis r = q.suchen(s);
        seiten.push_back(r);
        for (const auto& k : r.scheine)
            alle.push_back(k.datei);
        EXPECT_EQ(r.anzahl, 250);
        EXPECT_EQ(r.vorige, s.seite > 1);
        if (!r.weitere)
            break;
        // Ends the walk if `weitere` were to stay true; without this the loop could run forever.
        ASSERT_LT(s.seite, 5);
        s.schluessel = Seitenschluessel{r.scheine.back().zeitpunkt, r.scheine.back().id, false};
        ++s.seite;
    }
    ASSERT_EQ(seiten.size(), 3u);
    EXPECT_EQ(seiten[2].scheine.size(), 50u);
    ASSERT_EQ(alle.size(), 250u);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(alle[static_cast<std::size_t>(i)], std::to_string(249 - i)) << "newest first, each once";
    // Back from the last page by the key of its first row.
    const Suchergebnis zurueck = q.suchen({20261214, 20261214, {}, {}, 2,
                                            Seitenschluessel{seiten[2].scheine.front().zeitpunkt, seiten[2].scheine.front().id, true}});
    // Going back must give the same page as going forward did, with the same first and last row,
    // and not merely a hundred rows that lie before the key.
    ASSERT_EQ(zurueck.scheine.size(), 100u);
    EXPECT_EQ(zurueck.scheine.front().datei, seiten[1].scheine.front().datei);
    EXPECT_EQ(zurueck.scheine.back().datei, seiten[1].scheine.back().datei);
    EXPECT_TRUE(zurueck.vorige);
    EXPECT_TRUE(zurueck.weitere);
    // A page number alone still reads the first pages.
    EXPECT_EQ(q.suchen({20261214, 20261214, {}, {}, 2, {}}).scheine.front().datei, seiten[1].scheine.front().datei);
}

TEST_P(Speicher, TheNextPageTakesTheCountAgainOnlyWhileTicketsAndStornosAreTheSame)
{
    QSqlDatabase::database(QStringLiteral("schreiber")).transaction();
    // The tickets share both times, so the key of the first page rests on the id alone.
    for (int i = 0; i < 150; ++i)
        schein("Tor 1", QString::number(i), "HH", "K", "M", "2026-12-14 10:00:00", "2026-12-14 11:00:00", 10);
    QSqlDatabase::database(QStringLiteral("schreiber")).commit();
    Speicherquelle q(ort, Journalkette_fortsetzen);
    const Suchergebnis s1 = q.suchen({20261214, 20261214, {}, {}, 1, {}});
    EXPECT_EQ(s1.anzahl, 150);
    EXPECT_EQ(s1.netto, 1500);
    // The key stays the same for the searches below; only the stored data changes between them, so
    // any change of the count comes from there.
    const Seitenschluessel nach{s1.scheine.back().zeitpunkt, s1.scheine.back().id, false};
    EXPECT_EQ(q.suchen({20261214, 20261214, {}, {}, 2, nach}).anzahl, 150);
    // Its second weighing is earlier than the others', so it falls at the end of the list and
    // leaves the first page as it was. The count must rise all the same.
    schein("Tor 1", "neu", "HH", "K", "M", "2026-12-14 10:00:00", "2026-12-14 09:00:00", 10);
    EXPECT_EQ(q.suchen({20261214, 20261214, {}, {}, 2, nach}).anzahl, 151) << "a new ticket is counted";
    // This void adds no ticket row. A check that looked only at new tickets would keep the old
    // total of 151 tickets and 1510 kg; one voided ticket of 10 kg brings it back to 150 and 1500.
    ausfuehren(QStringLiteral("INSERT INTO stornos (station, datei, zeit, bediener, grund) "
                              "VALUES ('Tor 1', '3', '2026-12-14 12:00:00', 'Meier', 'falsch')"));
    const Suchergebnis s2 = q.suchen({20261214, 20261214, {}, {}, 2, nach});
    EXPECT_EQ(s2.anzahl, 150) << "a storno leaves the count";
    EXPECT_EQ(s2.netto, 1500);
    EXPECT_EQ(q.suchen({20261214, 20261214, "nichts", {}, 1, {}}).anzahl, 0) << "another list, its own count";
}

TEST_P(Speicher, AStatementPastItsDeadlineIsCancelledAndSaysOverloaded)
{
    QSqlDatabase::database(QStringLiteral("schreiber")).transaction();
    // Many rows and a text that none of them contains: no match can end the search early, so the
    // statement has enough work to outlast one millisecond.
    for (int i = 0; i < 20000; ++i)
        schein("Tor 1", QString::number(i), QStringLiteral("HH-%1").arg(i), "Kunde", "Kies", "2026-12-14 10:00:00");
    QSqlDatabase::database(QStringLiteral("schreiber")).commit();
    // The third argument is the time a statement may take. Running out of it is reported by an
    // exception type of its own, so that a caller can tell overload from other errors.
    Speicherquelle q(ort, Journalkette_fortsetzen, std::chrono::milliseconds(1));
    EXPECT_THROW(q.suchen({19270101, 20261231, "zzz", {}, 1, {}}), ZentraleUeberlastet);
    // The same search without a limit ends normally, so the exception above came from the deadline
    // and not from the statement.
    Speicherquelle ohne(ort, Journalkette_fortsetzen);
    EXPECT_EQ(ohne.suchen({19270101, 20261231, "zzz", {}, 1, {}}).anzahl, 0) << "without a deadline it ends";
}

TEST_P(Speicher, TheOrderedReadGivesTheFolderOrderInBatches)
{
    // The expected order is that of file names, then stations. Tor 2 is inserted before Tor 1 for
    // each name, so the order of storing can't pass for the right one.
    QSqlDatabase::database(QStringLiteral("schreiber")).transaction();
    // More than one batch, two stations with the same names, names without a day.
    for (int i = 0; i < 700; ++i)
        for (const char* st : {"Tor 2", "Tor 1"})
            schein(QString::fromLatin1(st), QStringLiteral("2026.12.14 %1-%2 (1) HH %3.txt").arg(i / 60 + 10, 2, 10, QLatin1Char('0'))
                                                .arg(i % 60, 2, 10, QLatin1Char('0')).arg(i),
                   "HH", "K", "M", "2026-12-14 10:00:00");
    // These names give no usable day, the next one because February has no 30th. Such tickets
    // can't be judged by name, so they are not dropped but come after the dated ones.
    schein("Tor 1", "zz ohne Tag.txt", "HH", "K", "M", "2026-12-14 10:00:00");
    schein("Tor 1", "2026.02.30 kein Tag.txt", "HH", "K", "M", "2026-12-14 10:00:00");
    schein("Tor 1", "0 ohne Tag.txt", "HH", "K", "M", "2026-12-14 10:00:00");
    schein("Tor 1", "2026.12.13 10-00 (1) HH vorher.txt", "HH", "K", "M", "2026-12-14 10:00:00"); // a day outside
    schein("Tor 1", "2026.12.14 23-00 (2) HH z.txt", "HH", "K", "M", "2026-12-14 10:00:00", "2026-12-14 23:00:00", 5);
    QSqlDatabase::database(QStringLiteral("schreiber")).commit();
    Speicherquelle q(ort, Journalkette_fortsetzen);
    std::vector<std::pair<std::string, std::string>> gelesen;
    // Name and station together identify a row, since both stations use the same names.
    q.scheine_fuer_ausfuhr_geordnet(20261214, 20261214, false, [&](const Gespeicherter_Schein& g) {
        gelesen.emplace_back(g.datei, g.station);
    });
    // The fake's order: the unordered read sorted in memory.
    struct Nur_ungeordnet : Datenquelle {
        // Forwards the unordered read to the real source and leaves the ordered read to the base
        // class, which sorts in memory. The other overrides return empty results only because the
        // interface asks for them.
        Speicherquelle& q;
        explicit Nur_ungeordnet(Speicherquelle& s) : q(s) {}
        std::optional<std::string> benutzer_hash(const std::string&) override { return {}; }
        std::vector<std::string> stationen() override { return {}; }
        std::vector<Hofeintrag> hofliste() override { return {}; }
        Suchergebnis suchen(const Suche&) override { return {}; }
        std::optional<Schein> schein(long long) override { return {}; }
        void scheine_fuer_ausfuhr(Tag v, Tag b, const std::function<void(const Gespeicherter_Schein&)>& je) override
        {
            q.scheine_fuer_ausfuhr(v, b, je);
        }
        Journalauszug journal(Tag, Tag, const std::string&, long long) override { return {}; }
    } ungeordnet(q);
    // The expected list is produced by that second way, so the two implementations are compared
    // row by row instead of against a list written by hand.
    std::vector<std::pair<std::string, std::string>> soll;
    ungeordnet.scheine_fuer_ausfuhr_geordnet(20261214, 20261214, false, [&](const Gespeicherter_Schein& g) {
        soll.emplace_back(g.datei, g.station);
    });
    // 700 names at two stations make 1400, the three names without a day and the second weighing
    // of the 14th make 1404. The ticket named for the 13th is left out, although its stored time
    // is the 14th.
    ASSERT_EQ(gelesen.size(), 1404u);
    EXPECT_EQ(gelesen, soll);
    EXPECT_EQ(gelesen[0], std::make_pair(std::string("2026.12.14 10-00 (1) HH 0.txt"), std::string("Tor 1")));
    EXPECT_EQ(gelesen[1], std::make_pair(std::string("2026.12.14 10-00 (1) HH 0.txt"), std::string("Tor 2")));
    // The names without a day fill the last three places, sorted among themselves: "0 ohne",
    // "2026.02.30", "zz ohne".
    EXPECT_EQ(gelesen[1401].first, "0 ohne Tag.txt");
    EXPECT_EQ(gelesen[1403].first, "zz ohne Tag.txt");
    int zweite = 0;
    // With true the read is limited to second weighings, and only one ticket has one.
    q.scheine_fuer_ausfuhr_geordnet(20261214, 20261214, true, [&](const Gespeicherter_Schein& g) {
        ++zweite;
        EXPECT_TRUE(g.zweit);
    });
    EXPECT_EQ(zweite, 1);
}

TEST_P(Speicher, AFileThatIsNoTicketIsNoVehicleInTheYard)
{
    // As the delivery stores a file it cannot read as a ticket: no fields.
    ausfuehren(QStringLiteral("INSERT INTO wiegescheine (station, datei, inhalt) VALUES ('Tor 1', 'notiz.txt', 'x')"));
    schein("Tor 1", "erst", "HH-A 1", "Bau", "Kies", "2026-12-14 08:00:00");
    Speicherquelle q(ort, Journalkette_fortsetzen);
    // A yard entry needs more than the absence of a second weighing: the unreadable file has none
    // either, as its fields are NULL.
    ASSERT_EQ(q.hofliste().size(), 1u);
    EXPECT_EQ(q.hofliste()[0].kennzeichen, "HH-A 1");
    // Stored after the first read on purpose. The yard is carried on from then with the newly
    // stored rows, and that second path needs the same exclusion.
    ausfuehren(QStringLiteral("INSERT INTO wiegescheine (station, datei, inhalt) VALUES ('Tor 1', 'notiz2.txt', 'x')"));
    EXPECT_EQ(q.hofliste().size(), 1u) << "nor when it comes after the yard was read";
}

TEST_P(Speicher, YardTicketAndUsers)
{
    // A visit is over once a ticket with a second weighing repeats its plate and first time. HH-A
    // 2 has such a ticket and is gone; HH-A 1 is still inside.
    schein("Tor 1", "erst", "HH-A 1", "Bau", "Kies", "2026-12-14 08:00:00");
    schein("Tor 1", "erst2", "HH-A 2", "Bau", "Kies", "2026-12-14 08:05:00");
    schein("Tor 1", "zweit2", "HH-A 2", "Bau", "Kies", "2026-12-14 08:05:00", "2026-12-14 09:00:00", 500);
    Speicherquelle q(ort, Journalkette_fortsetzen);
    const auto hof = q.hofliste();
    ASSERT_EQ(hof.size(), 1u);
    EXPECT_EQ(hof[0].kennzeichen, "HH-A 1");
    EXPECT_EQ(hof[0].erst_zeit, "2026-12-14 08:00:00");
    // The yard follows the tickets stored since it was first read.
    schein("Tor 2", "erst3", "HH-A 3", "Bau", "Kies", "2026-12-14 10:00:00");
    // Closes the visit begun at 08:00. The next line opens another for the same plate at 11:00, so
    // matching by plate alone would wrongly remove the truck that came back.
    schein("Tor 1", "zweit1", "HH-A 1", "Bau", "Kies", "2026-12-14 08:00:00", "2026-12-14 10:30:00", 700);
    schein("Tor 1", "erst4", "HH-A 1", "Bau", "Kies", "2026-12-14 11:00:00"); // the same truck back again
    std::vector<std::string> drinnen;
    for (const auto& e : q.hofliste())
        drinnen.push_back(e.station + " " + e.kennzeichen + " " + e.erst_zeit);
    // The yard is listed by station first, not by time of arrival: the truck at Tor 1 came in
    // later but stands first.
    EXPECT_EQ(drinnen, (std::vector<std::string>{"Tor 1 HH-A 1 2026-12-14 11:00:00", "Tor 2 HH-A 3 2026-12-14 10:00:00"}));
    // A store emptied behind the office's back is read anew.
    ausfuehren(QStringLiteral("DELETE FROM wiegescheine WHERE datei IN ('erst3', 'erst4')"));
    // Both remaining visits were deleted from the table. A list that only took in newly stored
    // rows would still show them.
    ASSERT_EQ(q.hofliste().size(), 0u);
    // Both tickets of the visit are found, the newest first, so the first entry is the second
    // weighing.
    const auto r = q.suchen({20261214, 20261214, "HH-A 2", {}, 1});
    ASSERT_EQ(r.scheine.size(), 2u);
    const auto s = q.schein(r.scheine[0].id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kopf.datei, "zweit2");
    EXPECT_EQ(s->inhalt, "x");
    // An unknown id gives an empty result and no exception.
    EXPECT_FALSE(q.schein(999999));

    // The same call creates a user or replaces the hash of an existing one: after the third call
    // Anna has the new hash, and Bert's is untouched. User names are compared exactly, so "Anna"
    // is someone else.
    EXPECT_FALSE(q.benutzer_hash("anna")) << "no user yet";
    Buerobenutzer_anlegen_oder_aendern(ort, "anna", "hash-1");
    Buerobenutzer_anlegen_oder_aendern(ort, "bert", "hash-2");
    Buerobenutzer_anlegen_oder_aendern(ort, "anna", "hash-3");
    EXPECT_EQ(q.benutzer_hash("anna"), "hash-3");
    EXPECT_EQ(q.benutzer_hash("bert"), "hash-2");
    EXPECT_FALSE(q.benutzer_hash("Anna"));
}

TEST_P(Speicher, TheOfficeConnectionRefusesWrites)
{
    schein("Tor 1", "a", "HH-A 1", "Bau", "Kies", "2026-12-14 08:00:00");
    Speicherquelle q(ort, Journalkette_fortsetzen);
    // Searching first makes sure that the source has a connection open, which the loop below then
    // looks for.
    ASSERT_EQ(q.suchen({20261214, 20261214, {}, {}, 1}).anzahl, 1);
    int versucht = 0;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        // Qt's list of connections covers the whole process. The fixture's own connection is in it
        // too and may write, so only names with the office's prefix are tried.
        if (!name.startsWith(QStringLiteral("buero-")))
            continue;
        QSqlQuery w(QSqlDatabase::database(name));
        EXPECT_FALSE(w.exec(QStringLiteral("DELETE FROM wiegescheine"))) << name.toStdString();
        ++versucht;
    }
    // Without this the test would also pass if the prefix changed and the loop tried nothing.
    EXPECT_GE(versucht, 1);
    EXPECT_EQ(q.suchen({20261214, 20261214, {}, {}, 1}).anzahl, 1);
}

TEST_P(Speicher, JournalOfThePeriodAndTheChainOfEachStation)
{
    // The first line has no predecessor, so the chain starts from a fixed value. Each check value
    // is then made from the one before and the line's own text without its check value.
    std::string vorheriger = kErsterVorgaenger;
    for (long long nr = 1; nr <= 3; ++nr) {
        Journalzeile z{nr, "2026-12-1" + std::to_string(2 + nr) + " 07:00:00", "Tor 1", "Otto", "Anmeldung", "", ""};
        z.pruefwert = Pruefwert_bilden(vorheriger, Journalzeile_ohne_pruefwert(z));
        vorheriger = z.pruefwert;
        ausfuehren(QStringLiteral("INSERT INTO ereignisse (station, nr, zeit, bediener, art, text, pruefwert) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromStdString(z.station), z.nr, QString::fromStdString(z.zeit), QStringLiteral("Otto"),
                    QStringLiteral("Anmeldung"), QString(), QString::fromStdString(z.pruefwert)});
    }
    // Tor 2 starts at number 2 with a value that belongs to no chain, so its check must fail while
    // that of Tor 1 holds.
    ausfuehren(QStringLiteral("INSERT INTO ereignisse (station, nr, zeit, bediener, art, text, pruefwert) "
                              "VALUES ('Tor 2', 2, '2026-12-14 07:00:00', 'Otto', 'Anmeldung', '', 'x')"));
    Speicherquelle q(ort, Journalkette_fortsetzen);
    // An empty station means all of them. The events are limited to the day asked for; the chains
    // are not, as a chain can be judged only from its beginning.
    const Journalauszug alle = q.journal(20261214, 20261214, {});
    ASSERT_EQ(alle.ereignisse.size(), 2u); // nr 2 of each station lies on the 14th
    ASSERT_EQ(alle.ketten.size(), 2u);
    EXPECT_TRUE(alle.ketten[0].in_ordnung) << alle.ketten[0].befund;
    EXPECT_EQ(alle.ketten[0].geprueft, 3) << "the chain is checked beyond the period";
    EXPECT_FALSE(alle.ketten[1].in_ordnung);
    // Naming a station limits the list of chains as well as the events.
    const Journalauszug tor2 = q.journal(20261201, 20261231, "Tor 2");
    ASSERT_EQ(tor2.ketten.size(), 1u);
    EXPECT_EQ(tor2.ketten[0].station, "Tor 2");
}

// A station's journal as the gate chains it, lines `von` to `bis`, a minute apart.
void journal_einfuegen(const std::function<void(const QString&, const QVariantList&)>& ausfuehren, long long von,
                       long long bis, std::string& vorheriger, bool bruch_bei_bis = false)
{
    for (long long nr = von; nr <= bis; ++nr) {
        char zeit[32];
        std::snprintf(zeit, sizeof zeit, "2026-12-14 %02lld:%02lld:00", nr / 60 % 24, nr % 60);
        Journalzeile z{nr, zeit, "Tor 1", "Otto", "Anmeldung", "", ""};
        z.pruefwert = Pruefwert_bilden(vorheriger, Journalzeile_ohne_pruefwert(z));
        // The true value is kept before a forged one is stored in its place, so the forged line
        // breaks only against its own content.
        vorheriger = z.pruefwert;
        // Replaces the last line's check value by one of the usual length that does not match the
        // line.
        if (bruch_bei_bis && nr == bis)
            z.pruefwert = std::string(64, 'f');
        ausfuehren(QStringLiteral("INSERT INTO ereignisse (station, nr, zeit, bediener, art, text, pruefwert) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("Tor 1"), nr, QString::fromLatin1(zeit), QStringLiteral("Otto"),
                    QStringLiteral("Anmeldung"), QString(), QString::fromStdString(z.pruefwert)});
    }
}

TEST_P(Speicher, JournalInPagesAndTheChainCheckedOnlyAsItGrows)
{
    // The helper is a free function and can't reach the fixture, so it gets the insert as a
    // callable.
    const auto sql = [this](const QString& s, const QVariantList& w) { ausfuehren(s, w); };
    std::string vorheriger = kErsterVorgaenger;
    QSqlDatabase::database(QStringLiteral("schreiber")).transaction();
    journal_einfuegen(sql, 1, 1200, vorheriger);
    QSqlDatabase::database(QStringLiteral("schreiber")).commit();
    int gepruefte_zeilen = 0;
    // Wraps the real chain check to count the lines handed to it. The result stays that of the
    // real check; the counter shows how much of the journal each request had checked.
    Speicherquelle q(ort, [&](const Kettenstand& bisher, const std::vector<Ereignis>& neue) {
        gepruefte_zeilen += static_cast<int>(neue.size());
        return Journalkette_fortsetzen(bisher, neue);
    });
    const Journalauszug s1 = q.journal(20261214, 20261214, {}, 1);
    EXPECT_EQ(s1.ereignisse.size(), static_cast<std::size_t>(kJournalseite));
    EXPECT_TRUE(s1.weitere);
    EXPECT_EQ(s1.ereignisse.front().nr, 1);
    const Journalauszug s3 = q.journal(20261214, 20261214, {}, 3);
    EXPECT_EQ(s3.ereignisse.size(), 200u);
    EXPECT_FALSE(s3.weitere);
    EXPECT_EQ(s3.ereignisse.front().nr, 1001);
    ASSERT_EQ(s3.ketten.size(), 1u);
    EXPECT_TRUE(s3.ketten[0].in_ordnung) << s3.ketten[0].befund;
    EXPECT_EQ(s3.ketten[0].geprueft, 1200);
    // The number is the length of the journal, although two pages were asked for: the first
    // request checked the lines and kept the state of the chain.
    EXPECT_EQ(gepruefte_zeilen, 1200) << "the second page checked no line again";

    // Lines stored later are checked, and a forged one is found.
    journal_einfuegen(sql, 1201, 1210, vorheriger, true);
    // The period is a day without events. The chain is checked nevertheless, so a forged line
    // shows up whatever period is being looked at.
    const Journalauszug spaeter = q.journal(20261215, 20261215, {}, 1);
    EXPECT_TRUE(spaeter.ereignisse.empty());
    ASSERT_EQ(spaeter.ketten.size(), 1u);
    EXPECT_FALSE(spaeter.ketten[0].in_ordnung);
    EXPECT_NE(spaeter.ketten[0].befund.find("Nr. 1210"), std::string::npos) << spaeter.ketten[0].befund;
    EXPECT_EQ(gepruefte_zeilen, 1210);
    // A later request finds no new lines to check, and must not take that for a chain in order.
    EXPECT_FALSE(q.journal(20261215, 20261215, {}, 1).ketten[0].in_ordnung) << "and stays found";
}

TEST_P(Speicher, JournalPagesByKeyAlsoOfOneStation)
{
    const auto sql = [this](const QString& s, const QVariantList& w) { ausfuehren(s, w); };
    std::string vorheriger = kErsterVorgaenger;
    QSqlDatabase::database(QStringLiteral("schreiber")).transaction();
    journal_einfuegen(sql, 1, 1200, vorheriger);
    // A single line at a station that sorts before Tor 1; it shifts the pages read across stations
    // by one.
    ausfuehren(QStringLiteral("INSERT INTO ereignisse (station, nr, zeit, bediener, art, text, pruefwert) VALUES "
                              "('Tor 0', 1, '2026-12-14 09:00:00', 'Otto', 'Anmeldung', '', 'x')"));
    QSqlDatabase::database(QStringLiteral("schreiber")).commit();
    Speicherquelle q(ort, Journalkette_fortsetzen);
    const Journalauszug s1 = q.journal(20261214, 20261214, "Tor 1", 1);
    ASSERT_EQ(s1.ereignisse.size(), static_cast<std::size_t>(kJournalseite));
    EXPECT_FALSE(s1.vorige);
    // The key is station, number and direction, with false for onward. It excludes its own line:
    // the first page ends at 500, so this one starts at 501.
    const Journalauszug s2 = q.journal_ab(20261214, 20261214, "Tor 1", {"Tor 1", s1.ereignisse.back().nr, false});
    EXPECT_EQ(s2.ereignisse.front().nr, 501);
    EXPECT_TRUE(s2.weitere);
    EXPECT_TRUE(s2.vorige);
    const Journalauszug s3 = q.journal_ab(20261214, 20261214, "Tor 1", {"Tor 1", s2.ereignisse.back().nr, false});
    EXPECT_EQ(s3.ereignisse.size(), 200u);
    EXPECT_FALSE(s3.weitere);
    const Journalauszug zurueck = q.journal_ab(20261214, 20261214, "Tor 1", {"Tor 1", s3.ereignisse.front().nr, true});
    EXPECT_EQ(zurueck.ereignisse.front().nr, 501);
    EXPECT_EQ(zurueck.ereignisse.back().nr, 1000);
    // Across stations the key holds the station too.
    const Journalauszug alle = q.journal(20261214, 20261214, {}, 1);
    EXPECT_EQ(alle.ereignisse.front().station, "Tor 0");
    const Journalauszug weiter = q.journal_ab(20261214, 20261214, {}, {alle.ereignisse.back().station, alle.ereignisse.back().nr, false});
    EXPECT_EQ(weiter.ereignisse.front().nr, 500);
}

TEST_P(Speicher, AFrequentSearchTextIsCountedOnlyUpToTheBound)
{
    QSqlDatabase::database(QStringLiteral("schreiber")).transaction();
    // The loop includes the bound itself and so stores one ticket more than is counted exactly.
    // Odd numbers get plate HH-A: with a bound of 10 the tickets would be 0 to 10, and five of
    // them odd.
    for (int i = 0; i <= kZaehlgrenze; ++i)
        schein("Tor 1", QString::number(i), i % 2 ? "HH-A" : "HH-B", "Bau", "Kies", "2026-12-14 08:00:00",
               "2026-12-14 09:00:00", 10);
    QSqlDatabase::database(QStringLiteral("schreiber")).commit();
    Speicherquelle q(ort, Journalkette_fortsetzen);
    const Suchergebnis viele = q.suchen({20261201, 20261231, "kies", {}, 1});
    // One match more than the bound sets the flag, and the number reported is then the bound
    // itself, to be read as "at least".
    EXPECT_TRUE(viele.begrenzt);
    EXPECT_EQ(viele.anzahl, kZaehlgrenze);
    EXPECT_EQ(viele.scheine.size(), static_cast<std::size_t>(kSeitengroesse)) << "the page comes all the same";
    // This text matches only half of the tickets and stays below the bound, so count and sum are
    // exact, also when asked for on the second page.
    const Suchergebnis haelfte = q.suchen({20261201, 20261231, "hh-a", {}, 2});
    EXPECT_FALSE(haelfte.begrenzt);
    EXPECT_EQ(haelfte.anzahl, kZaehlgrenze / 2);
    EXPECT_EQ(haelfte.netto, kZaehlgrenze / 2 * 10);
}

// The office's CSV files of tickets a gate delivered are the command line's
// over the gate's folder, also for visits weighed out after the period.
// A ticket of the folder `ordner`, first weighing on A and, with `zweit`,
// second weighing on B; returns its name.
std::string schein_ablegen(const std::filesystem::path& ordner, const std::string& kennzeichen, const std::string& kunde,
                           const std::string& erst, const std::string& erst_kg, const std::string& zweit = {},
                           const std::string& zweit_kg = {})
{
    // The lines are plate, haulier, customer, material, an empty field and the weighings. The
    // second weighing is appended only if there is one, as the number of lines tells the two kinds
    // of ticket apart.
    Zeilen z = {kennzeichen, "Spedition", kunde, "Kies", "", Waegezeile(erst, erst_kg + "00041", 'A')};
    if (!zweit.empty())
        z.push_back(Waegezeile(zweit, zweit_kg + "00042", 'B'));
    // The name is made from the time of the last weighing and the digit 1 or 2 for its kind. It is
    // in code page 1252 like the text: the path needs it converted to UTF-8, but the returned name
    // is not converted, and callers must do so before comparing it with the store.
    const std::string name = Wiegeschein_Name(zweit.empty() ? erst : zweit, zweit.empty() ? '1' : '2', kennzeichen);
    zeilen_schreiben(ordner / std::filesystem::u8path(cp1252_nach_utf8(name)), z);
    return name;
}

TEST_P(Speicher, ExportsOfDeliveredTicketsEqualTheCommandLine)
{
    const auto ordner = tmp / "Wiegescheine";
    std::filesystem::create_directories(ordner);
    // Fixes the folder and passes the rest on, with or without the second weighing.
    const auto ablegen = [&ordner](const auto&... werte) { return schein_ablegen(ordner, werte...); };
    // A finished visit leaves two files, one for each weighing; export and sums must count it
    // once.
    ablegen("HH-A 1", "Bau", "14.12.2026 07:00", "  12000 kg");
    ablegen("HH-A 1", "Bau", "14.12.2026 07:00", "  12000 kg", "14.12.2026 08:00", "   2000 kg");
    ablegen("HH-B 2", "Bau", "14.12.2026 23:50", "  15000 kg"); // weighed out the next day
    ablegen("HH-B 2", "Bau", "14.12.2026 23:50", "  15000 kg", "15.12.2026 00:10", "   5000 kg");
    // The bytes are umlauts in code page 1252, as a gate writes them. They show that the
    // conversion on delivery gives the same text as the export from the folder.
    ablegen("HH-C 3", "M\xFCller", "14.12.2026 10:00", "  11000 kg"); // still inside
    ablegen("K\xD6-\xDC 4", "Bau", "13.12.2026 23:00", "  20000 kg");
    ablegen("K\xD6-\xDC 4", "Bau", "13.12.2026 23:00", "  20000 kg", "14.12.2026 00:30", "   4000 kg");
    ablegen("HH-D 5", "Bau", "16.12.2026 09:00", "  20000 kg"); // after
    {
        // The inner block destroys the delivery before its connection is closed below; Qt requires
        // that nothing uses a connection when it is removed.
        Zentrale_Lieferung lieferung(ort, tmp.pfad(), "Tor 1", QStringLiteral("lieferer"));
        // Eight files were written, and first weighings are delivered as tickets of their own.
        ASSERT_EQ(lieferung.scheine_abgleichen(), 8);
    }
    Zentrale_schliessen(QStringLiteral("lieferer"));
    Speicherquelle q(ort, Journalkette_fortsetzen);
    for (const auto art : {Exportart::Export, Exportart::Tagessummen})
        for (const auto& [von, bis] : {std::pair{20261214, 20261214}, std::pair{20261213, 20261215}}) {
            const Ausfuhr a = Ausfuhr_aus_Speicher(q, art, von, bis);
            // The same period is exported from the folder and serves as the expected text. Only
            // the ticket export has the two order columns, so they are added, left empty, for that
            // kind alone; the day totals must agree as they are.
            const std::string ordner_text = Export_Text(ordner, von, bis, art);
            EXPECT_EQ(a.text, art == Exportart::Export ? mit_leeren_auftragsspalten(ordner_text) : ordner_text)
                << von << "-" << bis;
            EXPECT_TRUE(a.warnungen.empty());
        }
    const std::string tag = Ausfuhr_aus_Speicher(q, Exportart::Export, 20261214, 20261214).text;
    // Its first ticket lies within the day, but the visit ended on the 15th at 00:10. A visit
    // still inside, HH-C 3, does get a row.
    EXPECT_EQ(tag.find("HH-B 2"), std::string::npos) << "closed after the period: no row";
    EXPECT_NE(tag.find("HH-C 3"), std::string::npos);
}

// Voids made at the gate reach the office by --abgleich: its sums leave the
// voided visits out as the command line does, and its rows show them.
TEST_P(Speicher, VoidedTicketsLeaveTheOfficeSumsAsTheyLeaveTheExports)
{
    const auto ordner = tmp / "Wiegescheine";
    std::filesystem::create_directories(ordner);
    std::filesystem::create_directories(tmp / "Daten");
    const auto ablegen = [&ordner](const auto&... werte) { return schein_ablegen(ordner, werte...); };
    ablegen("HH-A 1", "Bau", "14.12.2026 07:00", "  12000 kg");
    const std::string a1 = ablegen("HH-A 1", "Bau", "14.12.2026 07:00", "  12000 kg", "14.12.2026 08:00", "   2000 kg");
    const std::string b2 =
        ablegen("HH-B 2", "Falsch", "14.12.2026 09:00", "  15000 kg", "14.12.2026 10:00", "   5000 kg");
    ablegen("HH-C 3", "Bau", "14.12.2026 11:00", "  11000 kg", "14.12.2026 12:00", "   1000 kg");
    const std::string d4 = ablegen("HH-D 4", "Bau", "14.12.2026 13:00", "  20000 kg");  // inside
    // HH-D 4 has only a first weighing and is still in the yard, so the gate's yard list has to
    // name it before it is voided.
    zeilen_schreiben(tmp / "Daten/Hofliste.txt", {"HH-D 4", " " + Waegezeile("14.12.2026 13:00", "  20000 kg00041", 'A')});
    // Voids a ticket through the gate's own code instead of inserting a row. If corrected fields
    // are given, a replacement ticket with the same weights is written and its name returned in
    // the void.
    const auto stornieren = [&](const std::string& schein, std::optional<Registerwerte> ersatz = std::nullopt) {
        return Schein_stornieren(tmp.pfad(), {schein, "2026-12-14 16:00:00", "Meier", "falsche Angabe", ersatz});
    };
    stornieren(a1);
    // Only the customer differs from the voided ticket, "Bau" in place of "Falsch".
    const std::string ersatz = stornieren(b2, Registerwerte{"Spedition", "Bau", "Kies", ""}).storno.ersatz;
    stornieren(d4);
    {
        Zentrale_Lieferung lieferung(ort, tmp.pfad(), "Tor 1", QStringLiteral("lieferer"));
        // Five files were written above, and the replacement made by the void is the sixth.
        ASSERT_EQ(lieferung.scheine_abgleichen(), 6);
        // Tickets go first, then their voids. The second run finds nothing new, so repeating a
        // delivery does not count a void twice.
        EXPECT_EQ(lieferung.stornos_abgleichen(), 3);
        EXPECT_EQ(lieferung.stornos_abgleichen(), 0) << "never twice";
    }
    Zentrale_schliessen(QStringLiteral("lieferer"));

    Speicherquelle q(ort, Journalkette_fortsetzen);
    // By default both sides leave voided visits out, in rows and in sums.
    for (const auto art : {Exportart::Export, Exportart::Tagessummen}) {
        const Ausfuhr a = Ausfuhr_aus_Speicher(q, art, 20261214, 20261214);
        const std::string ordner_text = Export_Text(ordner, 20261214, 20261214, art);
        EXPECT_EQ(a.text, art == Exportart::Export ? mit_leeren_auftragsspalten(ordner_text) : ordner_text);
        EXPECT_TRUE(a.warnungen.empty());
    }
    // The last argument set to true asks for the voided visits as well, marked as such. The office
    // takes the same switch, and both texts must be equal.
    std::string mit;
    Wiegescheine_exportieren(ordner, 20261214, 20261214, Exportart::Export, [&mit](std::string_view t) { mit += t; },
                             [](const std::string&) {}, true);
    EXPECT_EQ(Ausfuhr_aus_Speicher(q, Exportart::Export, 20261214, 20261214, true).text, mit_leeren_auftragsspalten(mit));
    // The office's downloads are streamed: the same bytes, voids left out or marked.
    for (const auto art : {Exportart::Export, Exportart::Tagessummen}) {
        // The text arrives in pieces and is joined here; comparing the whole makes the test
        // independent of where the pieces are cut.
        std::string gestreamt;
        Ausfuhr_streamen(q, art, 20261214, 20261214, [&gestreamt](std::string_view t) { gestreamt += t; });
        const std::string ordner_text = Export_Text(ordner, 20261214, 20261214, art);
        EXPECT_EQ(gestreamt, art == Exportart::Export ? mit_leeren_auftragsspalten(ordner_text) : ordner_text);
    }
    std::string gestreamt_mit;
    Ausfuhr_streamen(q, Exportart::Export, 20261214, 20261214,
                     [&gestreamt_mit](std::string_view t) { gestreamt_mit += t; }, true);
    EXPECT_EQ(gestreamt_mit, mit_leeren_auftragsspalten(mit));

    // Counted and summed: C 3 and B 2's replacement, not the voided tickets;
    // A 1's first ticket is a ticket of a voided visit without a net weight.
    const Suchergebnis r = q.suchen({20261214, 20261214, {}, {}, 1});
    // HH-C 3 weighs 11000 - 1000 and the replacement 15000 - 5000, 10000 kg each. The voided
    // tickets of HH-A 1 and HH-B 2 would have added the same again.
    EXPECT_EQ(r.netto, 10000 + 10000);
    EXPECT_EQ(r.anzahl, 3);
    // The list is wider than the count: voided tickets are still shown, with their void attached,
    // so that nothing disappears from view.
    ASSERT_EQ(r.scheine.size(), 6u);
    int storniert = 0;
    for (const Scheinkopf& k : r.scheine) {
        if (!k.storno)
            continue;
        ++storniert;
        EXPECT_EQ(k.storno->grund, "falsche Angabe");
        EXPECT_EQ(k.storno->bediener, "Meier");
        EXPECT_EQ(k.storno->zeit, "2026-12-14 16:00:00");
        // Only this void has a replacement. The link is followed in both directions: from the
        // voided ticket by id to its replacement, and from there by name back to the voided one.
        if (k.datei == cp1252_nach_utf8(b2)) {
            ASSERT_TRUE(k.ersatz_id);
            const auto e = q.schein(*k.ersatz_id);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->kopf.datei, cp1252_nach_utf8(ersatz));
            EXPECT_EQ(e->kopf.ersatz_fuer, cp1252_nach_utf8(b2));
            EXPECT_EQ(e->kopf.kunde, "Bau");
        }
    }
    EXPECT_EQ(storniert, 3);
    // With a search text the sums come from the same rule.
    const Suchergebnis b = q.suchen({20261214, 20261214, "HH-B", {}, 1});
    // Two tickets match the text, the voided one and its replacement, and only the replacement
    // counts.
    EXPECT_EQ(b.anzahl, 1);
    EXPECT_EQ(b.netto, 10000);
    EXPECT_TRUE(q.hofliste().empty()) << "the voided first weighing has left the yard";
    // Voids are reported for each day beside the totals, here three on one day, so a reader sees
    // that weighings were left out.
    const Tagessummen t = Tagessummen_aus_Speicher(q, 20261214, 20261214);
    EXPECT_EQ(t.stornos_je_tag, (std::map<Tag, long long>{{20261214, 3}}));
}

// The value false runs on SQLite and true on PostgreSQL; the names make that visible in the test
// output.
INSTANTIATE_TEST_SUITE_P(Engines, Speicher, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

// Stands outside the fixture, whose SetUp would create the database and its tables.
TEST(SpeicherOhneDatei, AMissingSqliteFileIsReportedAndNotCreated)
{
    TempDir tmp;
    std::filesystem::create_directories(tmp / "Daten");
    const Zentrale_Ort ort = Zentrale_Ort_bestimmen("", tmp.pfad());
    // Building the source raises no error yet; the missing file is noticed on the first read.
    Speicherquelle q(ort, Journalkette_fortsetzen);
    EXPECT_THROW(q.hofliste(), ZentraleFehler);
    // By default SQLite creates a missing file when it opens one. An empty database left behind
    // would hide a wrong path, so the file must still be absent after the failed read.
    EXPECT_FALSE(std::filesystem::exists(ort.sqlite_datei));
}

} // namespace
