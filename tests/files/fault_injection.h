#pragma once
// Injected write failures for the file layer's tests: a full disk, a failing
// flush, and a guard that takes the seam out again.
#include "files/text_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <unistd.h>

// Installs a seam for one test and takes it out again.
class Eingriff {
public:
    explicit Eingriff(Dateieingriff e) : alt_(dateieingriff_setzen(std::move(e))) {}
    ~Eingriff() { dateieingriff_setzen(std::move(alt_)); }
    Eingriff(const Eingriff&) = delete;
    Eingriff& operator=(const Eingriff&) = delete;

private:
    Dateieingriff alt_;
};

// A disk that takes `rest` more bytes for files named `name` and is full then.
inline Dateieingriff volle_platte(std::string name, std::size_t rest)
{
    auto frei = std::make_shared<std::size_t>(rest);
    Dateieingriff e;
    e.schreiben = [name, frei](const std::filesystem::path& ziel, int fd, const char* d, std::size_t n) -> ssize_t {
        if (ziel.filename() != name)
            return ::write(fd, d, n);
        if (*frei == 0) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t w = ::write(fd, d, std::min(n, *frei));
        if (w > 0)
            *frei -= static_cast<std::size_t>(w);
        return w;
    };
    return e;
}

inline Dateieingriff sichern_scheitert(std::string name)
{
    Dateieingriff e;
    e.sichern = [name](const std::filesystem::path& ziel, int fd) {
        if (ziel.filename() != name)
            return ::fsync(fd);
        errno = EIO;
        return -1;
    };
    return e;
}
