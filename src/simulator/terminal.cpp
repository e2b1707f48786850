/*
 * Plays a weighing terminal with two scales, whose loads and faults are set from the console.
 * Terminal::kommando chooses the payloads, senden frames them and ends the transmission, and
 * schreiben puts the bytes on the master descriptor. Zeile_ausfuehren mostly just sets fields of
 * Terminal that later replies read. Delayed replies wait in `spaeter` until nebenher finds them
 * due, so nebenher has to be called regularly.
 */
#include "simulator/terminal.h"

#include "scale/weight_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <unistd.h>

using namespace steuerzeichen;

std::string Terminal::rahmen(const std::string& nutzlast) const
{
    std::string r = Antwort_Rahmen(nutzlast);
    // Flipping one bit makes the BCC, the last byte, differ for certain while the payload stays
    // intact.
    if (falsches_bcc)
        r.back() = static_cast<char>(r.back() ^ 0x20);
    return r;
}

void Terminal::schreiben(const std::string& bytes) const
{
    // Nobody reading: the bytes are dropped rather than waiting.
    std::size_t n = 0;
    while (n < bytes.size()) {
        // write may take only part of the bytes; the next turn goes on from n.
        const ssize_t w = ::write(master, bytes.data() + n, bytes.size() - n);
        if (w <= 0)
            return;
        n += static_cast<std::size_t>(w);
    }
}

void Terminal::senden(const std::vector<std::string>& nutzlasten) const
{
    // Late replies and "schicke" pass through here too and are silenced; the rubbish of muell goes
    // straight to schreiben and is not.
    if (stumm)
        return;
    for (const auto& n : nutzlasten) {
        const std::string r = rahmen(n);
        if (teilen) {
            // Split between ETX and BCC, the hardest place for a reader.
            schreiben(r.substr(0, r.size() - 1));
            ::usleep(300000);
            schreiben(r.substr(r.size() - 1));
        } else {
            schreiben(r);
        }
    }
    // One EOT closes the whole transmission, however many frames it had.
    schreiben(std::string(1, EOT));
}

// Six digits, k = 5: whole kilograms.
std::string Terminal::feld(long wert)
{
    char p[16];
    // 1240 becomes "0012405". netto() stays within 0 to 999999, which keeps the field at seven
    // characters.
    std::snprintf(p, sizeof p, "%06ld5", wert);
    return p;
}

std::vector<std::string> Terminal::gewichte()
{
    // Has to run before the status is built. After a load goes from 0 to 12000, the first reply
    // reports motion and the next one, with the load unchanged, rest.
    for (Waage* w : {&a, &b}) {
        w->bewegt = w->last != w->gemeldet;
        w->gemeldet = w->last;
    }
    std::vector<std::string> r;
    if (af) {
        r.push_back("AF");
    } else {
        // A blank (32) plus 1 for net zero plus 2 for rest: 35 for an empty scale at rest, 34 for
        // a resting load, 32 for a moving one.
        const char status = static_cast<char>(32 + (a.netto() == 0 ? 1 : 0) + (a.bewegt ? 0 : 2));
        r.push_back("AB" + feld(a.netto()) + status);
    }
    r.push_back(bf ? "BF" : "BB" + feld(b.netto()));
    return r;
}

void Terminal::kommando(const std::string& k, bool bcc_gut)
{
    std::cout << k << std::endl;
    if (!bcc_gut || cc) {
        senden({"CC"});
    } else if (k == "AN") {
        senden({"AN"});
    } else if (k == "S") {
        senden(gewichte());
    } else if (k == "A0" || k == "B0") {
        Waage& w = k[0] == 'A' ? a : b;
        // The present load becomes the tare: zeroed at 40, a load of 1040 weighs 1000.
        w.null = w.last;
        senden(gewichte());
    } else if (k.size() == 7 && k.rfind("AL", 0) == 0) {
        senden({alibi.antwort(k.substr(2))});
    } else if (k.rfind("ABS", 0) == 0) {
        std::string antwort;
        if (as_fest) {
            antwort = "AS" + as_daten;
        } else if (af || a.bewegt || a.last != a.gemeldet) {
            // `bewegt` is renewed only by a weight reply, so a load changed since then is caught
            // by comparing with `gemeldet`. After a change it takes two weight replies before a
            // weighing is stored.
            antwort = "AU";
        } else {
            bool ok = false;
            const Alibisatz s = alibi.speichern(Gewicht_Text(static_cast<double>(a.netto()), "kg", 0), 'A', k.substr(3), ok);
            // Not stored, not confirmed: the program offers "wiegen" again.
            antwort = ok ? "AS" + s.gewicht_text + s.nummer : "AU";
            if (!ok)
                std::cerr << alibi.fehler() << std::endl;
        }
        // The weighing is already stored here; only its reply is put off. 1.5 gives 1500 ms, and
        // less than one millisecond counts as no delay.
        const auto ms = static_cast<long>(spaet * 1000);
        if (ms > 0)
            spaeter.emplace_back(Uhr::now() + std::chrono::milliseconds(ms), antwort);
        else
            senden({antwort});
        // The repeat comes as a transmission of its own, as a terminal
        // that did not see the poll's next command would send it.
        if (doppelt && antwort.rfind("AS", 0) == 0)
            spaeter.emplace_back(Uhr::now() + std::chrono::milliseconds(ms + 1500), antwort);
    }
}

void Terminal::nebenher()
{
    const auto jetzt = Uhr::now();
    for (auto it = spaeter.begin(); it != spaeter.end();) {
        if (it->first <= jetzt) {
            senden({it->second});
            it = spaeter.erase(it);
        } else {
            ++it;
        }
    }
    // Sent on every call, not once per switching on.
    if (muell)
        schreiben("\x7f\x7fxyz\x05");
}

namespace {

bool schalter(const std::string& wert, bool& ziel)
{
    if (wert == "an" || wert == "ein" || wert == "1")
        ziel = true;
    else if (wert == "aus" || wert == "0")
        ziel = false;
    else
        return false;
    return true;
}

} // namespace

bool Zeile_ausfuehren(Terminal& t, const std::string& zeile)
{
    std::istringstream in(zeile);
    std::string wort, wert, rest;
    in >> wort >> wert;
    if (wort.empty())
        return true;
    if (wort == "ende") {
        t.ende = true;
        return true;
    }
    // The rest of the line after one blank, blanks included.
    const std::string text = zeile.size() > wort.size() + 1 ? zeile.substr(wort.size() + 1) : std::string();
    if (wort == "schicke" && !text.empty()) {
        t.senden({text});
        return true;
    }
    if (wort == "as") {
        // "as" alone goes back to really stored weighings; "as 123" makes every later store
        // command answer "AS123" and store nothing.
        t.as_fest = !text.empty();
        t.as_daten = text;
        return true;
    }
    if (wort == "spaet" && !wert.empty()) {
        char* ende = nullptr;
        const double sek = std::strtod(wert.c_str(), &ende);
        // Written as a negation so that "nan", which strtod accepts, is refused as well: its
        // comparisons are all false.
        if (*ende != '\0' || !(sek >= 0 && sek <= 3600))
            return false;
        t.spaet = sek;
        return true;
    }
    if ((wort == "A" || wort == "a" || wort == "B" || wort == "b") && !wert.empty()) {
        char* ende = nullptr;
        errno = 0;
        const long kg = std::strtol(wert.c_str(), &ende, 10);
        // Six digits is what `feld` can show. A negative load is allowed and reads as net 0 until
        // the scale is zeroed below it.
        if (*ende != '\0' || errno != 0 || kg < -999999 || kg > 999999)
            return false;
        (wort == "A" || wort == "a" ? t.a : t.b).last = kg;
        return true;
    }
    bool* ziel = wort == "AF" ? &t.af : wort == "BF" ? &t.bf : wort == "CC" ? &t.cc
               : wort == "bcc" ? &t.falsches_bcc : wort == "teilen" ? &t.teilen : wort == "stumm" ? &t.stumm
               : wort == "muell" ? &t.muell : wort == "doppelt" ? &t.doppelt : nullptr;
    // A known word without a value is refused too, because `schalter` does not take an empty one.
    return ziel && schalter(wert, *ziel);
}

