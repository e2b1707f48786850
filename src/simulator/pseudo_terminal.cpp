/*
 * Opens a pseudo-terminal that a program can use like a serial port and runs the simulated
 * terminal on its master side. Pseudoterminal_oeffnen has to succeed first, as it sets the
 * descriptors and the path that Terminal_betreiben works with. The loop there passes bytes from
 * the master through a Kommandoleser to Terminal::kommando, and stdin lines to Zeile_ausfuehren.
 * Its poll waits 100 ms at most, so that Terminal::nebenher also runs while both sides are quiet.
 */
#include "simulator/pseudo_terminal.h"

#include "simulator/konsole.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The handler may write a volatile sig_atomic_t; removing the link is left to normal code after
// the loop.
volatile std::sig_atomic_t beenden = 0;
void signal_beenden(int)
{
    beenden = 1;
}

} // namespace

bool Pseudoterminal_oeffnen(Terminal& t, const std::string& link, std::string& geraet)
{
    t.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The device side can be opened only after it has been granted and unlocked.
    if (t.master < 0 || ::grantpt(t.master) != 0 || ::unlockpt(t.master) != 0) {
        std::perror("waage-terminal: Pseudo-Terminal");
        return false;
    }
    geraet = ::ptsname(t.master);
    // Holding the device open keeps the terminal alive between two openers of it;
    // raw mode so the line discipline passes every byte unchanged.
    t.geraet = ::open(geraet.c_str(), O_RDWR | O_NOCTTY);
    termios roh{};
    if (t.geraet < 0 || ::tcgetattr(t.geraet, &roh) != 0) {
        std::perror("waage-terminal: Gerät");
        return false;
    }
    ::cfmakeraw(&roh);
    ::cfsetspeed(&roh, B9600);
    ::tcsetattr(t.geraet, TCSANOW, &roh);
    ::fcntl(t.master, F_SETFL, ::fcntl(t.master, F_GETFL) | O_NONBLOCK);

    if (!link.empty()) {
        struct stat st{};
        // lstat looks at the link itself: one left by an earlier run is replaced even if its
        // target is gone, while a real file or directory is refused.
        if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "waage-terminal: \"%s\" gibt es schon und ist kein Link\n", link.c_str());
            return false;
        }
        ::unlink(link.c_str());
        if (::symlink(geraet.c_str(), link.c_str()) != 0) {
            std::perror("waage-terminal: --link");
            return false;
        }
    }
    return true;
}

void Terminal_betreiben(Terminal& t, const std::string& geraet, const std::string& link)
{
    struct sigaction sa{};
    sa.sa_handler = signal_beenden;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    // Otherwise a closed reader of stdout would kill the process at the next echoed command and
    // leave the link behind.
    std::signal(SIGPIPE, SIG_IGN);

    std::cout << geraet << std::endl;

    Kommandoleser leser;
    std::string eingabe;
    bool stdin_offen = true;
    while (!beenden && !t.ende) {
        // poll skips an entry with descriptor -1, which is how a closed stdin drops out.
        pollfd fds[2] = {{t.master, POLLIN, 0}, {stdin_offen ? 0 : -1, POLLIN, 0}};
        t.nebenher();
        if (::poll(fds, 2, 100) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            char puffer[512];
            const ssize_t n = ::read(t.master, puffer, sizeof puffer);
            for (ssize_t i = 0; i < n; ++i)
                leser.byte(puffer[i], [&t](const std::string& k, bool gut) { t.kommando(k, gut); });
        }
        // A closed pipe may report POLLHUP without POLLIN. The read then returns 0 and the entry
        // is dropped; ignored, it would make every poll return at once.
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char puffer[512];
            const ssize_t n = ::read(0, puffer, sizeof puffer);
            if (n <= 0) {
                stdin_offen = false; // keep answering without a console
                continue;
            }
            Konsolenzeilen(eingabe, puffer, static_cast<std::size_t>(n), [&t](const std::string& zeile) {
                if (!Zeile_ausfuehren(t, zeile))
                    std::fprintf(stderr, "waage-terminal: unbekannte Zeile \"%s\" (siehe --help)\n", zeile.c_str());
            });
        }
    }
    if (!link.empty())
        ::unlink(link.c_str());
}
