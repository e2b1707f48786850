/*
 * Turns order bookings into tab-separated lines and back, and keeps those read in a map by ticket
 * name. lesen fills the map from the file and aufnehmen from text already in memory; both go
 * through Auftragsbuchungszeile_lesen and let a later line replace an earlier one of the same
 * ticket. Lookups hand out pointers into that map, so they must not outlive the list.
 */
#include "tickets/auftragsbuchungen.h"

#include "base/text_lines.h"
#include "tickets/ticket_page.h"
#include "files/text_file.h"

namespace {

// A tab or line break in a text would shift or split the line.
std::string feld(const std::string& text)
{
    return ohne_Steuerzeichen(text);
}

} // namespace

std::string Auftragsbuchungszeile(const Auftragsbuchung& b)
{
    const char t = '\t';
    // The order of the ten fields is the file format: Auftragsbuchungszeile_lesen picks them by
    // position, so both must change together.
    return feld(b.schein) + t + feld(b.auftrag) + t + (b.buchung ? "Buchung" : "Erstwaegung") + t + feld(b.zeit) + t
           + feld(b.kennzeichen) + t + feld(b.erst_zeit) + t + feld(b.baustelle) + t + (b.offline ? "1" : "0") + t
           + std::to_string(b.ueberschritten_kg) + t + feld(b.bediener);
}

std::optional<Auftragsbuchung> Auftragsbuchungszeile_lesen(const std::string& zeile)
{
    const std::vector<std::string> f = Tabfelder(zeile);
    // The count is checked before any index is used. Ticket and order are required, and the two
    // flags take only the words the writer produces.
    if (f.size() != 10 || f[0].empty() || f[1].empty() || (f[2] != "Buchung" && f[2] != "Erstwaegung")
        || (f[7] != "0" && f[7] != "1"))
        return std::nullopt;
    Auftragsbuchung b;
    b.schein = f[0];
    b.auftrag = f[1];
    b.buchung = f[2] == "Buchung";
    b.zeit = f[3];
    b.kennzeichen = f[4];
    b.erst_zeit = f[5];
    b.baustelle = f[6];
    b.offline = f[7] == "1";
    try {
        std::size_t ende = 0;
        // stoll throws on text without a number and on overflow, and stops quietly at the first
        // foreign character. For "120x" ende is 3 but the size is 4, so the line is refused.
        b.ueberschritten_kg = std::stoll(f[8], &ende);
        if (ende != f[8].size() || b.ueberschritten_kg < 0)
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    b.bediener = f[9];
    return b;
}

Auftragsbuchungen Auftragsbuchungen::lesen(const std::filesystem::path& basis)
{
    Auftragsbuchungen r;
    const auto datei = basis / kAuftragsbuchungenDatei;
    if (datei_existiert(datei))
        for (const std::string& z : zeilen_lesen(datei))
            if (auto b = Auftragsbuchungszeile_lesen(z))
                r.nach_schein_[b->schein] = std::move(*b);
    return r;
}

void Auftragsbuchungen::aufnehmen(const std::string& text)
{
    std::size_t anfang = 0;
    while (anfang < text.size()) {
        std::size_t ende = text.find('\n', anfang);
        // The last line may lack its line break; anfang then ends one past the size and the loop
        // stops.
        if (ende == std::string::npos)
            ende = text.size();
        std::string z = text.substr(anfang, ende - anfang);
        // Text with CRLF line ends leaves the carriage return here, where it would become part of
        // the operator field.
        if (!z.empty() && z.back() == '\r')
            z.pop_back();
        if (auto b = Auftragsbuchungszeile_lesen(z))
            nach_schein_[b->schein] = std::move(*b);
        anfang = ende + 1;
    }
}

const Auftragsbuchung* Auftragsbuchungen::zu(const std::string& schein) const
{
    const auto it = nach_schein_.find(schein);
    return it == nach_schein_.end() ? nullptr : &it->second;
}

const Auftragsbuchung* Auftragsbuchungen::Erstwaegung(const std::string& kennzeichen, const std::string& erst_zeit) const
{
    // A plate and minute name one visit; should a line repeat them, the newest counts.
    const Auftragsbuchung* r = nullptr;
    // The times compare as text, which matches their order in the form yyyy-mm-dd hh:mm:ss. With
    // equal times the later ticket name wins, since the map runs in name order.
    for (const auto& [schein, b] : nach_schein_)
        if (!b.buchung && b.kennzeichen == kennzeichen && b.erst_zeit == erst_zeit && (!r || b.zeit >= r->zeit))
            r = &b;
    return r;
}

std::vector<Auftragsbuchung> Auftragsbuchungen::alle() const
{
    std::vector<Auftragsbuchung> r;
    for (const auto& [schein, b] : nach_schein_)
        r.push_back(b);
    return r;
}

void Auftragsbuchung_anhaengen(const std::filesystem::path& basis, const Auftragsbuchung& b)
{
    zeilen_anhaengen(basis / kAuftragsbuchungenDatei, {Auftragsbuchungszeile(b)});
}

void Auftrag_vermerken(Seitenvermerke& v, const Auftragsbuchungen& b, const std::string& schein)
{
    // Without a booking the page's marks stay untouched.
    if (const Auftragsbuchung* a = b.zu(schein)) {
        v.auftrag = a->auftrag;
        v.baustelle = a->baustelle;
    }
}
