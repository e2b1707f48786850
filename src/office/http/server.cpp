#include "office/http/server.h"

#include "office/buero.h"

#include <httplib.h>

#include <csignal>
#include <fstream>
#include <sys/socket.h>

namespace {

httplib::Server* laufender_server = nullptr;

void signal_beenden(int)
{
    if (laufender_server)
        laufender_server->stop();
}

} // namespace

Bueroserver::Bueroserver(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {}

Bueroserver::~Bueroserver() = default;

std::unique_ptr<Bueroserver> Bueroserver::erstellen(const std::string& zertifikat, const std::string& schluessel,
                                                    std::string& grund)
{
    if (zertifikat.empty())
        return std::unique_ptr<Bueroserver>(new Bueroserver(std::make_unique<httplib::Server>()));
    for (const auto& datei : {zertifikat, schluessel}) {
        std::ifstream probe(datei);
        if (!probe) {
            grund = "TLS-Datei \"" + datei + "\" ist nicht lesbar.";
            return nullptr;
        }
    }
    auto ssl = std::make_unique<httplib::SSLServer>(zertifikat.c_str(), schluessel.c_str());
    if (!ssl->is_valid()) {
        grund = "Zertifikat oder Schlüssel ungültig.";
        return nullptr;
    }
    return std::unique_ptr<Bueroserver>(new Bueroserver(std::move(ssl)));
}

void Bueroserver::anbinden(Buero& buero)
{
    httplib::Server& server = *server_;
    // A fixed pool: many browsers queue instead of adding threads and connections.
    server.new_task_queue = [] { return new httplib::ThreadPool(8); };
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let a
    // second server start on the same port and take half the browsers.
    server.set_socket_options([](int sock) {
        int ja = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
    });
    server.set_payload_max_length(64 * 1024);
    // A worker serves a connection for a few requests only, so 50 browsers take turns.
    server.set_keep_alive_max_count(5);
    server.set_keep_alive_timeout(2);
    server.set_read_timeout(10);
    server.set_write_timeout(10);
    const auto bearbeiten = [&buero](const httplib::Request& req, httplib::Response& res) {
        Anfrage a;
        a.methode = req.method;
        a.pfad = req.path;
        if (const auto frage = req.target.find('?'); frage != std::string::npos)
            a.abfrage = req.target.substr(frage + 1);
        a.koerper = req.body;
        a.cookie = req.get_header_value("Cookie");
        const Antwort antwort = buero.bearbeiten(a);
        res.status = antwort.status;
        for (const auto& [name, wert] : antwort.koepfe)
            res.headers.emplace(name, wert); // several Set-Cookie stay apart
        res.set_content(antwort.koerper, antwort.typ.c_str());
    };
    server.Get(".*", bearbeiten);
    server.Post(".*", bearbeiten);
    server.Put(".*", bearbeiten);
    server.Delete(".*", bearbeiten);
    server.Patch(".*", bearbeiten);
    server.Options(".*", bearbeiten);
}

bool Bueroserver::binden(const std::string& adresse, int port)
{
    return server_->bind_to_port(adresse.c_str(), port);
}

void Bueroserver::laufen(const std::function<void()>& bereit)
{
    laufender_server = server_.get();
    std::signal(SIGTERM, signal_beenden);
    std::signal(SIGINT, signal_beenden);
    bereit();
    server_->listen_after_bind();
    laufender_server = nullptr;
}
