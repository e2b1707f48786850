#pragma once
// A tar archive (POSIX ustar, a pax record for a long or non-ASCII name) of
// regular files and folders only, written and read by ourselves, so the
// backup needs no library and any `tar` can list and unpack it.
//
// The writer never follows a link and refuses what it cannot write whole; the
// reader refuses anything but files and folders (links, devices) and any
// damage it can see (checksum, a number field, the end missing).
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class Tarfehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Tarschreiber {
public:
    // Writes to the open descriptor `fd` (not closed here), buffered: `leeren`
    // (and abschliessen) hand everything to the system. Throws Tarfehler with
    // errno's reason when a write fails.
    explicit Tarschreiber(int fd) : fd_(fd) {}

    void ordner(const std::string& name, std::int64_t mtime);
    // A file of `groesse` bytes; `lesen` is called until it has given them all
    // (it returns how many bytes it put into the buffer, 0 when there are no more).
    void datei(const std::string& name, std::uint64_t groesse, std::int64_t mtime,
               const std::function<std::size_t(char* puffer, std::size_t platz)>& lesen);
    void datei(const std::string& name, const std::string& inhalt, std::int64_t mtime);
    // The two empty blocks that end the archive; everything written out.
    void abschliessen();
    void leeren();

    std::uint64_t position() const { return position_; }
    // Goes back to `stelle` (a position between entries) and cuts off what
    // follows, so the entries after it can be written anew.
    void zuruecksetzen(std::uint64_t stelle);

private:
    void kopf(const std::string& name, char typ, std::uint64_t groesse, std::int64_t mtime);
    void schreiben(const char* daten, std::size_t laenge);

    int fd_;
    std::uint64_t position_ = 0;  // of the archive, the buffer included
    std::string puffer_;          // written after position_ - puffer_.size()
    std::vector<char> lesepuffer_;
};

struct Tareintrag {
    std::string name;  // as stored, without a trailing "/" for a folder
    bool ordner = false;
    std::uint64_t groesse = 0;
    std::int64_t mtime = 0;
};

class Tarleser {
public:
    // Reads from the open descriptor `fd` (not closed here).
    explicit Tarleser(int fd) : fd_(fd) {}

    // The next entry, false at the archive's proper end. Throws Tarfehler
    // (German) on damage, on a truncated archive and on a kind of entry other
    // than file or folder. The content of the last entry not read is skipped.
    bool naechster(Tareintrag& eintrag);
    // The content of the current file, in pieces, to `nehmen`.
    void inhalt(const std::function<void(const char* daten, std::size_t laenge)>& nehmen);

private:
    bool block(char* b);
    void ueberspringen();

    int fd_;
    std::vector<char> puffer_;
    std::size_t anfang_ = 0, ende_ = 0;  // unread part of puffer_
    std::uint64_t rest_ = 0;     // bytes of the current entry not read
    std::uint64_t fuellung_ = 0; // its padding up to the block
};
