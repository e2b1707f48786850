#pragma once
// One program per working folder. The lock is an flock on the folder itself:
// no file is added, and the kernel drops it when the process ends, so a
// crashed program never blocks the next start.
#include <filesystem>

class Instanzsperre {
public:
    enum class Ergebnis { gesperrt, belegt, fehler };

    Instanzsperre() = default;
    ~Instanzsperre();
    Instanzsperre(const Instanzsperre&) = delete;
    Instanzsperre& operator=(const Instanzsperre&) = delete;

    // `belegt` when another process holds the folder; `fehler` (see
    // fehlernummer) when the folder cannot be opened or locked at all.
    Ergebnis sperren(const std::filesystem::path& ordner);
    int fehlernummer() const { return fehlernummer_; }

private:
    int fd_ = -1;
    int fehlernummer_ = 0;
};
