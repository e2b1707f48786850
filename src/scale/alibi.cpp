/*
 * Fetches one numbered weight entry from the weighing terminal. Alibi_abfragen sends the framed
 * command from Alibi_Lesebefehl, then feeds the incoming bytes to a Rahmenleser until
 * Alibiantwort_lesen recognises the answer or the time is up. The command, the answer codes and
 * the field positions come from the Alibiformat. Numbers are compared only after Alibinummer has
 * brought both to the same form.
 */
#include "scale/alibi.h"

#include "scale/terminal_protocol.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

// Positions count from 1 and include both ends: 3 to 5 becomes substr(2, 3). Data that ends inside
// the field gives the part that is there, data that ends before it an empty string.
std::string Alibifeld::aus(std::string_view daten) const
{
    if (von < 1 || bis < von || static_cast<std::size_t>(von) > daten.size())
        return {};
    return std::string(daten.substr(von - 1, bis - von + 1));
}

// Takes "7" as 7 to 7 and "3-8" as a range. "3-" reads its end as 0 and fails the order check. On
// false, `f` is unchanged.
bool Alibifeld_lesen(std::string_view text, Alibifeld& f)
{
    const std::string t(text);
    char* ende = nullptr;
    const long von = std::strtol(t.c_str(), &ende, 10);
    long bis = von;
    if (*ende == '-')
        bis = std::strtol(ende + 1, &ende, 10);
    if (ende == t.c_str() || *ende != '\0' || von < 1 || bis < von || bis > 200)
        return false;
    f = {static_cast<int>(von), static_cast<int>(bis)};
    return true;
}

// Drops blanks and pads to five digits: " 42" becomes "00042". Longer numbers are not cut.
std::string Alibinummer(std::string_view nummer)
{
    std::string n;
    for (const char c : nummer)
        if (c != ' ')
            n += c;
    if (n.size() < 5)
        n.insert(0, 5 - n.size(), '0');
    return n;
}

std::string Alibi_Lesebefehl(const Alibiformat& f, const std::string& nummer)
{
    std::string k = f.lesebefehl;
    const auto p = k.find("{nr}");
    // Without the placeholder the number goes at the end; otherwise it replaces the placeholder's
    // four characters.
    if (p == std::string::npos)
        return k + Alibinummer(nummer);
    return k.replace(p, 4, Alibinummer(nummer));
}

// False means the frame does not answer this question; `a` is then untouched and the caller reads
// on.
bool Alibiantwort_lesen(const Alibiformat& f, std::string_view nutzlast, const std::string& nummer, Alibiantwort& a)
{
    const std::string gesucht = Alibinummer(nummer);
    // An empty code must not match, since it is a prefix of every frame.
    const auto ist = [&](const std::string& code) {
        return !code.empty() && nutzlast.substr(0, code.size()) == code;
    };
    if (ist(f.antwort)) {
        const std::string_view daten = nutzlast.substr(f.antwort.size());
        Alibieintrag e;
        e.nummer = f.nummer.aus(daten);
        if (Alibinummer(e.nummer) != gesucht)
            return false;
        // The text is kept beside the number: "  12340 kg" gives 12340, a text without a number 0.
        e.gewicht_text = f.gewicht.aus(daten);
        e.waage = f.waage.aus(daten);
        e.stempel = f.stempel.aus(daten);
        // The weight text's number, blanks before it skipped.
        e.gewicht_kg = std::strtod(e.gewicht_text.c_str(), nullptr);
        a = {Alibiantwort::Eintrag, e, {}};
        return true;
    }
    if (ist(f.antwort_fehlt)) {
        const std::string_view rest = nutzlast.substr(f.antwort_fehlt.size());
        // A refusal without a number is taken as meant for this question; one with a number has to
        // match it.
        if (!rest.empty() && Alibinummer(rest.substr(0, 5)) != gesucht)
            return false;
        a = {Alibiantwort::Fehlt, {}, {}};
        return true;
    }
    return false;
}

Alibiantwort Alibi_abfragen(SerialLine& leitung, const Alibiformat& f, const std::string& nummer, int wartezeit_ms,
                            const std::function<void()>& warten)
{
    using Uhr = std::chrono::steady_clock;
    if (!leitung.offen())
        return {Alibiantwort::Leitung, {}, "Schnittstelle nicht ge\xF6" "ffnet"};
    const auto pause = [&warten] {
        if (warten)
            warten();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // Whatever came before the question belongs to other questions.
    while (!leitung.lesen(4096).empty()) {
    }
    if (!leitung.senden(Kommando_Rahmen(Alibi_Lesebefehl(f, nummer))))
        return {Alibiantwort::Leitung, {}, "Senden an das W\xE4geterminal fehlgeschlagen"};
    // Kept across reads, because a frame may arrive in pieces.
    Rahmenleser leser;
    // The wait starts after sending, on a clock that changes to the system time do not move.
    const auto bis = Uhr::now() + std::chrono::milliseconds(wartezeit_ms);
    while (Uhr::now() < bis) {
        if (leitung.verloren())
            return {Alibiantwort::Leitung, {}, "Verbindung zum W\xE4geterminal verloren"};
        const std::string bytes = leitung.lesen(4096);
        if (bytes.empty()) {
            pause();
            continue;
        }
        // One read at a time: the end flag only guards the live poll's ticks.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            for (const Rahmenereignis& e : leser.lesen(std::string_view(bytes).substr(i, 1))) {
                Alibiantwort a;
                if (e.art == Rahmenereignis::Antwort && Alibiantwort_lesen(f, e.nutzlast, nummer, a))
                    return a;
            }
            leser.ende_loeschen();
        }
    }
    return {};
}
