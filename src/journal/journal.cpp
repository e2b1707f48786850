/*
 * Keeps an append-only journal whose lines are chained by SHA-256, checks that chain and reads the
 * lines back. A line is six tab-separated fields plus a check value over the previous check value
 * and the line's own text, so each value depends on the lines before it. Writing and checking
 * share Journalzeile_ohne_pruefwert and Pruefwert_bilden; a change to their bytes makes existing
 * journals fail the check. The remaining functions build event texts and parse them back, so both
 * sides of a pair have to change together.
 */
#include "journal/journal.h"

#include "base/cp1252.h"
#include "tickets/ticket_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <sodium.h>
#include <stdexcept>

namespace {

constexpr char kTrenner = '\t';

void sodium_bereit()
{
    // Runs once; if it throws, the static stays uninitialised and the next call tries again.
    // sodium_init returns 1 when already started, so just negative values are failures.
    static const bool bereit = [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium kann nicht gestartet werden");
        return true;
    }();
    (void)bereit;
}

std::string ohne_zeilenende(std::string zeile)
{
    while (!zeile.empty() && (zeile.back() == '\n' || zeile.back() == '\r'))
        zeile.pop_back();
    return zeile;
}

bool ist_hex64(const std::string& s)
{
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The last complete line of the file, read from its end.
std::string letzte_zeile(const std::filesystem::path& datei)
{
    std::ifstream ein(datei, std::ios::binary);
    if (!ein)
        return {};
    ein.seekg(0, std::ios::end);
    const std::streamoff groesse = ein.tellg();
    std::streamoff block = 4096;
    while (true) {
        // Reads a growing tail in place of the whole file: for 10000 bytes it starts at 5904, then
        // 1808, then 0, until the tail holds a line end before the last line.
        const std::streamoff anfang = groesse > block ? groesse - block : 0;
        std::string daten(static_cast<std::size_t>(groesse - anfang), '\0');
        ein.seekg(anfang);
        ein.read(daten.data(), static_cast<std::streamsize>(daten.size()));
        // Line ends at the very end go first; otherwise rfind would hit the last line's own end
        // and return an empty line.
        std::string ohne = ohne_zeilenende(daten);
        const auto lf = ohne.rfind('\n');
        if (lf != std::string::npos)
            return ohne.substr(lf + 1);
        if (anfang == 0)
            return ohne;
        block *= 2;
    }
}

} // namespace

// Tabs and line breaks become spaces, so a field can neither split in two nor start a new line.
std::string Journalfeld(const std::string& text)
{
    std::string aus = text;
    // The cast matters where char is signed: a Windows-1252 letter such as \xE4 would be negative,
    // count as below 0x20 and turn into a space.
    for (char& c : aus)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return aus;
}

// The exact bytes the check value covers: the number and five fields joined by tabs. Cleaning the
// fields here too keeps the tab count fixed whoever filled the struct.
std::string Journalzeile_ohne_pruefwert(const Journalzeile& z)
{
    std::string s = std::to_string(z.nr);
    for (const std::string* f : {&z.zeit, &z.station, &z.bediener, &z.art, &z.text}) {
        s += kTrenner;
        s += Journalfeld(*f);
    }
    return s;
}

std::string Pruefwert_bilden(const std::string& vorheriger, const std::string& zeile_ohne_pruefwert)
{
    sodium_bereit();
    const std::string eingabe = vorheriger + kTrenner + zeile_ohne_pruefwert;
    unsigned char wert[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(wert, reinterpret_cast<const unsigned char*>(eingabe.data()), eingabe.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, wert, sizeof wert);
    return hex;
}

std::optional<Journalzeile> Journalzeile_lesen(const std::string& zeile_roh)
{
    const std::string zeile = ohne_zeilenende(zeile_roh);
    std::vector<std::string> felder;
    std::size_t anfang = 0;
    while (true) {
        const auto tab = zeile.find(kTrenner, anfang);
        felder.push_back(zeile.substr(anfang, tab == std::string::npos ? std::string::npos : tab - anfang));
        if (tab == std::string::npos)
            break;
        anfang = tab + 1;
    }
    // Seven fields mean exactly six tabs. The limit of 18 digits keeps std::stoll from
    // overflowing, since long long holds every 18-digit number.
    if (felder.size() != 7 || felder[0].empty() || felder[0].size() > 18 ||
        felder[0].find_first_not_of("0123456789") != std::string::npos || !ist_hex64(felder[6]))
        return std::nullopt;
    Journalzeile z;
    z.nr = std::stoll(felder[0]);
    z.zeit = felder[1];
    z.station = felder[2];
    z.bediener = felder[3];
    z.art = felder[4];
    z.text = felder[5];
    z.pruefwert = felder[6];
    return z;
}

// Advances only on success; after a break the expected number and the previous check value stay as
// they were. The number is tested first, so a gap is reported as a gap and not as a wrong check
// value.
Journalkette::Bruch Journalkette::weiter(const Journalzeile& z)
{
    if (z.nr != erwartet_)
        return Bruch::nummer;
    if (Pruefwert_bilden(vorheriger_, Journalzeile_ohne_pruefwert(z)) != z.pruefwert)
        return Bruch::pruefwert;
    vorheriger_ = z.pruefwert;
    ++erwartet_;
    return Bruch::keiner;
}

Journalpruefung Journal_pruefen(const Zeilen& zeilen)
{
    Journalpruefung p;
    Journalkette kette;
    for (const std::string& roh : zeilen) {
        ++p.zeilen;
        const auto z = Journalzeile_lesen(roh);
        const long long erwartet = kette.erwartet();
        if (!z) {
            p.grund = "Die Zeile hat nicht die Form eines Journaleintrags.";
        } else {
            // A line must also read back exactly as the gate wrote it.
            const bool wie_geschrieben = Journalzeile_ohne_pruefwert(*z) + kTrenner + z->pruefwert == ohne_zeilenende(roh);
            // A number written as 007 parses to 7 and is hashed as 7, so the chain alone would
            // accept it; the comparison above does not.
            const Journalkette::Bruch bruch = kette.weiter(*z);
            if (bruch == Journalkette::Bruch::nummer)
                p.grund = "Laufende Nummer " + std::to_string(z->nr) + " statt " + std::to_string(erwartet) +
                          " (Zeile fehlt oder ist eingefügt).";
            else if (bruch == Journalkette::Bruch::pruefwert || !wie_geschrieben)
                p.grund = "Der Prüfwert passt nicht (Zeile geändert, oder die Zeile davor fehlt).";
        }
        if (!p.grund.empty()) {
            p.in_ordnung = false;
            p.kaputte_zeile = p.zeilen;
            return p;
        }
    }
    return p;
}

// A journal that does not exist yet counts as in order. One that exists but cannot be read has its
// own result, so a caller can tell it from a broken chain.
Journalbefund Journaldatei_pruefen(const std::filesystem::path& ordner, std::FILE* aus, std::FILE* fehler)
{
    const std::filesystem::path datei = ordner / kJournalDatei;
    if (!datei_existiert(datei)) {
        std::fprintf(aus, "Daten\\Journal.txt gibt es noch nicht: keine Einträge zu prüfen.\n");
        return Journalbefund::in_ordnung;
    }
    Zeilen zeilen;
    try {
        zeilen = zeilen_lesen(datei);
    } catch (const DateiFehler& e) {
        std::fprintf(fehler, "fahrzeugwaage: %s\n", e.what());
        return Journalbefund::unlesbar;
    }
    const Journalpruefung p = Journal_pruefen(zeilen);
    if (p.in_ordnung) {
        std::fprintf(aus, "Journal in Ordnung: %lld Einträge, Kette vollständig.\n", p.zeilen);
        return Journalbefund::in_ordnung;
    }
    // Control characters are blanked so the damaged line stays on one line of output;
    // kaputte_zeile counts from 1, the vector from 0.
    std::fprintf(aus, "Journal gebrochen in Zeile %lld: %s\n  %s\n", p.kaputte_zeile, p.grund.c_str(),
                 cp1252_nach_utf8(Journalfeld(zeilen[static_cast<std::size_t>(p.kaputte_zeile - 1)])).c_str());
    return Journalbefund::gebrochen;
}

Journal::Journal(std::filesystem::path datei, std::string station, Sicherung sicherung)
    : datei_(std::move(datei)), station_(std::move(station)), sicherung_(sicherung)
{
    // Number and check value come from the last line, so a new object continues the existing
    // chain. Without a file, or with an empty one, the members keep their initial values.
    const std::string letzte = letzte_zeile(datei_);
    if (letzte.empty())
        return;
    if (const auto z = Journalzeile_lesen(letzte)) {
        letzte_nr_ = z->nr;
        letzter_pruefwert_ = z->pruefwert;
    } else {
        // A damaged last line: go on after it, so nothing is lost; the check
        // names it, and the next line chains over its text.
        letzte_nr_ = static_cast<long long>(zeilen_lesen(datei_).size());
        letzter_pruefwert_ = Pruefwert_bilden(kErsterVorgaenger, letzte);
    }
}

Journalzeile Journal::schreiben(const std::string& zeit, const std::string& bediener, const std::string& art,
                                const std::string& text)
{
    Journalzeile z;
    z.nr = letzte_nr_ + 1;
    z.zeit = Journalfeld(zeit);
    z.station = Journalfeld(station_);
    z.bediener = Journalfeld(bediener);
    z.art = Journalfeld(art);
    z.text = Journalfeld(text);
    const std::string ohne = Journalzeile_ohne_pruefwert(z);
    z.pruefwert = Pruefwert_bilden(letzter_pruefwert_, ohne);
    // Appended before the members move on: if this throws, no number is used up and the next call
    // chains to the same predecessor.
    zeilen_anhaengen(datei_, {ohne + kTrenner + z.pruefwert}, sicherung_);
    letzte_nr_ = z.nr;
    letzter_pruefwert_ = z.pruefwert;
    return z;
}

// Returns the complete lines from byte offset ab on and moves ab past them; passing the same
// variable again yields just what was added since. An unfinished last line waits for a later call:
// with ab 0 and "one\ntw" in the file, "one" is returned and ab becomes 4.
std::vector<std::string> Journal_lesen_ab(const std::filesystem::path& datei, std::uint64_t& ab)
{
    std::vector<std::string> zeilen;
    std::ifstream ein(datei, std::ios::binary);
    if (!ein) {
        if (!datei_existiert(datei))
            return zeilen;
        throw DateiFehler(datei, "kann nicht gelesen werden", errno);
    }
    ein.seekg(0, std::ios::end);
    const auto groesse = static_cast<std::uint64_t>(ein.tellg());
    // A file shorter than the offset cannot be a continuation of what was read, so reading starts
    // again at its beginning.
    if (groesse < ab)
        ab = 0;
    if (groesse == ab)
        return zeilen;
    std::string daten(groesse - ab, '\0');
    ein.seekg(static_cast<std::streamoff>(ab));
    ein.read(daten.data(), static_cast<std::streamsize>(daten.size()));
    // Fewer bytes than asked for may arrive; the zero bytes behind them must not be taken for
    // text.
    daten.resize(static_cast<std::size_t>(ein.gcount()));
    std::size_t anfang = 0;
    for (std::size_t lf; (lf = daten.find('\n', anfang)) != std::string::npos; anfang = lf + 1)
        zeilen.push_back(ohne_zeilenende(daten.substr(anfang, lf - anfang)));
    ab += anfang;
    return zeilen;
}

// The file name has to stay first and the mode last: Scheindatei_aus_Ereignis reads the start and
// Betriebsart_aus_Ereignis the end.
std::string Wiegeereignis_text(const std::string& datei, const std::string& kennzeichen, char waage,
                               long long gewicht_kg, const std::string& nummer, bool live)
{
    return "Datei \"" + datei + "\", Kennzeichen \"" + kennzeichen + "\", Waage " + std::string(1, waage) +
           ", Gewicht " + std::to_string(gewicht_kg) + " kg, Nummer " + (nummer.empty() ? "-" : nummer) + ", " +
           (live ? "live" : "simuliert");
}

std::optional<long long> Gewicht_kg_aus_Waegezeile(const std::string& zeile)
{
    const auto w = Waegezeile_lesen(zeile);
    if (!w)
        return std::nullopt;
    // Rounded to whole kilograms, halves away from zero: 12340.5 becomes 12341.
    return std::llround(w->gewicht_kg);
}

std::optional<std::string> Scheindatei_aus_Ereignis(const std::string& text)
{
    // A file name never holds a double quote, so the first one ends it.
    const std::string anfang = "Datei \"";
    if (text.compare(0, anfang.size(), anfang) != 0)
        return std::nullopt;
    const auto ende = text.find('"', anfang.size());
    if (ende == std::string::npos || ende == anfang.size())
        return std::nullopt;
    return text.substr(anfang.size(), ende - anfang.size());
}

std::string Betriebsart_aus_Ereignis(const std::string& text)
{
    // Just the end of the text counts, so a licence plate or file name containing "live" has no
    // effect. A text ending in neither word gives an empty string.
    for (const char* art : {"live", "simuliert"}) {
        const std::string schluss = std::string(", ") + art;
        if (text.size() >= schluss.size() && text.compare(text.size() - schluss.size(), schluss.size(), schluss) == 0)
            return art;
    }
    return {};
}

bool Scheinereignis(const std::string& art)
{
    return art == ereignis::Erstwiegung || art == ereignis::Zweitwiegung || art == ereignis::Nachgetragen
           || art == ereignis::Erstwiegung_frueher || art == ereignis::Zweitwiegung_frueher;
}

// Names are collected in UTF-8, the form Scheine_ohne_Journalzeile compares them in. Voided
// tickets are gathered only when the caller passes a set for them.
std::set<std::string> Scheine_im_Journal(const std::filesystem::path& journal, std::set<std::string>* stornos)
{
    std::set<std::string> namen;
    const auto aufnehmen = [&namen, stornos](const std::optional<Journalzeile>& z) {
        if (!z)
            return;
        if (Scheinereignis(z->art)) {
            if (const auto name = Scheindatei_aus_Ereignis(z->text))
                namen.insert(cp1252_nach_utf8(*name));
        } else if (z->art == ereignis::Storno) {
            // A replacement ticket is named by its void's line.
            const auto st = Stornoereignis_lesen(z->text);
            if (st && !st->ersatz.empty())
                namen.insert(cp1252_nach_utf8(st->ersatz));
            if (st && stornos)
                stornos->insert(cp1252_nach_utf8(st->datei));
        }
    };
    // When the file ends with a line end, its last line is taken in twice below; the sets absorb
    // the duplicate.
    std::uint64_t ab = 0;
    for (const std::string& roh : Journal_lesen_ab(journal, ab))
        aufnehmen(Journalzeile_lesen(roh));
    // A last line without its line end is still a line here.
    if (const std::string rest = letzte_zeile(journal); !rest.empty())
        aufnehmen(Journalzeile_lesen(rest));
    return namen;
}

std::vector<std::string> Scheine_ohne_Journalzeile(const std::filesystem::path& ordner,
                                                   const std::set<std::string>& im_journal)
{
    std::vector<std::string> fehlend;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
        const std::u8string u8 = it->path().filename().u8string();
        const std::string name(u8.begin(), u8.end());
        // The length test comes first: it keeps size() - 4 from wrapping around and drops a file
        // named just ".txt".
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".txt") != 0 || im_journal.count(name))
            continue;
        std::error_code ec2;
        // is_regular_file follows links, so links need their own test to be left out.
        if (it->is_symlink(ec2) || !it->is_regular_file(ec2) || !Wiegescheinname_lesen(name))
            continue;
        fehlend.push_back(name);
    }
    std::sort(fehlend.begin(), fehlend.end());
    return fehlend;
}

std::string Stornoereignis_text(const std::string& datei, const std::string& ersatz, const std::string& zeit,
                                const std::string& grund)
{
    return "Datei \"" + datei + "\", Ersatz \"" + ersatz + "\", Zeit " + zeit + ", Grund: " + grund;
}

std::optional<Stornoereignis> Stornoereignis_lesen(const std::string& text)
{
    // File names never hold a double quote; the reason is the rest of the line.
    Stornoereignis e;
    const auto datei = Scheindatei_aus_Ereignis(text);
    if (!datei)
        return std::nullopt;
    e.datei = *datei;
    // Just past the name's closing quote: the opening part has 7 characters, so for "a.txt" p is 7
    // + 5 + 1 = 13, where the comma stands.
    std::size_t p = std::string("Datei \"").size() + datei->size() + 1;
    const std::string ersatz = ", Ersatz \"";
    if (text.compare(p, ersatz.size(), ersatz) != 0)
        return std::nullopt;
    p += ersatz.size();
    const auto ende = text.find('"', p);
    if (ende == std::string::npos)
        return std::nullopt;
    // Unlike the voided ticket's name, the replacement may be empty; Scheine_im_Journal tests for
    // that.
    e.ersatz = text.substr(p, ende - p);
    p = ende + 1;
    const std::string zeit = ", Zeit ";
    // The length test guarantees the 19 characters cut out below; their content is taken as it
    // stands.
    if (text.compare(p, zeit.size(), zeit) != 0 || text.size() < p + zeit.size() + 19)
        return std::nullopt;
    e.zeit = text.substr(p + zeit.size(), 19);
    p += zeit.size() + 19;
    const std::string grund = ", Grund: ";
    if (text.compare(p, grund.size(), grund) != 0)
        return std::nullopt;
    e.grund = text.substr(p + grund.size());
    return e;
}

std::string Bildereignis_text(const std::string& datei, const std::string& sha256)
{
    return datei + ": SHA-256 " + sha256;
}

std::optional<Bildereignis> Bildereignis_lesen(const std::string& text)
{
    static const std::string kMitte = ": SHA-256 ";
    // The last match is used, so a file name containing the same words still splits at the hash.
    const auto pos = text.rfind(kMitte);
    if (pos == std::string::npos || pos == 0)
        return std::nullopt;
    Bildereignis b{text.substr(0, pos), text.substr(pos + kMitte.size())};
    if (b.sha256.size() != 64
        || b.sha256.find_first_not_of("0123456789abcdef") != std::string::npos
        || b.datei.size() <= 4 || b.datei.compare(b.datei.size() - 4, 4, ".jpg") != 0
        || b.datei.find('/') != std::string::npos)
        return std::nullopt;
    return b;
}

std::string Bilder_geloescht_text(long long anzahl, int tage)
{
    return std::to_string(anzahl) + " Bilder \xE4lter als " + std::to_string(tage) + " Tage";
}

std::optional<int> Bilder_geloescht_tage(const std::string& text)
{
    static const std::string kMitte = " Bilder \xE4lter als ";
    const auto pos = text.find(kMitte);
    if (pos == std::string::npos || text.size() < 5 || text.compare(text.size() - 5, 5, " Tage") != 0)
        return std::nullopt;
    // For "12 Bilder älter als 90 Tage" in Windows-1252, 27 characters long, pos is 2, the middle
    // part 18 and the ending 5, which leaves 27 - 5 - 2 - 18 = 2 characters: "90".
    const std::string zahl = text.substr(pos + kMitte.size(), text.size() - 5 - pos - kMitte.size());
    if (zahl.empty() || zahl.size() > 6 || zahl.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // At most six digits get here, so std::stoi cannot overflow an int.
    return std::stoi(zahl);
}

// Gives lower-case hex, the form Bildereignis_lesen accepts.
std::string Sha256_hex(const std::string& daten)
{
    sodium_bereit();
    unsigned char wert[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(wert, reinterpret_cast<const unsigned char*>(daten.data()), daten.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, wert, sizeof wert);
    return hex;
}
