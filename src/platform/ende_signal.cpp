#include "platform/ende_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int paar[2] = {-1, -1};

// Only what is safe in a signal handler: one write to the socket, which the
// event loop watches.
void behandeln(int nummer)
{
    const char c = static_cast<char>(nummer);
    [[maybe_unused]] const ssize_t n = ::write(paar[0], &c, 1);
}

} // namespace

void Ende_bei_Signal(QObject* eltern)
{
    if (paar[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paar) != 0)
        return;
    ::fcntl(paar[0], F_SETFL, O_NONBLOCK);
    auto* melder = new QSocketNotifier(paar[1], QSocketNotifier::Read, eltern);
    QObject::connect(melder, &QSocketNotifier::activated, melder, [] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(paar[1], &c, 1);
        // exit, not quit: quit would first ask the windows, and the main
        // window answers a close with its question to the operator.
        QCoreApplication::exit(0);
    });
    struct sigaction a {};
    a.sa_handler = behandeln;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &a, nullptr);
}
