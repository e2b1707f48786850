/*
 * Hands store calls to a fixed set of threads and lets the caller stop waiting before the call has
 * ended. The public methods wrap the store's method in a lambda and pass it through ergebnis (one
 * value) or reihen (rows) to rufen, which queues a Ruf and waits on it. Two locks divide the
 * state: Gemeinsam::mutex guards the queue and the count of busy threads, Ruf::m guards the flags
 * and the deadline of a single call. A Ruf goes from queued to begonnen to fertig, and the caller
 * may set aufgegeben on the way.
 */
#include "office/speicherwache.h"

#include <optional>

using Uhrzeit = std::chrono::steady_clock;

// One call, owned jointly by the waiting caller and the pool, so it lives until the last of them
// lets go. The flags, the error and the deadline change under `m`; `arbeit` itself is started
// without it.
struct Speicherwache::Ruf {
    std::function<void(Ruf&)> arbeit;
    std::mutex m;
    std::condition_variable cv;
    bool begonnen = false, fertig = false, aufgegeben = false;
    std::exception_ptr fehler;
    Uhrzeit::time_point frist; // moved on by every row of a long read
};

namespace {

// Thrown out of the row callback to unwind a read whose caller has gone. It is not an error of the
// store and is not passed on.
struct Aufgegeben {};

} // namespace

// What the pool's threads share. A thread in a call that hangs is left
// running when the watch ends; it holds this, so what it touches after its
// call returns is still there.
struct Speicherwache::Gemeinsam {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<Ruf>> schlange;
    // Threads that have taken a call. Raised under the same lock as the removal from the queue, so
    // the destructor cannot miss a call between the two.
    int laufend = 0;
    bool ende = false;
};

Speicherwache::Speicherwache(Datenquelle& innen, Wachfristen fristen)
    : innen_(innen), fristen_(fristen), g_(std::make_shared<Gemeinsam>())
{
    // The loop holds the shared state and the time limit by value instead of `this`, so a detached
    // thread can still finish its round.
    for (int i = 0; i < fristen_.threads; ++i)
        threads_.emplace_back([g = g_, laufen = fristen_.laufen] {
            for (;;) {
                std::shared_ptr<Ruf> ruf;
                {
                    std::unique_lock lock(g->mutex);
                    g->cv.wait(lock, [&g] { return g->ende || !g->schlange.empty(); });
                    // Waking with an empty queue means `ende` is set, since the wait ends for no
                    // other reason.
                    if (g->schlange.empty())
                        return;
                    ruf = std::move(g->schlange.front());
                    g->schlange.pop_front();
                    ++g->laufend;
                }
                bool los = false;
                {
                    std::lock_guard lock(ruf->m);
                    // Tested under the lock under which rufen gives up, so a call is either
                    // started or dropped, not both. A dropped call stays queued until a thread
                    // takes it and passes over it here.
                    if (!ruf->aufgegeben) {
                        ruf->begonnen = true;
                        // The running time counts from here, not from queueing: with the defaults
                        // a call that waited 1.5 s still gets its full 6 s.
                        ruf->frist = Uhrzeit::now() + laufen;
                        los = true;
                    }
                }
                if (los) {
                    std::exception_ptr fehler;
                    // An exception leaving the thread function would end the program, so it is
                    // caught here and carried to the caller. `arbeit` runs without `ruf->m`;
                    // otherwise the caller could not wake at its deadline and give up.
                    try {
                        ruf->arbeit(*ruf);
                    } catch (const Aufgegeben&) {
                    } catch (...) {
                        fehler = std::current_exception();
                    }
                    // Counted free before the caller hears the answer: a watch
                    // ended right after it then waits for this thread.
                    {
                        std::lock_guard lock(g->mutex);
                        --g->laufend;
                    }
                    {
                        std::lock_guard lock(ruf->m);
                        ruf->fehler = fehler;
                        ruf->fertig = true;
                    }
                    ruf->cv.notify_all();
                } else {
                    std::lock_guard lock(g->mutex);
                    --g->laufend;
                }
            }
        });
}

Speicherwache::~Speicherwache()
{
    bool haengt;
    {
        std::lock_guard lock(g_->mutex);
        g_->ende = true;
        g_->schlange.clear();
        // One busy thread is enough to detach them all, because from outside it cannot be told
        // which one is busy.
        haengt = g_->laufend > 0;
    }
    g_->cv.notify_all();
    for (auto& t : threads_) {
        // A thread in a hanging call would hold the end of the program.
        if (haengt)
            t.detach();
        else
            t.join();
    }
}

void Speicherwache::rufen(const std::shared_ptr<Ruf>& ruf)
{
    // Taken before the pool's lock, so time spent getting that lock counts as waiting too.
    const auto start = Uhrzeit::now();
    {
        std::lock_guard lock(g_->mutex);
        g_->schlange.push_back(ruf);
    }
    g_->cv.notify_one();
    std::unique_lock lock(ruf->m);
    // The start of a call is not notified. The caller wakes at fertig or when the waiting time is
    // over, and the condition is then tested once more, so a call begun meanwhile goes on to the
    // loop below.
    if (!ruf->cv.wait_until(lock, start + fristen_.warten, [&] { return ruf->begonnen; })) {
        ruf->aufgegeben = true;
        throw ZentraleUeberlastet("Keine Verbindung zur zentralen Datenbank frei: die bisherigen Abfragen laufen noch.");
    }
    // fertig is tested before the deadline, so an answer that came late but is there is still
    // returned. The deadline is read anew in each round because reihen may have moved it.
    while (!ruf->fertig) {
        if (Uhrzeit::now() >= ruf->frist) {
            ruf->aufgegeben = true;
            // Rounded up to whole seconds: 6000 ms gives 6, 1500 ms gives 2.
            throw ZentraleUeberlastet("Die zentrale Datenbank antwortet nicht innerhalb von "
                                 + std::to_string((fristen_.laufen.count() + 999) / 1000) + " s.");
        }
        ruf->cv.wait_until(lock, ruf->frist);
    }
    if (ruf->fehler)
        std::rethrow_exception(ruf->fehler);
}

// `f` is copied into the call and may run on after the caller has left, so it must capture its
// arguments by value. The optional is filled whenever rufen returns without throwing.
template <class T, class F> T Speicherwache::ergebnis(F f)
{
    // The result lives with the call: a call given up may still end later.
    auto wert = std::make_shared<std::optional<T>>();
    auto ruf = std::make_shared<Ruf>();
    ruf->arbeit = [wert, f](Ruf&) { *wert = f(); };
    rufen(ruf);
    return std::move(**wert);
}

std::optional<std::string> Speicherwache::benutzer_hash(const std::string& name)
{
    return ergebnis<std::optional<std::string>>([this, name] { return innen_.benutzer_hash(name); });
}

std::vector<std::string> Speicherwache::stationen()
{
    return ergebnis<std::vector<std::string>>([this] { return innen_.stationen(); });
}

std::vector<Konflikteintrag> Speicherwache::abschlusskonflikte()
{
    return ergebnis<std::vector<Konflikteintrag>>([this] { return innen_.abschlusskonflikte(); });
}

std::vector<Hofeintrag> Speicherwache::hofliste()
{
    return ergebnis<std::vector<Hofeintrag>>([this] { return innen_.hofliste(); });
}

Suchergebnis Speicherwache::suchen(const Suche& suche)
{
    return ergebnis<Suchergebnis>([this, suche] { return innen_.suchen(suche); });
}

std::optional<Schein> Speicherwache::schein(long long id)
{
    return ergebnis<std::optional<Schein>>([this, id] { return innen_.schein(id); });
}

std::optional<std::string> Speicherwache::bild(long long id)
{
    return ergebnis<std::optional<std::string>>([this, id] { return innen_.bild(id); });
}

std::vector<Ereignis> Speicherwache::ereignisse_der_art(const std::string& art, const std::string& anfang)
{
    return ergebnis<std::vector<Ereignis>>([this, art, anfang] { return innen_.ereignisse_der_art(art, anfang); });
}

void Speicherwache::reihen(const std::function<void(const std::function<void(const Gespeicherter_Schein&)>&)>& lesen,
                          const std::function<void(const Gespeicherter_Schein&)>& je)
{
    // `je` belongs to the caller: it runs under the call's lock, so never
    // after the caller gave up, and each row moves the deadline on.
    auto ruf = std::make_shared<Ruf>();
    // `lesen` is copied: a call given up may still be reading.
    ruf->arbeit = [this, lesen, &je](Ruf& r) {
        lesen([&](const Gespeicherter_Schein& s) {
            // The same lock as in rufen: while `je` works on a row the caller cannot give up, and
            // once it has given up the next row ends the read.
            std::lock_guard lock(r.m);
            if (r.aufgegeben)
                throw Aufgegeben{};
            je(s);
            // Set after `je`, so the time the caller's own code needs for a row is not charged to
            // the store. A read of many minutes passes as long as no gap between rows reaches the
            // limit.
            r.frist = Uhrzeit::now() + fristen_.laufen;
        });
    };
    rufen(ruf);
}

void Speicherwache::scheine_fuer_ausfuhr(Tag von, Tag bis, const std::function<void(const Gespeicherter_Schein&)>& je)
{
    reihen([this, von, bis](const auto& weiter) { innen_.scheine_fuer_ausfuhr(von, bis, weiter); }, je);
}

void Speicherwache::scheine_fuer_ausfuhr_geordnet(Tag von, Tag bis, bool nur_zweite,
                                                  const std::function<void(const Gespeicherter_Schein&)>& je)
{
    reihen([this, von, bis, nur_zweite](const auto& weiter) {
        innen_.scheine_fuer_ausfuhr_geordnet(von, bis, nur_zweite, weiter);
    }, je);
}

Journalauszug Speicherwache::journal(Tag von, Tag bis, const std::string& station, long long seite)
{
    return ergebnis<Journalauszug>([this, von, bis, station, seite] { return innen_.journal(von, bis, station, seite); });
}

Journalauszug Speicherwache::journal_ab(Tag von, Tag bis, const std::string& station, const Journalschluessel& nach)
{
    return ergebnis<Journalauszug>([this, von, bis, station, nach] { return innen_.journal_ab(von, bis, station, nach); });
}
