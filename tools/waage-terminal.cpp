// A simulated weighing terminal with two scales on a pseudo-terminal, for
// tests and for training without a scale. See --help.
#include "scale/terminal_protocol.h"
#include "scale/weight_text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace steuerzeichen;
using Uhr = std::chrono::steady_clock;

namespace {

constexpr const char* kHilfe =
    "Aufruf: waage-terminal [--link PFAD]\n"
    "\n"
    "Simuliertes Wägeterminal mit den Waagen \"A\" und \"B\" an einem Pseudo-Terminal.\n"
    "Die erste Zeile auf stdout ist der Gerätepfad; danach steht dort jedes empfangene\n"
    "Kommando als eine Zeile (z. B. \"S\", \"AN\", \"ABS14.12.2026 09:15\").\n"
    "\n"
    "Optionen:\n"
    "  --link PFAD   legt zusätzlich einen symbolischen Link PFAD auf das Gerät an, so\n"
    "                dass ein neu gestartetes Terminal unter demselben Pfad erscheint\n"
    "  --help        diese Hilfe\n"
    "\n"
    "Zeilen auf stdin:\n"
    "  A 12340       Last auf Waage A in kg (ganze Zahl)\n"
    "  B 7820        Last auf Waage B in kg\n"
    "  AF an|aus     Waage A meldet einen Gewichtsfehler (\"AF\" statt \"AB\")\n"
    "  BF an|aus     Waage B meldet einen Gewichtsfehler (\"BF\" statt \"BB\")\n"
    "  CC an|aus     jedes Kommando wird mit \"CC\" (BCC-Fehler) beantwortet\n"
    "  bcc an|aus    Antworten tragen ein falsches BCC\n"
    "  teilen an|aus jeder Antwortrahmen wird in zwei Teilen mit 300 ms Pause geschrieben\n"
    "  stumm an|aus  keine Antworten (Leitung still)\n"
    "  muell an|aus  schickt laufend Bytes, die keinen Rahmen bilden (alle 100 ms)\n"
    "  schicke TEXT  schickt sofort einen Antwortrahmen mit TEXT als Nutzdaten, ungefragt,\n"
    "                z. B. \"schicke AS  12340 kg00017\" (Rest der Zeile unverändert)\n"
    "  as TEXT       beantwortet \"ABS\" mit \"AS\" + TEXT statt mit dem Gewicht von A,\n"
    "                z. B. \"as  -12340 kg00017\" oder \"as 9999999 kg00001\"; \"as\" allein\n"
    "                schaltet zurück\n"
    "  doppelt an|aus  jede \"AS\"-Antwort kommt 1,5 s später noch einmal\n"
    "  spaet SEK     \"AS\"/\"AU\" kommen erst SEK Sekunden nach \"ABS\" (0: sofort)\n"
    "  ende          beendet das Terminal\n"
    "\n"
    "Antworten: \"S\", \"A0\", \"B0\" mit \"AB\" und \"BB\", \"AN\" mit \"AN\", \"ABS\" + Stempel\n"
    "mit \"AS\" (Gewicht von A und fortlaufende Wägenummer) oder \"AU\", solange A sich\n"
    "bewegt oder einen Gewichtsfehler hat; jede Übertragung endet mit EOT.\n";

// Raised by the signal handler and by the stdin line "ende". The main loop tests it once per turn,
// so a turn already under way is finished first.
volatile std::sig_atomic_t beenden = 0;
void signal_beenden(int)
{
    // Nothing more than the flag is touched here, because a handler may interrupt any call.
    // Removing the link is left to the end of main.
    beenden = 1;
}

// All loads are whole kilograms. Zeroing leaves last alone and only moves null, so the net weight
// is always derived.
struct Waage {
    long last = 0;
    long null = 0;       // tare set by zeroing
    long gemeldet = 0;   // load at the last weight reply
    bool bewegt = false; // the load changed since the last weight reply
    // The clamp keeps the value within the six digits that feld prints. With last 500 and null 800
    // the result is 0, not -300.
    long netto() const { return std::clamp(last - null, 0L, 999999L); }
};

// Stdin lines change this state through zeile_ausfuehren, and commands from the line are answered
// from it through kommando. Both run in the one loop of main, so no locking is needed.
struct Terminal {
    int master = -1;
    Waage a, b;
    int nummer = 0;
    bool af = false, bf = false, cc = false, falsches_bcc = false, teilen = false, stumm = false;
    // Replies a hostile or broken terminal gives: rubbish, repeated, late or absurd.
    bool muell = false, doppelt = false;
    // While set, "ABS" is answered with as_daten even if A moves or has a weight error, and nummer
    // does not advance. Only the "CC" reply takes precedence.
    bool as_fest = false;
    std::string as_daten;
    // Seconds, kept within 0 to 3600 by zeile_ausfuehren.
    double spaet = 0;
    // Due time and bare payload. Framing happens when the reply is sent, so the switches bcc,
    // teilen and stumm act as they stand at that moment. Entries are not sorted by due time, as a
    // late reply and its repeat can overlap with those of other commands.
    std::vector<std::pair<Uhr::time_point, std::string>> spaeter;

    std::string rahmen(const std::string& nutzlast) const
    {
        std::string r = Antwort_Rahmen(nutzlast);
        // Flipping one bit of the last byte, the BCC, guarantees a mismatch while the payload
        // stays intact.
        if (falsches_bcc)
            r.back() = static_cast<char>(r.back() ^ 0x20);
        return r;
    }
    void schreiben(const std::string& bytes) const
    {
        // Nobody reading: the bytes are dropped rather than waiting.
        std::size_t n = 0;
        // A write may take only part of the bytes, so the loop goes on from n. The master is
        // non-blocking, and a full buffer ends the loop through the error return.
        while (n < bytes.size()) {
            const ssize_t w = ::write(master, bytes.data() + n, bytes.size() - n);
            if (w <= 0)
                return;
            n += static_cast<std::size_t>(w);
        }
    }
    void senden(const std::vector<std::string>& nutzlasten) const
    {
        // Returning here holds back the closing EOT too, so the line stays really silent.
        if (stumm)
            return;
        for (const auto& n : nutzlasten) {
            const std::string r = rahmen(n);
            // The pause blocks the whole program: a reply with two weight frames takes at least
            // 600 ms, during which no command or stdin line is read.
            if (teilen) {
                // Split between ETX and BCC, the hardest place for a reader.
                schreiben(r.substr(0, r.size() - 1));
                ::usleep(300000);
                schreiben(r.substr(r.size() - 1));
            } else {
                schreiben(r);
            }
        }
        // One EOT closes the whole transmission, however many frames it holds.
        schreiben(std::string(1, EOT));
    }
    static std::string feld(long wert) // six digits, k = 5: whole kilograms
    {
        char p[16];
        // The 5 after the conversion is a literal character: 12340 becomes "0123405". The width is
        // a minimum only, so callers pass a netto() value to keep the field at seven characters.
        std::snprintf(p, sizeof p, "%06ld5", wert);
        return p;
    }
    std::vector<std::string> gewichte()
    {
        // Asking for the weights changes state: a new load is reported as moving once and as at
        // rest in the next reply, if it has not changed again. This runs before the replies are
        // built because the status of A depends on it.
        for (Waage* w : {&a, &b}) {
            w->bewegt = w->last != w->gemeldet;
            w->gemeldet = w->last;
        }
        std::vector<std::string> r;
        if (af) {
            r.push_back("AF");
        } else {
            // Starts at 32, a blank, adds 1 for a net weight of zero and 2 for rest. Loaded and at
            // rest gives 34, empty and at rest 35, loaded and moving 32.
            const char status = static_cast<char>(32 + (a.netto() == 0 ? 1 : 0) + (a.bewegt ? 0 : 2));
            r.push_back("AB" + feld(a.netto()) + status);
        }
        r.push_back(bf ? "BF" : "BB" + feld(b.netto()));
        return r;
    }
    void kommando(const std::string& k, bool bcc_gut)
    {
        // Logged before any check, so commands with a bad BCC and unknown ones show up on stdout
        // as well. The flush lets a reader on a pipe see each command at once.
        std::cout << k << std::endl;
        // This comes first so that a rejected command neither zeroes a scale nor uses up a
        // weighing number.
        if (!bcc_gut || cc) {
            senden({"CC"});
        } else if (k == "AN") {
            senden({"AN"});
        } else if (k == "S") {
            senden(gewichte());
        } else if (k == "A0" || k == "B0") {
            Waage& w = k[0] == 'A' ? a : b;
            // The tare is the raw load, not the net one, so zeroing twice gives the same result.
            w.null = w.last;
            // A prefix test, since a time stamp follows "ABS" in the same text. A command that
            // matches no branch gets no reply at all.
            senden(gewichte());
        } else if (k.rfind("ABS", 0) == 0) {
            std::string antwort;
            if (as_fest) {
                // bewegt tells how the last weight reply went, the comparison catches a load set
                // since then. After "A 12340", "ABS" yields "AU" until two weight replies have
                // gone out: the first reports movement, the second rest.
                antwort = "AS" + as_daten;
            } else if (af || a.bewegt || a.last != a.gemeldet) {
                antwort = "AU";
            } else {
                // Runs from 1 to 99999 and then starts at 1 again: 99999 % 99999 + 1 is 1. Zero is
                // never issued, and "AU" uses up no number.
                nummer = nummer % 99999 + 1;
                char n[8];
                std::snprintf(n, sizeof n, "%05d", nummer);
                antwort = "AS" + Gewicht_Text(static_cast<double>(a.netto()), "kg", 0) + n;
            }
            // Truncated to whole milliseconds, and 0 means an immediate reply. The repeat counts
            // from now as well: with a delay of 2 s the reply is due after 2000 ms and its repeat
            // after 3500 ms.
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
    // Late replies that are due, and the rubbish of "muell".
    void nebenher()
    {
        // Taken once, so that every entry is measured against the same instant even if sending
        // pauses.
        const auto jetzt = Uhr::now();
        for (auto it = spaeter.begin(); it != spaeter.end();) {
            if (it->first <= jetzt) {
                senden({it->second});
                // erase returns the following entry, which is why only the other branch advances
                // the iterator.
                it = spaeter.erase(it);
            } else {
                ++it;
            }
        }
        // Written past senden, so these bytes get no frame or EOT and also flow while stumm is on.
        if (muell)
            schreiben("\x7f\x7fxyz\x05");
    }
};

// SOH "A" STX command ETX BCC EOT, read byte by byte.
class Kommandoleser {
public:
    template <class F>
    void byte(char c, F&& fertig)
    {
        // The state is the number of frame parts already accepted. It lives across calls, so a
        // command may arrive spread over several reads.
        switch (zustand_) {
        case 0: zustand_ = c == SOH ? 1 : 0; break;
        // A repeated SOH counts as a new start, so a frame directly after a stray SOH is still
        // recognised.
        case 1: zustand_ = c == 'A' ? 2 : c == SOH ? 1 : 0; break;
        case 2:
            zustand_ = c == STX ? 3 : 0;
            text_.clear();
            break;
        case 3:
            // A text longer than 256 characters drops the whole frame without calling fertig,
            // which bounds the memory used by a stream without ETX.
            if (c == ETX)
                zustand_ = 4;
            else if (text_.size() < 256)
                text_ += c;
            else
                zustand_ = 0;
            break;
        // Any value is accepted here, because a BCC may happen to equal a control character.
        case 4:
            bcc_ = c;
            zustand_ = 5;
            break;
        // The command is handed over only once EOT has arrived, and also with a wrong BCC, so that
        // kommando can answer "CC". An SOH in place of EOT discards this command and opens the
        // next.
        case 5:
            if (c == EOT)
                fertig(text_, BCC_bilden(text_) == std::string(1, bcc_));
            zustand_ = c == SOH ? 1 : 0;
            break;
        }
    }

private:
    int zustand_ = 0;
    std::string text_;
    char bcc_ = 0;
};

// Returns false and leaves ziel untouched for any other word, including an empty one.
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

// Returns false for a line it cannot use, which main then reports on stderr. A blank line counts
// as handled.
bool zeile_ausfuehren(Terminal& t, const std::string& zeile)
{
    std::istringstream in(zeile);
    std::string wort, wert, rest;
    in >> wort >> wert;
    if (wort.empty())
        return true;
    if (wort == "ende") {
        beenden = 1;
        return true;
    }
    // The rest of the line after one blank, blanks included.
    const std::string text = zeile.size() > wort.size() + 1 ? zeile.substr(wort.size() + 1) : std::string();
    // Taken from text rather than wert, since the stream would stop at the first blank: "AS  12340
    // kg00017" must keep both of its blanks.
    if (wort == "schicke" && !text.empty()) {
        t.senden({text});
        return true;
    }
    if (wort == "as") {
        t.as_fest = !text.empty();
        t.as_daten = text;
        return true;
    }
    if (wort == "spaet" && !wert.empty()) {
        char* ende = nullptr;
        const double sek = std::strtod(wert.c_str(), &ende);
        // The end pointer rejects trailing characters as in "5s". The negated range test also
        // refuses NaN, for which every comparison is false.
        if (*ende != '\0' || !(sek >= 0 && sek <= 3600))
            return false;
        t.spaet = sek;
        return true;
    }
    if ((wort == "A" || wort == "a" || wort == "B" || wort == "b") && !wert.empty()) {
        char* ende = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // make a good number look bad.
        errno = 0;
        const long kg = std::strtol(wert.c_str(), &ende, 10);
        if (*ende != '\0' || errno != 0 || kg < -999999 || kg > 999999)
            return false;
        (wort == "A" || wort == "a" ? t.a : t.b).last = kg;
        return true;
    }
    // A word that is no switch leaves ziel null and the line is refused. Upper and lower case
    // matter here, unlike for the two loads.
    bool* ziel = wort == "AF" ? &t.af : wort == "BF" ? &t.bf : wort == "CC" ? &t.cc
               : wort == "bcc" ? &t.falsches_bcc : wort == "teilen" ? &t.teilen : wort == "stumm" ? &t.stumm
               : wort == "muell" ? &t.muell : wort == "doppelt" ? &t.doppelt : nullptr;
    return ziel && schalter(wert, *ziel);
}

} // namespace

int main(int argc, char** argv)
{
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(kHilfe, stdout);
            return 0;
        }
        // A "--link" without a path falls through to the error branch.
        if (a == "--link" && i + 1 < argc) {
            link = argv[++i];
        } else {
            std::fprintf(stderr, "waage-terminal: unbekanntes Argument \"%s\"\nHilfe: waage-terminal --help\n", a.c_str());
            return 2;
        }
    }

    Terminal t;
    // O_NOCTTY keeps the device from becoming the controlling terminal of this process.
    t.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (t.master < 0 || ::grantpt(t.master) != 0 || ::unlockpt(t.master) != 0) {
        std::perror("waage-terminal: Pseudo-Terminal");
        return 1;
    }
    // Copied into a string because ptsname returns a buffer that a later call may overwrite.
    const std::string geraet = ::ptsname(t.master);
    // Holding the device open keeps the terminal alive between two openers of it;
    // raw mode so the line discipline passes every byte unchanged.
    const int selbst = ::open(geraet.c_str(), O_RDWR | O_NOCTTY);
    termios roh{};
    if (selbst < 0 || ::tcgetattr(selbst, &roh) != 0) {
        std::perror("waage-terminal: Gerät");
        return 1;
    }
    ::cfmakeraw(&roh);
    ::cfsetspeed(&roh, B9600);
    ::tcsetattr(selbst, TCSANOW, &roh);
    ::fcntl(t.master, F_SETFL, ::fcntl(t.master, F_GETFL) | O_NONBLOCK);

    if (!link.empty()) {
        struct stat st{};
        // lstat looks at the link itself, so a link left by an earlier run is recognised even if
        // its device is gone. Only links are replaced; a file or directory at that path stops the
        // program.
        if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "waage-terminal: \"%s\" gibt es schon und ist kein Link\n", link.c_str());
            return 1;
        }
        ::unlink(link.c_str());
        if (::symlink(geraet.c_str(), link.c_str()) != 0) {
            std::perror("waage-terminal: --link");
            return 1;
        }
    }
    struct sigaction sa{};
    sa.sa_handler = signal_beenden;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    // If the reader of stdout goes away, writing fails instead of killing the process, so the link
    // can still be removed at the end.
    std::signal(SIGPIPE, SIG_IGN);

    // Printed only when raw mode and the link are in place, so a caller may open the device as
    // soon as it has read this line.
    std::cout << geraet << std::endl;

    Kommandoleser leser;
    std::string eingabe;
    bool stdin_offen = true;
    while (!beenden) {
        // poll ignores a negative descriptor, which keeps a closed stdin from waking the loop
        // again and again.
        pollfd fds[2] = {{t.master, POLLIN, 0}, {stdin_offen ? 0 : -1, POLLIN, 0}};
        t.nebenher();
        // The timeout lets nebenher run even on a quiet line; a late reply may therefore go out
        // about 100 ms after it is due.
        if (::poll(fds, 2, 100) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            char puffer[512];
            const ssize_t n = ::read(t.master, puffer, sizeof puffer);
            for (ssize_t i = 0; i < n; ++i)
                leser.byte(puffer[i], [&t](const std::string& k, bool gut) { t.kommando(k, gut); });
        }
        // A closed pipe can report POLLHUP without POLLIN. Reading then returns 0, which is how
        // the end of stdin is noticed.
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char puffer[512];
            const ssize_t n = ::read(0, puffer, sizeof puffer);
            if (n <= 0) {
                stdin_offen = false; // keep answering without a console
                continue;
            }
            eingabe.append(puffer, static_cast<std::size_t>(n));
            // One read can bring several lines or part of one. Complete lines are executed in
            // order and the remainder waits in eingabe for the next read.
            for (std::size_t nl; (nl = eingabe.find('\n')) != std::string::npos;) {
                std::string zeile = eingabe.substr(0, nl);
                eingabe.erase(0, nl + 1);
                if (!zeile.empty() && zeile.back() == '\r')
                    zeile.pop_back();
                if (!zeile_ausfuehren(t, zeile))
                    std::fprintf(stderr, "waage-terminal: unbekannte Zeile \"%s\" (siehe --help)\n", zeile.c_str());
            }
            // Only an unfinished line is left at this point, so this limits how long one may grow.
            if (eingabe.size() > 4096)
                eingabe.clear();
        }
    }
    // Reached after "ende", a handled signal or a failed poll.
    if (!link.empty())
        ::unlink(link.c_str());
    return 0;
}
