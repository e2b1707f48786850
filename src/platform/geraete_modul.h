#pragma once
// What the device module (waage-geraete.so) gives the program: one C entry
// point that returns the makers of the I/O module's and the camera's adapters.
// The module is built with the program and installed beside it; the version
// refuses one left over from another build. Raise it whenever this struct,
// einaus.h or kamera.h change.
#include "platform/einaus.h"
#include "platform/kamera.h"

#include <memory>

inline constexpr int kGeraetemodul_Version = 2;
inline constexpr const char* kGeraetemodul_Einstieg = "waage_geraete";

struct Geraetemodul_Eintrag {
    int version;
    std::unique_ptr<EinAusModul> (*einaus)(const EinAus_Ort& ort);
    std::unique_ptr<Kamera> (*kamera)();
};

extern "C" {
using Geraetemodul_Einstieg = const Geraetemodul_Eintrag* (*)();
}
