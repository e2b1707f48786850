/*
 * Checks how the store settles which station closes a visit, using tickets written into two gates'
 * folders and delivered to one shared store. A visit must be delivered before another station can
 * claim it through Abschlussbuch; a claim hides it at once, but the first station learns of the
 * close only when the closing ticket is delivered too. Results are read back through both
 * stations' books, through the office's Speicherquelle and by counting rows. The fixture's tests
 * run on SQLite and on PostgreSQL, while the race between two threads needs PostgreSQL.
 */
#include "store/abschluesse.h"
#include "office/kette.h"
#include "store/buero_speicher.h"
#include "journal/journal.h"
#include "store/zentrale_lieferung.h"
#include "base/text_lines.h"
#include "tickets/storno.h"
#include "pg_test_ort.h"
#include "tor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Two gates against one store: "Tor Nord" weighs in, "Tor Süd" may weigh out.
class Abschluesse : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the store: false for an SQLite file in this test's own folder, true for
    // a PostgreSQL schema.
    void SetUp() override
    {
        if (GetParam()) {
            PG_ODER_UEBERSPRINGEN(url);
            ort.postgres = true;
            ort.url = test_pg_schema(url, "absch");
        } else {
            ort.sqlite_datei = lager / "Zentrale.sqlite";
        }
    }
    // zahl reuses an open "blick" connection by name, so one left open would make the next test
    // count rows in the previous test's store. Closing it here also comes before the folder with
    // the SQLite file is removed.
    void TearDown() override { Zentrale_schliessen(QStringLiteral("blick")); }

    void liefern(Tor& tor)
    {
        Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("lief"));
        l.journal_liefern();
    }
    long long zahl(const QString& sql)
    {
        // The second argument keeps Qt from opening the connection by itself. If it is absent or
        // closed, it is opened on this test's store.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("blick"), false);
        if (!db.isValid() || !db.isOpen())
            db = Zentrale_oeffnen(ort, QStringLiteral("blick"));
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next()) {
            // ASSERT needs a void function, so the failure is added by hand and -1 returned, which
            // no row count can equal.
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return -1;
        }
        return q.value(0).toLongLong();
    }

    TempDir lager;
    Zentrale_Ort ort;
    Tor nord{"Tor Nord"};
    Tor sued{utf8_nach_cp1252("Tor Süd")};
};

} // namespace

TEST_P(Abschluesse, OffeneBesucheZeigenNurDieDerAnderenMitIhrerErstwaegung)
{
    // The second argument is the minute after 13:00, so 5 stands for 13:05, as the expected stamp
    // below shows. zweitwiegung repeats minute and first weight to name the visit it closes.
    const std::string erst = nord.erstwiegung("AB-C 1", 5, 12340);
    nord.erstwiegung("XY-Z 9", 7, 8000);
    nord.zweitwiegung("XY-Z 9", 7, 8000, 20000); // closed at its own station
    sued.erstwiegung("S-UE 2", 9, 9000);
    liefern(nord);
    liefern(sued);

    Abschlussbuch s(ort, sued.station, QStringLiteral("sued"));
    const auto b = s.offene_besuche();
    // Of three first weighings one is left: XY-Z 9 was closed at its own station, and S-UE 2
    // belongs to the station that asks.
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].station, "Tor Nord");
    EXPECT_EQ(b[0].datei, erst);
    EXPECT_EQ(b[0].kennzeichen, "AB-C 1");
    EXPECT_EQ(b[0].halter, utf8_nach_cp1252("Spedition Groß"));
    EXPECT_EQ(b[0].material, "Kies");
    EXPECT_EQ(b[0].erst_zeile, Trim_beide(Tor::erste_zeile(Waegestempel_bilden(14, 12, 2026, 13, 5), 12340)));

    Abschlussbuch n(ort, nord.station, QStringLiteral("nord"));
    const auto bn = n.offene_besuche();
    ASSERT_EQ(bn.size(), 1u);
    EXPECT_EQ(bn[0].station, utf8_nach_cp1252("Tor Süd"));
}

TEST_P(Abschluesse, EinBesuchWirdEinmalGeschlossenUndDieErsteStationErfaehrtEsMitDemSchein)
{
    const std::string erst = nord.erstwiegung("AB-C 1", 5, 12340);
    liefern(nord);
    Abschlussbuch s(ort, sued.station, QStringLiteral("sued"));
    Abschlussbuch n(ort, nord.station, QStringLiteral("nord"));

    EXPECT_EQ(s.beanspruchen("Tor Nord", erst, "zweit.txt").ergebnis, Anspruch::gewonnen);
    // A claim belongs to a station together with a ticket name. Asking again with the same pair
    // wins again, so a repeated request does no harm; the same station with another name is
    // refused further down.
    EXPECT_EQ(s.beanspruchen("Tor Nord", erst, "zweit.txt").ergebnis, Anspruch::gewonnen); // asked again
    // A station names its own visit by plate and time of the first weighing, not by ticket file,
    // yet it meets the same claim.
    const Anspruch spaeter = n.eigenen_beanspruchen("AB-C 1", "2026-12-14 13:05:00", "eigen.txt");
    EXPECT_EQ(spaeter.ergebnis, Anspruch::vergeben);
    EXPECT_EQ(spaeter.station, utf8_nach_cp1252("Tor Süd"));
    EXPECT_EQ(s.beanspruchen("Tor Nord", erst, "anderer.txt").ergebnis, Anspruch::vergeben);
    EXPECT_TRUE(s.offene_besuche().empty());
    // Learnt only once the ticket that closed it is in the store.
    EXPECT_TRUE(n.fremd_geschlossen(0).empty());

    const std::string zweit = sued.zweitwiegung("AB-C 1", 5, 12340, 30000);
    ASSERT_EQ(s.beanspruchen("Tor Nord", erst, zweit).ergebnis, Anspruch::vergeben); // "zweit.txt" holds it
    // Giving the claim back opens the visit, so it can be taken again under the name of the ticket
    // really written.
    s.freigeben("zweit.txt");
    ASSERT_EQ(s.beanspruchen("Tor Nord", erst, zweit).ergebnis, Anspruch::gewonnen);
    liefern(sued);
    const auto f = n.fremd_geschlossen(0);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].erst_datei, erst);
    EXPECT_EQ(f[0].zweit_station, utf8_nach_cp1252("Tor Süd"));
    EXPECT_EQ(f[0].zweit_datei, zweit);
    // The id works as a reading mark: asked from the last one seen, the same close is not reported
    // twice.
    EXPECT_TRUE(n.fremd_geschlossen(f[0].id).empty());
    // A delivered ticket keeps its claim.
    s.freigeben(zweit);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM abschluesse")), 1);
}

TEST_P(Abschluesse, UnbekannteStornierteUndSchonAusgewogeneBesucheWerdenNichtBeansprucht)
{
    const std::string erst = nord.erstwiegung("AB-C 1", 5, 12340);
    const std::string storniert = nord.erstwiegung("ST-O 3", 6, 7000);
    const std::string heim = nord.erstwiegung("HE-IM 4", 8, 7000);
    // The second ticket alone closes the visit. Even with no claim entered, another station is
    // refused and told "Tor Nord".
    nord.zweitwiegung("HE-IM 4", 8, 7000, 9000); // weighed out at home, not claimed yet
    nord.ereignis(ereignis::Storno, Stornoereignis_text(utf8_nach_cp1252(storniert), "", "2026-12-14 15:30:00", "falsch"));
    liefern(nord);
    Abschlussbuch s(ort, sued.station, QStringLiteral("sued"));
    EXPECT_EQ(s.beanspruchen("Tor Nord", "gibt-es-nicht.txt", "z.txt").ergebnis, Anspruch::unbekannt);
    EXPECT_EQ(s.beanspruchen("Tor Nord", storniert, "z.txt").ergebnis, Anspruch::storniert);
    const Anspruch h = s.beanspruchen("Tor Nord", heim, "z.txt");
    EXPECT_EQ(h.ergebnis, Anspruch::vergeben);
    EXPECT_EQ(h.station, "Tor Nord");
    // Refused requests must leave no row behind, or they would block later claims.
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM abschluesse")), 0);
    Abschlussbuch n(ort, nord.station, QStringLiteral("nord"));
    // This visit was never delivered, so the store cannot know it, not even for the station that
    // asks.
    EXPECT_EQ(n.eigenen_beanspruchen("NEU 1", "2026-12-14 13:05:00", "z.txt").ergebnis, Anspruch::unbekannt);
    (void)erst;
}

TEST_P(Abschluesse, OfflineAbschluesseWerdenNachgetragenUndEinKonfliktEinmalFestgehalten)
{
    const std::string a = nord.erstwiegung("AB-C 1", 5, 12340);
    const std::string b = nord.erstwiegung("XY-Z 9", 7, 8000);
    liefern(nord);
    Abschlussbuch s(ort, sued.station, QStringLiteral("sued"));
    // Süd closes "AB-C 1" while Nord, cut off, closes both of its visits itself.
    const std::string sued_zweit = sued.zweitwiegung("AB-C 1", 5, 12340, 30000);
    ASSERT_EQ(s.beanspruchen("Tor Nord", a, sued_zweit).ergebnis, Anspruch::gewonnen);
    liefern(sued);
    const std::string za = nord.zweitwiegung("AB-C 1", 5, 12340, 31000);
    const std::string zb = nord.zweitwiegung("XY-Z 9", 7, 8000, 21000);
    liefern(nord);

    Abschlussbuch n(ort, nord.station, QStringLiteral("nord"));
    long long bis = 0;
    // Reads the station's delivered tickets from 0 on and sets bis to how far it got. Closes not
    // yet claimed are entered; one already claimed elsewhere comes back as a conflict.
    const auto k = n.nachtragen(0, bis);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].erst_datei, a);
    EXPECT_EQ(k[0].zweit_datei, za);
    EXPECT_EQ(k[0].sieger_station, utf8_nach_cp1252("Tor Süd"));
    EXPECT_EQ(k[0].sieger_datei, sued_zweit);
    EXPECT_GT(bis, 0);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM abschluss_konflikte")), 1);
    // The visit nobody else closed is now claimed for nord, with its own offline ticket as the
    // closing one.
    EXPECT_EQ(zahl(QString::fromStdString("SELECT COUNT(*) FROM abschluesse WHERE zweit_station = 'Tor Nord' "
                                          "AND erst_datei = '" + b + "' AND zweit_datei = '" + zb + "'")),
              1);
    // Looked at again from the start: nothing new, nothing twice.
    long long bis2 = 0;
    // Starting from 0 again covers the same tickets. The store must recognise both outcomes,
    // leaving two claims, one for each visit, and a single conflict.
    EXPECT_TRUE(n.nachtragen(0, bis2).empty());
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM abschluss_konflikte")), 1);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM abschluesse")), 2);
}

TEST_P(Abschluesse, EinAnspruchOhneSeinenScheinWirdNachDerFristGenannt)
{
    const std::string erst = nord.erstwiegung("AB-C 1", 5, 12340);
    liefern(nord);
    Abschlussbuch s(ort, sued.station, QStringLiteral("sued"));
    ASSERT_EQ(s.beanspruchen("Tor Nord", erst, "nie.txt").ergebnis, Anspruch::gewonnen);
    EXPECT_TRUE(s.unbelegte_ansprueche(3600).empty());
    // Waiting more than one second makes the claim older than a limit of 0 even where ages are
    // counted in whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(s.unbelegte_ansprueche(0), std::vector<std::string>{"nie.txt"});
    s.freigeben("nie.txt");
    EXPECT_EQ(s.offene_besuche().size(), 1u);
}

// The office: a visit weighed out at another station is no longer inside,
// counted once across the plant, and its ticket names where it came in.
TEST_P(Abschluesse, DasBueroZaehltJedenBesuchEinmalUndZeigtDenEingang)
{
    const std::string erst = nord.erstwiegung("AB-C 1", 5, 12340);
    nord.erstwiegung("XY-Z 9", 7, 8000);
    liefern(nord);
    Speicherquelle buero(ort, Journalkette_fortsetzen);
    EXPECT_EQ(buero.hofliste().size(), 2u);

    const std::string zweit = sued.zweitwiegung("AB-C 1", 5, 12340, 30000);
    Abschlussbuch s(ort, sued.station, QStringLiteral("sued"));
    ASSERT_EQ(s.beanspruchen("Tor Nord", erst, zweit).ergebnis, Anspruch::gewonnen);
    liefern(sued);
    // The same object is asked again and must take in what arrived since its first look. neu below
    // starts fresh, and both ways have to give the same yard list.
    const auto hof = buero.hofliste();
    ASSERT_EQ(hof.size(), 1u) << "followed since the last look";
    EXPECT_EQ(hof[0].kennzeichen, "XY-Z 9");
    Speicherquelle neu(ort, Journalkette_fortsetzen);
    EXPECT_EQ(neu.hofliste().size(), 1u) << "read whole";

    const auto r = neu.suchen({20261214, 20261214, "AB-C 1", {}, 1});
    ASSERT_EQ(r.scheine.size(), 2u);
    for (const Scheinkopf& k : r.scheine)
        EXPECT_EQ(k.eingang, k.zweit_zeit.empty() ? "" : "Tor Nord") << k.datei;
    EXPECT_TRUE(neu.abschlusskonflikte().empty());
}

// Another station's rows go into this station's tickets and paths: one that
// could split a line or name a path is not offered.
TEST_P(Abschluesse, FremdeZeilenDieEineZeileSpaltenOderEinenPfadNennenWerdenNichtAngeboten)
{
    // One proper visit is there as well, so an empty list cannot pass for a working filter.
    nord.erstwiegung("AB-C 1", 5, 12340);
    liefern(nord);
    const struct {
        const char* fall;
        std::string datei, kennzeichen, erste;
    } faelle[] = {
        {"a path as the ticket", "../Daten/Passworte.BDX", "P-A 1", "14.12.2026 13:05     12340 kg (A)"},
        {"a line break in the plate", "x1.txt", "P-A\r\n2", "14.12.2026 13:05     12340 kg (A)"},
        {"no first weighing", "x2.txt", "P-A 3", "Fahrt von nach"},
    };
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("blick"), false);
    if (!db.isValid() || !db.isOpen())
        db = Zentrale_oeffnen(ort, QStringLiteral("blick"));
    for (const auto& f : faelle) {
        QSqlQuery q(db);
        // The rows go straight into the table, because tickets written by a gate would not contain
        // such values.
        q.prepare(QStringLiteral("INSERT INTO wiegescheine (station, datei, kennzeichen, erst_zeit, inhalt) "
                                 "VALUES ('Tor Nord', ?, ?, '2026-12-14 13:05:00', ?)"));
        q.addBindValue(QString::fromStdString(f.datei));
        q.addBindValue(QString::fromStdString(f.kennzeichen));
        q.addBindValue(QString::fromStdString(f.kennzeichen + "\r\nH\r\nK\r\nM\r\n\r\n" + f.erste + "\r\n"));
        ASSERT_TRUE(q.exec()) << f.fall << q.lastError().text().toStdString();
    }
    Abschlussbuch s(ort, sued.station, QStringLiteral("sued"));
    const auto b = s.offene_besuche();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].kennzeichen, "AB-C 1");
}

INSTANTIATE_TEST_SUITE_P(SqliteUndPostgres, Abschluesse, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

// Two stations claim the same visits at the same moment: exactly one wins each.
TEST(AbschluesseGleichzeitig, GenauEineStationGewinntJedenBesuch)
{
    PG_ODER_UEBERSPRINGEN(url);
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = test_pg_schema(url, "gleich");
    Tor nord{"Tor Nord"};
    std::vector<std::string> erste;
    // Forty visits with minutes 0 to 39 and weights 10000 to 10039 kg give the two threads many
    // chances to collide.
    for (int m = 0; m < 40; ++m)
        erste.push_back(nord.erstwiegung("AB-C " + std::to_string(m), m, 10000 + m));
    {
        Zentrale_Lieferung l(ort, nord.ordner.pfad(), nord.station, QStringLiteral("lief"));
        l.journal_liefern();
    }
    std::atomic<int> start{0};
    std::vector<int> gewonnen(2, 0);
    // Each thread appends only to its own list, so no lock is needed. The lists are read after
    // both joins.
    std::vector<std::vector<Anspruch>> antworten(2);
    auto tor = [&](int i) {
        // Built inside the thread, since a Qt SQL connection may be used only by the thread that
        // created it. The two connection names must differ for the same reason.
        Abschlussbuch b(ort, i == 0 ? "Tor West" : "Tor Ost", QStringLiteral("tor%1").arg(i));
        b.offene_besuche(); // connected before the race
        ++start;
        // Each thread spins until both have counted themselves in, so neither gets through its
        // claims while the other is still connecting.
        while (start < 2) {
        }
        for (const std::string& e : erste)
            antworten[static_cast<std::size_t>(i)].push_back(b.beanspruchen("Tor Nord", e, "z" + std::to_string(i) + ".txt"));
    };
    std::thread t0(tor, 0), t1(tor, 1);
    t0.join();
    t1.join();
    for (std::size_t k = 0; k < erste.size(); ++k) {
        const Anspruch& w = antworten[0][k];
        const Anspruch& o = antworten[1][k];
        // Comparing the two outcomes as unequal fails both when two stations win a visit and when
        // neither does.
        EXPECT_NE(w.ergebnis == Anspruch::gewonnen, o.ergebnis == Anspruch::gewonnen) << k;
        // The loser is told who closed it.
        const Anspruch& verlierer = w.ergebnis == Anspruch::gewonnen ? o : w;
        EXPECT_EQ(verlierer.ergebnis, Anspruch::vergeben);
        EXPECT_EQ(verlierer.station, w.ergebnis == Anspruch::gewonnen ? "Tor West" : "Tor Ost");
    }
    (void)gewonnen;
}
