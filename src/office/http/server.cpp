/*
 * Answers HTTP, or HTTPS when a certificate is given, with one thread that owns the sockets in an
 * epoll loop and two worker pools, for pages and for logins. Received bytes go through the
 * connection's Anfrageleser; a whole request is answered at once or queued, and the worker posts
 * its Ergebnis under a mutex and wakes the loop through an eventfd. Streamed answers pass through
 * a shared Strom that holds the worker back while the client is slow. The calls go in the order
 * erstellen, anbinden, binden, laufen; beenden or a signal ends the loop.
 */
#include "office/http/server.h"

#include "office/buero.h"
#include "office/http/anfrage_leser.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <ifaddrs.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Uhrzeit = std::chrono::steady_clock;
using Zeit = Uhrzeit::time_point;

// The answer to the 100th request on a connection says "Connection: close", see zerlegen.
constexpr int kAnfragenJeVerbindung = 100;
// A streamed answer waits for the client once this much is not yet sent;
// each running download holds two such buffers (filled and being sent),
// and the kernel's socket buffer keeps the line busy beside them.
constexpr std::size_t kStromPuffer = 256u << 10;

// The eventfd the signal handler writes to. It is -1 while laufen is not running, and the handler
// then only sets the flag.
std::atomic<int> signal_weckfd{-1};
std::atomic<bool> signal_stop{false};

// Runs in signal context, so it touches only atomics and calls write(). The flag is set before the
// write, so the woken loop finds it already true.
void signal_beenden(int)
{
    signal_stop = true;
    const int fd = signal_weckfd.load();
    if (fd >= 0) {
        const std::uint64_t eins = 1;
        [[maybe_unused]] const auto n = ::write(fd, &eins, sizeof eins);
    }
}

// A status missing here still gets a word, so that the status line stays well formed.
const char* statustext(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

// The head of an answer; `laenge` nullopt: the body follows in chunks.
std::string kopf_text(const Antwort& a, std::optional<std::size_t> laenge, bool offen_halten)
{
    std::string r = "HTTP/1.1 " + std::to_string(a.status) + " " + statustext(a.status) + "\r\n";
    r += "Content-Type: " + a.typ + "\r\n";
    // Exactly one of the two framings is sent. With both, or with neither on a connection kept
    // open, the client could not tell where the body ends.
    if (laenge)
        r += "Content-Length: " + std::to_string(*laenge) + "\r\n";
    else
        r += "Transfer-Encoding: chunked\r\n";
    for (const auto& [name, wert] : a.koepfe) {
        // A header value with a line end would split the answer.
        if (name.find_first_of("\r\n:") != std::string::npos || wert.find_first_of("\r\n") != std::string::npos)
            continue;
        r += name + ": " + wert + "\r\n";
    }
    r += offen_halten ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return r;
}

} // namespace

// Compares the whole bytes of the prefix first, then the bits left over. A /60 gives volle = 7 and
// rest = 4: seven bytes must be equal, and the eighth is compared under the mask 0xF0.
static bool im_netz(const in6_addr& a, const Netz6& n)
{
    const int volle = n.laenge / 8, rest = n.laenge % 8;
    if (std::memcmp(a.s6_addr, n.adresse.s6_addr, static_cast<std::size_t>(volle)) != 0)
        return false;
    // Needed for more than speed: with a /128 volle is 16, and the access below would read past
    // the address.
    if (rest == 0)
        return true;
    const auto maske = static_cast<std::uint8_t>(0xFF << (8 - rest));
    return (a.s6_addr[volle] & maske) == (n.adresse.s6_addr[volle] & maske);
}

// The key of the bound per client: an IPv6 client elsewhere usually holds a
// whole /64; on the server's own networks each address is one PC of its own.
std::string Adressschluessel(const sockaddr_storage& sa, const std::vector<Netz6>& eigene_netze)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (sa.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, text, sizeof text);
    } else if (sa.ss_family == AF_INET6) {
        in6_addr a = reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a)) {
            ::inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
            return text;
        }
        const bool eigen = IN6_IS_ADDR_LOOPBACK(&a)
                           || std::any_of(eigene_netze.begin(), eigene_netze.end(),
                                          [&](const Netz6& n) { return im_netz(a, n); });
        if (eigen) {
            ::inet_ntop(AF_INET6, &a, text, sizeof text);
            return text;
        }
        // Clears the interface half: 2001:db8:1:2:3:4:5:6 becomes "2001:db8:1:2::/64", and all
        // addresses of that network count against one bound.
        std::memset(&a.s6_addr[8], 0, 8);
        ::inet_ntop(AF_INET6, &a, text, sizeof text);
        return std::string(text) + "/64";
    }
    // Reached by plain IPv4 and by other address families; the latter all share the key "?".
    return text;
}

namespace {

// The IPv6 networks of this machine's interfaces.
std::vector<Netz6> eigene_netze_lesen()
{
    // An empty list, also after a failure of getifaddrs, means that every IPv6 client except
    // loopback is counted by its /64.
    std::vector<Netz6> r;
    ifaddrs* liste = nullptr;
    if (::getifaddrs(&liste) != 0)
        return r;
    for (const ifaddrs* i = liste; i; i = i->ifa_next) {
        // An interface may be listed without an address, so the pointers are tested before they
        // are read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET6 || !i->ifa_netmask)
            continue;
        Netz6 n;
        n.adresse = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr;
        const in6_addr& maske = reinterpret_cast<const sockaddr_in6*>(i->ifa_netmask)->sin6_addr;
        // The prefix length is the number of set bits in the netmask: ffff:ffff:ffff:ffff:: has
        // eight bytes of eight bits, which makes 64.
        n.laenge = 0;
        for (const auto b : maske.s6_addr)
            n.laenge += std::popcount(static_cast<unsigned>(b));
        // A host route (or none) tells nothing about the office's network.
        if (n.laenge == 0 || n.laenge == 128 || IN6_IS_ADDR_LOOPBACK(&n.adresse))
            continue;
        r.push_back(n);
    }
    ::freeifaddrs(liste);
    return r;
}

// What a worker streams into while the server's thread sends it on.
struct Strom {
    // Guards the buffer, both flags and the counter, which the worker and the server's thread
    // share.
    std::mutex m;
    // The worker waits on this for room in the buffer; the server's thread notifies it after
    // taking the buffer and when it aborts the stream.
    std::condition_variable cv;
    std::string puffer;
    // The worker adds nothing more. What is still in the buffer is sent before the server's thread
    // acts on this.
    bool fertig = false;
    // Set by whichever side gives up first: the server's thread when the connection ends, the
    // worker when producing the answer fails.
    bool abgebrochen = false;
    std::uint64_t gesendet = 0; // bytes the server's thread has sent: the client's progress
    std::string was;            // path and address, for the log of a cut
};

struct Auftrag {
    // An id and not a pointer: if the connection closes while the worker is busy, the later lookup
    // just finds nothing.
    std::uint64_t verbindung = 0;
    Anfrage anfrage;
    // The request was a HEAD. It is worked on as a GET, and the body is left out of the answer.
    bool nur_kopf = false;
    bool offen_halten = true;
};

struct Ergebnis {
    std::uint64_t verbindung = 0;
    std::string daten;
    bool schliessen = false;
    std::shared_ptr<Strom> strom; // set: more follows through it
};

} // namespace

// The connections and the counts per address belong to the server's thread alone and need no lock.
// Workers reach it only through the two result lists, the eventfd and the Strom of their own
// answer.
struct Bueroserver::Innen {
    // A request moves a connection from Lesen to Arbeit when it is queued and to Schreiben when
    // its answer is there. Answers made on the server's thread skip Arbeit. After the answer it
    // returns to Lesen or is closed.
    enum class Zustand { Lesen, Arbeit, Schreiben };
    struct Verbindung {
        std::uint64_t id = 0;
        int fd = -1;
        SSL* ssl = nullptr;
        std::string adresse;
        Zustand zustand = Zustand::Lesen;
        Anfrageleser leser;
        std::string aus;
        // Bytes of aus before this position are sent. The pending output is used up when it
        // reaches aus.size().
        std::size_t aus_pos = 0;
        // Its meaning follows the state: the time for a request to arrive, the idle time between
        // requests, or the time for the client to take more of an answer. It is ignored during
        // Arbeit.
        Zeit frist{};
        bool begonnen = false;      // bytes of a request (or the TLS handshake) arrived
        bool fortgesetzt = false;   // "100 Continue" sent for this request
        bool schliessen = false;    // after the answer
        bool eof = false;           // the client sends no more
        // TLS may need the opposite direction to go on, a write in order to read or a read in
        // order to write. These two flags add that event to what interesse asks for.
        bool tls_will_schreiben = false;
        bool tls_will_lesen = false;
        int anfragen = 0;
        // The mask last registered with epoll, kept so that interesse can skip the system call
        // when nothing changes.
        std::uint32_t ereignisse = 0;
        std::shared_ptr<Strom> strom;
    };

    // A fixed set of threads over one queue.
    struct Arbeiter {
        std::mutex m;
        std::condition_variable cv;
        std::deque<Auftrag> schlange;
        std::vector<std::thread> threads;
        // Threads that hold a job right now, guarded by m. The admission of logins subtracts it
        // from the size of the pool.
        int beschaeftigt = 0;
        bool ende = false;
    };

    Buero* buero = nullptr;
    Servergrenzen grenzen;
    SSL_CTX* tls = nullptr;
    int hoer_fd = -1;
    int epoll_fd = -1;
    int weck_fd = -1;
    // An open descriptor on /dev/null, given up for a moment when the process has none left, see
    // annehmen.
    int reserve_fd = -1;
    int gebundener_port = 0;
    std::atomic<bool> stop{false};
    // Starts at 1 because 0 marks the listening socket in the epoll data and UINT64_MAX the
    // eventfd. Ids are not reused as descriptors are, so a late result cannot reach a newer
    // connection.
    std::uint64_t naechste_id = 1;
    std::unordered_map<std::uint64_t, std::unique_ptr<Verbindung>> verbindungen;
    // Open connections per key from Adressschluessel. An entry is removed with its last
    // connection, so the map does not grow with every address ever seen.
    std::map<std::string, int> je_adresse;
    // Read once when the server object is created; networks added to an interface later are not
    // noticed.
    std::vector<Netz6> eigene_netze = eigene_netze_lesen();

    // Guards the two lists below. Workers append to them, and the server's thread swaps them out
    // in ergebnisse_verteilen.
    std::mutex ergebnis_mutex;
    std::vector<Ergebnis> ergebnisse;
    std::vector<std::uint64_t> strom_geweckt;

    // Two pools, so that slow password checks cannot occupy the threads that make pages.
    Arbeiter seiten, anmeldungen;

    // Bueroserver joins the workers before this runs, so no thread uses the members any more. The
    // TLS objects of the connections are freed before their context.
    ~Innen()
    {
        for (auto& [id, v] : verbindungen)
            schliessen_roh(*v, "der Server endet");
        verbindungen.clear();
        for (const int fd : {hoer_fd, epoll_fd, weck_fd, reserve_fd})
            if (fd >= 0)
                ::close(fd);
        if (tls)
            SSL_CTX_free(tls);
    }

    // May be called from any thread. Several wakes before the loop reads the eventfd add up in its
    // counter and cost one round, which is enough because that round takes everything posted.
    void wecken() const
    {
        const std::uint64_t eins = 1;
        [[maybe_unused]] const auto n = ::write(weck_fd, &eins, sizeof eins);
    }

    // ------------------------------------------------------------ workers

    void arbeiter_starten(Arbeiter& a, int anzahl, bool niedrig)
    {
        for (int i = 0; i < anzahl; ++i)
            a.threads.emplace_back([this, &a, niedrig] {
                // On Linux this call with the id 0 changes only the calling thread, so the other
                // threads keep their priority.
                if (niedrig) // password checks yield the processor to the pages
                    ::setpriority(PRIO_PROCESS, 0, 10);
                for (;;) {
                    Auftrag auftrag;
                    {
                        std::unique_lock lock(a.m);
                        a.cv.wait(lock, [&] { return a.ende || !a.schlange.empty(); });
                        // The wait ends with an empty queue only when ende is set, so this is the
                        // way out of the thread.
                        if (a.schlange.empty())
                            return;
                        auftrag = std::move(a.schlange.front());
                        a.schlange.pop_front();
                        // Taking the job and counting it as busy happen under one lock, so no
                        // observer holding that lock sees the job missing from both counts.
                        ++a.beschaeftigt;
                    }
                    // Runs without the pool's lock; otherwise one job at a time would run in the
                    // whole pool.
                    ausfuehren(auftrag);
                    std::lock_guard lock(a.m);
                    --a.beschaeftigt;
                }
            });
    }

    // Drops the jobs still waiting and lets running ones finish before it joins. A second call
    // finds no threads and does nothing, which matters because both laufen and the destructor call
    // it.
    void arbeiter_beenden(Arbeiter& a)
    {
        {
            std::lock_guard lock(a.m);
            a.ende = true;
            a.schlange.clear();
        }
        a.cv.notify_all();
        for (auto& t : a.threads)
            t.join();
        a.threads.clear();
    }

    // The result is stored before the wake. In the other order the loop could wake, find the list
    // empty and go back to sleep.
    void ergebnis_melden(Ergebnis e)
    {
        {
            std::lock_guard lock(ergebnis_mutex);
            ergebnisse.push_back(std::move(e));
        }
        wecken();
    }

    void ausfuehren(Auftrag& auftrag)
    {
        // A long list, file or sum leaves freed memory with the thread's
        // arena: give it back, so the server returns to its idle size.
        const auto start = Uhrzeit::now();
        // Large here means a body over 256 KiB or a streamed one. The time test catches work that
        // needed much memory for a small answer, such as a sum over many tickets.
        if (ausfuehren_roh(auftrag) || Uhrzeit::now() - start > std::chrono::milliseconds(50))
            ::malloc_trim(0);
    }

    // True after a large answer.
    bool ausfuehren_roh(Auftrag& auftrag)
    {
        Antwort antwort;
        // Nothing has been sent yet, so a failure can still become a complete answer with status
        // 500. A failure in the middle of a stream has no such way out, see streamen.
        try {
            antwort = buero->bearbeiten(auftrag.anfrage);
        } catch (const std::exception&) {
            antwort = buero->fehlerantwort(500, "Interner Fehler", "Die Seite konnte nicht erstellt werden.");
        }
        if (antwort.strom && auftrag.nur_kopf) {
            // HEAD of a streamed file: the head GET sends (chunked), no body.
            antwort.strom = nullptr;
            Ergebnis e;
            e.verbindung = auftrag.verbindung;
            e.daten = kopf_text(antwort, std::nullopt, auftrag.offen_halten);
            e.schliessen = !auftrag.offen_halten;
            ergebnis_melden(std::move(e));
            return false;
        }
        if (!antwort.strom) {
            const bool gross = antwort.koerper.size() > (256u << 10);
            ergebnis_melden(antwort_fertig(antwort, auftrag.nur_kopf, auftrag.offen_halten, auftrag.verbindung));
            return gross;
        }
        // Returns only when the stream is produced or aborted, so a running download occupies one
        // page worker for that time.
        streamen(auftrag, antwort);
        return true;
    }

    Ergebnis antwort_fertig(const Antwort& a, bool nur_kopf, bool offen_halten, std::uint64_t id) const
    {
        Ergebnis e;
        e.verbindung = id;
        // The length is that of the full body for a HEAD as well: a page of 1200 bytes is
        // announced with "Content-Length: 1200", and no body follows.
        e.daten = kopf_text(a, a.koerper.size(), offen_halten);
        if (!nur_kopf)
            e.daten += a.koerper;
        e.schliessen = !offen_halten;
        return e;
    }

    // Sends the head with the Strom attached first, then lets the answer's function push its
    // pieces through senden, which frames each as a chunk and blocks while the client is behind.
    void streamen(const Auftrag& auftrag, Antwort& antwort)
    {
        auto strom = std::make_shared<Strom>();
        Ergebnis kopf;
        kopf.verbindung = auftrag.verbindung;
        kopf.daten = kopf_text(antwort, std::nullopt, auftrag.offen_halten);
        kopf.schliessen = !auftrag.offen_halten;
        kopf.strom = strom;
        ergebnis_melden(std::move(kopf));
        strom->was = auftrag.anfrage.pfad + " an " + auftrag.anfrage.adresse;
        const auto frist = grenzen.schreib_frist;
        const auto senden = [&](std::string_view teil) {
            // An empty piece would be written as a chunk of size 0, which is the mark for the end
            // of the body.
            if (teil.empty())
                return;
            char laenge[24];
            // The size of a chunk is written in hexadecimal: a piece of 300 bytes is preceded by
            // "12c" and a line end.
            std::snprintf(laenge, sizeof laenge, "%zx\r\n", teil.size());
            std::unique_lock lock(strom->m);
            // A slow client is waited for as long as it reads on: the
            // deadline counts from its last progress, not from the start.
            for (;;) {
                // Remembers the progress before the wait. If a full deadline passes without room
                // but the count has grown, the client is slow and not stuck, and the wait starts
                // again.
                const std::uint64_t vorher = strom->gesendet;
                // Only the fill before adding is tested, and a piece goes in whole. With 262143
                // bytes waiting a piece of 65536 is still accepted, so the buffer can exceed the
                // bound by one piece and its framing.
                if (strom->cv.wait_for(lock, frist, [&] { return strom->abgebrochen || strom->puffer.size() < kStromPuffer; }))
                    break;
                if (strom->gesendet == vorher)
                    throw std::runtime_error("der Empfänger hat " + std::to_string(frist.count() / 1000)
                                             + " s lang nichts abgenommen");
            }
            if (strom->abgebrochen)
                throw std::runtime_error("die Verbindung ist beendet");
            strom->puffer += laenge;
            strom->puffer += teil;
            strom->puffer += "\r\n";
            // Unlocked before the wake, so that the stream's lock is not held while the lock of
            // the result lists is taken.
            lock.unlock();
            strom_wecken(auftrag.verbindung);
        };
        bool gut = true;
        try {
            // An exception thrown by senden travels through the answer's function to the handler
            // below, which is how a dead connection stops the production.
            antwort.strom(senden);
        } catch (const std::exception& f) {
            gut = false; // the head is out: the connection ends without the last chunk
            bool vom_server;
            {
                std::lock_guard lock(strom->m);
                vom_server = strom->abgebrochen; // the server's thread noted its own reason
            }
            if (!vom_server)
                buero->notieren("Download abgebrochen (" + strom->was + "): " + f.what());
        }
        {
            std::lock_guard lock(strom->m);
            // The chunk of size 0 tells the client that the body is complete. After a failure it
            // is left out and the connection is cut, so a partial file is not taken for a whole
            // one.
            if (gut)
                strom->puffer += "0\r\n\r\n";
            else
                strom->abgebrochen = true;
            strom->fertig = true;
        }
        // The last wake is needed even when no bytes were added: a stream without pending output
        // is not watched for writing, so the loop would not notice the end.
        strom_wecken(auftrag.verbindung);
    }

    // An id may be listed several times or belong to a closed connection; ergebnisse_verteilen
    // copes with both.
    void strom_wecken(std::uint64_t id)
    {
        {
            std::lock_guard lock(ergebnis_mutex);
            strom_geweckt.push_back(id);
        }
        wecken();
    }

    // ------------------------------------------------------------ connections

    void interesse(Verbindung& v)
    {
        std::uint32_t e = 0;
        // During Arbeit neither event is asked for, unless TLS needs one. Further requests from
        // the client then stay in the kernel's buffer until this one is answered.
        if (v.zustand == Zustand::Lesen || v.tls_will_lesen)
            e |= EPOLLIN;
        // A stream waiting for its worker has nothing to send: the worker
        // wakes the loop when it has (strom_wecken). Watching a writable
        // socket meanwhile would spin the loop for the whole download.
        const bool wartet_auf_strom = v.strom && v.aus_pos >= v.aus.size();
        if ((v.zustand == Zustand::Schreiben && !wartet_auf_strom) || v.tls_will_schreiben)
            e |= EPOLLOUT;
        // Most steps leave the mask as it was, and this saves a system call for each of them.
        if (e == v.ereignisse)
            return;
        epoll_event ev{};
        ev.events = e;
        ev.data.u64 = v.id;
        ::epoll_ctl(epoll_fd, EPOLL_CTL_MOD, v.fd, &ev);
        v.ereignisse = e;
    }

    // Frees what the connection holds but leaves its entry in verbindungen; schliessen or the
    // destructor removes that.
    void schliessen_roh(Verbindung& v, const char* grund = "die Verbindung ist beendet")
    {
        if (v.strom) {
            std::lock_guard lock(v.strom->m);
            // Logs a cut only if nobody noted one before and something was still missing: the
            // worker not finished, its buffer not empty or aus not fully sent.
            if (!v.strom->abgebrochen && !(v.strom->fertig && v.strom->puffer.empty() && v.aus_pos >= v.aus.size()))
                buero->notieren("Download abgebrochen (" + v.strom->was + "): " + grund);
            // Releases a worker waiting in senden, which then throws. The worker holds its own
            // shared_ptr, so the Strom outlives the connection.
            v.strom->abgebrochen = true;
            v.strom->cv.notify_all();
        }
        if (v.ssl) {
            SSL_free(v.ssl);
            v.ssl = nullptr;
        }
        if (v.fd >= 0) {
            ::close(v.fd);
            v.fd = -1;
        }
        const auto it = je_adresse.find(v.adresse);
        if (it != je_adresse.end() && --it->second <= 0)
            je_adresse.erase(it);
    }

    // References to the connection are invalid after this call. An id that is no longer known is
    // ignored.
    void schliessen(std::uint64_t id, const char* grund = "der Empfänger hat die Verbindung geschlossen")
    {
        const auto it = verbindungen.find(id);
        if (it == verbindungen.end())
            return;
        schliessen_roh(*it->second, grund);
        verbindungen.erase(it);
    }

    // Accepts until the queue of the listening socket is empty, so one event can bring many
    // connections.
    void annehmen()
    {
        for (;;) {
            sockaddr_storage sa{};
            socklen_t laenge = sizeof sa;
            const int fd = ::accept4(hoer_fd, reinterpret_cast<sockaddr*>(&sa), &laenge, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE) {
                    // Out of descriptors: take the waiting one with the reserve
                    // and turn it away, or the loop would spin on it.
                    ::close(reserve_fd);
                    const int weg = ::accept(hoer_fd, nullptr, nullptr);
                    if (weg >= 0)
                        ::close(weg);
                    reserve_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                    continue;
                }
                return; // EAGAIN or a connection already gone
            }
            const std::string adresse = Adressschluessel(sa, eigene_netze);
            // The lookup creates an entry with 0 for a new address. It is taken out again below if
            // the connection is turned away.
            const bool adresse_voll = je_adresse[adresse] >= grenzen.je_adresse;
            if (adresse_voll || static_cast<int>(verbindungen.size()) >= grenzen.hoechstens) {
                // With TLS no handshake has taken place, so the client could not read a plain
                // answer; the connection is just closed.
                if (!tls) {
                    // Only an address that holds its own bound is told it is the cause.
                    static const std::string voll_adresse = [this] {
                        const Antwort a = buero->fehlerantwort(503, "Zu viele Verbindungen",
                                                               "Von dieser Adresse sind zu viele Verbindungen offen. "
                                                               "Bitte später erneut versuchen.");
                        return kopf_text(a, a.koerper.size(), false) + a.koerper;
                    }();
                    static const std::string voll_server = [this] {
                        const Antwort a = buero->fehlerantwort(503, "Server ausgelastet",
                                                               "Der Server hat gerade zu viele Verbindungen offen. "
                                                               "Bitte später erneut versuchen.");
                        return kopf_text(a, a.koerper.size(), false) + a.koerper;
                    }();
                    const std::string& voll = adresse_voll ? voll_adresse : voll_server;
                    // Sent without waiting: the server's thread must not stall on a client it is
                    // turning away, even if the text is lost.
                    [[maybe_unused]] const auto n = ::send(fd, voll.data(), voll.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                if (je_adresse[adresse] == 0)
                    je_adresse.erase(adresse);
                ::close(fd);
                continue;
            }
            // Lets small writes, such as a head or the last chunk, go out without being held back
            // to be joined with later data.
            const int ja = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &ja, sizeof ja);
            auto v = std::make_unique<Verbindung>();
            v->id = naechste_id++;
            v->fd = fd;
            v->adresse = adresse;
            v->frist = Uhrzeit::now() + grenzen.kopf_frist;
            v->begonnen = true; // a new connection owes its first request within the deadline
            if (tls) {
                v->ssl = SSL_new(tls);
                if (!v->ssl) {
                    ::close(fd);
                    continue;
                }
                SSL_set_fd(v->ssl, fd);
                SSL_set_accept_state(v->ssl);
                // With partial writes SSL_write may return after a part of the data, so aus_pos,
                // the deadline and the stream's progress advance while a large block is still
                // being sent.
                SSL_set_mode(v->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            }
            ++je_adresse[adresse];
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.u64 = v->id;
            v->ereignisse = EPOLLIN;
            ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &ev);
            verbindungen.emplace(v->id, std::move(v));
        }
    }

    // Reads what has arrived; false when the connection is over.
    bool lesen(Verbindung& v)
    {
        char puffer[16384];
        for (;;) {
            // The bound is 16384 + 65536 + 4 = 81924 bytes. It is tested before a read of up to
            // 16384 bytes, so at most 98308 are ever held. What stays in the socket is reported
            // again by epoll.
            if (v.leser.gepuffert() > Anfrageleser::kPufferHoechstens)
                return true; // more than any request may hold: the reader answers
            long n;
            if (v.ssl) {
                // SSL_get_error also looks at the thread's error queue. An old entry from another
                // connection would make a harmless "want read" look like a failure.
                ERR_clear_error();
                v.tls_will_lesen = false;
                n = SSL_read(v.ssl, puffer, sizeof puffer);
                if (n <= 0) {
                    const int fehler = SSL_get_error(v.ssl, static_cast<int>(n));
                    if (fehler == SSL_ERROR_WANT_READ)
                        return true;
                    if (fehler == SSL_ERROR_WANT_WRITE) {
                        v.tls_will_schreiben = true;
                        return true;
                    }
                    // Only an orderly TLS close counts as the end of sending, after which a
                    // request may still be answered. Any other failure ends the connection at
                    // once.
                    v.eof = fehler == SSL_ERROR_ZERO_RETURN;
                    return false;
                }
                v.tls_will_schreiben = false;
            } else {
                n = ::recv(v.fd, puffer, sizeof puffer, 0);
                if (n < 0)
                    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
                // Zero bytes mean that the client has finished sending; it may still be reading.
                if (n == 0) {
                    v.eof = true;
                    return false;
                }
            }
            // The first byte after an idle time starts the deadline for the request. Later bytes
            // do not extend it, so head and body together must arrive within kopf_frist however
            // they trickle in.
            if (!v.begonnen) {
                v.begonnen = true;
                v.frist = Uhrzeit::now() + grenzen.kopf_frist;
            }
            v.leser.dazu(std::string_view(puffer, static_cast<std::size_t>(n)));
        }
    }

    // Sends what is pending; false when the connection is over.
    bool schreiben(Verbindung& v)
    {
        for (;;) {
            // The pending output is used up, so the buffer filled by the worker is swapped in
            // without copying. The worker gets an empty one and is notified that there is room.
            if (v.aus_pos >= v.aus.size() && v.strom) {
                std::lock_guard lock(v.strom->m);
                v.aus.clear();
                v.aus_pos = 0;
                v.aus.swap(v.strom->puffer);
                v.strom->cv.notify_all();
                // An empty buffer means one of three things: the worker is still producing, it
                // failed and the connection must be cut, or the answer is complete.
                if (v.aus.empty()) {
                    if (!v.strom->fertig)
                        return true; // the worker makes more
                    if (v.strom->abgebrochen)
                        return false;
                    v.strom.reset();
                }
            }
            if (v.aus_pos >= v.aus.size())
                return true;
            long n;
            const char* daten = v.aus.data() + v.aus_pos;
            const std::size_t rest = v.aus.size() - v.aus_pos;
            if (v.ssl) {
                ERR_clear_error();
                v.tls_will_lesen = false;
                // SSL_write takes its length as an int, so a single call is limited to 1 MiB; the
                // loop sends the rest.
                n = SSL_write(v.ssl, daten, static_cast<int>(std::min<std::size_t>(rest, 1 << 20)));
                if (n <= 0) {
                    const int fehler = SSL_get_error(v.ssl, static_cast<int>(n));
                    if (fehler == SSL_ERROR_WANT_WRITE)
                        return true;
                    if (fehler == SSL_ERROR_WANT_READ) {
                        v.tls_will_lesen = true;
                        return true;
                    }
                    return false;
                }
            } else {
                n = ::send(v.fd, daten, rest, MSG_NOSIGNAL);
                if (n < 0)
                    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            }
            v.aus_pos += static_cast<std::size_t>(n);
            // Each successful write renews the deadline, so a long download may last as long as it
            // moves.
            v.frist = Uhrzeit::now() + grenzen.schreib_frist;
            if (v.strom) {
                std::lock_guard lock(v.strom->m);
                // Read by senden after a wait that timed out, to tell a slow client from one that
                // takes nothing.
                v.strom->gesendet += static_cast<std::uint64_t>(n);
            }
        }
    }

    // Only prepares the answer; bewegen starts sending it. The earlier answer must be fully sent,
    // because aus is replaced.
    void antwort_senden(Verbindung& v, std::string daten, bool danach_schliessen, std::shared_ptr<Strom> strom = {})
    {
        v.zustand = Zustand::Schreiben;
        v.aus = std::move(daten);
        v.aus_pos = 0;
        v.strom = std::move(strom);
        // Once set, the wish to close stays: a client that has finished sending gets this answer
        // as its last even if the answer itself would keep the connection.
        v.schliessen = v.schliessen || danach_schliessen;
        v.frist = Uhrzeit::now() + grenzen.schreib_frist;
    }

    // Closes after the answer. Behind a broken request nobody can tell where the next one would
    // begin.
    void fehler_senden(Verbindung& v, int status, const std::string& titel, const std::string& text)
    {
        const Antwort a = buero->fehlerantwort(status, titel, text);
        antwort_senden(v, kopf_text(a, a.koerper.size(), false) + a.koerper, true);
    }

    // After an answer: the next request, or the end.
    bool fertig_geschrieben(Verbindung& v)
    {
        if (v.schliessen)
            return false;
        v.zustand = Zustand::Lesen;
        v.aus.clear();
        v.aus_pos = 0;
        // Bytes already buffered belong to a further request, which gets the shorter-lived role of
        // a begun one with kopf_frist; otherwise the idle time applies.
        v.begonnen = v.leser.gepuffert() > 0;
        v.fortgesetzt = false;
        v.frist = Uhrzeit::now() + (v.begonnen ? grenzen.kopf_frist : grenzen.leerlauf);
        return lesen_bis_ende(v); // TLS may hold decrypted bytes no event announces
    }

    // Reads; a client that half-closed still gets the answer to what it sent.
    bool lesen_bis_ende(Verbindung& v)
    {
        if (lesen(v))
            return true;
        if (!v.eof)
            return false;
        v.schliessen = true;
        return true;
    }

    // Hands on a request once it is whole; turns a broken one away.
    void zerlegen(Verbindung& v)
    {
        switch (v.leser.pruefen()) {
        case Anfrageleser::Stand::Fehler: {
            const Ablehnung& f = v.leser.fehler();
            return fehler_senden(v, f.status, f.titel, f.text);
        }
        case Anfrageleser::Stand::Mehr:
            // fortgesetzt makes sure the interim answer goes out once per request, although this
            // case is reached again with every part of the body.
            if (!v.fortgesetzt && v.leser.wartet_auf_fortsetzung()) {
                v.fortgesetzt = true;
                static const std::string weiter = "HTTP/1.1 100 Continue\r\n\r\n";
                // Tiny and the socket is idle: it fits in the send buffer.
                if (v.ssl)
                    SSL_write(v.ssl, weiter.data(), static_cast<int>(weiter.size()));
                else
                    [[maybe_unused]] const auto n = ::send(v.fd, weiter.data(), weiter.size(), MSG_NOSIGNAL);
            }
            return;
        case Anfrageleser::Stand::Fertig:
            break;
        }
        Gelesene_Anfrage& g = v.leser.anfrage();
        Auftrag auftrag;
        auftrag.verbindung = v.id;
        Anfrage& a = auftrag.anfrage;
        // Must be read before the method is moved out of g on the next line.
        auftrag.nur_kopf = g.methode == "HEAD";
        a.methode = auftrag.nur_kopf ? "GET" : std::move(g.methode);
        a.pfad = std::move(g.pfad);
        a.abfrage = std::move(g.abfrage);
        a.koerper = std::move(g.koerper);
        a.cookie = g.kopf("cookie");
        a.host = g.kopf("host");
        a.origin = g.kopf("origin");
        a.referer = g.kopf("referer");
        a.fetch_site = g.kopf("sec-fetch-site");
        a.adresse = v.adresse;
        // The counter is raised first: at request 99 the test 99 < 100 holds, at request 100 it
        // fails and the connection closes after the answer.
        auftrag.offen_halten = ++v.anfragen < kAnfragenJeVerbindung && g.offen_halten;
        v.begonnen = false;
        weitergeben(v, std::move(auftrag));
    }

    void weitergeben(Verbindung& v, Auftrag auftrag)
    {
        // Answers that buero can give at once are made on the server's thread and need no free
        // worker, so they work even when the queues are full.
        if (auto sofort = buero->sofort(auftrag.anfrage)) {
            const Ergebnis e = antwort_fertig(*sofort, auftrag.nur_kopf, auftrag.offen_halten, v.id);
            return antwort_senden(v, e.daten, e.schliessen);
        }
        // Moves the job into the queue only if fewer than frei jobs wait there. On a refusal the
        // job is untouched and the caller must answer itself.
        const auto einreihen = [&](Arbeiter& a, std::size_t frei) {
            {
                std::lock_guard lock(a.m);
                if (a.schlange.size() >= frei)
                    return false;
                a.schlange.push_back(std::move(auftrag));
            }
            a.cv.notify_one();
            v.zustand = Zustand::Arbeit;
            return true;
        };
        if (Buero::ist_anmeldung(auftrag.anfrage)) {
            // The login workers kept for quiet addresses are theirs here
            // already: a flood would otherwise hold every worker first.
            const std::string adresse = auftrag.anfrage.adresse;
            const int vorbehalten = buero->anmeldung_mit_vorrang(adresse) ? 0 : kAnmeldungenVorrang;
            std::size_t frei;
            {
                std::lock_guard lock(anmeldungen.m);
                // Idle threads minus the reserved ones: with 4 threads, 2 busy and 1 reserved the
                // result is 1, so the login is queued only if none is waiting. The max keeps a
                // negative value from becoming a huge one in the cast.
                frei = static_cast<std::size_t>(
                    std::max(0, static_cast<int>(anmeldungen.threads.size()) - anmeldungen.beschaeftigt - vorbehalten));
            }
            // Logins are not lined up behind busy threads: when no thread is free for this
            // address, the refusal goes out at once and is reported to buero.
            if (!einreihen(anmeldungen, frei)) {
                buero->anmeldung_abgewiesen(adresse);
                const Ergebnis e = antwort_fertig(buero->zu_viele_anmeldungen(), false, auftrag.offen_halten, v.id);
                antwort_senden(v, e.daten, e.schliessen);
            }
            return;
        }
        if (!einreihen(seiten, grenzen.seiten_warteschlange))
            fehler_senden(v, 503, "Server ausgelastet", "Der Server ist gerade ausgelastet. Bitte gleich erneut versuchen.");
    }

    // One step of a connection after an event; false: close it.
    bool bewegen(Verbindung& v, std::uint32_t ereignis)
    {
        // A client that hung up may have sent a last request, so in Lesen the bytes are still read
        // if there are any. In the other states nobody is left to take the answer.
        if (ereignis & (EPOLLERR | EPOLLHUP)) {
            if (v.zustand != Zustand::Lesen || !(ereignis & EPOLLIN))
                return false;
        }
        if (v.zustand == Zustand::Lesen) {
            if (!lesen_bis_ende(v))
                return false;
            zerlegen(v);
            // Tested after zerlegen, because the final bytes may have completed a request, which
            // is then still answered.
            if (v.eof && v.zustand == Zustand::Lesen)
                return false; // ended without a whole request
        }
        // Several requests that arrived together are answered here one after another, as long as
        // each gets its answer without a worker and the socket takes it. A queued one ends the
        // loop through its state.
        while (v.zustand == Zustand::Schreiben) {
            if (!schreiben(v))
                return false;
            if (v.aus_pos < v.aus.size() || v.strom)
                break;
            if (!fertig_geschrieben(v))
                return false;
            zerlegen(v); // a request that came along with the last one
            if (v.eof && v.zustand == Zustand::Lesen)
                return false;
        }
        return true;
    }

    // Takes over both lists in one short locked step, so workers are not held up while the answers
    // are sent.
    void ergebnisse_verteilen()
    {
        std::vector<Ergebnis> fertig;
        std::vector<std::uint64_t> geweckt;
        {
            std::lock_guard lock(ergebnis_mutex);
            fertig.swap(ergebnisse);
            geweckt.swap(strom_geweckt);
        }
        for (auto& e : fertig) {
            const auto it = verbindungen.find(e.verbindung);
            if (it == verbindungen.end()) {
                // No one will ever empty this stream's buffer, so the worker is told to stop
                // instead of waiting for its deadline.
                if (e.strom) {
                    std::lock_guard lock(e.strom->m);
                    e.strom->abgebrochen = true;
                    e.strom->cv.notify_all();
                }
                continue; // the client left meanwhile
            }
            Verbindung& v = *it->second;
            antwort_senden(v, std::move(e.daten), e.schliessen, std::move(e.strom));
            // Listed as awakened so that sending starts right away in the loop below. The results
            // come first, so a stream is attached to its connection before a wake for it is
            // handled.
            geweckt.push_back(v.id);
        }
        for (const auto id : geweckt) {
            const auto it = verbindungen.find(id);
            if (it == verbindungen.end())
                continue;
            // Called without an event: in Schreiben it sends what is there, and during Lesen it
            // just finds nothing new.
            if (!bewegen(*it->second, 0))
                schliessen(id);
            else
                interesse(*it->second);
        }
    }

    void fristen_pruefen()
    {
        const Zeit jetzt = Uhrzeit::now();
        // Ids are collected first, because schliessen erases from the map that the loop walks
        // through.
        std::vector<std::uint64_t> abgelaufen;
        // A connection waiting for a worker has no deadline, nor has a stream whose output is all
        // sent, since the delay is then not the client's.
        for (auto& [id, v] : verbindungen)
            if (v->zustand != Zustand::Arbeit && !v->strom && jetzt >= v->frist)
                abgelaufen.push_back(id);
            else if (v->strom && v->aus_pos < v->aus.size() && jetzt >= v->frist)
                abgelaufen.push_back(id);
        for (const auto id : abgelaufen) {
            Verbindung& v = *verbindungen.at(id);
            // The 408 answer is only for a request that began to arrive in plain HTTP. Idle
            // connections and TLS ones are closed without a word.
            if (v.zustand == Zustand::Lesen && v.leser.gepuffert() > 0 && !v.ssl) {
                // Too slow: say so in passing, without waiting for the client.
                const Antwort a = buero->fehlerantwort(408, "Zeit überschritten",
                                                       "Die Anfrage kam nicht rechtzeitig vollständig an.");
                const std::string text = kopf_text(a, a.koerper.size(), false) + a.koerper;
                [[maybe_unused]] const auto n = ::send(v.fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            schliessen(id, "der Empfänger hat zu lange nichts abgenommen");
        }
    }

    void schleife()
    {
        std::vector<epoll_event> ereignisse(256);
        auto naechste_pruefung = Uhrzeit::now();
        while (!stop.load() && !signal_stop.load()) {
            // The wait lasts at most 100 ms, so deadlines are checked even when no socket reports
            // anything.
            const int n = ::epoll_wait(epoll_fd, ereignisse.data(), static_cast<int>(ereignisse.size()), 100);
            for (int i = 0; i < n; ++i) {
                const std::uint64_t id = ereignisse[i].data.u64;
                if (id == 0) {
                    annehmen();
                    continue;
                }
                if (id == UINT64_MAX) {
                    // Reading resets the counter. Otherwise the eventfd would stay readable and
                    // the loop would never sleep again.
                    std::uint64_t zaehler;
                    [[maybe_unused]] const auto r = ::read(weck_fd, &zaehler, sizeof zaehler);
                    continue;
                }
                const auto it = verbindungen.find(id);
                if (it == verbindungen.end())
                    continue;
                if (!bewegen(*it->second, ereignisse[i].events))
                    schliessen(id);
                else
                    interesse(*it->second);
            }
            // Done in every round and not only after a wake, so a result posted meanwhile does not
            // wait for the next one.
            ergebnisse_verteilen();
            // The check walks through all connections, so it runs at most about ten times a
            // second, however busy the loop is.
            if (Uhrzeit::now() >= naechste_pruefung) {
                fristen_pruefen();
                naechste_pruefung = Uhrzeit::now() + std::chrono::milliseconds(100);
            }
        }
    }
};

Bueroserver::Bueroserver() : d_(std::make_unique<Innen>()) {}

// The workers use Innen, so they are joined before the member d_ frees it. This also covers a
// server destroyed without a finished laufen.
Bueroserver::~Bueroserver()
{
    if (d_) {
        d_->arbeiter_beenden(d_->seiten);
        d_->arbeiter_beenden(d_->anmeldungen);
    }
}

// An empty certificate path gives a server for plain HTTP. On failure the result is null and grund
// holds the message for the user.
std::unique_ptr<Bueroserver> Bueroserver::erstellen(const std::string& zertifikat, const std::string& schluessel,
                                                    std::string& grund)
{
    std::unique_ptr<Bueroserver> s(new Bueroserver());
    if (zertifikat.empty())
        return s;
    // Opened once beforehand so that the message can name the file that cannot be read.
    for (const auto& datei : {zertifikat, schluessel}) {
        std::ifstream probe(datei);
        if (!probe) {
            grund = "TLS-Datei \"" + datei + "\" ist nicht lesbar.";
            return nullptr;
        }
    }
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        grund = "TLS kann nicht gestartet werden.";
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // The last call checks that the key belongs to the certificate, so a mixed-up pair is noticed
    // at the start and not at the first handshake.
    if (SSL_CTX_use_certificate_chain_file(ctx, zertifikat.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(ctx, schluessel.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_check_private_key(ctx) != 1) {
        SSL_CTX_free(ctx);
        grund = "Zertifikat oder Schlüssel ungültig.";
        return nullptr;
    }
    // From here on Innen owns the context and frees it in its destructor.
    s->d_->tls = ctx;
    return s;
}

// Must come before laufen. The server keeps only a pointer, so buero has to outlive it; the limits
// are copied, and laufen may lower them.
void Bueroserver::anbinden(Buero& buero, Servergrenzen grenzen)
{
    d_->buero = &buero;
    d_->grenzen = grenzen;
}

bool Bueroserver::binden(const std::string& adresse, int port)
{
    addrinfo hinweis{};
    hinweis.ai_family = AF_UNSPEC;
    hinweis.ai_socktype = SOCK_STREAM;
    hinweis.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* liste = nullptr;
    if (::getaddrinfo(adresse.c_str(), std::to_string(port).c_str(), &hinweis, &liste) != 0)
        return false;
    int fd = -1;
    // Tries the resolved addresses in their order and keeps the first that can be bound. Setting
    // fd back to -1 after a failure is what lets the loop go on.
    for (addrinfo* a = liste; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // SO_REUSEADDR only: SO_REUSEPORT would let a second server start on
        // the same port and take half the browsers.
        const int ja = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(liste);
    if (fd < 0)
        return false;
    sockaddr_storage sa{};
    socklen_t laenge = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &laenge);
    // Read back from the socket, because with port 0 the system chooses a free one.
    d_->gebundener_port = ntohs(sa.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(sa).sin6_port
                                                         : reinterpret_cast<sockaddr_in&>(sa).sin_port);
    d_->hoer_fd = fd;
    return true;
}

int Bueroserver::port() const
{
    return d_->gebundener_port;
}

// Meant for another thread than the one in laufen. The flag is set before the wake; before laufen
// has made the eventfd, setting the flag is all that happens.
void Bueroserver::beenden()
{
    d_->stop = true;
    if (d_->weck_fd >= 0)
        d_->wecken();
}

// Blocks until beenden or a signal ends the loop, and the calling thread becomes the server's
// thread.
void Bueroserver::laufen(const std::function<void()>& bereit)
{
    Innen& d = *d_;
    // OpenSSL writes to the socket without MSG_NOSIGNAL, so a client that has gone would otherwise
    // end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // Idle connections cost a descriptor each: take what the system allows.
    rlimit grenze{};
    if (::getrlimit(RLIMIT_NOFILE, &grenze) == 0 && grenze.rlim_cur < grenze.rlim_max) {
        grenze.rlim_cur = grenze.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &grenze);
    }
    // Keeps 64 descriptors back for files and the server's own use: with a limit of 1024 at most
    // 960 connections are accepted, or fewer if the configured bound is lower.
    if (::getrlimit(RLIMIT_NOFILE, &grenze) == 0 && grenze.rlim_cur != RLIM_INFINITY)
        d.grenzen.hoechstens = std::min<long long>(d.grenzen.hoechstens, static_cast<long long>(grenze.rlim_cur) - 64);
    d.epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
    d.weck_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d.reserve_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    ::epoll_ctl(d.epoll_fd, EPOLL_CTL_ADD, d.hoer_fd, &ev);
    ev.data.u64 = UINT64_MAX;
    ::epoll_ctl(d.epoll_fd, EPOLL_CTL_ADD, d.weck_fd, &ev);
    d.arbeiter_starten(d.seiten, d.grenzen.seitenarbeiter, false);
    d.arbeiter_starten(d.anmeldungen, kAnmeldungenHoechstens, true);
    // The flag and the descriptor are set before the handlers are installed, so an early signal is
    // neither erased nor left without a wake.
    signal_stop = false;
    signal_weckfd = d.weck_fd;
    std::signal(SIGTERM, signal_beenden);
    std::signal(SIGINT, signal_beenden);
    // Called when the workers run. Clients that connected since binden wait in the socket's queue
    // and are served as soon as the loop starts.
    bereit();
    d.schleife();
    // Withdrawn before the eventfd is closed with Innen, so a later signal does not write into a
    // descriptor that may by then belong to something else.
    signal_weckfd = -1;
    d.arbeiter_beenden(d.seiten);
    d.arbeiter_beenden(d.anmeldungen);
}
