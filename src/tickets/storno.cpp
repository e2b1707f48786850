/*
 * Reads and writes the lines for voided tickets and lost closes, and answers from them which marks
 * a ticket carries. Stornos_lesen parses both files into one Stornoliste; damaged lines become
 * warnings instead of stopping the read. The list keeps voids in a vector with two indexes, by
 * voided ticket and by replacement, and lost closes in a map of their own. Kopievermerke gathers
 * all of it for a ticket's copy. In each index the first entry for a name stays.
 */
#include "tickets/storno.h"

#include "base/text_lines.h"

#include <cctype>

namespace {
constexpr char kTrenner = '\t';

// Does no bounds check: the caller must make sure that s holds ab + n characters, as
// Stornozeit_gueltig does by testing for length 19 first.
bool ziffern(const std::string& s, std::size_t ab, std::size_t n)
{
    for (std::size_t i = ab; i < ab + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

bool endet_auf_txt(const std::string& s)
{
    // The name must be longer than the ending, so ".txt" alone is refused.
    return s.size() > 4 && s.compare(s.size() - 4, 4, ".txt") == 0;
}
} // namespace

std::string Stornofeld(const std::string& text)
{
    std::string aus = text;
    // A tab or line break inside a reason would otherwise add a field or a line, and the reader
    // would refuse the entry. Bytes from 0x80 up stay, so letters such as umlauts survive.
    for (char& c : aus)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return aus;
}

std::string Stornozeile(const Storno& s)
{
    return Stornofeld(s.schein) + kTrenner + Stornofeld(s.zeit) + kTrenner + Stornofeld(s.bediener) + kTrenner +
           Stornofeld(s.grund) + kTrenner + Stornofeld(s.ersatz);
}

bool Stornozeit_gueltig(const std::string& z)
{
    // Checks the form only, not whether the date exists in the calendar.
    return z.size() == 19 && ziffern(z, 0, 4) && z[4] == '-' && ziffern(z, 5, 2) && z[7] == '-' && ziffern(z, 8, 2) &&
           z[10] == ' ' && ziffern(z, 11, 2) && z[13] == ':' && ziffern(z, 14, 2) && z[16] == ':' && ziffern(z, 17, 2);
}

std::optional<Storno> Stornozeile_lesen(const std::string& zeile)
{
    const std::vector<std::string> f = Tabfelder(zeile);
    if (f.size() != 5)
        return std::nullopt;
    Storno s{f[0], f[1], f[2], f[3], f[4]};
    // A reason of blanks alone counts as empty.
    if (!endet_auf_txt(s.schein) || !Stornozeit_gueltig(s.zeit) || s.grund.find_first_not_of(' ') == std::string::npos)
        return std::nullopt;
    // The replacement is optional, but when given it must be a ticket name other than the voided
    // ticket's own.
    if (!s.ersatz.empty() && (!endet_auf_txt(s.ersatz) || s.ersatz == s.schein))
        return std::nullopt;
    return s;
}

const Storno* Stornoliste::storno(const std::string& schein) const
{
    const auto it = nach_schein_.find(schein);
    // The pointer leads into the vector, so adding another void can invalidate it.
    return it == nach_schein_.end() ? nullptr : &eintraege_[it->second];
}

std::string Stornoliste::ersetzt(const std::string& ersatz) const
{
    const auto it = nach_ersatz_.find(ersatz);
    return it == nach_ersatz_.end() ? std::string() : eintraege_[it->second].schein;
}

const Doppelabschluss* Stornoliste::doppelt(const std::string& schein) const
{
    const auto it = doppelte_.find(schein);
    return it == doppelte_.end() ? nullptr : &it->second;
}

void Stornoliste::hinzufuegen(Doppelabschluss d)
{
    // emplace leaves an existing entry alone, so the first lost close recorded for a ticket
    // counts.
    doppelte_.emplace(d.schein, std::move(d));
}

std::string Doppelabschlusszeile(const Doppelabschluss& d)
{
    return Stornofeld(d.schein) + kTrenner + Stornofeld(d.zeit) + kTrenner + Stornofeld(d.sieger_station) + kTrenner +
           Stornofeld(d.sieger_schein);
}

std::optional<Doppelabschluss> Doppelabschlusszeile_lesen(const std::string& zeile)
{
    const std::vector<std::string> f = Tabfelder(zeile);
    if (f.size() != 4 || !endet_auf_txt(f[0]) || !Stornozeit_gueltig(f[1]))
        return std::nullopt;
    return Doppelabschluss{f[0], f[1], f[2], f[3]};
}

void Stornoliste::hinzufuegen(Storno s)
{
    // The size before push_back is the position the new entry will get, so both indexes must be
    // filled first. Positions stay right when the vector grows, which pointers would not.
    nach_schein_.emplace(s.schein, eintraege_.size());
    if (!s.ersatz.empty())
        nach_ersatz_.emplace(s.ersatz, eintraege_.size());
    eintraege_.push_back(std::move(s));
}

Stornoliste Stornos_aus_Zeilen(const Zeilen& zeilen)
{
    Stornoliste l;
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        if (zeilen[i].empty())
            continue;  // a blank line holds no void and harms none
        auto s = Stornozeile_lesen(zeilen[i]);
        // A repeated void is dropped before it reaches the list; added, it would stand in
        // eintraege() twice while storno() still gave the first.
        if (!s || l.storniert(s->schein)) {
            // Lines are numbered from 1 with blank ones counted, so the number matches what an
            // editor shows.
            l.warnen("Daten\\Storno.txt: Zeile " + std::to_string(i + 1) +
                     (s ? " storniert einen schon stornierten Wiegeschein noch einmal und wird übergangen."
                        : " ist beschädigt und wird übergangen."));
            continue;
        }
        l.hinzufuegen(std::move(*s));
    }
    return l;
}

Stornoliste Stornos_lesen(const std::filesystem::path& basis)
{
    const auto datei = basis / kStornoDatei;
    Stornoliste l = datei_existiert(datei) ? Stornos_aus_Zeilen(zeilen_lesen(datei)) : Stornoliste{};
    const auto doppelt = basis / kDoppelabschlussDatei;
    if (!datei_existiert(doppelt))
        return l;
    const Zeilen zeilen = zeilen_lesen(doppelt);
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        if (zeilen[i].empty())
            continue;
        if (auto d = Doppelabschlusszeile_lesen(zeilen[i]))
            l.hinzufuegen(std::move(*d));
        else
            l.warnen("Daten\\Doppelabschluss.txt: Zeile " + std::to_string(i + 1) + " ist beschädigt und wird übergangen.");
    }
    return l;
}

bool Doppelabschluss_vermerken(const std::filesystem::path& basis, const Doppelabschluss& d)
{
    // Both files are read anew on each call, so recording the same lost close again adds no second
    // line.
    if (Stornos_lesen(basis).doppelt(d.schein))
        return false;
    zeilen_anhaengen(basis / kDoppelabschlussDatei, {Doppelabschlusszeile(d)});
    return true;
}

Seitenvermerke Kopievermerke(const Stornoliste& stornos, const std::string& schein)
{
    Seitenvermerke v;
    v.duplikat = true;
    if (const Storno* s = stornos.storno(schein)) {
        v.storniert = true;
        v.storno_zeit = s->zeit;
        v.storno_bediener = s->bediener;
        v.storno_grund = s->grund;
    }
    // Both directions of a replacement are looked up. If A is voided and replaced by B, a copy of
    // B gets A in ersatz_fuer, and a copy of A gets B in ersetzt_durch.
    v.ersatz_fuer = stornos.ersetzt(schein);
    if (const Storno* s = stornos.storno(schein))
        v.ersetzt_durch = s->ersatz;
    if (const Doppelabschluss* d = stornos.doppelt(schein)) {
        v.doppelt = true;
        v.sieger_station = d->sieger_station;
        v.sieger_schein = d->sieger_schein;
    }
    return v;
}
