#pragma once
// The office over HTTP(S): cpp-httplib's server with a fixed pool of workers,
// answering every request through Buero.
#include <functional>
#include <memory>
#include <string>

class Buero;
namespace httplib {
class Server;
}

class Bueroserver {
public:
    ~Bueroserver();

    // TLS with both files, plain HTTP with neither. nullptr and the German
    // reason in `grund` when a file cannot be read or the pair does not fit.
    static std::unique_ptr<Bueroserver> erstellen(const std::string& zertifikat, const std::string& schluessel,
                                                  std::string& grund);

    // Every method and path goes to `buero`, which must outlive the server.
    void anbinden(Buero& buero);
    bool binden(const std::string& adresse, int port);
    // Serves until SIGTERM or SIGINT; `bereit` runs once they would end it,
    // just before the first request is taken.
    void laufen(const std::function<void()>& bereit);

private:
    explicit Bueroserver(std::unique_ptr<httplib::Server> server);
    std::unique_ptr<httplib::Server> server_;
};
