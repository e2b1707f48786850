// libFuzzer target for the frame parser: no crash, bounded payload, and each
// frame reported once whatever way the bytes are split into reads.
#include "scale/terminal_protocol.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void pruefen(bool ok)
{
    if (!ok)
        std::abort();
}

// Feeds the bytes in reads whose sizes come from `schnitte`; a quiet tick
// (which clears the end flag) follows a read when `ruhig` says so.
std::vector<Rahmenereignis> einspeisen(std::string_view bytes, std::string_view schnitte, bool ruhig)
{
    Rahmenleser l;
    std::vector<Rahmenereignis> alle;
    std::size_t i = 0, k = 0;
    while (i < bytes.size()) {
        const unsigned char s = schnitte.empty() ? 255 : static_cast<unsigned char>(schnitte[k++ % schnitte.size()]);
        const std::size_t n = s % 64 + 1;
        const auto e = l.lesen(bytes.substr(i, n));
        i += n;
        alle.insert(alle.end(), e.begin(), e.end());
        pruefen(l.nutzlast().size() <= Rahmenleser::kMaxNutzlast);
        if (ruhig || (s & 0x80))
            l.ende_loeschen();
    }
    return alle;
}

std::size_t rahmen(const std::vector<Rahmenereignis>& e)
{
    std::size_t n = 0;
    for (const auto& x : e)
        if (x.art != Rahmenereignis::Ende) {
            ++n;
            pruefen(x.nutzlast.size() <= Rahmenleser::kMaxNutzlast);
            pruefen(x.art != Rahmenereignis::Antwort || x.nutzlast.find_first_of("\x02\x03\x04") == std::string::npos);
        }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    if (groesse < 1)
        return 0;
    // First byte: how many of the following bytes steer the splits.
    const std::size_t anzahl = std::min<std::size_t>(daten[0] % 16, groesse - 1);
    const std::string_view schnitte(reinterpret_cast<const char*>(daten) + 1, anzahl);
    const std::string bytes(reinterpret_cast<const char*>(daten) + 1 + anzahl, groesse - 1 - anzahl);

    std::size_t etx = 0;
    for (char c : bytes)
        etx += c == steuerzeichen::ETX;
    // A frame needs its own ETX: none is reported twice, however split.
    pruefen(rahmen(einspeisen(bytes, schnitte, false)) <= etx);

    // Without EOT the reads are independent of their split: every split
    // reports exactly the frames of one read of everything.
    std::string ohne_eot = bytes;
    for (char& c : ohne_eot)
        if (c == steuerzeichen::EOT)
            c = 'x';
    Rahmenleser ganz;
    const auto erwartet = ganz.lesen(ohne_eot);
    pruefen(einspeisen(ohne_eot, schnitte, true) == erwartet);
    pruefen(einspeisen(ohne_eot, {}, true) == erwartet);
    return 0;
}
