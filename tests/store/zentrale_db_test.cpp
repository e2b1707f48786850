#include "store/zentrale_db.h"
#include "store/zentrale_lieferer.h"
#include "pg_test_ort.h"
#include "../temp_dir.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Each test case runs against SQLite and, when there is one, PostgreSQL.
class ZentraleDb : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            PG_ODER_UEBERSPRINGEN(url);
            ort.postgres = true;
            ort.url = test_pg_schema(url, "db");
        } else {
            ort.sqlite_datei = ordner / "Zentrale.sqlite";
        }
    }
    void TearDown() override { Zentrale_schliessen(QStringLiteral("test")); }

    QSqlDatabase oeffnen()
    {
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("test"));
        Zentrale_schema_anlegen(db);
        return db;
    }

    TempDir ordner;
    Zentrale_Ort ort;
};

long long zahl(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q.value(0).toLongLong();
}

bool schein_einfuegen(QSqlDatabase& db, const QString& station, const QString& datei, const QString& kennzeichen,
                      const QString& erst_zeit, const QVariant& zweit_zeit)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO wiegescheine (station, datei, kennzeichen, erst_zeit, erst_gewicht, "
                             "zweit_zeit, inhalt) VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"));
    for (const QVariant& v : {QVariant(station), QVariant(datei), QVariant(kennzeichen), QVariant(erst_zeit),
                              QVariant(12340), zweit_zeit, QVariant(QStringLiteral("x"))})
        q.addBindValue(v);
    const bool ok = q.exec();
    EXPECT_TRUE(ok) << q.lastError().text().toStdString();
    return q.numRowsAffected() == 1;
}

} // namespace

TEST_P(ZentraleDb, SchemaEntstehtEinmalUndDoppeltesBleibtDraussen)
{
    QSqlDatabase db = oeffnen();
    Zentrale_schema_anlegen(db);  // a second time changes nothing
    EXPECT_TRUE(schein_einfuegen(db, "Tor 1", "a.txt", "AB-C 1", "2026-12-14 13:05:00", QVariant()));
    EXPECT_FALSE(schein_einfuegen(db, "Tor 1", "a.txt", "AB-C 1", "2026-12-14 13:05:00", QVariant()));
    EXPECT_TRUE(schein_einfuegen(db, "Tor 2", "a.txt", "AB-C 1", "2026-12-14 13:05:00", QVariant()));
    EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), 2);

    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO ereignisse (station, nr, zeit, bediener, art, text, pruefwert) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"));
    for (int mal = 0; mal < 2; ++mal) {
        for (const QVariant& v : {QVariant(QStringLiteral("Tor 1")), QVariant(1), QVariant(QStringLiteral("2026-12-14 13:05:00")),
                                  QVariant(QStringLiteral("Müller")), QVariant(QStringLiteral("Start")), QVariant(QString()),
                                  QVariant(QStringLiteral("ab"))})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    EXPECT_EQ(zahl(db, QStringLiteral("SELECT COUNT(*) FROM ereignisse")), 1);
    QSqlQuery name(db);
    ASSERT_TRUE(name.exec(QStringLiteral("SELECT bediener FROM ereignisse")) && name.next());
    EXPECT_EQ(name.value(0).toString(), QStringLiteral("Müller"));
}

TEST_P(ZentraleDb, EinSpeicherVonFrueherBekommtDenZeitpunktIndex)
{
    QSqlDatabase db = oeffnen();
    const QString da = GetParam() ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'wiegescheine_zeitpunkt' "
                                                   "AND schemaname = current_schema()")
                                  : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'wiegescheine_zeitpunkt'");
    EXPECT_EQ(zahl(db, da), 1);
    // A store of a program from before the index and the version table.
    ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("DROP INDEX wiegescheine_zeitpunkt")));
    ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("DROP TABLE schema_version")));
    EXPECT_EQ(zahl(db, da), 0);
    Zentrale_schema_anlegen(db);
    EXPECT_EQ(zahl(db, da), 1);
}

TEST_P(ZentraleDb, HoflisteZeigtNurFahrzeugeOhneZweitwiegung)
{
    QSqlDatabase db = oeffnen();
    schein_einfuegen(db, "Tor 1", "2026.12.14 13-05 (1) AB-C 1.txt", "AB-C 1", "2026-12-14 13:05:00", QVariant());
    schein_einfuegen(db, "Tor 1", "2026.12.14 13-40 (2) AB-C 1.txt", "AB-C 1", "2026-12-14 13:05:00",
                     QVariant(QStringLiteral("2026-12-14 13:40:00")));
    schein_einfuegen(db, "Tor 1", "2026.12.14 14-00 (1) XY-Z 9.txt", "XY-Z 9", "2026-12-14 14:00:00", QVariant());
    // The same plate at another gate is another visit.
    schein_einfuegen(db, "Tor 2", "2026.12.14 13-05 (1) AB-C 1.txt", "AB-C 1", "2026-12-14 13:05:00", QVariant());

    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT station, kennzeichen FROM hofliste ORDER BY station, kennzeichen")));
    QStringList drin;
    while (q.next())
        drin << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    EXPECT_EQ(drin, (QStringList{QStringLiteral("Tor 1/XY-Z 9"), QStringLiteral("Tor 2/AB-C 1")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ZentraleDb, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

TEST(ZentraleDbFehler, FalschesPasswortGibtKlarenGrundOhnePasswort)
{
    PG_ODER_UEBERSPRINGEN(url);
    const auto at = url.find('@');
    const auto doppelpunkt = url.find(':', url.find("://") + 3);
    ASSERT_NE(at, std::string::npos);
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = url.substr(0, doppelpunkt + 1) + "falschesGeheimnis" + url.substr(at);
    try {
        Zentrale_oeffnen(ort, QStringLiteral("falsch"));
        FAIL() << "Verbindung mit falschem Passwort";
    } catch (const ZentraleFehler& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.find("falschesGeheimnis"), std::string::npos) << text;
        EXPECT_NE(text.find("password authentication failed"), std::string::npos) << text;
        EXPECT_EQ(e.art(), ZentraleFehler::Art::nicht_erreichbar);
        EXPECT_EQ(e.kurz(), "Anmeldung abgelehnt");
    }
}

TEST(ZentraleDbFehler, SqliteDateiInFehlendemOrdnerWirdGemeldet)
{
    TempDir ordner;
    Zentrale_Ort ort;
    ort.sqlite_datei = ordner / "fehlt/Zentrale.sqlite";
    EXPECT_THROW(Zentrale_oeffnen(ort, QStringLiteral("fehlt")), ZentraleFehler);
}

// What a driver's error means, in a few German words, from its type, code and text.
TEST(ZentraleDbFehler, KurzerGrundJeFehlerDesTreibers)
{
    using A = ZentraleFehler::Art;
    const struct {
        bool verbindung;
        const char* code;
        const char* text;
        A art;
        const char* kurz;
    } faelle[] = {
        {true, "", "connection to server at \"127.0.0.1\", port 55434 failed: Connection refused\n\tIs the server "
                   "running on that host and accepting TCP/IP connections?\nQPSQL: Unable to connect",
         A::nicht_erreichbar, "Verbindung abgelehnt"},
        {true, "", "timeout expired QPSQL: Unable to connect", A::nicht_erreichbar, "Zeitüberschreitung"},
        {true, "", "connection to server at \"10.0.0.9\", port 5432 failed: FATAL:  password authentication failed "
                   "for user \"waage_tor\"", A::nicht_erreichbar, "Anmeldung abgelehnt"},
        {true, "", "connection to server at \"10.0.0.9\", port 5432 failed: FATAL:  no pg_hba.conf entry for host",
         A::nicht_erreichbar, "Anmeldung abgelehnt"},
        {true, "", "could not translate host name \"zentrale.invalid\" to address: Name or service not known",
         A::nicht_erreichbar, "Name unbekannt"},
        {true, "", "could not translate host name \"zentrale\" to address: Temporary failure in name resolution",
         A::nicht_erreichbar, "Name unbekannt"},
        {true, "", "FATAL:  database \"waage\" does not exist", A::nicht_erreichbar, "Datenbank unbekannt"},
        {true, "", "FATAL:  role \"waage_tor\" does not exist", A::nicht_erreichbar, "Anmeldung abgelehnt"},
        {true, "", "could not connect: No route to host", A::nicht_erreichbar, "Netz nicht erreichbar"},
        {true, "", "etwas ganz Neues", A::nicht_erreichbar, ""},
        {false, "", "server closed the connection unexpectedly This probably means the server terminated abnormally",
         A::nicht_erreichbar, "Verbindung abgebrochen"},
        {false, "57P01", "terminating connection due to administrator command", A::nicht_erreichbar,
         "Verbindung abgebrochen"},
        {false, "40001", "could not serialize access due to concurrent update", A::fehler, "Serialisierungskonflikt"},
        {false, "40P01", "deadlock detected", A::fehler, "Verklemmung"},
        {false, "55P03", "canceling statement due to lock timeout", A::fehler, "Sperre nicht frei"},
        {false, "57014", "canceling statement due to statement timeout", A::fehler, "Zeitüberschreitung der Anweisung"},
        {false, "23505", "duplicate key value violates unique constraint \"ereignisse_station_nr_key\"", A::fehler,
         "Eindeutigkeit verletzt"},
        {false, "23502", "null value in column violates not-null constraint", A::fehler, "Bedingung verletzt"},
        {false, "42501", "permission denied for schema public", A::fehler, "Recht fehlt"},
        {false, "25006", "cannot execute INSERT in a read-only transaction", A::fehler, "nur lesbar"},
        {false, "42P07", "relation \"wiegescheine\" already exists", A::fehler, "Tabelle besteht schon"},
        {false, "XX000", "internal error", A::fehler, ""},
        {false, "5", "database is locked Unable to fetch row", A::fehler, "Datenbank gesperrt"},
        {true, "14", "unable to open database file Error opening database", A::nicht_erreichbar,
         "Datei nicht zu öffnen"},
        {false, "26", "file is not a database Unable to execute statement", A::fehler, ""},
    };
    for (const auto& f : faelle) {
        const Zentralegrund g =
            Zentralegrund_bestimmen(f.verbindung, QString::fromLatin1(f.code), QString::fromUtf8(f.text));
        EXPECT_EQ(g.art, f.art) << f.text;
        EXPECT_EQ(g.kurz, f.kurz) << f.text;
    }
}

// A real refusal and a real name that resolves nowhere, through the opening
// of the store, and the status line the window shows of them: short, German,
// whole; the driver's words stay in the error for the tooltip and the journal.
TEST(ZentraleDbFehler, NichtErreichbarMitDeutschemGrund)
{
    const struct {
        const char* url;
        const char* kurz;
    } faelle[] = {
        {"postgresql://tor:geheim@127.0.0.1:1/waage", "Verbindung abgelehnt"},
        {"postgresql://tor:geheim@zentrale.invalid/waage", "Name unbekannt"},
    };
    for (const auto& f : faelle) {
        Zentrale_Ort ort;
        ort.postgres = true;
        ort.url = f.url;
        try {
            Zentrale_oeffnen(ort, QStringLiteral("nicht_erreichbar"));
            FAIL() << f.url;
        } catch (const ZentraleFehler& e) {
            EXPECT_EQ(e.art(), ZentraleFehler::Art::nicht_erreichbar) << e.what();
            EXPECT_EQ(e.kurz(), f.kurz) << e.what();
            EXPECT_EQ(std::string(e.what()).find("geheim"), std::string::npos) << e.what();
            EXPECT_EQ(Zentrale_status_fehler(e, false, 0).toStdString(),
                      std::string("Zentrale: nicht erreichbar (") + f.kurz + ")");
        }
    }
    // A store that answered and refused: how many lines wait, and why.
    const ZentraleFehler abgelehnt("Schreiben in \"ereignisse\" abgelehnt: …", ZentraleFehler::Art::fehler,
                                   "Recht fehlt");
    EXPECT_EQ(Zentrale_status_fehler(abgelehnt, true, 3), QStringLiteral("Zentrale: 3 offen (Recht fehlt)"));
    EXPECT_EQ(Zentrale_status_fehler(abgelehnt, false, 3), QStringLiteral("Zentrale: nicht erreichbar"));
}
