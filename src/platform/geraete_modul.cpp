// The entry point of waage-geraete.so: the Modbus TCP and HTTP(S) adapters.
// Everything else in the module is hidden, so its copies never meet a
// program's own.
#include "platform/geraete_modul.h"
#include "platform/kamera_http.h"
#include "platform/modbus_einaus.h"

#include <QtGlobal>

namespace {

std::unique_ptr<EinAusModul> einaus(const EinAus_Ort& ort)
{
    return Modbus_EinAus(ort);
}

const Geraetemodul_Eintrag eintrag{kGeraetemodul_Version, einaus, Kamera_Http};

} // namespace

extern "C" Q_DECL_EXPORT const Geraetemodul_Eintrag* waage_geraete()
{
    return &eintrag;
}
