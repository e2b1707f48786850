#include "platform/modbus_einaus.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

class Modbus_Modul final : public EinAusModul {
public:
    Modbus_Modul(EinAus_Ort ort, Modbus_Zeiten zeiten) : ort_(std::move(ort)), zeiten_(zeiten)
    {
        faden_ = std::thread([this] { laufen(); });
    }

    ~Modbus_Modul() override
    {
        {
            const std::lock_guard lock(mutex_);
            ende_ = true;
        }
        wecker_.notify_all();
        faden_.join();
        // Reports still queued die with their context.
        delete kontext_;
    }

    void setzen(const Spulen& spulen) override
    {
        {
            const std::lock_guard lock(mutex_);
            for (const auto& [adresse, wert] : spulen)
                soll_[adresse] = wert;
        }
        wecker_.notify_all();
    }

private:
    // Runs `f` on the adapter's thread, unless the adapter is gone by then.
    template <class F>
    void melden(F f)
    {
        QMetaObject::invokeMethod(kontext_, std::move(f), Qt::QueuedConnection);
    }

    // Waits `dauer` or until there is something to write or the end; true at the end.
    bool warten(std::chrono::milliseconds dauer, bool auf_schreiben)
    {
        std::unique_lock lock(mutex_);
        wecker_.wait_for(lock, dauer, [&] { return ende_ || (auf_schreiben && soll_ != ist_); });
        return ende_;
    }

    static std::string grund()
    {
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

    bool schreiben(modbus_t* ctx, const Spulen& spulen)
    {
        for (const auto& [adresse, wert] : spulen)
            if (modbus_write_bit(ctx, adresse, wert ? 1 : 0) != 1)
                return false;
        return true;
    }

    void zustand(bool erreichbar, const std::string& text)
    {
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
            modbus_set_response_timeout(ctx, static_cast<uint32_t>(ms / 1000), static_cast<uint32_t>(ms % 1000) * 1000);
            modbus_set_slave(ctx, ort_.einheit);
            std::string fehler;
            if (modbus_connect(ctx) == -1) {
                fehler = grund();
            } else {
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
            pause = std::min(pause * 2, zeiten_.laengste_pause);
        }
    }

    // Serves a connected module until it fails (the reason) or the end (empty).
    std::string verbunden(modbus_t* ctx)
    {
        // Safe state first, before anything else the station wants.
        if (!schreiben(ctx, ort_.sicher))
            return grund();
        {
            // What the station wanted before the loss no longer holds: it
            // decides again from the safe state.
            const std::lock_guard lock(mutex_);
            ist_.clear();
            for (const auto& [adresse, wert] : ort_.sicher)
                ist_[adresse] = soll_[adresse] = wert;
        }
        zustand(true, {});
        melden([this, s = ort_.sicher] {
            if (bei_geschrieben)
                bei_geschrieben(s);
        });
        std::vector<bool> letzte;
        bool gelesen = false;
        for (;;) {
            Spulen offen;
            {
                const std::lock_guard lock(mutex_);
                if (ende_)
                    return {};
                for (const auto& [adresse, wert] : soll_)
                    if (auto it = ist_.find(adresse); it == ist_.end() || it->second != wert)
                        offen.emplace_back(adresse, wert);
            }
            if (!offen.empty()) {
                if (!schreiben(ctx, offen))
                    return grund();
                {
                    const std::lock_guard lock(mutex_);
                    for (const auto& [adresse, wert] : offen)
                        ist_[adresse] = wert;
                }
                melden([this, offen] {
                    if (bei_geschrieben)
                        bei_geschrieben(offen);
                });
            }
            std::vector<bool> werte;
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
    std::map<int, bool> soll_, ist_;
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
