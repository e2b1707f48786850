// The office's orders in the store on SQLite and, with WAAGE_TEST_PG, on
// PostgreSQL: made, changed (journalled once a ticket names the order),
// closed, and what each has weighed and has left.
#include "pg_test_ort.h"
#include "../temp_dir.h"
#include "office/ausfuhr.h"
#include "office/kette.h"
#include "store/buero_auftraege.h"
#include "office/seiten.h"
#include "store/buero_speicher.h"
#include "store/zentrale_db.h"
#include "tickets/ticket_file.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Runs each test once per engine: the parameter is false for SQLite and true for PostgreSQL. Rows
// that the store under test has no call for, such as tickets and voids, are inserted by SQL over
// the connection "schreiber"; the store is built from the same location and so reads them.
class Auftraege : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            // Without a server the test is skipped here, before anything is opened. GoogleTest
            // still calls TearDown after a skip, so the connection name is then closed without
            // having been opened.
            const auto url = test_pg_url();
            if (!url)
                GTEST_SKIP() << "WAAGE_TEST_PG is not set: no PostgreSQL to test against";
            ort.postgres = true;
            ort.url = test_pg_schema(*url, "auftraege");
        } else {
            // SQLite makes a missing database file but not a missing folder, so the folders are
            // made first.
            std::filesystem::create_directories(tmp / "Daten");
            ort = Zentrale_Ort_bestimmen("", tmp.pfad());
        }
        // The order matters: the location must be settled before the connection opens, and the
        // tables exist before the store is built on them.
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("schreiber"));
        Zentrale_schema_anlegen(db);
        speicher.emplace(ort);
    }
    void TearDown() override { Zentrale_schliessen(QStringLiteral("schreiber")); }

    // Runs one statement with its values bound to the question marks in order. An ASSERT in a
    // helper leaves only the helper: after a failed insert the test is marked failed but goes on,
    // so later failures may just follow from the first.
    void ausfuehren(const QString& sql, const QVariantList& werte = {})
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("schreiber")));
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const auto& w : werte)
            q.addBindValue(w);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Reads the first column of the first row as a number. It returns a value, so it can't use
    // ASSERT; if the query fails, the failure is recorded and the invalid value converts to 0.
    long long zahl(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("schreiber")));
        EXPECT_TRUE(q.exec(sql) && q.next()) << q.lastError().text().toStdString();
        return q.value(0).toLongLong();
    }
    // A completed ticket with its net, and the row that names the order.
    void schein(const QString& datei, qlonglong netto, const QString& auftrag, const QString& art = "Buchung")
    {
        // The first weight is fixed at 40000 kg and the second follows from the net: 25000 net
        // gives 15000. The row is a completed ticket whatever `art` says; only the order row below
        // tells a booking from a first weighing. Both rows share station 'Tor 1' and `datei`,
        // which ties the ticket to its order.
        ausfuehren(QStringLiteral("INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, "
                                  "erst_zeit, erst_gewicht, erst_waage, zweit_zeit, zweit_gewicht, netto, bediener, inhalt) "
                                  "VALUES ('Tor 1', ?, 'HH-A 1', 'Halter', 'Bau', 'Kies', '', '2026-12-14 08:00:00', "
                                  "40000, 'A', '2026-12-14 09:00:00', ?, ?, 'Otto', 'x')"),
                   {datei, 40000 - netto, netto});
        ausfuehren(QStringLiteral("INSERT INTO auftrag_scheine (station, datei, auftrag, art, zeit, bediener, offline) "
                                  "VALUES ('Tor 1', ?, ?, ?, '2026-12-14 09:00:00', 'Otto', 0)"),
                   {datei, auftrag, art});
    }

    // A complete order that tests alter field by field. Quantities are in kilograms, prices in
    // cents, and days are numbers such as 20261231 for 31 December 2026; a day of 0 means no
    // limit.
    static Auftragsdaten daten(const std::string& nummer)
    {
        Auftragsdaten d;
        d.nummer = nummer;
        d.kunde = "Müller Bau";
        d.material = "Kies 0/32";
        d.baustelle = "Neubau Hauptstraße 5";
        d.menge_kg = 400000;
        d.preis_cent = 1250;
        d.mwst_prozent = 19;
        d.gueltig_von = 20261201;
        d.gueltig_bis = 20261231;
        return d;
    }

    // Members are destroyed in reverse order, so the store goes before the temporary folder that
    // holds its data.
    TempDir tmp;
    Zentrale_Ort ort;
    // Optional because the store needs a location, which is known only once SetUp has run.
    std::optional<Auftragsspeicher> speicher;
};

TEST_P(Auftraege, AnOrderIsMadeOnceUnderItsNumberWithEveryField)
{
    speicher->anlegen(daten("A-100"), "anna", "2026-12-01 08:00:00");
    Auftragsdaten offen = daten("A-101");
    // The optional fields are emptied to show that "not given" survives the round trip: they must
    // come back empty and not as 0, which would be a real quantity, price or tax rate.
    offen.menge_kg.reset();
    offen.preis_cent.reset();
    offen.mwst_prozent.reset();
    offen.gueltig_von = offen.gueltig_bis = 0;
    offen.richtung = "Eingang";
    speicher->anlegen(offen, "anna", "2026-12-01 08:01:00");

    const auto a = speicher->auftrag("A-100");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kunde, "Müller Bau");
    EXPECT_EQ(a->baustelle, "Neubau Hauptstraße 5");
    EXPECT_EQ(a->menge_kg, 400000);
    EXPECT_EQ(a->preis_cent, 1250);
    EXPECT_EQ(a->mwst_prozent, 19);
    EXPECT_EQ(a->gueltig_von, 20261201);
    EXPECT_EQ(a->gueltig_bis, 20261231);
    EXPECT_EQ(a->status, "offen");
    EXPECT_EQ(a->angelegt, "2026-12-01 08:00:00");
    EXPECT_EQ(a->angelegt_von, "anna");
    const auto b = speicher->auftrag("A-101");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->menge_kg);
    EXPECT_FALSE(b->preis_cent);
    EXPECT_FALSE(b->mwst_prozent);
    EXPECT_EQ(b->gueltig_von, 0);
    EXPECT_EQ(b->richtung, "Eingang");
    // Without a quantity there is nothing to use up, so the order stays open.
    EXPECT_EQ(b->zustand(), "offen");

    // A number already taken is refused. The row count shows that no second row was made, and the
    // creator read afterwards shows that the first row was not overwritten.
    EXPECT_THROW(speicher->anlegen(daten("A-100"), "bert", "2026-12-02 08:00:00"), Auftragsfehler);
    EXPECT_EQ(zahl("SELECT COUNT(*) FROM auftraege"), 2);
    EXPECT_EQ(speicher->auftrag("A-100")->angelegt_von, "anna") << "the first one stays";
    EXPECT_FALSE(speicher->auftrag("A-999"));
}

TEST_P(Auftraege, AChangeIsJournalledOnlyOnceATicketNamesTheOrder)
{
    speicher->anlegen(daten("A-1"), "anna", "2026-12-01 08:00:00");
    // A change passes the complete order, not just the altered field; the store works out for
    // itself what differs from the stored values.
    Auftragsdaten d = daten("A-1");
    d.kunde = "Müller Hochbau";
    speicher->aendern(d, "anna", "2026-12-01 09:00:00");
    EXPECT_TRUE(speicher->aenderungen("A-1").empty()) << "before its first weighing nothing is journalled";
    EXPECT_EQ(speicher->auftrag("A-1")->kunde, "Müller Hochbau");

    // From this ticket on the order counts as used, and the next change must leave a trace.
    schein("t1", 25000, "A-1");
    // Three fields change here. The customer was already changed before the ticket, so it equals
    // the stored value and adds no fourth entry.
    d.menge_kg = 300000;
    d.preis_cent = 1390;
    d.gueltig_bis = 0;
    speicher->aendern(d, "bert", "2026-12-15 10:00:00");
    const auto journal = speicher->aenderungen("A-1");
    ASSERT_EQ(journal.size(), 3u);
    // Sorted by field name, because the test makes no demand on the order of entries written by
    // one change.
    std::map<std::string, Auftragsaenderung> je_feld;
    for (const auto& e : journal)
        je_feld[e.feld] = e;
    EXPECT_EQ(je_feld["menge_kg"].alt, "400000");
    EXPECT_EQ(je_feld["menge_kg"].neu, "300000");
    EXPECT_EQ(je_feld["menge_kg"].benutzer, "bert");
    EXPECT_EQ(je_feld["menge_kg"].zeit, "2026-12-15 10:00:00");
    EXPECT_EQ(je_feld["preis_cent"].alt, "1250");
    // The journal holds text: the day number 20261231 is written as 2026-12-31, and a removed
    // limit, 0 in the data, as an empty text.
    EXPECT_EQ(je_feld["gueltig_bis"].alt, "2026-12-31");
    EXPECT_EQ(je_feld["gueltig_bis"].neu, "");
    // What was weighed stays as it was.
    EXPECT_EQ(zahl("SELECT netto FROM wiegescheine WHERE datei = 't1'"), 25000);
    // What is left is reckoned against the new quantity: 300000 - 25000 = 275000 kg.
    const auto a = speicher->auftrag("A-1");
    EXPECT_EQ(a->gewogen_kg, 25000);
    EXPECT_EQ(a->offen_kg(), 275000);
    EXPECT_EQ(a->geaendert_von, "bert");

    // The same values again: nothing to journal.
    speicher->aendern(d, "bert", "2026-12-15 11:00:00");
    // The second call passed the values already stored, so the three entries from before are still
    // the only ones.
    EXPECT_EQ(speicher->aenderungen("A-1").size(), 3u);
    // A change to an unknown number must fail and must not make a new order.
    d.nummer = "A-2";
    EXPECT_THROW(speicher->aendern(d, "bert", "2026-12-15 11:00:00"), Auftragsfehler) << "no such order";
}

TEST_P(Auftraege, ClosingIsJournalledAndEndsChanges)
{
    speicher->anlegen(daten("A-1"), "anna", "2026-12-01 08:00:00");
    // A first weighing is enough to make the order count as named by a ticket, although it books
    // no weight; closing is therefore journalled.
    schein("t1", 1000, "A-1", "Erstwägung");
    speicher->schliessen("A-1", "anna", "2026-12-20 16:00:00");
    const auto a = speicher->auftrag("A-1");
    EXPECT_EQ(a->status, "geschlossen");
    EXPECT_EQ(a->zustand(), "geschlossen");
    const auto journal = speicher->aenderungen("A-1");
    // Closing is stored as a change of the field "status", so it appears in the same list as
    // changed quantities or prices.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].feld, "status");
    EXPECT_EQ(journal[0].alt, "offen");
    EXPECT_EQ(journal[0].neu, "geschlossen");
    // A closed order can be neither closed again nor changed. The journal is read once more
    // afterwards to show that the refused calls left no entry.
    EXPECT_THROW(speicher->schliessen("A-1", "anna", "2026-12-20 16:01:00"), Auftragsfehler);
    EXPECT_THROW(speicher->aendern(daten("A-1"), "anna", "2026-12-20 16:01:00"), Auftragsfehler);
    EXPECT_EQ(speicher->aenderungen("A-1").size(), 1u);
}

// Weighed is every booked net that counts: not a voided ticket, not a close
// that lost to another gate's; a first weighing books nothing.
TEST_P(Auftraege, WeighedAndLeftCountNeitherAVoidNorALostClose)
{
    // Each ticket has a net of its own, so a wrong sum tells which ticket was counted by mistake:
    // 17340 would mean the voided one, 15340 the one that lost.
    speicher->anlegen(daten("A-1"), "anna", "2026-12-01 08:00:00");
    schein("gut", 12340, "A-1");
    schein("storniert", 5000, "A-1");
    schein("verloren", 3000, "A-1");
    schein("erst", 0, "A-1", "Erstwägung");
    // A void is a row of its own that names the ticket by station and file; the ticket row stays
    // unchanged, so the sum has to look the void up.
    ausfuehren(QStringLiteral("INSERT INTO stornos (station, datei, zeit, bediener, grund, ersatz) VALUES "
                              "('Tor 1', 'storniert', '2026-12-14 10:00:00', 'Otto', 'falsch', '')"));
    // The ticket that lost is the one in `zweit_station` and `zweit_datei`; the winner here is
    // another station's ticket.
    ausfuehren(QStringLiteral("INSERT INTO abschluss_konflikte (erst_station, erst_datei, zweit_station, zweit_datei, "
                              "sieger_station, sieger_datei, zeit) VALUES ('Tor 1', 'e', 'Tor 1', 'verloren', 'Tor 2', "
                              "'s', '2026-12-14 10:00:00')"));
    const auto a = speicher->auftrag("A-1");
    EXPECT_EQ(a->gewogen_kg, 12340);
    EXPECT_EQ(a->offen_kg(), 400000 - 12340);

    // The order's list of tickets is wider than its sum: all four appear, and `zaehlt` marks the
    // one that was added up, while `storniert` and `doppelt` give the reason for two of the
    // others.
    const auto scheine = speicher->scheine("A-1");
    ASSERT_EQ(scheine.size(), 4u);
    std::map<std::string, Auftragsschein> je_datei;
    for (const auto& s : scheine)
        je_datei[s.datei] = s;
    EXPECT_TRUE(je_datei["gut"].zaehlt);
    EXPECT_GT(je_datei["gut"].id, 0);
    EXPECT_FALSE(je_datei["storniert"].zaehlt);
    EXPECT_TRUE(je_datei["storniert"].storniert);
    EXPECT_FALSE(je_datei["verloren"].zaehlt);
    EXPECT_TRUE(je_datei["verloren"].doppelt);
    EXPECT_FALSE(je_datei["erst"].zaehlt);

    // Over its quantity: used up, left below zero.
    Auftragsdaten klein = daten("A-1");
    // The quantity may be lowered below what was already weighed. The remainder is then not cut
    // off at zero: 10000 - 12340 = -2340 kg.
    klein.menge_kg = 10000;
    speicher->aendern(klein, "anna", "2026-12-15 08:00:00");
    EXPECT_EQ(speicher->auftrag("A-1")->zustand(), "aufgebraucht");
    EXPECT_EQ(speicher->auftrag("A-1")->offen_kg(), -2340);
}

TEST_P(Auftraege, TheListSearchesFoldedAndPagesByNumber)
{
    // The numbers are padded to three digits so that their order as text is also their order by
    // count; unpadded, B-10 would come before B-2. 130 orders make one full page of 100 and one of
    // 30.
    for (int i = 0; i < 130; ++i) {
        Auftragsdaten d = daten(QString::asprintf("B-%03d", i).toStdString());
        if (i == 7) {
            d.kunde = "Schäfer GmbH";
            d.baustelle = "Brücke Süd";
        }
        speicher->anlegen(d, "anna", "2026-12-01 08:00:00");
    }
    // Closed only for the status filter at the end. The pages before it are read without a filter
    // and still hold this order, which is why they add up to 130.
    speicher->schliessen("B-008", "anna", "2026-12-01 09:00:00");
    // Pages are found by key, not by page number: an empty search starts at the smallest number,
    // and one row beyond the page is enough to set `weitere`.
    const Auftragsliste erste = speicher->auftraege({});
    ASSERT_EQ(erste.zeilen.size(), static_cast<std::size_t>(kAuftragsseite));
    EXPECT_TRUE(erste.weitere);
    EXPECT_FALSE(erste.vorige);
    EXPECT_EQ(erste.zeilen.front().nummer, "B-000");
    Auftragssuche weiter;
    // `nach` excludes its own number: the first page ends at B-099, so the second starts at B-100.
    weiter.nach = erste.zeilen.back().nummer;
    const Auftragsliste zweite = speicher->auftraege(weiter);
    ASSERT_EQ(zweite.zeilen.size(), 30u);
    EXPECT_FALSE(zweite.weitere);
    EXPECT_TRUE(zweite.vorige);
    EXPECT_EQ(zweite.zeilen.front().nummer, "B-100");
    Auftragssuche zurueck;
    // `vor` goes back the other way. The page must hold the nearest rows before B-100 and still
    // list them in ascending order, so its first row is B-000 again.
    zurueck.vor = zweite.zeilen.front().nummer;
    const Auftragsliste wieder = speicher->auftraege(zurueck);
    ASSERT_EQ(wieder.zeilen.size(), static_cast<std::size_t>(kAuftragsseite));
    EXPECT_EQ(wieder.zeilen.front().nummer, "B-000");

    // One text is looked for in customer, site and number. Upper and lower case are treated alike,
    // also for umlauts, which SQLite's built-in comparison would not do by itself.
    for (const char* text : {"SCHÄFER", "brücke süd", "b-007"}) {
        Auftragssuche s;
        s.text = text;
        const auto r = speicher->auftraege(s);
        ASSERT_EQ(r.zeilen.size(), 1u) << text;
        EXPECT_EQ(r.zeilen[0].nummer, "B-007");
    }
    // Read as an SQL pattern this text would match B-007, B-017 and eight more; taken literally it
    // matches none.
    Auftragssuche muster;
    muster.text = "B-0_7"; // "_" is a character, not a pattern
    EXPECT_TRUE(speicher->auftraege(muster).zeilen.empty());
    Auftragssuche zu;
    zu.status = "geschlossen";
    const auto geschlossen = speicher->auftraege(zu);
    ASSERT_EQ(geschlossen.zeilen.size(), 1u);
    EXPECT_EQ(geschlossen.zeilen[0].nummer, "B-008");
}

TEST_P(Auftraege, ConflictsOfOfflineBookingsAreListed)
{
    speicher->anlegen(daten("A-1"), "anna", "2026-12-01 08:00:00");
    schein("t1", 30000, "A-1");
    // The conflict is inserted by hand with its excess of 3200 kg, so the test covers only reading
    // it back, not how the excess is worked out.
    ausfuehren(QStringLiteral("INSERT INTO auftrag_konflikte (auftrag, station, datei, zeit, ueber_kg) VALUES "
                              "('A-1', 'Tor 1', 't1', '2026-12-14 12:00:00', 3200)"));
    const auto k = speicher->konflikte();
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].auftrag, "A-1");
    EXPECT_EQ(k[0].station, "Tor 1");
    EXPECT_EQ(k[0].ueber_kg, 3200);
    // The conflict row names its ticket by station and file; the list adds the id of the matching
    // ticket row.
    EXPECT_TRUE(k[0].schein_id);
}

TEST_P(Auftraege, RightsAreSetOnlyForAnExistingUser)
{
    // For an unknown name nothing is stored, and the result false tells the caller so; the call
    // does not create the user.
    EXPECT_FALSE(Buerobenutzer_rechte_setzen(ort, "anna", {kRechtAuftraege}));
    Buerobenutzer_anlegen_oder_aendern(ort, "anna", "hash");
    Buerobenutzer_anlegen_oder_aendern(ort, "bert", "hash");
    EXPECT_TRUE(speicher->rechte("anna").empty()) << "a user without rights reads as before";
    // Setting rights replaces the user's whole set: the empty list further down takes the right
    // away again. Bert's rights are read in between to show that only the named user changes.
    EXPECT_TRUE(Buerobenutzer_rechte_setzen(ort, "anna", {kRechtAuftraege}));
    EXPECT_EQ(speicher->rechte("anna"), std::vector<std::string>{kRechtAuftraege});
    EXPECT_TRUE(speicher->rechte("bert").empty());
    EXPECT_TRUE(Buerobenutzer_rechte_setzen(ort, "anna", {}));
    EXPECT_TRUE(speicher->rechte("anna").empty());
}

// The office's ticket CSV carries the order and its site in two columns
// after its own; the day totals group by the order that took the net.
TEST_P(Auftraege, CsvAndTotalsNameTheOrder)
{
    speicher->anlegen(daten("A-1"), "anna", "2026-12-01 08:00:00");
    // Unlike the fixture's tickets, these hold real ticket text, built from the same weights as
    // the columns so that both agree. The second weight is padded to seven places like the first:
    // a net of 25000 gives "  15000 kg00042".
    const auto ablegen = [&](const QString& datei, const QString& kennzeichen, qlonglong netto) {
        const std::string zweit = QStringLiteral("%1 kg00042").arg(40000 - netto, 7).toStdString();
        const QString inhalt = kennzeichen
                               + QString::fromStdString("\r\nSpedition\r\nBau\r\nKies\r\n\r\n"
                                                        + Waegezeile("14.12.2026 08:00", "  40000 kg00041", 'A') + "\r\n"
                                                        + Waegezeile("14.12.2026 09:00", zweit, 'B') + "\r\n");
        ausfuehren(QStringLiteral("INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, "
                                  "erst_zeit, erst_gewicht, erst_waage, zweit_zeit, zweit_gewicht, netto, bediener, inhalt) "
                                  "VALUES ('Tor 1', ?, ?, 'Spedition', 'Bau', 'Kies', '', '2026-12-14 08:00:00', 40000, "
                                  "'A', '2026-12-14 09:00:00', ?, ?, 'Otto', ?)"),
                   {datei, kennzeichen, 40000 - netto, netto, inhalt});
    };
    ablegen("2026.12.14 09.00.00 2 HH-A 1.txt", "HH-A 1", 25000);
    ablegen("2026.12.14 09.00.00 2 HH-B 2.txt", "HH-B 2", 10000);
    // Only the first ticket is tied to an order; the second shows what the reports print when
    // there is none.
    ausfuehren(QStringLiteral("INSERT INTO auftrag_scheine (station, datei, auftrag, art, zeit, offline) VALUES "
                              "('Tor 1', '2026.12.14 09.00.00 2 HH-A 1.txt', 'A-1', 'Buchung', '2026-12-14 09:00:00', 0)"));
    Speicherquelle q(ort, Journalkette_fortsetzen);
    const std::string csv = Ausfuhr_aus_Speicher(q, Exportart::Export, 20261214, 20261214).text;
    EXPECT_NE(csv.find("Netto kg;Auftrag;Baustelle\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("HH-A 1;Spedition;Bau;Kies;;40000;15000;25000;A-1;Neubau Hauptstraße 5\r\n"), std::string::npos)
        << csv;
    // A ticket without an order still gets both columns, left empty, so that each row has as many
    // fields as the header.
    EXPECT_NE(csv.find("HH-B 2;Spedition;Bau;Kies;;40000;30000;10000;;\r\n"), std::string::npos) << csv;

    // Nets without an order are gathered in a group of their own with an empty number. It comes
    // last, although an empty text would sort first.
    const Tagessummen t = Tagessummen_aus_Speicher(q, 20261214, 20261214);
    ASSERT_EQ(t.je_auftrag.size(), 2u);
    EXPECT_EQ(t.je_auftrag[0].auftrag, "A-1");
    EXPECT_EQ(t.je_auftrag[0].baustelle, "Neubau Hauptstraße 5");
    EXPECT_EQ(t.je_auftrag[0].anzahl, 1);
    EXPECT_EQ(t.je_auftrag[0].netto, 25000);
    EXPECT_EQ(t.je_auftrag[1].auftrag, "") << "without an order: last";
    EXPECT_EQ(t.je_auftrag[1].netto, 10000);
    // The ticket's page and its PDF name the order too.
    const auto id = [&](const char* kennzeichen) {
        // The plate is enough to find the row, since each of the two tickets has a different one.
        return zahl(QStringLiteral("SELECT id FROM wiegescheine WHERE kennzeichen = '%1'").arg(QLatin1String(kennzeichen)));
    };
    const auto mit = q.schein(id("HH-A 1"));
    ASSERT_TRUE(mit);
    EXPECT_EQ(mit->auftrag, "A-1");
    EXPECT_EQ(mit->baustelle, "Neubau Hauptstraße 5");
    const auto ohne = q.schein(id("HH-B 2"));
    ASSERT_TRUE(ohne);
    EXPECT_TRUE(ohne->auftrag.empty());
    // On the page the order number is a link to the order, and the site follows it as plain text.
    const std::string seite = Scheinseite(*mit, "14.12.2026 10:00:00", "anna", false, {0, 0});
    EXPECT_NE(seite.find("<p id=\"auftrag\">Auftrag <a href=\"/auftraege/A-1\">A-1</a> · Neubau Hauptstraße 5</p>"),
              std::string::npos)
        << seite;
    // The closing row adds both groups, including the one without an order: 25000 + 10000 = 35000
    // kg over 2 tickets.
    const std::string je = Auftragssummen_csv(t.je_auftrag);
    EXPECT_NE(je.find("A-1;Neubau Hauptstraße 5;1;25000\r\n"), std::string::npos) << je;
    EXPECT_NE(je.find("Gesamtsumme;;2;35000\r\n"), std::string::npos) << je;
}

// The legal pages read journal events of one kind (checks against the
// alibi memory, program identifications) on both engines.
TEST_P(Auftraege, EventsOfOneKindAndBeginningInJournalOrder)
{
    // The check value is a plain 'x', so these lines form no valid chain; reading events by kind
    // does not depend on one.
    const auto ereignis = [&](const QString& station, int nr, const QString& zeit, const QString& art, const QString& text) {
        ausfuehren(QStringLiteral("INSERT INTO ereignisse (station, nr, zeit, bediener, art, text, pruefwert) "
                                  "VALUES (?, ?, ?, 'Otto', ?, ?, 'x')"),
                   {station, nr, zeit, art, text});
    };
    // Tor 2 is inserted first, yet must come last in the result, so the test would notice rows
    // returned in the order they were stored.
    ereignis("Tor 2", 7, "2026-12-14 10:00:00", "Eichprüfung", "Wiegeschein \"b.txt\": stimmt überein");
    ereignis("Tor 1", 3, "2026-12-14 09:00:00", "Eichprüfung", "Wiegeschein \"a.txt\": weicht ab");
    ereignis("Tor 1", 4, "2026-12-14 09:30:00", "Eichprüfung", "Zeitraum 14.12.2026 bis 14.12.2026: 2 geprüft");
    ereignis("Tor 1", 5, "2026-12-14 09:40:00", "Programmkennung", "abc");
    Speicherquelle q(ort, Journalkette_fortsetzen);
    const auto alle = q.ereignisse_der_art("Eichprüfung");
    ASSERT_EQ(alle.size(), 3u);
    EXPECT_EQ(alle[0].station, "Tor 1");
    EXPECT_EQ(alle[0].nr, 3);
    EXPECT_EQ(alle[2].station, "Tor 2");
    // The second argument keeps only events whose text begins with it; the entry about a whole
    // period has the same kind but begins with "Zeitraum" and drops out.
    const auto scheine = q.ereignisse_der_art("Eichprüfung", "Wiegeschein");
    ASSERT_EQ(scheine.size(), 2u);
    EXPECT_EQ(scheine[0].text, "Wiegeschein \"a.txt\": weicht ab");
    EXPECT_EQ(q.ereignisse_der_art("Programmkennung").size(), 1u);
}

// Gives the runs readable names in place of 0 and 1. Both are registered in any case; the
// PostgreSQL one skips itself when no server is configured.
INSTANTIATE_TEST_SUITE_P(Engines, Auftraege, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

} // namespace
