/*
 * Serves coils and discrete inputs over Modbus TCP while lines on stdin change the inputs and the
 * way requests are answered. A single select loop waits on the listening socket, stdin and the
 * clients, so console commands and requests touch the shared mapping and Zustand strictly in turn
 * and need no lock. Clients write the coils, the console writes the inputs, and a request that
 * alters a coil is reported on `aus`. The loop ends after the round in which Zustand::ende was
 * set, or when select fails.
 */
#include "simulator/einaus_modul.h"

#include "simulator/konsole.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sstream>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSpulen = 16;
constexpr int kEingaenge = 16;

// "10100000": bit 0 first.
std::string bits_text(const uint8_t* bits, int anzahl)
{
    // libmodbus keeps one byte per coil or input, so this walks bytes and needs no shifting.
    std::string s;
    for (int i = 0; i < anzahl; ++i)
        s += bits[i] ? '1' : '0';
    return s;
}

std::string spulen_text(const modbus_mapping_t* mb, int anzahl)
{
    return bits_text(mb->tab_bits, anzahl);
}

std::string eingaenge_text(const modbus_mapping_t* mb)
{
    return bits_text(mb->tab_input_bits, kEingaenge);
}

// Switched by the console, read by the serving loop. stumm wins over ausnahme, because it is
// tested first.
struct Zustand {
    bool stumm = false;
    bool ausnahme = false;
    bool ende = false;
};

// One console line; the answer goes to `aus`.
void befehl(const std::string& zeile, modbus_mapping_t* mb, Zustand& z, std::FILE* aus)
{
    std::istringstream in(zeile);
    std::string wort;
    in >> wort;
    // Reads the word after the command from the same stream, so `wort` must have been taken
    // already. Anything but an or aus leaves the switch as it was.
    auto an_aus = [&](bool& schalter) {
        std::string w;
        in >> w;
        if (w == "an" || w == "aus") {
            schalter = w == "an";
            std::fprintf(aus, "%s %s\n", wort.c_str(), w.c_str());
        } else {
            std::fprintf(aus, "? %s an|aus\n", wort.c_str());
        }
    };
    if (wort.empty()) {
        return;
    } else if (wort == "e") {
        // For "e 3" the second read finds nothing and leaves wert at -1, so the check answers with
        // the usage instead of switching input 3 off.
        int n = -1, wert = -1;
        in >> n >> wert;
        if (n < 0 || n >= kEingaenge || (wert != 0 && wert != 1)) {
            std::fprintf(aus, "? e N 0|1 (N von 0 bis %d)\n", kEingaenge - 1);
            return;
        }
        mb->tab_input_bits[n] = static_cast<uint8_t>(wert);
        std::fprintf(aus, "Eingaenge %s\n", eingaenge_text(mb).c_str());
    } else if (wort == "frei" || wort == "unterbrochen") {
        // All beams at once: a vehicle fully on (free) or driving over them.
        for (int i = 0; i < kEingaenge; ++i)
            mb->tab_input_bits[i] = wort == "frei";
        std::fprintf(aus, "Eingaenge %s\n", eingaenge_text(mb).c_str());
    } else if (wort == "zeige") {
        std::fprintf(aus, "Spulen %s\nEingaenge %s\n", spulen_text(mb, 8).c_str(), eingaenge_text(mb).c_str());
    } else if (wort == "stumm") {
        an_aus(z.stumm);
    } else if (wort == "ausnahme") {
        an_aus(z.ausnahme);
    } else if (wort == "ende") {
        z.ende = true;
    } else {
        std::fprintf(aus, "? unbekannt: %s (Hilfe: waage-einaus --help)\n", wort.c_str());
    }
    // Output to a pipe is buffered in full: a program waiting for this answer would not see it
    // without the flush.
    std::fflush(aus);
}

} // namespace

bool Einausmodul_betreiben(const std::string& adresse, int port, std::FILE* aus, std::FILE* fehler)
{
    modbus_t* ctx = modbus_new_tcp(adresse.c_str(), port);
    if (!ctx) {
        std::fprintf(fehler, "waage-einaus: Adresse \"%s\" ungueltig\n", adresse.c_str());
        return false;
    }
    // No registers are mapped; libmodbus answers requests for them with an illegal address
    // exception.
    modbus_mapping_t* mb = modbus_mapping_new(kSpulen, kEingaenge, 0, 0);
    // The mapping comes zeroed, which a client would read as every beam interrupted.
    std::fill(mb->tab_input_bits, mb->tab_input_bits + kEingaenge, 1);
    const int server = modbus_tcp_listen(ctx, 4);
    if (server < 0) {
        // Printed before the two frees, since they might change errno.
        std::fprintf(fehler, "waage-einaus: %s:%d: %s\n", adresse.c_str(), port, modbus_strerror(errno));
        modbus_mapping_free(mb);
        modbus_free(ctx);
        return false;
    }
    // With port 0 the system picks the port, so the real one is read back from the socket.
    sockaddr_in wo{};
    socklen_t laenge = sizeof wo;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&wo), &laenge);
    std::fprintf(aus, "bereit %s:%d\n", adresse.c_str(), ntohs(wo.sin_port));
    std::fprintf(aus, "Spulen %s\n", spulen_text(mb, 8).c_str());
    std::fflush(aus);

    std::vector<int> kunden;
    Zustand z;
    std::string eingabe;
    bool stdin_offen = true;
    // modbus_receive is not told a buffer size, so this has to hold the longest TCP frame.
    std::vector<uint8_t> anfrage(MODBUS_TCP_MAX_ADU_LENGTH);
    while (!z.ende) {
        // select overwrites the set with the ready descriptors, and clients come and go: both the
        // set and the highest number are built anew each round.
        fd_set lesen;
        FD_ZERO(&lesen);
        int hoechster = server;
        FD_SET(server, &lesen);
        if (stdin_offen)
            FD_SET(0, &lesen);
        for (int k : kunden) {
            FD_SET(k, &lesen);
            hoechster = std::max(hoechster, k);
        }
        if (::select(hoechster + 1, &lesen, nullptr, nullptr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (stdin_offen && FD_ISSET(0, &lesen)) {
            char puffer[512];
            const ssize_t n = ::read(0, puffer, sizeof puffer);
            if (n <= 0) {
                stdin_offen = false;
                z.ende = true;
            } else {
                Konsolenzeilen(eingabe, puffer, static_cast<std::size_t>(n),
                               [&](const std::string& zeile) { befehl(zeile, mb, z, aus); });
            }
        }
        if (FD_ISSET(server, &lesen)) {
            // A ninth client is accepted and closed at once; left in the backlog it would keep the
            // listener readable and select would return without pause. A new client is not in
            // `lesen` yet, so its first request is read in the next round.
            const int k = ::accept(server, nullptr, nullptr);
            if (k >= 0 && kunden.size() < 8)
                kunden.push_back(k);
            else if (k >= 0)
                ::close(k);
        }
        for (auto it = kunden.begin(); it != kunden.end();) {
            if (!FD_ISSET(*it, &lesen)) {
                ++it;
                continue;
            }
            // One context serves the clients in turn: receive and reply both use the socket set
            // here.
            modbus_set_socket(ctx, *it);
            const int n = modbus_receive(ctx, anfrage.data());
            if (n < 0) {
                ::close(*it);
                it = kunden.erase(it);
                continue;
            }
            // The request has been read even when stumm is on, so it is not answered belatedly
            // once stumm is switched off.
            if (n > 0 && !z.stumm) {
                // modbus_reply writes the coils itself, so a change shows only by comparing before
                // and after. Setting coil 2 while coil 0 is on prints 10100000; writing the same
                // values again prints nothing.
                const std::string vorher = spulen_text(mb, kSpulen);
                if (z.ausnahme)
                    modbus_reply_exception(ctx, anfrage.data(), MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
                else
                    modbus_reply(ctx, anfrage.data(), n, mb);
                if (spulen_text(mb, kSpulen) != vorher) {
                    std::fprintf(aus, "Spulen %s\n", spulen_text(mb, 8).c_str());
                    std::fflush(aus);
                }
            }
            ++it;
        }
    }
    for (int k : kunden)
        ::close(k);
    ::close(server);
    modbus_mapping_free(mb);
    modbus_free(ctx);
    return true;
}
