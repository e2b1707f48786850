#pragma once
// The office over HTTP(S), event-driven: one thread holds every connection
// and reads requests whole, with a deadline for each request's head and body;
// only a complete request goes to a worker. Idle and slow connections cost a
// socket and no worker; connections are bounded per client address and in
// all. Pages and logins have workers of their own, so password checks never
// hold up a logged-in user's page.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <netinet/in.h>
#include <vector>

class Buero;

struct Servergrenzen {
    std::chrono::milliseconds kopf_frist{10000};  // a request's head and body, from its first byte
    std::chrono::milliseconds leerlauf{15000};    // a connection between requests
    std::chrono::milliseconds schreib_frist{20000}; // an answer without progress
    int je_adresse = 64;        // connections per client address (IPv6 off the server's networks: per /64)
    int hoechstens = 4000;      // connections in all
    int seitenarbeiter = 8;
    std::size_t seiten_warteschlange = 256; // pages waiting for a worker; beyond: 503 at once
};

class Bueroserver {
public:
    ~Bueroserver();

    // TLS with both files, plain HTTP with neither. nullptr and the German
    // reason in `grund` when a file cannot be read or the pair does not fit.
    static std::unique_ptr<Bueroserver> erstellen(const std::string& zertifikat, const std::string& schluessel,
                                                  std::string& grund);

    // Every method and path goes to `buero`, which must outlive the server.
    void anbinden(Buero& buero, Servergrenzen grenzen = {});
    // Port 0 takes a free one; port() tells which.
    bool binden(const std::string& adresse, int port);
    int port() const;
    // Serves until SIGTERM or SIGINT or beenden(); `bereit` runs once they
    // would end it, just before the first request is taken.
    void laufen(const std::function<void()>& bereit);
    // From any thread.
    void beenden();

    struct Innen;

private:
    Bueroserver();
    std::unique_ptr<Innen> d_;
};

// An IPv6 network of this machine: its prefix and length.
struct Netz6 {
    in6_addr adresse{};
    int laenge = 64;
};
// The key of the bounds per client (connections, login brake): an IPv4
// address; an IPv6 address on one of `eigene_netze` (or loopback) itself,
// any other IPv6 address its /64 ("2001:db8:1:2::/64").
std::string Adressschluessel(const sockaddr_storage& sa, const std::vector<Netz6>& eigene_netze);
