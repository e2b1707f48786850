// The office server over real sockets: what slow, idle and hostile clients
// can and cannot do to it. Timing is the benchmark's; these tests only ask
// whether an answer comes and what it says.
#include "office/buero.h"
#include "office/http/server.h"
#include "office/speicherwache.h"
#include "operators/password_hash.h"
#include "tickets/ticket_file.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A data source that can be made to hang. Each of its calls passes through warten() first, so
// setting haengt stops them all at the same point until loslassen() is called. The answers are
// minimal: one user, one station and no tickets.
class Haltequelle : public Datenquelle {
public:
    // Guards haengt. A test that sets the flag has to hold this mutex, since the store's threads
    // read it under the same one.
    std::mutex m;
    std::condition_variable cv;
    bool haengt = false;
    // Read without the lock, so it has to be set before the server starts.
    std::string hash;

    void warten()
    {
        std::unique_lock lock(m);
        // Returns at once when nothing hangs. There is no time-out: a caller that is held stays
        // held until loslassen().
        cv.wait(lock, [this] { return !haengt; });
    }
    void loslassen()
    {
        {
            // The lock ends with the inner block, before the threads are woken, so they do not run
            // straight into a mutex that is still taken. Several calls may be waiting at once,
            // hence notify_all.
            std::lock_guard lock(m);
            haengt = false;
        }
        cv.notify_all();
    }
    std::optional<std::string> benutzer_hash(const std::string& name) override
    {
        warten();
        // An unknown name gives no hash at all, which differs from an empty one.
        return name == "anna" ? std::optional(hash) : std::nullopt;
    }
    std::vector<std::string> stationen() override
    {
        warten();
        return {"Tor 1"};
    }
    std::vector<Hofeintrag> hofliste() override
    {
        warten();
        return {};
    }
    Suchergebnis suchen(const Suche&) override
    {
        warten();
        return {};
    }
    std::optional<Schein> schein(long long) override
    {
        warten();
        return std::nullopt;
    }
    // Never calls the function it is given, so an export from this source has no ticket rows.
    void scheine_fuer_ausfuhr(Tag, Tag, const std::function<void(const Gespeicherter_Schein&)>&) override { warten(); }
    Journalauszug journal(Tag, Tag, const std::string&, long long) override
    {
        warten();
        return {};
    }
};

// A client socket from `quelle` (any 127.x address is this machine).
int verbinden(int port, const char* quelle = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding the client's own end first lets one machine appear as several clients, which the
    // limits per address need. The port stays 0, so the system picks a free one.
    sockaddr_in von{};
    von.sin_family = AF_INET;
    ::inet_pton(AF_INET, quelle, &von.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&von), sizeof von);
    sockaddr_in an{};
    an.sin_family = AF_INET;
    an.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &an.sin_addr);
    // On failure the socket is closed here and -1 returned, so the caller has nothing to clean up.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&an), sizeof an) != 0) {
        ::close(fd);
        return -1;
    }
    timeval warten{20, 0}; // a hang fails the test instead of holding it
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &warten, sizeof warten);
    return fd;
}

void senden(int fd, const std::string& text)
{
    // MSG_NOSIGNAL turns writing to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A failed ASSERT leaves this helper alone; the calling test
    // carries on.
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<long>(text.size()));
}

// Everything until the server closes (or the receive time-out).
std::string bis_ende(int fd)
{
    std::string r;
    char puffer[4096];
    for (;;) {
        // 0 means the server has closed; a negative value is an error or the 20-second time-out.
        // In either case what has arrived so far is returned.
        const long n = ::recv(fd, puffer, sizeof puffer, 0);
        if (n <= 0)
            break;
        r.append(puffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The descriptor is closed by now, so callers must not use or close it again.
    return r;
}

// One request on a connection of its own. As bis_ende() reads until the server closes, the request
// must ask for Connection: close or be one the server ends by itself; otherwise the call lasts
// until the time-out. A failed connection gives an empty answer, which status() turns into 0.
std::string anfrage(int port, const std::string& text, const char* quelle = "127.0.0.1")
{
    const int fd = verbinden(port, quelle);
    if (fd < 0)
        return {};
    senden(fd, text);
    return bis_ende(fd);
}

int status(const std::string& antwort)
{
    // "HTTP/1.1 " takes nine characters, so the three digits start at index 9. Anything too short
    // to hold them, such as an empty answer, gives 0, which equals no real status.
    return antwort.size() > 12 ? std::stoi(antwort.substr(9, 3)) : 0;
}

// Deadlines run on real time, while the date and time of day stand still, so what is derived from
// them is the same in each run.
class FesteUhr : public Uhr {
public:
    Zeitpunkt monoton() const override { return std::chrono::steady_clock::now(); }
    std::string lokal() const override { return "2026-12-14 15:30:00"; }
};

// The whole office behind a real port. SetUp() builds the source, its guard and the office; a test
// then picks its limits and calls starten(), which must come before any connection, as the port is
// not known until then.
class Echtserver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the password is hashed once and the result reused by the later tests.
        static const std::string h = Passwort_hashen("geheim123");
        quelle.hash = h;
        // Deadlines well below a second, so a source that hangs is given up quickly and the test
        // sees the answer soon.
        wache = std::make_unique<Speicherwache>(quelle, Wachfristen{200ms, 400ms, 2});
        buero = std::make_unique<Buero>(*wache, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); });
    }
    void starten(Servergrenzen g)
    {
        std::string grund;
        server = Bueroserver::erstellen("", "", grund);
        server->anbinden(*buero, g);
        // Port 0 asks the system for a free port, which port() then reports. A fixed number could
        // clash with another program or a test run at the same time.
        ASSERT_TRUE(server->binden("127.0.0.1", 0));
        port = server->port();
        std::mutex m;
        std::condition_variable cv;
        bool bereit = false;
        lauf = std::thread([&] {
            // laufen() occupies this thread until beenden(). Its callback notifies while holding
            // the lock, so starten() cannot return and destroy the condition variable while
            // notify_all() is still using it.
            server->laufen([&] {
                std::lock_guard lock(m);
                bereit = true;
                cv.notify_all();
            });
        });
        std::unique_lock lock(m);
        // The flag covers the case where the callback ran before this wait began; a bare wait
        // would miss that notification and hang.
        cv.wait(lock, [&] { return bereit; });
    }
    void TearDown() override
    {
        // Comes first, because a thread held in warten() has no time-out and anything waiting for
        // it would wait for good.
        quelle.loslassen();
        if (server) {
            // The order matters: join() returns once laufen() has ended, and destroying a thread
            // that was not joined would terminate the program.
            server->beenden();
            lauf.join();
        }
    }
    std::string cookie()
    {
        // The 28 is the exact size of the form: 9 for "name=anna", 1 for the ampersand, 9 for
        // "passwort=" and 9 for the password. It has to change with the text.
        const std::string a = anfrage(port, "POST /anmelden HTTP/1.1\r\nHost: x\r\nContent-Length: 28\r\nConnection: close\r\n\r\n"
                                            "name=anna&passwort=geheim123");
        const auto anfang = a.find("sitzung=");
        // Takes "sitzung=", 8 characters, and the 64 of its value, which can go into a Cookie
        // header as it is. An empty result means the login failed, so tests check for that before
        // going on.
        return anfang == std::string::npos ? std::string() : a.substr(anfang, 8 + 64);
    }
    std::string seite(const std::string& pfad, const std::string& c, const char* quelle_adresse = "127.0.0.1")
    {
        // Connection: close lets bis_ende() finish as soon as the page is complete.
        return anfrage(port, "GET " + pfad + " HTTP/1.1\r\nHost: x\r\nCookie: " + c + "\r\nConnection: close\r\n\r\n",
                       quelle_adresse);
    }

    // The source and the clock stand before their users. Members are destroyed in reverse order,
    // so the server, the office and the guard are gone before them.
    Haltequelle quelle;
    FesteUhr uhr;
    std::unique_ptr<Speicherwache> wache;
    std::unique_ptr<Buero> buero;
    std::unique_ptr<Bueroserver> server;
    std::thread lauf;
    int port = 0;
};

TEST_F(Echtserver, SlowAndIdleConnectionsLeaveTheWorkersFree)
{
    Servergrenzen g;
    // Two workers against sixty open connections: if a connection held a worker while it idled or
    // dribbled, no page could be served.
    g.seitenarbeiter = 2;
    starten(g);
    const std::string c = cookie();
    ASSERT_FALSE(c.empty());
    // Entries 0 to 39 are idle and 40 to 59 are the unfinished heads; the loop below relies on
    // that offset. Both groups use addresses other than the one the pages are fetched from, so
    // they do not count against it.
    std::vector<int> offen;
    for (int i = 0; i < 40; ++i) // idle
        offen.push_back(verbinden(port, "127.0.0.5"));
    for (int i = 0; i < 20; ++i) { // a head that never ends
        offen.push_back(verbinden(port, "127.0.0.6"));
        senden(offen.back(), "GET / HTTP/1.1\r\nHost: x\r\n");
    }
    for (const int fd : offen)
        ASSERT_GE(fd, 0);
    for (int i = 0; i < 5; ++i) {
        // Each round adds another line to every unfinished head and then asks for a page, so the
        // slow clients are active and not merely waiting.
        for (int k = 0; k < 20; ++k)
            senden(offen[40 + k], "X-Langsam: " + std::to_string(i) + "\r\n");
        const std::string a = seite("/", c);
        EXPECT_EQ(status(a), 200) << a.substr(0, 200);
    }
    for (const int fd : offen)
        ::close(fd);
}

TEST_F(Echtserver, AHeadThatTricklesInIsCutAtItsDeadline)
{
    Servergrenzen g;
    // A line arrives about every 100 ms, so the 300 ms can run out only if they are counted over
    // the whole head and not started again with each line.
    g.kopf_frist = 300ms;
    starten(g);
    const int fd = verbinden(port);
    senden(fd, "GET /stil.css HTTP/1.1\r\n");
    std::string antwort;
    for (int i = 0; i < 50 && antwort.empty(); ++i) {
        std::this_thread::sleep_for(100ms);
        // Each line comes well within any time-out between two reads.
        if (::send(fd, "X: y\r\n", 6, MSG_NOSIGNAL) < 0)
            break;
        char puffer[4096];
        // MSG_DONTWAIT looks for an answer without blocking, so the lines keep coming. At 100 ms a
        // turn the loop gives up after about five seconds.
        const long n = ::recv(fd, puffer, sizeof puffer, MSG_DONTWAIT);
        if (n > 0)
            antwort.assign(puffer, static_cast<std::size_t>(n));
    }
    // The loop may also end because a send failed while the answer was still unread; bis_ende()
    // then fetches it and closes the socket. Otherwise it is closed here.
    if (antwort.empty())
        antwort = bis_ende(fd);
    else
        ::close(fd);
    EXPECT_EQ(status(antwort), 408) << antwort;
    EXPECT_NE(antwort.find("nicht rechtzeitig"), std::string::npos);
}

TEST_F(Echtserver, ConnectionsAreBoundedPerClientAddress)
{
    Servergrenzen g;
    g.je_adresse = 3;
    starten(g);
    std::vector<int> offen;
    // Three connections that send nothing use up what this address may have.
    for (int i = 0; i < 3; ++i)
        offen.push_back(verbinden(port, "127.0.0.7"));
    // No Connection: close here, so the call ends promptly only because the server closes after
    // refusing.
    const std::string zuviel = anfrage(port, "GET /stil.css HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.7");
    EXPECT_EQ(status(zuviel), 503);
    EXPECT_NE(zuviel.find("zu viele Verbindungen"), std::string::npos);
    EXPECT_EQ(status(anfrage(port, "GET /stil.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "127.0.0.8")), 200)
        << "another client is served";
    ::close(offen[0]);
    std::string wieder;
    // A closed connection has to make room again. Up to 50 tries, 20 ms apart, allow for the delay
    // without a fixed wait.
    for (int i = 0; i < 50 && status(wieder) != 200; ++i) { // the server notices the close on its next turn
        wieder = anfrage(port, "GET /stil.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "127.0.0.7");
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(status(wieder), 200);
    // Starts at 1, since the first socket is already closed and its number may belong to something
    // else by now.
    for (std::size_t i = 1; i < offen.size(); ++i)
        ::close(offen[i]);
}

TEST_F(Echtserver, BrokenRequestsGetAGermanPageWithTheSecurityHeaders)
{
    starten({});
    const struct {
        std::string anfrage;
        int status;
    } faelle[] = {
        {"KAPUTT\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nKein Doppelpunkt\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"POST /anmelden HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", 413},
        {"POST /anmelden HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"POST /anmelden HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"GET / HTTP/2.0\r\n\r\n", 505},
    };
    // The refusal comes from reading the request, before any page is chosen, and must still carry
    // the language and the protective headers. None of these requests asks for closing, so the
    // server has to end the connection itself.
    for (const auto& f : faelle) {
        const std::string a = anfrage(port, f.anfrage);
        EXPECT_EQ(status(a), f.status) << f.anfrage.substr(0, 60);
        EXPECT_NE(a.find("lang=\"de\""), std::string::npos) << f.anfrage.substr(0, 60);
        EXPECT_NE(a.find("X-Content-Type-Options: nosniff"), std::string::npos) << f.anfrage.substr(0, 60);
        EXPECT_NE(a.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
    }
}

TEST_F(Echtserver, KeepAliveHeadAndAHalfClosedClient)
{
    starten({});
    const int fd = verbinden(port);
    // Three requests in one send, and the last asks for closing. They have to be answered on the
    // same connection, and the end of the answers is the server's close.
    senden(fd, "GET /stil.css HTTP/1.1\r\nHost: x\r\n\r\nHEAD /stil.css HTTP/1.1\r\nHost: x\r\n\r\n"
               "GET /anmelden HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string alles = bis_ende(fd);
    EXPECT_EQ(std::count(alles.begin(), alles.end(), '\n') > 3, true);
    std::size_t antworten = 0;
    for (auto p = alles.find("HTTP/1.1 200"); p != std::string::npos; p = alles.find("HTTP/1.1 200", p + 1))
        ++antworten;
    EXPECT_EQ(antworten, 3u) << "two on one connection, the HEAD without a body";
    // The stylesheet's text may turn up once, from the GET. A second hit would mean that the HEAD
    // answer had brought it along.
    const std::size_t css = alles.find("body{");
    EXPECT_EQ(alles.find("body{", css + 1), std::string::npos) << "the HEAD answer carries no body";

    // The client ends its sending side after the request but goes on reading. The server sees the
    // end of input and must still deliver the answer.
    const int halb = verbinden(port);
    senden(halb, "GET /stil.css HTTP/1.1\r\nHost: x\r\n\r\n");
    ::shutdown(halb, SHUT_WR);
    EXPECT_EQ(status(bis_ende(halb)), 200);
}

TEST_F(Echtserver, ACsvFileIsSentInChunksAsItIsMade)
{
    starten({});
    const std::string c = cookie();
    ASSERT_FALSE(c.empty());
    // The source gives no tickets, so this checks the frame of the answer. The dates in the
    // address come back as 20261214 in the file name.
    const std::string a = seite("/export.csv?von=14.12.2026&bis=14.12.2026", c);
    EXPECT_EQ(status(a), 200) << a.substr(0, 300);
    EXPECT_NE(a.find("Transfer-Encoding: chunked"), std::string::npos);
    // The size is not known when the head goes out, and a length next to chunked would contradict
    // it.
    EXPECT_EQ(a.find("Content-Length"), std::string::npos);
    EXPECT_NE(a.find("attachment; filename=\"export_20261214_20261214.csv\""), std::string::npos);
    EXPECT_NE(a.find("\xEF\xBB\xBF"), std::string::npos) << "the byte-order mark of the file";
    EXPECT_EQ(a.substr(a.size() - 5), "0\r\n\r\n") << "the last chunk ends the answer";
}

TEST_F(Echtserver, AHangingStoreGives503WhileWhatNeedsNoStoreIsServed)
{
    starten({});
    // Logging in asks the source for the hash, so it has to happen before the source is made to
    // hang.
    const std::string c = cookie();
    ASSERT_FALSE(c.empty());
    {
        std::lock_guard lock(quelle.m);
        quelle.haengt = true;
    }
    for (int i = 0; i < 4; ++i) { // more than the store's threads: they all hang
        const std::string a = seite("/", c);
        EXPECT_EQ(status(a), 503) << a.substr(0, 300);
        EXPECT_NE(a.find("Datenbank ist gerade überlastet"), std::string::npos);
    }
    // The source is still hanging at this point; these two pages have to come without asking it.
    EXPECT_EQ(status(seite("/stil.css", "")), 200);
    EXPECT_EQ(status(seite("/anmelden", "")), 200);
    quelle.loslassen();
    std::string wieder;
    // Requests right after the release may still meet the backlog, so a few failures are allowed
    // before the page has to return.
    for (int i = 0; i < 50 && status(wieder) != 200; ++i)
        wieder = seite("/", c);
    EXPECT_EQ(status(wieder), 200) << "the store answers again: so do the pages";
}

} // namespace

namespace {

// A store with many tickets: an export of some megabytes.
class Grossquelle : public Haltequelle {
public:
    // A plain number without a lock: tests change it only while no export is running.
    int anzahl = 20000;
    void scheine_fuer_ausfuhr(Tag, Tag, const std::function<void(const Gespeicherter_Schein&)>& je) override
    {
        for (int i = 0; i < anzahl; ++i) {
            const std::string kz = "HH-X " + std::to_string(i);
            // Each ticket is a temporary that lives for one call, so the source needs no more
            // memory for 150000 tickets than for three; je has to copy whatever it wants to keep.
            // The running number keeps the names distinct.
            je({"Tor 1", "2026.12.14 08-00 (2) " + kz + ".txt",
                kz + "\r\nSpedition Nord mit einem langen Namen\r\nBau\r\nKies\r\n\r\n"
                    + Waegezeile("14.12.2026 07:00", "  12000 kg", 'A') + "\r\n" + Waegezeile("14.12.2026 08:00", "   2000 kg", 'B')
                    + "\r\n",
                false});
        }
    }
};

// The same server over the large source, with the office's log collected. SetUp() replaces the
// base version and does not call it, so the inherited quelle stays unused here.
class Stromserver : public Echtserver {
protected:
    void SetUp() override
    {
        static const std::string h = Passwort_hashen("geheim123");
        gross.hash = h;
        // Longer deadlines than the base fixture's, as an export of this size takes a good deal
        // longer than a page.
        wache = std::make_unique<Speicherwache>(gross, Wachfristen{2000ms, 5000ms, 2});
        Bueroeinstellungen e;
        // The log may be written from a server thread while the test reads it, hence the lock here
        // and the copy made under it in protokoll_lesen().
        e.protokoll = [this](const std::string& t) {
            std::lock_guard lock(protokoll_m);
            protokoll += t + "\n";
        };
        buero = std::make_unique<Buero>(*wache, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); }, e);
    }
    std::string protokoll_lesen()
    {
        std::lock_guard lock(protokoll_m);
        return protokoll;
    }
    Grossquelle gross;
    std::mutex protokoll_m;
    std::string protokoll;
};

// Reads `fd` to its end, `stueck` bytes every `pause`.
std::string langsam_lesen(int fd, std::size_t stueck, std::chrono::milliseconds pause)
{
    std::string r;
    std::vector<char> puffer(stueck);
    for (;;) {
        // A single read takes at most stueck bytes, so the pause after it sets an upper bound on
        // the pace.
        const long n = ::recv(fd, puffer.data(), puffer.size(), 0);
        if (n <= 0)
            break;
        r.append(puffer.data(), static_cast<std::size_t>(n));
        std::this_thread::sleep_for(pause);
    }
    ::close(fd);
    return r;
}

} // namespace

TEST_F(Stromserver, ASlowButReadingClientGetsTheWholeFileAndAStalledOneAVisibleLoggedCut)
{
    Servergrenzen g;
    g.schreib_frist = 400ms; // far shorter than the whole download takes at this pace
    starten(g);
    const std::string c = cookie();
    ASSERT_FALSE(c.empty());
    const auto holen = [&] {
        const int fd = verbinden(port);
        // A small receive buffer fills quickly, so the server soon notices that the client is slow
        // instead of handing everything to the system.
        int klein = 16384;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &klein, sizeof klein);
        senden(fd, "GET /export.csv?von=14.12.2026&bis=14.12.2026 HTTP/1.1\r\nHost: x\r\nCookie: " + c
                       + "\r\nConnection: close\r\n\r\n");
        return fd;
    };
    // More than 2 MiB at no more than 64 KiB a read takes over 32 reads, with pauses of 50 ms that
    // add up to at least 1.6 seconds, four times the write deadline. It passes only if the
    // deadline starts again whenever the client takes something.
    const std::string ganz = langsam_lesen(holen(), 65536, 50ms);
    EXPECT_EQ(status(ganz), 200);
    EXPECT_GT(ganz.size(), 2u << 20) << ganz;
    EXPECT_EQ(ganz.substr(ganz.size() - 5), "0\r\n\r\n") << "the last chunk is there";
    EXPECT_EQ(protokoll_lesen().find("Download abgebrochen"), std::string::npos) << protokoll_lesen();

    // A client that stops reading: cut after the deadline, without the last chunk, with a note.
    gross.anzahl = 150000; // more than the socket buffers hold
    const int fd = holen();
    // One read shows that the download has begun; after it the client takes nothing more.
    std::string anfang(8192, '\0');
    ASSERT_GT(::recv(fd, anfang.data(), anfang.size(), 0), 0);
    // Waits for the log entry, at most about ten seconds, without reading. Reading earlier would
    // free buffer space and count as progress.
    for (int i = 0; i < 100 && protokoll_lesen().find("Download abgebrochen") == std::string::npos; ++i)
        std::this_thread::sleep_for(100ms);
    // Fetches what was still in the buffers. The missing last chunk is how the client can tell a
    // cut file from a complete one, as the 200 was sent long before.
    const std::string rest = bis_ende(fd);
    EXPECT_NE(rest.substr(rest.size() >= 5 ? rest.size() - 5 : 0), "0\r\n\r\n");
    const std::string p = protokoll_lesen();
    EXPECT_NE(p.find("Download abgebrochen (/export.csv an 127.0.0.1): "), std::string::npos) << p;
    EXPECT_NE(p.find("nichts abgenommen"), std::string::npos) << p;
}

TEST_F(Stromserver, HeadOfACsvHasTheHeadOfItsGet)
{
    starten({});
    const std::string c = cookie();
    // A few rows are enough, as it is the heads that are compared.
    gross.anzahl = 3;
    const auto kopf = [&](const char* methode) {
        return anfrage(port, std::string(methode) + " /export.csv?von=14.12.2026&bis=14.12.2026 HTTP/1.1\r\nHost: x\r\nCookie: "
                              + c + "\r\nConnection: close\r\n\r\n");
    };
    const std::string get = kopf("GET");
    const std::string head = kopf("HEAD");
    // The 4 keeps the blank line, so the HEAD answer must match byte for byte and end right there.
    const std::string get_kopf = get.substr(0, get.find("\r\n\r\n") + 4);
    EXPECT_EQ(head, get_kopf) << "same head, no body";
    EXPECT_NE(head.find("Transfer-Encoding: chunked"), std::string::npos);
    EXPECT_EQ(head.find("Content-Length"), std::string::npos);
    EXPECT_GT(get.size(), get_kopf.size());
}

TEST_F(Echtserver, TheServersBoundBlamesNoAddressThatHoldsNoConnection)
{
    Servergrenzen g;
    g.hoechstens = 3;
    starten(g);
    std::vector<int> offen;
    for (int i = 0; i < 3; ++i)
        offen.push_back(verbinden(port, "127.0.0.5"));
    std::this_thread::sleep_for(100ms); // (only so the three are taken first; the answer is what is checked)
    const std::string andere = anfrage(port, "GET /stil.css HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.6");
    EXPECT_EQ(status(andere), 503);
    EXPECT_EQ(andere.find("Von dieser Adresse"), std::string::npos) << andere;
    EXPECT_NE(andere.find("Server"), std::string::npos);
    const std::string selbe = anfrage(port, "GET /stil.css HTTP/1.1\r\nHost: x\r\n\r\n", "127.0.0.5");
    // The address that does hold the connections is refused too; which wording it gets is left
    // open here.
    EXPECT_EQ(status(selbe), 503);
    for (const int fd : offen)
        ::close(fd);
}

TEST(Adressschluessel, IPv6OnTheServersOwnNetworksCountsPerAddressElsePerSlash64)
{
    // The server's own network for this test is 2001:db8:1:2::/64; addresses outside it are
    // foreign.
    std::vector<Netz6> eigene(1);
    ::inet_pton(AF_INET6, "2001:db8:1:2::", &eigene[0].adresse);
    eigene[0].laenge = 64;
    const auto schluessel = [&](const char* text) {
        // Large enough for either family, and zeroed so that the fields not set below have a
        // defined value.
        sockaddr_storage sa{};
        if (std::string(text).find(':') == std::string::npos) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(sa);
            v4.sin_family = AF_INET;
            ::inet_pton(AF_INET, text, &v4.sin_addr);
        } else {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(sa);
            v6.sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, text, &v6.sin6_addr);
        }
        return Adressschluessel(sa, eigene);
    };
    // Neighbours on the own network get separate keys, while two foreign hosts in the same /64
    // share one. ::1 keeps its own key although it is not in the list of networks. An IPv4 client
    // has the same key whether it arrives as plain IPv4 or mapped into IPv6, so it is not counted
    // as two.
    const std::pair<const char*, const char*> faelle[] = {
        {"2001:db8:1:2::a", "2001:db8:1:2::a"},
        {"2001:db8:1:2::b", "2001:db8:1:2::b"},
        {"2001:db8:9:9::a", "2001:db8:9:9::/64"},
        {"2001:db8:9:9::b", "2001:db8:9:9::/64"},
        {"::1", "::1"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"192.0.2.7", "192.0.2.7"},
    };
    for (const auto& [ein, aus] : faelle)
        EXPECT_EQ(schluessel(ein), aus) << ein;
}
