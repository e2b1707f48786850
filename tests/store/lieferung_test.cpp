#include "store/zentrale_lieferung.h"
#include "pg_test_ort.h"
#include "tor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class Lieferung : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            PG_ODER_UEBERSPRINGEN(url);
            ort.postgres = true;
            ort.url = test_pg_schema(url, "lief");
        } else {
            ort.sqlite_datei = lager / "Zentrale.sqlite";
        }
    }
    void TearDown() override { Zentrale_schliessen(QStringLiteral("blick")); }

    // A separate connection, as the office would look at the store.
    QSqlDatabase blick()
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("blick"), false);
        if (!db.isValid() || !db.isOpen())
            db = Zentrale_oeffnen(ort, QStringLiteral("blick"));
        return db;
    }
    long long zahl(const QString& sql)
    {
        QSqlDatabase db = blick();
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            return -1;
        }
        return q.value(0).toLongLong();
    }

    TempDir lager;
    Zentrale_Ort ort;
};

} // namespace

TEST_P(Lieferung, ErstUndZweitwiegungKommenMitBedienerUndBetriebsartAn)
{
    Tor tor;
    tor.ereignis(ereignis::Anmeldung);
    const std::string erst = tor.erstwiegung("AB-C 1", 5, 12340, true);
    const std::string zweit = tor.zweitwiegung("AB-C 1", 5, 12340, 4300, true);
    tor.erstwiegung("XY-Z 9", 7, 8000, false);
    {
        Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
        EXPECT_EQ(l.journal_liefern(), 4);
        EXPECT_EQ(l.offen(), 0);
        EXPECT_EQ(l.journal_liefern(), 0);  // nothing new, nothing twice
    }
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM ereignisse")), 4);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), 3);

    QSqlDatabase db = blick();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT kennzeichen, halter, erst_gewicht, erst_waage, zweit_gewicht, zweit_waage, "
                             "zweit_nummer, netto, bediener, betriebsart, inhalt, station FROM wiegescheine WHERE datei = ?"));
    q.addBindValue(QString::fromStdString(zweit));
    ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("AB-C 1"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Spedition Groß"));  // UTF-8 in the store
    EXPECT_EQ(q.value(2).toLongLong(), 12340);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("A"));
    EXPECT_EQ(q.value(4).toLongLong(), 4300);
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("B"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("00042"));
    EXPECT_EQ(q.value(7).toLongLong(), 8040);
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("Müller"));
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("live"));
    const std::string datei = datei_lesen(tor.ordner / pfad::Wiegescheine / zweit);
    EXPECT_EQ(q.value(10).toString().toStdString(), cp1252_nach_utf8(datei));
    EXPECT_NE(q.value(10).toString().indexOf(QStringLiteral("\r\n")), -1);
    EXPECT_EQ(q.value(11).toString(), QStringLiteral("Tor 1"));

    QSqlQuery art(db);
    ASSERT_TRUE(art.exec(QStringLiteral("SELECT betriebsart, zweit_zeit FROM wiegescheine WHERE kennzeichen = 'XY-Z 9'")) && art.next());
    EXPECT_EQ(art.value(0).toString(), QStringLiteral("simuliert"));
    EXPECT_TRUE(art.value(1).isNull());
    // Only the vehicle without its second weighing is inside.
    QSqlQuery hof(db);
    ASSERT_TRUE(hof.exec(QStringLiteral("SELECT kennzeichen FROM hofliste")));
    ASSERT_TRUE(hof.next());
    EXPECT_EQ(hof.value(0).toString(), QStringLiteral("XY-Z 9"));
    EXPECT_FALSE(hof.next());
    (void)erst;
}

TEST_P(Lieferung, DerSpeicherSagtWasGeliefertIstAuchNachNeustart)
{
    Tor tor;
    for (int i = 0; i < 3; ++i)
        tor.erstwiegung("K " + std::to_string(i), i, 1000 + i);
    {
        Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
        // Only what the journal writer confirmed goes out.
        EXPECT_EQ(l.journal_liefern(2), 2);
        EXPECT_EQ(l.offen(), 1);
    }
    for (int i = 3; i < 5; ++i)
        tor.erstwiegung("K " + std::to_string(i), i, 1000 + i);
    // A second gate with its own numbers does not disturb the first.
    Tor tor2("Tor 2");
    tor2.erstwiegung("K 0", 0, 1000);
    Zentrale_Lieferung l2(ort, tor2.ordner.pfad(), tor2.station, QStringLiteral("tor2"));
    EXPECT_EQ(l2.journal_liefern(), 1);

    Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));  // a new start
    EXPECT_EQ(l.journal_liefern(), 3);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM ereignisse WHERE station = 'Tor 1'")), 5);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(DISTINCT nr) FROM ereignisse WHERE station = 'Tor 1'")), 5);
    EXPECT_EQ(zahl(QStringLiteral("SELECT MAX(nr) FROM ereignisse WHERE station = 'Tor 1'")), 5);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), 6);
}

TEST_P(Lieferung, AbgleichBringtScheineOhneJournalUndNieDoppelt)
{
    Tor tor;
    tor.erstwiegung("AB-C 1", 1, 5000);
    // History from before the journal, and a file that is no ticket.
    zeilen_schreiben(tor.ordner / pfad::Wiegescheine / "2025.01.02 07-00 (1) ALT 1.txt",
                     {"ALT 1", "", "", "", "", Tor::erste_zeile("02.01.2025 07:00", 900)});
    zeilen_schreiben(tor.ordner / pfad::Wiegescheine / "kaputt.txt", {"nur eine Zeile"});
    zeilen_schreiben(tor.ordner / pfad::Wiegescheine / "notiz.doc", {"keine Textdatei"});
    Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
    EXPECT_EQ(l.scheine_abgleichen(), 3);
    EXPECT_EQ(l.journal_liefern(), 1);  // its ticket is there already and stays once
    EXPECT_EQ(l.scheine_abgleichen(), 0);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), 3);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine WHERE kennzeichen IS NULL AND inhalt <> ''")), 1);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine WHERE bediener IS NOT NULL")), 1);
}

TEST_P(Lieferung, NachgetrageneWaegungBringtIhrenScheinOhneAbgleich)
{
    Tor tor;
    const std::string stempel = Waegestempel_bilden(14, 12, 2026, 9, 30);
    const std::string nach = tor.ablegen(stempel, '1', "NA-CH 1", {"NA-CH 1", "", "", "", "", Tor::erste_zeile(stempel, 7000)},
                                         ereignis::Nachgetragen, 7000, true);
    tor.ereignis(ereignis::Verworfen, "Erstwiegung von \"WE-G 2\" vom 14.12.2026 09:31");
    Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
    EXPECT_EQ(l.journal_liefern(), 2);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), 1);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine WHERE kennzeichen = 'NA-CH 1' "
                                  "AND erst_gewicht = 7000 AND betriebsart = 'live' AND bediener IS NOT NULL")), 1);
    EXPECT_EQ(l.scheine_abgleichen(), 0) << "nothing left for --abgleich";
    (void)nach;
}

TEST_P(Lieferung, StornoKommtMitSeinemErsatzGenauEinmalAn)
{
    Tor tor;
    const std::string erst = tor.erstwiegung("AB-C 1", 5, 12340);
    const std::string alt = utf8_nach_cp1252(erst);
    const std::string neu = utf8_nach_cp1252(erst.substr(0, erst.size() - 4) + "_2.txt");
    zeilen_schreiben(tor.ordner / pfad::Wiegescheine / std::filesystem::u8path(cp1252_nach_utf8(neu)),
                     zeilen_lesen(tor.ordner / pfad::Wiegescheine / std::filesystem::u8path(erst)));
    tor.ereignis(ereignis::Storno, Stornoereignis_text(alt, neu, "2026-12-14 15:30:00", "Kunde \"X\" falsch"));
    tor.ereignis(ereignis::Storno, "kein Storno");  // delivered as an event, no void
    {
        Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
        EXPECT_EQ(l.journal_liefern(), 3);
        EXPECT_EQ(l.journal_liefern(), 0);
    }
    {
        Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));  // a new start
        EXPECT_EQ(l.journal_liefern(), 0);
    }
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM stornos")), 1);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), 2);
    QSqlDatabase db = blick();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT station, datei, zeit, bediener, grund, ersatz FROM stornos")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Tor 1"));
    EXPECT_EQ(q.value(1).toString().toStdString(), erst);
    EXPECT_EQ(q.value(2).toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')), QStringLiteral("2026-12-14 15:30:00"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("Müller"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("Kunde \"X\" falsch"));
    EXPECT_EQ(q.value(5).toString().toStdString(), cp1252_nach_utf8(neu));
}

TEST_P(Lieferung, TexteKommenUnveraendertAnAuchUeberEineAnweisungHinaus)
{
    // Characters that quote, escape or separate in SQL or in array literals.
    const std::vector<std::string> texte = {"A \"B\" C", "x\\y\\", "{1,2}", "NULL", "O'Brien; DROP TABLE x",
                                            "  Rand  ", utf8_nach_cp1252("Bäckerei Weiß & Söhne")};
    Tor tor;
    const fs::path ordner = tor.ordner / pfad::Wiegescheine;
    for (std::size_t i = 0; i < texte.size(); ++i)
        zeilen_schreiben(ordner / ("2025.01.02 07-0" + std::to_string(i) + " (1) T " + std::to_string(i) + ".txt"),
                         {"T " + std::to_string(i), texte[i], texte[(i + 1) % texte.size()], texte[(i + 2) % texte.size()],
                          texte[(i + 3) % texte.size()],
                          Tor::erste_zeile("02.01.2025 07:0" + std::to_string(i), 900 + static_cast<long long>(i))});
    // Enough plain tickets that one batch takes more than one statement.
    const int mehr = Zentrale_Lieferung::kZeilenJeAnweisungPg + 1;
    for (int i = 0; i < mehr; ++i) {
        std::ofstream aus(ordner / ("2024.03.04 05-06 (1) M " + std::to_string(i) + ".txt"), std::ios::binary);
        aus << "M " << i << "\r\n\r\n\r\n\r\n\r\n" << Tor::erste_zeile("04.03.2024 05:06", i) << "\r\n";
    }
    Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
    EXPECT_EQ(l.scheine_abgleichen(), static_cast<long long>(texte.size()) + mehr);
    EXPECT_EQ(zahl(QStringLiteral("SELECT SUM(erst_gewicht) FROM wiegescheine WHERE kennzeichen LIKE 'M %'")),
              static_cast<long long>(mehr) * (mehr - 1) / 2);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM wiegescheine WHERE zusatz IS NULL")), mehr);

    QSqlDatabase db = blick();
    for (std::size_t i = 0; i < texte.size(); ++i) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT halter, kunde, material, zusatz, inhalt FROM wiegescheine WHERE kennzeichen = ?"));
        q.addBindValue(QStringLiteral("T %1").arg(i));
        ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(q.value(f).toString().toStdString(), cp1252_nach_utf8(texte[(i + static_cast<std::size_t>(f)) % texte.size()]))
                << "Zeile " << i << ", Feld " << f;
        EXPECT_NE(q.value(4).toString().indexOf(QString::fromStdString(cp1252_nach_utf8(texte[i]))), -1);
    }
    EXPECT_EQ(l.scheine_abgleichen(), 0);
}

TEST_P(Lieferung, BilderKommenInIhreTabelleUndGehenNachIhrenTagen)
{
    Tor tor;
    const std::string schein = tor.erstwiegung("AB-C 1", 5, 12340, true);
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + std::string(3000, '\x7F') + "\xFF\xD9";
    std::string bild = schein;
    bild.replace(bild.size() - 4, 4, ".jpg");
    bytes_schreiben(tor.ordner / pfad::Wiegescheine / fs::u8path(bild), jpeg);
    tor.ereignis(ereignis::Bild, Bildereignis_text(utf8_nach_cp1252(bild), Sha256_hex(jpeg)));
    // A picture changed after its line, and one that is gone, are not delivered.
    const std::string zweit = tor.erstwiegung("XY-Z 9", 7, 8000);
    std::string falsch = zweit;
    falsch.replace(falsch.size() - 4, 4, ".jpg");
    bytes_schreiben(tor.ordner / pfad::Wiegescheine / fs::u8path(falsch), jpeg + "x");
    tor.ereignis(ereignis::Bild, Bildereignis_text(utf8_nach_cp1252(falsch), Sha256_hex(jpeg)));
    tor.ereignis(ereignis::Bild, Bildereignis_text("weg.jpg", Sha256_hex(jpeg)));
    tor.ereignis(ereignis::Bild, utf8_nach_cp1252(zweit) + ": kein Bild (keine Antwort)");
    {
        Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
        EXPECT_EQ(l.journal_liefern(), 6);
        EXPECT_EQ(l.journal_liefern(), 0);
    }
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM bilder")), 1);
    QSqlDatabase db = blick();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT station, datei, schein, sha256, jpeg, zeit FROM bilder")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Tor 1"));
    EXPECT_EQ(q.value(1).toString().toStdString(), bild);
    EXPECT_EQ(q.value(2).toString().toStdString(), schein);
    EXPECT_EQ(q.value(3).toString().toStdString(), Sha256_hex(jpeg));
    const QByteArray gespeichert = q.value(4).toByteArray();
    EXPECT_EQ(std::string(gespeichert.constData(), gespeichert.size()), jpeg) << "the bytes unchanged";
    EXPECT_TRUE(q.value(5).toString().startsWith(QStringLiteral("2026-12-14"))) << q.value(5).toString().toStdString();
    q.finish(); // no snapshot held over the deliveries below

    // The gate deletes its old pictures: the store follows, for that gate only.
    Tor anderes("Tor 2");
    const std::string s2 = anderes.erstwiegung("K 2", 1, 5000);
    std::string b2 = s2;
    b2.replace(b2.size() - 4, 4, ".jpg");
    bytes_schreiben(anderes.ordner / pfad::Wiegescheine / fs::u8path(b2), jpeg);
    anderes.ereignis(ereignis::Bild, Bildereignis_text(utf8_nach_cp1252(b2), Sha256_hex(jpeg)));
    {
        Zentrale_Lieferung l(ort, anderes.ordner.pfad(), anderes.station, QStringLiteral("tor2"));
        EXPECT_EQ(l.journal_liefern(), 2);
    }
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM bilder")), 2);
    tor.journal.schreiben("2027-03-20 08:00:00", tor.bediener, ereignis::Bilder_geloescht, Bilder_geloescht_text(1, 90));
    {
        Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
        EXPECT_EQ(l.journal_liefern(), 1);
    }
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM bilder WHERE station = 'Tor 1'")), 0);
    EXPECT_EQ(zahl(QStringLiteral("SELECT COUNT(*) FROM bilder WHERE station = 'Tor 2'")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, Lieferung, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

TEST(LieferungFehler, SpeicherDerNichtSchreibenLaesstMeldetKlarUndVerliertNichts)
{
    PG_ODER_UEBERSPRINGEN(url);
    const char* nur_lesen = std::getenv("WAAGE_TEST_PG_NUR_LESEN");
    if (!nur_lesen)
        GTEST_SKIP() << "WAAGE_TEST_PG_NUR_LESEN ist nicht gesetzt";
    // The tables belong to the test role; the gate's role may select and insert,
    // but its transactions are read-only.
    const std::string schema_url = test_pg_schema(url, "nurlesen");
    const std::string schema = schema_url.substr(schema_url.rfind("%3D") + 3);
    Zentrale_Ort eigner;
    eigner.postgres = true;
    eigner.url = schema_url;
    {
        QSqlDatabase db = Zentrale_oeffnen(eigner, QStringLiteral("eigner"));
        Zentrale_schema_anlegen(db);
        QSqlQuery q(db);
        for (const std::string& sql : {"GRANT USAGE ON SCHEMA " + schema + " TO waage_test_lesen",
                                       "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA " + schema + " TO waage_test_lesen",
                                       "GRANT USAGE ON ALL SEQUENCES IN SCHEMA " + schema + " TO waage_test_lesen"})
            ASSERT_TRUE(q.exec(QString::fromStdString(sql))) << q.lastError().text().toStdString();
    }
    Zentrale_schliessen(QStringLiteral("eigner"));

    Tor tor;
    tor.erstwiegung("AB-C 1", 1, 5000);
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = url_mit_suchpfad(nur_lesen, schema);
    Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
    try {
        l.journal_liefern();
        FAIL() << "ein Speicher, der nur liest, hat angenommen";
    } catch (const ZentraleFehler& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("waage_test_lesen@"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(l.erreichbar());
    EXPECT_EQ(l.offen(), 1);
    // Once the store takes writes, the same line arrives.
    Zentrale_Lieferung richtig(eigner, tor.ordner.pfad(), tor.station, QStringLiteral("tor_eigner"));
    EXPECT_EQ(richtig.journal_liefern(), 1);
}

TEST(LieferungFehler, UnerreichbarerSpeicherWirdGemeldetUndLaesstDasJournalStehen)
{
    Tor tor;
    tor.erstwiegung("AB-C 1", 1, 5000);
    const std::string vorher = datei_lesen(tor.ordner / kJournalDatei);
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = "postgresql://tor:geheim@127.0.0.1:1/waage";  // nobody listens on port 1
    Zentrale_Lieferung l(ort, tor.ordner.pfad(), tor.station, QStringLiteral("tor"));
    try {
        l.journal_liefern();
        FAIL() << "Lieferung ohne Server";
    } catch (const ZentraleFehler& e) {
        EXPECT_EQ(std::string(e.what()).find("geheim"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Zentrale"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(l.erreichbar());
    EXPECT_EQ(datei_lesen(tor.ordner / kJournalDatei), vorher);
}
