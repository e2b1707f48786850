#include "store/zentrale_ort.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(ZentraleOrt, LeereAngabeIstDieSqliteDateiImArbeitsordner)
{
    const Zentrale_Ort ort = Zentrale_Ort_bestimmen("", "/srv/waage");
    EXPECT_FALSE(ort.postgres);
    EXPECT_EQ(ort.sqlite_datei, std::filesystem::path("/srv/waage/Daten/Zentrale.sqlite"));
}

TEST(ZentraleOrt, PostgresAdressenWerdenAngenommenAndereAbgelehnt)
{
    for (const char* url : {"postgresql://h/db", "postgres://u@h:5432/db", "postgresql:///db?host=/run/postgresql"}) {
        const Zentrale_Ort ort = Zentrale_Ort_bestimmen(url, "/x");
        EXPECT_TRUE(ort.postgres) << url;
        EXPECT_EQ(ort.url, url);
    }
    for (const char* url : {"mysql://u:geheim@h/db", "Zentrale.sqlite", "postgresql://u:geheim@h:port/db",
                            "postgresql://u:ge%zzheim@h/db"}) {
        try {
            Zentrale_Ort_bestimmen(url, "/x");
            ADD_FAILURE() << url << " wurde angenommen";
        } catch (const std::invalid_argument& e) {
            // The refusal names the place, never the password.
            EXPECT_EQ(std::string(e.what()).find("geheim"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Zentrale"), std::string::npos) << e.what();
        }
    }
}

TEST(ZentraleOrt, PasswortWirdInJederFormVerdeckt)
{
    const struct {
        const char* url;
        const char* erwartet;
    } faelle[] = {
        {"postgresql://waage:geheim@db.hof:5432/waage", "postgresql://waage:***@db.hof:5432/waage"},
        {"postgresql://waage:ge@heim@db/waage", "postgresql://waage:***@db/waage"},
        {"postgresql://waage@db/waage?password=geheim&sslmode=require",
         "postgresql://waage@db/waage?password=***&sslmode=require"},
        {"postgresql://db/waage?sslmode=require&password=geheim", "postgresql://db/waage?sslmode=require&password=***"},
        {"postgresql://waage@db/waage", "postgresql://waage@db/waage"},
        {"host=db password=geheim dbname=w", "host=db password=*** dbname=w"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Url_ohne_Passwort(f.url), f.erwartet) << f.url;
}

TEST(ZentraleOrt, UrlWirdInIhreTeileZerlegt)
{
    const Pg_Verbindung v =
        Pg_Url_zerlegen("postgresql://wa%40ge:p%3Aw@[::1]:6543/hof%20db?sslmode=require&connect_timeout=3");
    EXPECT_EQ(v.benutzer, "wa@ge");
    EXPECT_EQ(v.passwort, "p:w");
    EXPECT_EQ(v.host, "::1");
    EXPECT_EQ(v.port, "6543");
    EXPECT_EQ(v.datenbank, "hof db");
    ASSERT_EQ(v.parameter.size(), 2u);
    EXPECT_EQ(v.parameter[0], (std::pair<std::string, std::string>{"sslmode", "require"}));
    EXPECT_EQ(v.parameter[1], (std::pair<std::string, std::string>{"connect_timeout", "3"}));

    const Pg_Verbindung s = Pg_Url_zerlegen("postgres:///waage?host=/run/postgresql&user=tor");
    EXPECT_EQ(s.host, "/run/postgresql");
    EXPECT_EQ(s.benutzer, "tor");
    EXPECT_EQ(s.datenbank, "waage");
    EXPECT_TRUE(s.passwort.empty());

    // A parameter name that could smuggle text into the connection string.
    EXPECT_THROW(Pg_Url_zerlegen("postgresql://h/db?x%20y=1"), std::invalid_argument);
    EXPECT_THROW(Pg_Url_zerlegen("postgresql://h/db?sslmode"), std::invalid_argument);
    // A broken escape, or a NUL that would cut the value where libpq reads it.
    for (const char* url : {"postgresql://tor:pw%2@h/db", "postgresql://tor:pw%zz@h/db", "postgresql://tor:p%00w@h/db"})
        EXPECT_THROW(Pg_Url_zerlegen(url), std::invalid_argument) << url;
}

TEST(ZentraleOrt, StationAusAngabeUmgebungOderRechnername)
{
    EXPECT_EQ(Station_bestimmen("Tor 2"), "Tor 2");
    ::setenv("WAAGE_STATION", "Tor 3", 1);
    EXPECT_EQ(Station_bestimmen(""), "Tor 3");
    ::unsetenv("WAAGE_STATION");
    EXPECT_FALSE(Station_bestimmen("").empty());
}
