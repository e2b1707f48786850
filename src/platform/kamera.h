#pragma once
// A camera that gives one JPEG snapshot a request. The call never waits; the
// answer comes through `fertig` on the thread that made the adapter.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct Kamera_Auftrag {
    std::string url; // http or https, without credentials
    std::string benutzer, passwort;
    int zeitlimit_ms = 4000;
    std::size_t grenze = 10 * 1024 * 1024; // bytes
};

class Kamera {
public:
    virtual ~Kamera() = default;
    // `fertig(jpeg, fehler)`: the picture, or an empty one and the reason in German (UTF-8).
    virtual void holen(const Kamera_Auftrag& auftrag,
                       std::function<void(const std::string& jpeg, const std::string& fehler)> fertig) = 0;
};

using Kamera_Bauer = std::function<std::unique_ptr<Kamera>()>;
