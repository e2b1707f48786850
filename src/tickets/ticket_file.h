#pragma once
// Ticket files as the archive reads them: the folder listing, newest first,
// and one ticket's lines.
#include "files/text_file.h"
#include "tickets/ticket_page.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

// Lines of a ticket file, counted from 1.
enum Wiegescheinzeile : std::size_t {
    kZeileKennzeichen = 1,
    kZeileHalter = 2,
    kZeileKunde = 3,
    kZeileMaterial = 4,
    kZeileZusatz = 5,
    kZeileErstwaegung = 6,
    kZeileZweitwaegung = 7,
};

struct Wiegeschein {
    // The lines as stored, without trimming; at most seven, later ones are ignored.
    Zeilen zeilen;

    // Line `nr` (from 1), empty when the file is shorter.
    std::string zeile(std::size_t nr) const { return nr >= 1 && nr <= zeilen.size() ? zeilen[nr - 1] : std::string(); }
    // A completed weighing: the file has its second-weighing line.
    bool abgeschlossen() const { return zeilen.size() >= kZeileZweitwaegung; }
    // The net weight of the two weighing lines, " kg E" appended; for a
    // completed weighing only.
    std::string netto_text() const;
    // What the archive passes to the print: the lines, the net text and the
    // second-weighing flag.
    Wiegeschein_Daten druckdaten() const;
};

// The lines of one ticket, from its text.
Wiegeschein Wiegeschein_aus_Zeilen(Zeilen zeilen);
// Reads a ticket file; a file that cannot be opened or read throws DateiFehler.
Wiegeschein Wiegeschein_lesen(const std::filesystem::path& datei);

// The archive's list: every name in `ordner` ending in ".txt" (files, folders,
// hidden ones alike) without that ending, in descending byte order, so the
// newest ticket stands first. A missing folder gives an empty list; a folder
// that cannot be read throws DateiFehler.
std::vector<std::string> Wiegescheine_auflisten(const std::filesystem::path& ordner);

// The same list kept in one buffer, for a folder of many thousand tickets.
class Wiegescheinnamen {
public:
    std::size_t size() const { return teile_.size(); }
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(puffer_.data() + teile_[i].first, teile_[i].second);
    }

private:
    friend Wiegescheinnamen Wiegescheine_namen(const std::filesystem::path& ordner);
    std::string puffer_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> teile_; // start and length
};
Wiegescheinnamen Wiegescheine_namen(const std::filesystem::path& ordner);
