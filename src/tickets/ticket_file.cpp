#include "tickets/ticket_file.h"

#include "weighing/recording.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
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

namespace {

// A listed name in the shared buffer, with its first sixteen bytes as two
// big-endian numbers: ticket names differ there ("yyyy.mm.dd hh-mm"), so
// most comparisons never touch the buffer.
struct Name {
    std::uint64_t k1, k2;
    std::uint32_t anfang, laenge;
};

std::uint64_t schluessel(const char* p, std::size_t n)
{
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < 8; ++i)
        k = k << 8 | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
    return k;
}

} // namespace

Wiegescheinnamen Wiegescheine_namen(const std::filesystem::path& ordner)
{
    Wiegescheinnamen ergebnis;
    const Ordnerliste liste(ordner);
    if (!liste.get()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ergebnis;
        throw DateiFehler(ordner, "kann nicht aufgelistet werden", errno);
    }
    constexpr std::string_view endung = ".txt";
    std::string& puffer = ergebnis.puffer_;
    std::vector<Name> namen;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(liste.get());
        if (!e) {
            if (errno != 0)
                throw DateiFehler(ordner, "kann nicht aufgelistet werden", errno);
            break;
        }
        const std::size_t n = std::strlen(e->d_name);
        if (n < endung.size() || std::string_view(e->d_name + n - endung.size(), endung.size()) != endung)
            continue;
        const std::size_t laenge = n - endung.size();
        namen.push_back({schluessel(e->d_name, laenge), laenge > 8 ? schluessel(e->d_name + 8, laenge - 8) : 0,
                         static_cast<std::uint32_t>(puffer.size()), static_cast<std::uint32_t>(laenge)});
        puffer.append(e->d_name, laenge);
    }
    const auto text = [&puffer](const Name& n) { return std::string_view(puffer.data() + n.anfang, n.laenge); };
    // Ascending byte order, then reversed: descending, so the newest ticket
    // stands first (names begin with the date and time of the weighing).
    std::sort(namen.begin(), namen.end(), [&text](const Name& a, const Name& b) {
        if (a.k1 != b.k1)
            return a.k1 > b.k1;
        if (a.k2 != b.k2)
            return a.k2 > b.k2;
        return text(a) > text(b);
    });
    ergebnis.teile_.reserve(namen.size());
    for (const Name& n : namen)
        ergebnis.teile_.emplace_back(n.anfang, n.laenge);
    return ergebnis;
}

std::vector<std::string> Wiegescheine_auflisten(const std::filesystem::path& ordner)
{
    const Wiegescheinnamen namen = Wiegescheine_namen(ordner);
    std::vector<std::string> ergebnis;
    ergebnis.reserve(namen.size());
    for (std::size_t i = 0; i < namen.size(); ++i)
        ergebnis.emplace_back(namen[i]);
    return ergebnis;
}
