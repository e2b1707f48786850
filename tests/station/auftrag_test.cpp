// Orders at the gate: a station core weighing against orders of a store
// (SQLite; the two gates at once against PostgreSQL), its order lines
// delivered with the tickets, what the store then counts.
#include "station_fixture.h"

#include "../store/pg_test_ort.h"
#include "base/cp1252.h"
#include "station/auftragsbuch.h"
#include "station/stornierung.h"
#include "store/auftraege.h"
#include "store/zentrale_lieferung.h"
#include "tickets/auftragsbuchungen.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <thread>

namespace {

// Stands in for the dialogs: a question is recorded and answered at once with ja, so a test can go
// through a weighing without a user.
class Antworten : public Boxen {
public:
    bool ja = true;
    std::vector<std::string> fragen;
    bool frage(const QString& t) override
    {
        fragen.push_back(t.toStdString());
        return ja;
    }
};

// Polls the condition until it holds or ms have passed. The condition is tested ahead of the
// deadline, so one that already holds returns true even with ms = 0.
template <class P>
bool warten_bis(P bedingung, int ms = 15000)
{
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() > ende)
            return false;
        // Work reported back to this thread through the Qt event loop would not arrive while the
        // test just sleeps.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One gate on its own folder, weighing against the orders of `ort`.
struct Torstation {
    // The station gets pointers to boxen, uhr, zufall and leitung, so these are declared before st
    // and outlive it.
    TempDir dir;
    Antworten boxen;
    Uhr uhr;
    StandardZufall zufall;
    FakeSerialLine leitung;
    std::unique_ptr<Station> st;
    std::string name;

    Torstation(std::string station, const std::optional<Zentrale_Ort>& ort) : name(std::move(station))
    {
        Daten_anlegen(dir.pfad(), {"Admin", "Start-123"}, zufall);
        bauen(ort);
    }
    // Without a store the gate has only its copy of the orders.
    void bauen(const std::optional<Zentrale_Ort>& ort)
    {
        // Building again on the same folder acts as a restart of the program with its data kept.
        Stationsumgebung u;
        u.basis = dir.pfad();
        u.dialogs = &boxen;
        u.uhr = &uhr;
        u.zufall = &zufall;
        u.leitung = &leitung;
        u.station = name;
        // make_unique runs before the assignment drops the old object, so without this reset two
        // stations would for a moment share folder, clock and line.
        st.reset();
        st = std::make_unique<Station>(u);
        st->starten();
        st->waagen().aktivieren('A');
        st->anmelden("Admin", "11111111");
        if (ort) {
            st->auftraege().starten(*ort);
            // Waits until the orders come from the store; before that a choice could still be made
            // against the copy.
            EXPECT_TRUE(warten_bis([&] { return st->auftraege().aus_der_zentrale(); }));
        }
    }
    void gewicht(double kg)
    {
        // Target and current weight are set together, so the simulated load does not have to creep
        // up to its target. The tests use multiples of 20, the step of the rounded display, to get
        // exact nets.
        st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = kg;
        for (int i = 0; i < 2; ++i) {
            uhr.zeit = uhr.zeit.addMSecs(200);
            st->takt();
        }
    }
    // Mode, plate, plate check, order (empty: none), "wiegen"; the refusal of the order, if any, in `grund`.
    Waegeausgang wiegen(bool erst, const char* kennzeichen, double kg, const QString& auftrag, QString* grund = nullptr)
    {
        Verwiegung& v = st->verwiegung();
        v.Grundstellung(); // the print question holds the standstill copy
        gewicht(kg);
        erst ? v.Erstwaegung_waehlen() : v.Zweitwaegung_waehlen();
        v.Feld_setzen(Verwiegung::Kennzeichen, QString::fromLatin1(kennzeichen));
        v.Kennzeichen_neu();
        // abgelehnt can come from the plate check, the choice of the order or the weighing itself;
        // grund and boxen.texte tell which.
        if (!v.Kennzeichen_pruefen())
            return Waegeausgang::abgelehnt;
        // An order that is already chosen is not chosen again, and an empty one chooses nothing:
        // the second weighing relies on the order of the first.
        if (!auftrag.isEmpty() && (!st->auftraege().gewaehlt() || st->auftraege().gewaehlt()->nummer != auftrag)) {
            const QString g = st->auftraege().waehlen(auftrag);
            if (grund)
                *grund = g;
            if (!g.isEmpty())
                return Waegeausgang::abgelehnt;
        }
        return v.wiegen();
    }
    // Empty in, loaded out, booked with the difference: 14000 and 40000 give 26000 kg. The order
    // is named at the first weighing and carried over to the second. A failed ASSERT leaves just
    // this function, not the calling test.
    void besuch(const char* kennzeichen, double leer, double voll, const QString& auftrag)
    {
        ASSERT_EQ(wiegen(true, kennzeichen, leer, auftrag), Waegeausgang::gespeichert);
        ASSERT_EQ(wiegen(false, kennzeichen, voll, {}), Waegeausgang::gespeichert) << testing::PrintToString(boxen.texte);
    }
    void liefern(const Zentrale_Ort& ort)
    {
        // The object, and with it its connection, is made in the thread that calls, under a name
        // of its own for each gate. Qt wants both: a database connection may be used only in the
        // thread that created it, and names must not clash.
        Zentrale_Lieferung l(ort, dir.pfad(), name, QString::fromStdString("lief_" + name));
        l.journal_liefern();
    }
    std::vector<Journalzeile> journal(const char* art)
    {
        std::vector<Journalzeile> r;
        for (const auto& roh : zeilen_lesen(dir.pfad() / kJournalDatei))
            if (const auto z = Journalzeile_lesen(roh); z && z->art == art)
                r.push_back(*z);
        return r;
    }
    std::string zweitschein() const
    {
        // Returns the first match in directory order, so it fits a folder with a single second
        // ticket; empty when there is none.
        for (const auto& e : std::filesystem::directory_iterator(dir.pfad() / pfad::Wiegescheine))
            if (e.path().filename().string().find(" (2) ") != std::string::npos)
                return e.path().filename().string();
        return {};
    }
};

// The defaults let a load of 26 t pass; a test changes the one field it is about. No menge_kg
// means an open quantity, no gueltig_bis an order without an end date.
struct Neuer_Auftrag {
    const char* nummer = "A-17";
    const char* richtung = "Ausgang";
    std::optional<long long> menge_kg = 30000;
    const char* status = "offen";
    const char* gueltig_bis = nullptr;
};

void anlegen(QSqlDatabase& db, const Neuer_Auftrag& a)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO auftraege (nummer, richtung, kunde, material, halter, baustelle, menge_kg, "
                             "gueltig_bis, status, angelegt, angelegt_von, geaendert) VALUES (?, ?, 'Bau GmbH', "
                             "'Schotter 0/32', '', 'Baustelle Nord', ?, ?, ?, '2026-12-01 08:00:00', 'buero', ?)"));
    q.addBindValue(QString::fromLatin1(a.nummer));
    q.addBindValue(QString::fromLatin1(a.richtung));
    // An empty QVariant is stored as NULL, here and in the next line. The values must be bound in
    // the order of the question marks.
    q.addBindValue(a.menge_kg ? QVariant(*a.menge_kg) : QVariant());
    q.addBindValue(a.gueltig_bis ? QVariant(QString::fromLatin1(a.gueltig_bis)) : QVariant());
    q.addBindValue(QString::fromLatin1(a.status));
    q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// -1 for an order the store does not have keeps that apart from 0, an order with nothing booked.
long long gewogen(QSqlDatabase& db, const char* nummer)
{
    const auto a = Auftrag_lesen(db, QString::fromLatin1(nummer));
    return a ? a->gewogen_kg : -1;
}

class Auftrag_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Kernanwendung_sichern(); }
    void SetUp() override
    {
        ort.sqlite_datei = lager.pfad() / "Zentrale.sqlite";
        db = std::make_unique<Zentrale_Verbindung>(ort, QStringLiteral("auftrag_test"));
        // Called for its effect: the tests insert their orders before a gate has connected, so the
        // store has to be open with its tables by now.
        db->db();
    }
    // Declared before db, so the connection is closed before the folder with its file is removed.
    TempDir lager;
    Zentrale_Ort ort;
    std::unique_ptr<Zentrale_Verbindung> db;
};

} // namespace

// Runs each rule as a visit, from the order in the store through the weighings to the delivery,
// and compares what the store counts. A refused case must end with 0.
TEST_F(Auftrag_test, DieBuchungsregeln)
{
    struct Fall {
        const char* name;
        Neuer_Auftrag auftrag;
        double leer, voll;
        bool ja;
        Waegeausgang erst, zweit;       // what the first and the second weighing came to
        const char* grund;              // the refusal's words (first or second weighing)
        const char* frage;              // the question, when one is asked
        long long gewogen;              // what the store counts after the delivery
    };
    Neuer_Auftrag abgelaufen;
    abgelaufen.gueltig_bis = "2026-12-13";
    Neuer_Auftrag knapp;
    // The load is 40000 - 14000 = 26000 kg, 6000 more than this quantity: the 6,00 t in the
    // question.
    knapp.menge_kg = 20000;
    Neuer_Auftrag offen;
    offen.menge_kg.reset();
    Neuer_Auftrag zu;
    zu.status = "geschlossen";
    Neuer_Auftrag herein;
    // The truck leaves heavier than it came, so it was loaded, and that does not fit an incoming
    // order. This shows at the second weighing, so the first one is still stored.
    herein.richtung = "Eingang";
    const auto G = Waegeausgang::gespeichert, A = Waegeausgang::abgelehnt;
    const Fall faelle[] = {
        {"innerhalb der Menge", {}, 14000, 40000, true, G, G, nullptr, nullptr, 26000},
        {"ueber der Menge, Ja", knapp, 14000, 40000, true, G, G, nullptr,
         "Auftrag A-17 wird um 6,00 t überschritten. Trotzdem wiegen?", 26000},
        {"ueber der Menge, Nein", knapp, 14000, 40000, false, G, A, nullptr,
         "Auftrag A-17 wird um 6,00 t überschritten. Trotzdem wiegen?", 0},
        {"offene Menge", offen, 14000, 40000, true, G, G, nullptr, nullptr, 26000},
        {"abgelaufen", abgelaufen, 14000, 40000, true, A, A, "ist abgelaufen (gültig bis 13.12.2026)", nullptr, 0},
        {"geschlossen", zu, 14000, 40000, true, A, A, "ist geschlossen", nullptr, 0},
        {"andere Richtung", herein, 14000, 40000, true, G, A, "ist eine Anlieferung", nullptr, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case a fresh gate with the same clock: its tickets and journal begin anew.
        for (const char* t : {"auftraege", "auftrag_scheine", "auftrag_konflikte", "wiegescheine", "ereignisse", "stornos"})
            QSqlQuery(db->db()).exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        anlegen(db->db(), f.auftrag);
        Torstation tor("Tor 1", ort);
        tor.boxen.ja = f.ja;
        QString grund;
        EXPECT_EQ(tor.wiegen(true, "AB-C 1", f.leer, QStringLiteral("A-17"), &grund), f.erst);
        // No order is passed: the gate has to know it from the first weighing.
        if (f.erst == G)
            EXPECT_EQ(tor.wiegen(false, "AB-C 1", f.voll, {}), f.zweit) << testing::PrintToString(tor.boxen.texte);
        if (f.grund) {
            // A refusal of the choice comes back in grund, one at the second weighing as a box, so
            // both are searched.
            const std::string alles = grund.toStdString() + testing::PrintToString(tor.boxen.texte);
            EXPECT_NE(alles.find(f.grund), std::string::npos) << alles;
        }
        if (f.frage) {
            ASSERT_EQ(tor.boxen.fragen.size(), 1u);
            EXPECT_EQ(tor.boxen.fragen[0], f.frage);
        } else {
            EXPECT_TRUE(tor.boxen.fragen.empty()) << testing::PrintToString(tor.boxen.fragen);
        }
        // A Yes over the quantity is journalled with the operator.
        const auto ueber = tor.journal(ereignis::Auftrag_ueberschritten);
        // Asked and confirmed gives one entry; asked and declined gives none.
        EXPECT_EQ(ueber.size(), f.frage && f.ja ? 1u : 0u);
        if (!ueber.empty()) {
            EXPECT_NE(ueber[0].text.find("Best\xE4tigung von Admin"), std::string::npos) << ueber[0].text;
            EXPECT_TRUE(tor.st->auftraege().offen_text().startsWith(QStringLiteral("überschritten um 6,00 t")))
                << tor.st->auftraege().offen_text().toStdString();
        }
        tor.liefern(ort);
        EXPECT_EQ(gewogen(db->db(), "A-17"), f.gewogen) << datei_lesen(tor.dir.pfad() / kAuftragsbuchungenDatei);
    }
}

TEST_F(Auftrag_test, ZweitwaegungNimmtDenAuftragDerErstwaegungUndStornoNimmtIhnZurueck)
{
    anlegen(db->db(), {});
    Torstation tor("Tor 1", ort);
    ASSERT_EQ(tor.wiegen(true, "AB-C 1", 14000, QStringLiteral("A-17")), Waegeausgang::gespeichert);
    // A new screen: the second weighing finds the order the visit came in with.
    tor.st->verwiegung().Grundstellung();
    EXPECT_FALSE(tor.st->auftraege().gewaehlt());
    ASSERT_EQ(tor.wiegen(false, "AB-C 1", 40000, {}), Waegeausgang::gespeichert);
    const std::string zweit = tor.zweitschein();
    ASSERT_FALSE(zweit.empty());
    // A snapshot of the file at this moment, which is why it is read again after the voiding.
    const Auftragsbuchungen b = Auftragsbuchungen::lesen(tor.dir.pfad());
    ASSERT_TRUE(b.zu(zweit));
    EXPECT_TRUE(b.zu(zweit)->buchung);
    EXPECT_EQ(b.zu(zweit)->auftrag, "A-17");
    EXPECT_EQ(b.zu(zweit)->baustelle, "Baustelle Nord");
    EXPECT_FALSE(b.zu(zweit)->offline);
    tor.liefern(ort);
    EXPECT_EQ(gewogen(db->db(), "A-17"), 26000);

    // Voided with a replacement: the replacement books the net again.
    tor.st->stornierung().stornieren(zweit, "falscher Kunde", Registerwerte{"", "Bau AG", "Schotter 0/32", ""});
    tor.liefern(ort);
    // 26000 booked, 26000 taken back, 26000 booked again by the replacement.
    EXPECT_EQ(gewogen(db->db(), "A-17"), 26000);
    // The replacement voided too, without one: the order has nothing left of the visit.
    const Auftragsbuchungen nachher = Auftragsbuchungen::lesen(tor.dir.pfad());
    // The first weighing has an entry too, with buchung false, so the booking that is not zweit is
    // the replacement.
    std::string ersatz;
    for (const auto& x : nachher.alle())
        if (x.buchung && x.schein != zweit)
            ersatz = x.schein;
    ASSERT_FALSE(ersatz.empty());
    tor.st->stornierung().stornieren(ersatz, "Fehlwägung", std::nullopt);
    tor.liefern(ort);
    EXPECT_EQ(gewogen(db->db(), "A-17"), 0);
}

TEST_F(Auftrag_test, OfflineGebuchtEinmalGeliefertUndDieUeberschreitungAlsKonflikt)
{
    Neuer_Auftrag knapp;
    knapp.menge_kg = 30000;
    anlegen(db->db(), knapp);
    Torstation tor("Tor 1", ort);
    tor.besuch("AB-C 1", 14000, 30000, QStringLiteral("A-17")); // 16 t of 30 t
    tor.liefern(ort);
    ASSERT_TRUE(std::filesystem::exists(tor.dir.pfad() / kAuftragskopieDatei));

    // The store away: the copy says what is left, as of when it was read.
    tor.bauen(std::nullopt);
    // The folder is the same as before, so the copy from the earlier run is what the rebuilt gate
    // has.
    ASSERT_TRUE(tor.st->auftraege().finden(QStringLiteral("A-17")));
    EXPECT_FALSE(tor.st->auftraege().aus_der_zentrale());
    ASSERT_EQ(tor.wiegen(true, "XY-Z 9", 10000, QStringLiteral("A-17")), Waegeausgang::gespeichert);
    ASSERT_NE(tor.st->auftraege().offen_text().indexOf(QStringLiteral("(Stand ")), -1)
        << tor.st->auftraege().offen_text().toStdString();
    // Meanwhile another gate books 10 t: the copy does not know it.
    Torstation andere("Tor 2", ort);
    andere.besuch("KL-M 5", 14000, 24000, QStringLiteral("A-17"));
    andere.liefern(ort);
    // The copy, read before any visit, has 30 t left: this weighing of 10 t
    // asks nothing, but takes the order over in the store.
    ASSERT_EQ(tor.wiegen(false, "XY-Z 9", 20000, {}), Waegeausgang::gespeichert);
    EXPECT_TRUE(tor.boxen.fragen.empty());
    // The folder holds two second tickets by now, so the ticket is found through its plate in the
    // booking file instead of zweitschein().
    const std::string zweit = [&] {
        for (const auto& x : Auftragsbuchungen::lesen(tor.dir.pfad()).alle())
            if (x.buchung && x.kennzeichen == "XY-Z 9")
                return x.schein;
        return std::string();
    }();
    ASSERT_TRUE(Auftragsbuchungen::lesen(tor.dir.pfad()).zu(zweit)->offline);

    // Back: delivered once, counted, and listed as a conflict.
    tor.liefern(ort);
    // Delivered repeatedly on purpose: the second run and the reconciliation must add nothing.
    tor.liefern(ort);
    {
        Zentrale_Lieferung l(ort, tor.dir.pfad(), tor.name, QStringLiteral("abgleich_test"));
        EXPECT_EQ(l.auftragsbuchungen_abgleichen(), 0) << "never twice";
    }
    // 16000 + 10000 + 10000 from three visits, 6000 above the 30000 ordered.
    EXPECT_EQ(gewogen(db->db(), "A-17"), 36000);
    QSqlQuery q(db->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT auftrag, station, datei, ueber_kg FROM auftrag_konflikte")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A-17"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Tor 1"));
    // Ticket names are CP1252 in the gate's files and UTF-8 in the store.
    EXPECT_EQ(q.value(2).toString().toStdString(), cp1252_nach_utf8(zweit));
    EXPECT_EQ(q.value(3).toLongLong(), 6000);
    EXPECT_FALSE(q.next());
    QSqlQuery n(db->db());
    ASSERT_TRUE(n.exec(QStringLiteral("SELECT COUNT(*) FROM auftrag_scheine WHERE auftrag = 'A-17'")) && n.next());
    EXPECT_EQ(n.value(0).toInt(), 6) << "three visits: a first weighing and a booking each";
}

TEST_F(Auftrag_test, PflichtOhneAuftragWirdNichtGewogen)
{
    anlegen(db->db(), {});
    Torstation tor("Tor 1", ort);
    zeilen_schreiben(tor.dir.pfad() / pfad::Einstellungen, {"[Auftraege]", "Pflicht=1"});
    // The station has read its settings at the start, so the changed file needs loading.
    tor.st->Einstellungen_laden();
    EXPECT_EQ(tor.wiegen(true, "AB-C 1", 14000, {}), Waegeausgang::abgelehnt);
    EXPECT_NE(testing::PrintToString(tor.boxen.texte).find("Bitte einen Auftrag w"), std::string::npos);
    EXPECT_EQ(tor.wiegen(true, "AB-C 1", 14000, QStringLiteral("A-17")), Waegeausgang::gespeichert);
    EXPECT_EQ(tor.wiegen(true, "AB-C 2", 14000, QStringLiteral("B-99")), Waegeausgang::abgelehnt);
}

TEST(Auftrag_pg, ZweiToreBuchenGleichzeitigAufEinenAuftragUndBeideZaehlen)
{
    Kernanwendung_sichern();
    const auto url = test_pg_url();
    if (!url)
        GTEST_SKIP() << "WAAGE_TEST_PG ist nicht gesetzt (tools/test.sh startet PostgreSQL als root)";
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = test_pg_schema(*url, "auftraege");
    Zentrale_Verbindung db(ort, QStringLiteral("auftrag_pg"));
    Neuer_Auftrag offen;
    // With an open quantity no weighing asks a question, though the sum goes far beyond 30 t.
    offen.menge_kg.reset();
    anlegen(db.db(), offen);
    Torstation nord("Tor Nord", ort), sued("Tor Sued", ort);
    constexpr int kBesuche = 6;
    long long erwartet = 0;
    for (int i = 0; i < kBesuche; ++i) {
        const std::string k1 = "N-" + std::to_string(i), k2 = "S-" + std::to_string(i);
        nord.besuch(k1.c_str(), 14000, 20000 + 1000 * i, QStringLiteral("A-17"));
        sued.besuch(k2.c_str(), 15000, 30000 + 20 * i, QStringLiteral("A-17"));
        // The nets differ from visit to visit, so a lost booking changes the sum; six rounds make
        // 141300 kg.
        erwartet += 6000 + 1000 * i + 15000 + 20 * i;
    }
    // Both deliveries at the same moment, each in its own thread and connection.
    std::thread a([&] { nord.liefern(ort); });
    std::thread b([&] { sued.liefern(ort); });
    // Both threads have to finish before the sum is read; one delivery overwriting the other's
    // count would make it too small.
    a.join();
    b.join();
    EXPECT_EQ(gewogen(db.db(), "A-17"), erwartet);
}
