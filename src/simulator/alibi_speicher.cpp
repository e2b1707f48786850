/*
 * Keeps numbered weighings in a map for lookup and in a deque for their age, with an optional file
 * behind both. The constructor replays the file through the same ablegen that new weighings use,
 * so replaced and evicted numbers come out as before the restart. A new weighing goes to the file
 * first and into memory only when that succeeded.
 */
#include "simulator/alibi_speicher.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// One line a weighing: number, weight text, scale, stamp, tab-separated.
std::string zeile(const Alibisatz& s)
{
    return s.nummer + "\t" + s.gewicht_text + "\t" + std::string(1, s.waage) + "\t" + s.stempel + "\n";
}

} // namespace

Alibispeicher::Alibispeicher(std::string datei, std::size_t plaetze)
    : datei_(std::move(datei)), plaetze_(plaetze == 0 ? 1 : plaetze)
{
    laden();
}

void Alibispeicher::laden()
{
    if (datei_.empty())
        return;
    std::ifstream in(datei_, std::ios::binary);
    std::string z;
    std::size_t zeilen = 0;
    while (std::getline(in, z)) {
        if (!z.empty() && z.back() == '\r')
            z.pop_back();
        Alibisatz s;
        // With a ten-character weight text the tabs stand at 5, 16 and 18; the scale is the single
        // character between the last two.
        const auto t1 = z.find('\t'), t2 = z.find('\t', t1 + 1), t3 = z.find('\t', t2 + 1);
        if (t1 != 5 || t2 == std::string::npos || t3 != t2 + 2)
            continue; // a line cut off by a crash
        s.nummer = z.substr(0, 5);
        s.gewicht_text = z.substr(t1 + 1, t2 - t1 - 1);
        s.waage = z[t2 + 1];
        s.stempel = z.substr(t3 + 1);
        ++zeilen;
        ablegen(s);
        // The last line read counts, not the highest number: after a wrap, 00001 follows 99999 and
        // counting goes on from 1.
        nummer_ = std::atoi(s.nummer.c_str());
    }
    // The file is appended to; rewritten only when it holds much more than the memory.
    if (zeilen > 2 * saetze_.size() + 100)
        verdichten();
}

void Alibispeicher::verdichten()
{
    // Written beside the old file, which stays untouched until the rename. Oldest first, so that
    // the next load ends on the newest number again.
    const std::string neu = datei_ + ".neu";
    {
        std::ofstream aus(neu, std::ios::binary | std::ios::trunc);
        for (const std::string& n : reihe_)
            aus << zeile(saetze_.at(n));
        aus.flush();
        if (!aus)
            return;
    }
    std::rename(neu.c_str(), datei_.c_str());
}

Alibisatz Alibispeicher::speichern(const std::string& gewicht_text, char waage, const std::string& stempel, bool& ok)
{
    Alibisatz s;
    // 0 gives 1, 99998 gives 99999, and 99999 wraps to 1.
    const int naechste = nummer_ % kHoechsteNummer + 1;
    char n[8];
    std::snprintf(n, sizeof n, "%05d", naechste);
    s.nummer = n;
    s.gewicht_text = gewicht_text;
    s.waage = waage;
    s.stempel = stempel;
    ok = true;
    // On a failed write nummer_ stays as it was, so the next attempt takes the same number.
    if (!datei_.empty()) {
        std::ofstream aus(datei_, std::ios::binary | std::ios::app);
        aus << zeile(s);
        aus.flush();
        if (!aus) {
            fehler_ = "Alibispeicher \"" + datei_ + "\" kann nicht geschrieben werden";
            ok = false;
            return s;
        }
    }
    nummer_ = naechste;
    ablegen(s);
    return s;
}

void Alibispeicher::ablegen(const Alibisatz& s)
{
    // A number written again (after wrapping) replaces its old weighing.
    if (saetze_.count(s.nummer))
        std::erase(reihe_, s.nummer);
    saetze_[s.nummer] = s;
    reihe_.push_back(s.nummer);
    // One entry is added per call, so dropping one restores the limit.
    if (reihe_.size() > plaetze_) {
        saetze_.erase(reihe_.front());
        reihe_.pop_front();
    }
}

const Alibisatz* Alibispeicher::finden(const std::string& nummer) const
{
    const auto it = saetze_.find(nummer);
    return it == saetze_.end() ? nullptr : &it->second;
}

std::string Alibispeicher::antwort(const std::string& nummer) const
{
    // The lookup compares text, so the number needs its leading zeros: "17" does not find "00017".
    if (const Alibisatz* s = finden(nummer))
        return "AL" + s->nummer + s->gewicht_text + std::string(1, s->waage) + s->stempel;
    return "AK" + nummer;
}
