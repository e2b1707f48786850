#include "tickets/ticket_file.h"

#include "weighing/recording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

std::string Wiegeschein::netto_text() const
{
    return Netto_Text(zeile(kZeileErstwaegung), zeile(kZeileZweitwaegung));
}

Wiegeschein_Daten Wiegeschein::druckdaten() const
{
    Wiegeschein_Daten d;
    d.kennzeichen = zeile(kZeileKennzeichen);
    d.halter = zeile(kZeileHalter);
    d.kunde = zeile(kZeileKunde);
    d.material = zeile(kZeileMaterial);
    d.zusatz = zeile(kZeileZusatz);
    d.erstwaegung = zeile(kZeileErstwaegung);
    d.mit_zweitwaegung = abgeschlossen();
    if (d.mit_zweitwaegung) {
        d.zweitwaegung = zeile(kZeileZweitwaegung);
        d.netto = netto_text();
    }
    return d;
}

Wiegeschein Wiegeschein_aus_Zeilen(Zeilen zeilen)
{
    if (zeilen.size() > kZeileZweitwaegung)
        zeilen.resize(kZeileZweitwaegung);
    return Wiegeschein{std::move(zeilen)};
}

Wiegeschein Wiegeschein_lesen(const std::filesystem::path& datei)
{
    return Wiegeschein_aus_Zeilen(zeilen_lesen(datei));
}

namespace {

class Ordnerliste {
public:
    explicit Ordnerliste(const std::filesystem::path& p) : d_(::opendir(p.c_str())) {}
    ~Ordnerliste()
    {
        if (d_)
            ::closedir(d_);
    }
    Ordnerliste(const Ordnerliste&) = delete;
    Ordnerliste& operator=(const Ordnerliste&) = delete;
    DIR* get() const { return d_; }

private:
    DIR* d_;
};

} // namespace

std::vector<std::string> Wiegescheine_auflisten(const std::filesystem::path& ordner)
{
    std::vector<std::string> namen;
    const Ordnerliste liste(ordner);
    if (!liste.get()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return namen;
        throw DateiFehler(ordner, "kann nicht aufgelistet werden", errno);
    }
    constexpr std::string_view endung = ".txt";
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(liste.get());
        if (!e) {
            if (errno != 0)
                throw DateiFehler(ordner, "kann nicht aufgelistet werden", errno);
            break;
        }
        const std::size_t n = std::strlen(e->d_name);
        if (n >= endung.size() && std::string_view(e->d_name + n - endung.size(), endung.size()) == endung)
            namen.emplace_back(e->d_name, n - endung.size());
    }
    // Names begin with the date and time of the weighing: descending is newest first.
    std::sort(namen.begin(), namen.end(), std::greater<>());
    return namen;
}
