#include "platform/journal_sicherer.h"

#include "files/text_file.h"

Journal_Sicherer::Journal_Sicherer(std::filesystem::path datei, QObject* eltern)
    : QObject(eltern), datei_(std::move(datei)), thread_([this] { laufen(); })
{
}

Journal_Sicherer::~Journal_Sicherer()
{
    {
        std::lock_guard<std::mutex> sperre(m_);
        ende_ = true;
    }
    wecker_.notify_one();
    thread_.join();
}

void Journal_Sicherer::sichern(long long bis)
{
    {
        std::lock_guard<std::mutex> sperre(m_);
        if (bis <= verlangt_)
            return;
        verlangt_ = bis;
    }
    wecker_.notify_one();
}

void Journal_Sicherer::laufen()
{
    std::unique_lock<std::mutex> sperre(m_);
    while (true) {
        wecker_.wait(sperre, [this] { return ende_ || verlangt_ > erledigt_; });
        if (verlangt_ <= erledigt_)
            return;  // the end, with nothing left to flush
        // One flush covers every line written before it: lines that come in
        // meanwhile wait for the next one.
        const long long bis = verlangt_;
        sperre.unlock();
        QString fehler;
        try {
            datei_sichern(datei_);
        } catch (const std::exception& e) {
            fehler = QString::fromUtf8(e.what());
        }
        // A failed flush is reported once; the next line asks again, and a
        // later flush that succeeds covers these lines too.
        if (fehler.isEmpty())
            emit gesichert(bis);
        else
            emit fehlgeschlagen(fehler);
        sperre.lock();
        erledigt_ = bis;
    }
}
