#pragma once
// The simulated terminal's alibi memory: every weighing it stores under its
// number 00001-99999 (wrapping), kept in a file of its own so that it
// survives a restart. It holds the last `plaetze` weighings; older numbers
// are gone, as on a terminal whose memory is full.
#include <deque>
#include <map>
#include <string>

struct Alibisatz {
    std::string nummer;       // five digits
    std::string gewicht_text; // ten characters, as in the "AS" reply
    char waage = 'A';
    std::string stempel;      // the weighing stamp of the store command
};

class Alibispeicher {
public:
    static constexpr int kHoechsteNummer = 99999;

    // An empty `datei` keeps the memory in memory only.
    explicit Alibispeicher(std::string datei = {}, std::size_t plaetze = kHoechsteNummer);

    // Stores a weighing under the next number and returns it; false in `ok`
    // when the file could not be written (the weighing is then not stored).
    Alibisatz speichern(const std::string& gewicht_text, char waage, const std::string& stempel, bool& ok);
    const Alibisatz* finden(const std::string& nummer) const;
    int letzte_nummer() const { return nummer_; }
    const std::string& fehler() const { return fehler_; }

    // The reply to the read command: "AL" + entry, or "AK" + number.
    std::string antwort(const std::string& nummer) const;

private:
    void laden();
    void verdichten();
    void ablegen(const Alibisatz& s);
    std::string datei_;
    std::size_t plaetze_;
    std::map<std::string, Alibisatz> saetze_;
    std::deque<std::string> reihe_; // the numbers held, oldest first
    int nummer_ = 0;
    std::string fehler_;
};
