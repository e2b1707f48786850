#include "store/zentrale_lieferer.h"
#include "store/zentrale_db.h"
#include "tor.h"

#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

long long scheine(const Zentrale_Ort& ort)
{
    long long n = -1;
    {
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("zaehlen"));
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")) && q.next())
            n = q.value(0).toLongLong();
    }
    Zentrale_schliessen(QStringLiteral("zaehlen"));
    return n;
}

// A server that takes connections into its backlog and never answers.
struct Stummer_Server {
    Stummer_Server()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        socklen_t l = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
        port = ntohs(a.sin_port);
    }
    ~Stummer_Server() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

} // namespace

TEST(Lieferer, LiefertImHintergrundUndMeldetVerbunden)
{
    Tor tor;
    tor.erstwiegung("AB-C 1", 1, 5000);
    Zentrale_Ort ort;
    ort.sqlite_datei = tor.ordner / "Daten/Zentrale.sqlite";
    Zentrale_Anbindung anbindung(ort, tor.ordner.pfad(), tor.station, tor.journal.letzte_nr());
    QStringList gehoert;
    QObject::connect(&anbindung, &Zentrale_Anbindung::status, [&](const QString& t) { gehoert << t; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return anbindung.statustext() == Zentrale_status_verbunden(); }, 20000))
        << anbindung.statustext().toStdString();
    EXPECT_EQ(scheine(ort), 1);

    tor.zweitwiegung("AB-C 1", 1, 5000, 3000);
    anbindung.anstossen(tor.journal.letzte_nr());
    EXPECT_TRUE(QTest::qWaitFor([&] { return scheine(ort) == 2; }, 20000));
    EXPECT_EQ(gehoert.front(), Zentrale_status_verbunden());
}

TEST(Lieferer, EinStummerServerHaeltDasFensterNichtAuf)
{
    Stummer_Server stumm;
    Tor tor;
    tor.erstwiegung("AB-C 1", 1, 5000);
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = "postgresql://tor:geheim@127.0.0.1:" + std::to_string(stumm.port) + "/waage?connect_timeout=2";
    int ticks = 0;
    QTimer uhr;
    QObject::connect(&uhr, &QTimer::timeout, [&] { ++ticks; });
    uhr.start(50);
    {
        Zentrale_Anbindung anbindung(ort, tor.ordner.pfad(), tor.station, tor.journal.letzte_nr());
        // The window's loop runs on while the thread waits for the server.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 10; }, 20000));
        EXPECT_TRUE(anbindung.statustext().isEmpty() ||
                    anbindung.statustext().startsWith(QStringLiteral("Zentrale: nicht erreichbar (")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !anbindung.statustext().isEmpty(); }, 20000));
        EXPECT_TRUE(anbindung.statustext().startsWith(QStringLiteral("Zentrale: nicht erreichbar (")))
            << anbindung.statustext().toStdString();
        EXPECT_FALSE(anbindung.statustext().contains(QStringLiteral("geheim")));
    }
    // A weighing goes on meanwhile: the journal takes the next line.
    EXPECT_EQ(tor.journal.schreiben("2026-12-14 13:10:00", "", ereignis::Nullstellung, "Waage A").nr, 2);
}
