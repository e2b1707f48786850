#include "store/zentrale_db.h"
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
    }
}

TEST(ZentraleDbFehler, SqliteDateiInFehlendemOrdnerWirdGemeldet)
{
    TempDir ordner;
    Zentrale_Ort ort;
    ort.sqlite_datei = ordner / "fehlt/Zentrale.sqlite";
    EXPECT_THROW(Zentrale_oeffnen(ort, QStringLiteral("fehlt")), ZentraleFehler);
}
