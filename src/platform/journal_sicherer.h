#pragma once
// Flushes the journal to the disk off the GUI thread. The window appends a
// line in one write, which a killed process cannot undo, and goes on at once;
// this thread then flushes the file and reports the number it has made
// durable, so only flushed lines are delivered to the store.
#include <QObject>
#include <QString>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

class Journal_Sicherer : public QObject {
    Q_OBJECT
public:
    explicit Journal_Sicherer(std::filesystem::path datei, QObject* eltern = nullptr);
    // Flushes what is still asked for and waits for it.
    ~Journal_Sicherer() override;

    // Lines up to `bis` have been written.
    void sichern(long long bis);

signals:
    // Emitted from the flushing thread; connect with the default connection.
    void gesichert(qlonglong bis);
    void fehlgeschlagen(const QString& text);

private:
    void laufen();

    const std::filesystem::path datei_;
    std::mutex m_;
    std::condition_variable wecker_;
    long long verlangt_ = 0;
    long long erledigt_ = 0;
    bool ende_ = false;
    std::thread thread_;
};
