/*
 * Runs one Modbus TCP module from a worker thread that alone uses the connection. After
 * connecting, it writes the safe coils and discards older requests, then alternates between
 * emptying the write queue and polling the inputs until a call fails, and reconnects after a
 * growing pause. `setzen` shares just the mutex-guarded queue with it. Reports travel back as
 * calls queued to a context object on the thread that made the adapter.
 */
#include "platform/modbus_einaus.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <vector>
#include <mutex>
#include <thread>

namespace {

class Modbus_Modul final : public EinAusModul {
public:
    Modbus_Modul(EinAus_Ort ort, Modbus_Zeiten zeiten) : ort_(std::move(ort)), zeiten_(zeiten)
    {
        // Started in the constructor's body, when every member the thread uses has been
        // initialised.
        faden_ = std::thread([this] { laufen(); });
    }

    ~Modbus_Modul() override
    {
        {
            const std::lock_guard lock(mutex_);
            ende_ = true;
        }
        wecker_.notify_all();
        // The thread looks at `ende_` between requests, not during one, so this can wait for a
        // running connect or response time-out. After it nobody posts to the context any more.
        faden_.join();
        // Reports still queued die with their context.
        delete kontext_;
    }

    void setzen(const Spulenfolge& folge) override
    {
        {
            const std::lock_guard lock(mutex_);
            offen_.insert(offen_.end(), folge.begin(), folge.end());
        }
        wecker_.notify_all();
    }

private:
    // Runs `f` on the adapter's thread, unless the adapter is gone by then.
    template <class F>
    void melden(F f)
    {
        // The context was created on the constructing thread, so `f` runs there. `f` may capture
        // `this` because the destructor deletes the context and with it all calls still queued.
        QMetaObject::invokeMethod(kontext_, std::move(f), Qt::QueuedConnection);
    }

    // Waits `dauer` or until there is something to write or the end; true at the end.
    bool warten(std::chrono::milliseconds dauer, bool auf_schreiben)
    {
        std::unique_lock lock(mutex_);
        // With `auf_schreiben` false, a new request does not cut the wait short, so calls to
        // `setzen` cannot defeat the pause between connection attempts.
        wecker_.wait_for(lock, dauer, [&] { return ende_ || (auf_schreiben && !offen_.empty()); });
        return ende_;
    }

    static std::string grund()
    {
        // Must be called straight after the failed libmodbus call, before anything else can
        // overwrite `errno`.
        const int e = errno;
        switch (e) {
        case ECONNREFUSED:
            return "Verbindung abgelehnt";
        case ETIMEDOUT:
            return "keine Antwort";
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "Netz nicht erreichbar";
        case ECONNRESET:
        case EPIPE:
            return "Verbindung abgebrochen";
        default:
            break;
        }
        if (e >= MODBUS_ENOBASE && e < MODBUS_ENOBASE + 64)
            return std::string("Ausnahme des Moduls: ") + modbus_strerror(e);
        return modbus_strerror(e);
    }

    // One request per run of adjacent addresses: a whole step at once where
    // its coils lie together, as they should.
    static bool schreiben(modbus_t* ctx, const Spulen& spulen)
    {
        // Coils 3, 4 and 7 become two requests: two values from address 3, then one at 7. If the
        // second fails, the first has already taken effect. An empty list sends nothing and counts
        // as written.
        for (std::size_t i = 0; i < spulen.size();) {
            std::vector<uint8_t> werte{uint8_t(spulen[i].second)};
            std::size_t j = i + 1;
            while (j < spulen.size() && spulen[j].first == spulen[j - 1].first + 1)
                werte.push_back(uint8_t(spulen[j++].second));
            const int n = static_cast<int>(werte.size());
            if (modbus_write_bits(ctx, spulen[i].first, n, werte.data()) != n)
                return false;
            i = j;
        }
        return true;
    }

    void zustand(bool erreichbar, const std::string& text)
    {
        // Repeated failures with the same reason are reported once, a changed reason again. The
        // initial "?" matches no real reason, so the very first failure gets through although
        // `erreichbar_` already starts as false.
        if (erreichbar_ == erreichbar && (erreichbar || text == letzter_grund_))
            return;
        erreichbar_ = erreichbar;
        letzter_grund_ = text;
        melden([this, erreichbar, text] {
            if (bei_zustand)
                bei_zustand(erreichbar, text);
        });
    }

    void laufen()
    {
        auto pause = zeiten_.erste_pause;
        for (;;) {
            {
                const std::lock_guard lock(mutex_);
                if (ende_)
                    return;
            }
            modbus_t* ctx = modbus_new_tcp(ort_.adresse.c_str(), ort_.port);
            if (!ctx) {
                zustand(false, "Adresse ungültig");
                if (warten(zeiten_.laengste_pause, false))
                    return;
                continue;
            }
            const auto ms = zeiten_.antwort.count();
            // libmodbus takes seconds and microseconds: 1500 ms become 1 and 500000.
            modbus_set_response_timeout(ctx, static_cast<uint32_t>(ms / 1000), static_cast<uint32_t>(ms % 1000) * 1000);
            modbus_set_slave(ctx, ort_.einheit);
            std::string fehler;
            if (modbus_connect(ctx) == -1) {
                fehler = grund();
            } else {
                // Any successful connect resets the pause, even if the module fails soon
                // afterwards.
                pause = zeiten_.erste_pause;
                fehler = verbunden(ctx);
                modbus_close(ctx);
            }
            modbus_free(ctx);
            if (fehler.empty()) // the end
                return;
            zustand(false, fehler);
            if (warten(pause, false))
                return;
            // Doubles up to the limit: a first pause of 1 s and a longest of 5 s would give 1, 2,
            // 4, 5, 5.
            pause = std::min(pause * 2, zeiten_.laengste_pause);
        }
    }

    // Serves a connected module until it fails (the reason) or the end (empty).
    std::string verbunden(modbus_t* ctx)
    {
        // Safe state first, before anything else the station wants.
        for (const Spulen& s : ort_.sicher)
            if (!schreiben(ctx, s))
                return grund();
        {
            // What the station wanted before the loss no longer holds: it
            // decides again from the safe state.
            const std::lock_guard lock(mutex_);
            offen_.clear();
        }
        // Reported before the safe coils, so the receiver learns that the module is reachable
        // first, then what was written, then the inputs.
        zustand(true, {});
        for (const Spulen& s : ort_.sicher)
            melden([this, s] {
                if (bei_geschrieben)
                    bei_geschrieben(s);
            });
        std::vector<bool> letzte;
        // Forces a report of the first reading after each connect, even when it equals the empty
        // `letzte` because no inputs are configured.
        bool gelesen = false;
        for (;;) {
            for (;;) {
                Spulen schritt;
                {
                    const std::lock_guard lock(mutex_);
                    if (ende_)
                        return {};
                    if (offen_.empty())
                        break;
                    // Taken out under the lock but written without it, so `setzen` never waits for
                    // the network. A step that fails is not put back; the next connection starts
                    // from the safe state.
                    schritt = std::move(offen_.front());
                    offen_.pop_front();
                }
                if (!schreiben(ctx, schritt))
                    return grund();
                melden([this, schritt] {
                    if (bei_geschrieben)
                        bei_geschrieben(schritt);
                });
            }
            std::vector<bool> werte;
            // One request per input, so the addresses need not be adjacent and the values keep the
            // configured order.
            for (int adresse : ort_.eingaenge) {
                uint8_t bit = 0;
                if (modbus_read_input_bits(ctx, adresse, 1, &bit) != 1)
                    return grund();
                werte.push_back(bit != 0);
            }
            if (!gelesen || werte != letzte) {
                gelesen = true;
                letzte = werte;
                melden([this, werte] {
                    if (bei_eingaengen)
                        bei_eingaengen(werte);
                });
            }
            // A new request ends this wait early and is written before the next reading.
            if (warten(zeiten_.abfrage, true))
                return {};
        }
    }

    EinAus_Ort ort_;
    Modbus_Zeiten zeiten_;
    QObject* kontext_ = new QObject;
    std::mutex mutex_;
    std::condition_variable wecker_;
    bool ende_ = false;
    std::deque<Spulen> offen_; // requests still to write, in order
    // The thread's own.
    bool erreichbar_ = false;
    std::string letzter_grund_ = "?";
    std::thread faden_;
};

} // namespace

std::unique_ptr<EinAusModul> Modbus_EinAus(const EinAus_Ort& ort, Modbus_Zeiten zeiten)
{
    return std::make_unique<Modbus_Modul>(ort, zeiten);
}
