#include "files/instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

Instanzsperre::~Instanzsperre()
{
    if (fd_ >= 0)
        ::close(fd_);
}

Instanzsperre::Ergebnis Instanzsperre::sperren(const std::filesystem::path& ordner)
{
    if (fd_ >= 0)
        return Ergebnis::gesperrt;
    // O_CLOEXEC: a program started from here (a print spooler) must not
    // inherit the lock and keep the folder locked after we end.
    const int fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fehlernummer_ = errno;
        return Ergebnis::fehler;
    }
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        fehlernummer_ = errno;
        ::close(fd);
        return fehlernummer_ == EWOULDBLOCK ? Ergebnis::belegt : Ergebnis::fehler;
    }
    fd_ = fd;
    return Ergebnis::gesperrt;
}
