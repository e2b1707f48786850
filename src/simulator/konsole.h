#pragma once
// The simulators' console: commands typed as lines on stdin.
#include <cstddef>
#include <string>

// Appends `n` bytes read from stdin to `puffer` and hands each complete line,
// without its line end, to `je_zeile`; an unfinished line of over 4096 bytes
// is dropped, so a console that never sends a line end cannot grow it.
template <class F>
void Konsolenzeilen(std::string& puffer, const char* neu, std::size_t n, F&& je_zeile)
{
    puffer.append(neu, n);
    for (std::size_t nl; (nl = puffer.find('\n')) != std::string::npos;) {
        std::string zeile = puffer.substr(0, nl);
        puffer.erase(0, nl + 1);
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.pop_back();
        je_zeile(zeile);
    }
    if (puffer.size() > 4096)
        puffer.clear();
}
