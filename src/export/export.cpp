/*
 * Turns a folder of ticket files into a CSV table, either one row per ticket or sums per day,
 * customer and material. Wiegescheine_exportieren first goes over the file names and reads some
 * tickets to learn which visits were closed by a second weighing, then reads the range in slices
 * of days and passes each ticket to Exporttabelle. The table writes its header on construction and
 * ticket rows at once, but holds the sums until abschliessen(). Names and visits are kept as
 * hashes and slices are limited, so memory does not grow with the size of the tickets. Single
 * tickets that cannot be used become warnings; an unreadable folder ends the export.
 */
#include "export/export.h"

#include "base/cp1252.h"
#include "tickets/eichfrist.h"
#include "tickets/storno.h"

#include "base/text_lines.h"
#include "export/csv.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// At most four digits, so the value cannot overflow. On failure wert may already hold a part of
// the number.
bool zahl(const std::string& s, int& wert)
{
    if (s.empty() || s.size() > 4)
        return false;
    wert = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        wert = wert * 10 + (c - '0');
    }
    return true;
}

// Upper and lower case both count, so ".TXT" is accepted as well.
bool endet_auf_txt(std::string_view name)
{
    if (name.size() < 4)
        return false;
    std::string ende(name.substr(name.size() - 4));
    for (char& c : ende)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ende == ".txt";
}

// 64-bit FNV-1a; the multiplication is meant to wrap. The callers treat equal hashes as equal
// texts.
std::uint64_t streuwert(std::string_view s)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// Minutes since year 0 as the name tells them, for comparing stamps.
std::int64_t zeitpunkt(const Wiegescheinname& n)
{
    // Tag is built as year * 10000 + month * 100 + day, so the result keeps the order of stamps,
    // but differences across a month end are not true minutes. The cast comes first because
    // 20261214 * 1440 is about 29 billion and does not fit into 32 bits.
    return static_cast<std::int64_t>(n.tag) * 1440 + n.minute_des_tages;
}

// Stands for "no closing ticket found": the first std::min replaces it, and until then the window
// is open at its end.
constexpr std::int64_t kNie = INT64_MAX;

// The stretch of time in which a plate's visits of the range can be closed.
struct Kennzeichenfenster {
    std::uint64_t kennzeichen;   // hash of the plate in the name
    std::int64_t erst_min, erst_max; // its first weighings in the range
    std::int64_t grenze;         // its first second weighing from erst_max on
};

// Needs a sorted vector, so sortieren has to run before the first call.
bool enthalten(const std::vector<std::uint64_t>& sortiert, std::uint64_t wert)
{
    return std::binary_search(sortiert.begin(), sortiert.end(), wert);
}

void sortieren(std::vector<std::uint64_t>& werte)
{
    std::sort(werte.begin(), werte.end());
    werte.erase(std::unique(werte.begin(), werte.end()), werte.end());
    werte.shrink_to_fit();
}

// Calls `f` with every name in the folder that ends in ".txt".
template <typename F>
void txt_namen(const fs::path& ordner, F&& f)
{
    // Names come in whatever order the system lists them. The view handed to `f` points into the
    // entry read last, so `f` has to copy a name it wants to keep.
    DIR* d = ::opendir(ordner.c_str());
    if (!d)
        throw DateiFehler(ordner, "kann nicht gelesen werden", errno);
    // Closes the folder on every way out, also when `f` throws.
    struct Schliessen {
        DIR* d;
        ~Schliessen() { ::closedir(d); }
    } schliessen{d};
    for (;;) {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must be zero before each call.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0)
                throw DateiFehler(ordner, "kann nicht gelesen werden", errno);
            return;
        }
        const std::string_view name(e->d_name);
        if (endet_auf_txt(name))
            f(name);
    }
}

// The day a name sorts under: the day in it, or after every day.
constexpr Tag kOhneTag = INT_MAX;

// Names read per pass: bounds the memory of a pass, not the folder size.
constexpr std::size_t kNamenJeDurchgang = 16384;

} // namespace

// Takes day.month.year or year-month-day, told apart by the separators; a text with both "." and
// "-" is refused. "1.2.2026" has its dots at 1 and 3 and gives 20260201.
std::optional<Tag> Tag_lesen(const std::string& text)
{
    int jahr, monat, tag;
    const std::size_t p1 = text.find('.');
    const std::size_t p2 = p1 == std::string::npos ? p1 : text.find('.', p1 + 1);
    const std::size_t s1 = text.find('-');
    const std::size_t s2 = s1 == std::string::npos ? s1 : text.find('-', s1 + 1);
    if (p2 != std::string::npos && s1 == std::string::npos) {
        // Day and month may have one or two digits, the year must have four. An empty part as in
        // "1..2026" is refused by zahl.
        if (p1 > 2 || p2 - p1 - 1 > 2 || text.size() - p2 - 1 != 4 || !zahl(text.substr(0, p1), tag)
            || !zahl(text.substr(p1 + 1, p2 - p1 - 1), monat) || !zahl(text.substr(p2 + 1), jahr))
            return std::nullopt;
    } else if (s2 != std::string::npos && p1 == std::string::npos) {
        if (s1 != 4 || s2 != 7 || text.size() != 10 || !zahl(text.substr(0, 4), jahr)
            || !zahl(text.substr(5, 2), monat) || !zahl(text.substr(8, 2), tag))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!Tag_gueltig(jahr, monat, tag))
        return std::nullopt;
    // The year weighs most and the day least, so later dates are larger numbers and ranges can be
    // tested with < and >.
    return jahr * 10000 + monat * 100 + tag;
}

// Identifies a visit by plate and first-weighing line. A first-weighing ticket and the ticket that
// closes the visit must give the same text here, since the export matches them by its hash. The
// line break keeps the two parts from running into each other.
std::string Besuch(const Wiegeschein& s)
{
    return Trim_beide(s.kennzeichen()) + '\n' + Trim_beide(s.zeile(kZeileErstwaegung));
}

// The header goes out at once, so a table without tickets still has its headings. Voided tickets
// can be included only in the row export, not in the daily sums. auftraege is kept as a pointer
// and has to outlive the table.
Exporttabelle::Exporttabelle(Exportart art, Tag von, Tag bis, Exportausgabe ausgabe, bool mit_stornierten,
                             Mindestlasten mindestlast, const Auftragsbuchungen* auftraege)
    : art_(art), mit_stornierten_(mit_stornierten && art == Exportart::Export), von_(von), bis_(bis),
      ausgabe_(std::move(ausgabe)), mindestlast_(mindestlast), auftraege_(auftraege)
{
    const std::vector<std::string> auftragskopf{"Auftrag", "Baustelle"};
    std::string kopf = kCsvBom;
    if (art_ == Exportart::Export) {
        // schein() fills its row in this same order, including the optional columns at the end; a
        // change here needs the same change there.
        std::vector<std::string> spalten{"Art", "Datum Erstwägung", "Zeit Erstwägung", "Datum Zweitwägung",
                                         "Zeit Zweitwägung", "Waage/Nummer Erstwägung", "Waage/Nummer Zweitwägung",
                                         "Kennzeichen", "Spedition/Halter", "Kunde", "Material", "Zusatz",
                                         "Erstgewicht kg", "Zweitgewicht kg", "Netto kg"};
        if (mit_stornierten_)
            spalten.push_back("Storniert");
        if (auftraege_)
            spalten.insert(spalten.end(), auftragskopf.begin(), auftragskopf.end());
        kopf += Csv_Zeile(spalten);
    } else {
        std::vector<std::string> spalten{"Datum", "Kunde", "Material", "Anzahl Wägungen", "Netto kg"};
        if (auftraege_)
            spalten.insert(spalten.end(), auftragskopf.begin(), auftragskopf.end());
        kopf += Csv_Zeile(spalten);
    }
    ausgabe_(kopf);
}

std::optional<std::string> Exporttabelle::schein(std::string_view name, Zeilen zeilen, bool besuch_abgeschlossen,
                                                bool storniert, bool doppelt)
{
    return schein(Wiegeschein_aus_Zeilen(name, std::move(zeilen)), besuch_abgeschlossen, storniert, doppelt);
}

// Returns a text only for an invalid ticket. nullopt means the ticket was either taken or left out
// on purpose, which callers cannot tell apart and need not warn about.
std::optional<std::string> Exporttabelle::schein(const Wiegeschein& s, bool besuch_abgeschlossen, bool storniert,
                                                bool doppelt)
{
    if (!s.gueltig())
        return s.fehler;
    if (storniert && !mit_stornierten_)
        return std::nullopt;
    // The day comes from the ticket's content. The file name was only a first choice, so a ticket
    // whose name and content disagree is sorted out here.
    const Tag tag = s.letzte().tag;
    if (tag < von_ || tag > bis_)
        return std::nullopt;
    // The closing ticket holds the first weighing too, so this one would show the same visit
    // twice.
    if (!s.zweit && besuch_abgeschlossen)
        return std::nullopt;
    const bool unter = Unter_Mindestlast(s, mindestlast_);
    const Auftragsbuchung* auftrag = auftraege_ ? auftraege_->zu(s.name) : nullptr;
    const bool eichfrist = Eichfrist_abgelaufen(s, mindestlast_);
    if (art_ == Exportart::Tagessummen) {
        // Without a second weighing there is no net weight to add.
        if (!s.zweit)
            return std::nullopt;
        // The tests run in a fixed order, and each ticket lands in one sum only: a double close
        // first, then eichfrist, then unter, then the billable rows.
        if (doppelt) {
            Summe& d = doppelt_[tag];
            d.datum = s.zweit->datum;
            ++d.anzahl;
            d.netto += s.netto_kg();
            return std::nullopt;
        }
        if (eichfrist || unter) {
            Summe& u = (eichfrist ? eichfrist_abgelaufen_ : unter_mindestlast_)[tag];
            u.datum = s.zweit->datum;
            ++u.anzahl;
            u.netto += s.netto_kg();
            return std::nullopt;
        }
        const std::string kunde = Trim_beide(s.kunde());
        const std::string material = Trim_beide(s.material());
        const std::string nummer = auftrag ? auftrag->auftrag : std::string();
        // Sorted by day, customer, material and order number. The sort key alone would merge
        // different names, as "Müller" and "Mueller" both give "MUELLER"; the text behind it keeps
        // their rows apart but next to each other.
        Summe& z = summen_[{tag, Sortierschluessel(kunde), kunde, Sortierschluessel(material), material, nummer}];
        z.datum = s.zweit->datum;
        z.kunde = kunde;
        z.material = material;
        z.auftrag = nummer;
        if (auftrag)
            z.baustelle = auftrag->baustelle;
        ++z.anzahl;
        z.netto += s.netto_kg();
        return std::nullopt;
    }
    const Waegung& e = *s.erst;
    // Supplies the date and time cells of the second weighing when there is none. Its weight and
    // the net weight are tested separately below, so that these cells stay empty instead of
    // showing a number.
    const Waegung leer;
    const Waegung& z = s.zweit ? *s.zweit : leer;
    // A stored tare is told by "PT" before its scale and number; the kind names a one-pass visit.
    std::string artname = !s.zweit ? "nur Erstwägung" : s.einmalwaegung() ? "Einmalwägung" : "Zweitwägung";
    // A double close hides the note on the minimum load, while the eichfrist note is added to
    // either. The daily sums differ here, since they count each ticket under one heading.
    if (doppelt && s.zweit)
        artname += std::string(" (") + kDoppelabschlussText + ")";
    else if (unter)
        artname += " (unter Mindestlast)";
    if (eichfrist)
        artname += std::string(" (") + kEichfristAbgelaufenUtf8 + ")";
    const auto nummer = [](const Waegung& w) { return (w.gespeicherte_tara ? "PT " : "") + w.waage_nummer(); };
    std::vector<std::string> zeile{artname, e.datum, e.zeit, z.datum, z.zeit,
                                   Csv_Text(nummer(e)), Csv_Text(nummer(z)), Csv_Text(s.kennzeichen()),
                                   Csv_Text(s.halter()), Csv_Text(s.kunde()), Csv_Text(s.material()),
                                   Csv_Text(s.zusatz()), Csv_Zahl(e.gewicht_kg),
                                   s.zweit ? Csv_Zahl(z.gewicht_kg) : std::string(),
                                   s.zweit ? std::to_string(s.netto_kg()) : std::string()};
    if (mit_stornierten_)
        zeile.push_back(storniert ? "ja" : "");
    if (auftraege_) {
        zeile.push_back(auftrag ? Csv_Text(auftrag->auftrag) : std::string());
        zeile.push_back(auftrag ? Csv_Text(auftrag->baustelle) : std::string());
    }
    ausgabe_(Csv_Zeile(zeile));
    return std::nullopt;
}

// Empty without orders, so a row gets the extra cells only when the header has them.
std::vector<std::string> Exporttabelle::auftragsspalten(const Summe& z) const
{
    if (!auftraege_)
        return {};
    return {Csv_Text(z.auftrag), Csv_Text(z.baustelle)};
}

// Has to run once after the last ticket; until then no sum has been written. The row export needs
// nothing here, as its rows are already out.
void Exporttabelle::abschliessen()
{
    if (art_ != Exportart::Tagessummen)
        return;
    // Day by day: the billable rows and their total (also when none was
    // billable that day), then what lay below the minimum load and the closes
    // another gate made first, each apart.
    std::set<Tag> tage;
    for (const auto& [schluessel, z] : summen_)
        tage.insert(std::get<0>(schluessel));
    for (const auto* apart : {&unter_mindestlast_, &doppelt_, &eichfrist_abgelaufen_})
        for (const auto& [tag, z] : *apart)
            tage.insert(tag);
    Summe gesamt, unter_gesamt, doppelt_gesamt, eichfrist_gesamt;
    // One iterator walks through all days. It works because summen_ and tage are both ordered by
    // day, so after each day it stands on the first row of the next day that has one.
    auto it = summen_.begin();
    for (const Tag tag : tage) {
        std::string text;
        Summe tag_summe;
        for (; it != summen_.end() && std::get<0>(it->first) == tag; ++it) {
            const Summe& z = it->second;
            std::vector<std::string> zeile{z.datum, Csv_Text(z.kunde), Csv_Text(z.material), std::to_string(z.anzahl),
                                           std::to_string(z.netto)};
            const auto a = auftragsspalten(z);
            zeile.insert(zeile.end(), a.begin(), a.end());
            text += Csv_Zeile(zeile);
            tag_summe.anzahl += z.anzahl;
            tag_summe.netto += z.netto;
            tag_summe.datum = z.datum;
        }
        const auto unter = unter_mindestlast_.find(tag);
        const auto doppelt = doppelt_.find(tag);
        const auto eichfrist = eichfrist_abgelaufen_.find(tag);
        // No billable row gave a date for this day. The day then came from one of the three other
        // maps, so if the first two do not have it, the third does and may be dereferenced.
        if (tag_summe.datum.empty())
            tag_summe.datum = unter != unter_mindestlast_.end() ? unter->second.datum
                              : doppelt != doppelt_.end()    ? doppelt->second.datum
                                                             : eichfrist->second.datum;
        text += Csv_Zeile({tag_summe.datum, "Summe des Tages", "", std::to_string(tag_summe.anzahl),
                           std::to_string(tag_summe.netto)});
        // Only billable rows enter the grand total; the lambda below adds the others to totals of
        // their own.
        gesamt.anzahl += tag_summe.anzahl;
        gesamt.netto += tag_summe.netto;
        const auto apart = [&text](const Summe& z, const char* was, Summe& summe) {
            text += Csv_Zeile({z.datum, was, "", std::to_string(z.anzahl), std::to_string(z.netto)});
            summe.anzahl += z.anzahl;
            summe.netto += z.netto;
        };
        if (unter != unter_mindestlast_.end())
            apart(unter->second, "unter Mindestlast – nicht zur Abrechnung", unter_gesamt);
        if (doppelt != doppelt_.end())
            apart(doppelt->second, kDoppelabschlussText, doppelt_gesamt);
        if (eichfrist != eichfrist_abgelaufen_.end())
            apart(eichfrist->second, kEichfristAbgelaufenUtf8, eichfrist_gesamt);
        // One call per day, so the text held here never exceeds a single day.
        ausgabe_(text);
    }
    // Written even when it is zero, while the separate totals below appear only if they counted a
    // ticket.
    ausgabe_(Csv_Zeile({"Gesamtsumme", "", "", std::to_string(gesamt.anzahl), std::to_string(gesamt.netto)}));
    if (unter_gesamt.anzahl > 0)
        ausgabe_(Csv_Zeile({"Gesamt unter Mindestlast", "nicht zur Abrechnung", "", std::to_string(unter_gesamt.anzahl),
                            std::to_string(unter_gesamt.netto)}));
    if (doppelt_gesamt.anzahl > 0)
        ausgabe_(Csv_Zeile({"Gesamt Doppelter Abschluss", "nicht zur Abrechnung", "",
                            std::to_string(doppelt_gesamt.anzahl), std::to_string(doppelt_gesamt.netto)}));
    if (eichfrist_gesamt.anzahl > 0)
        ausgabe_(Csv_Zeile({"Gesamt Eichfrist abgelaufen", "nicht zur Abrechnung", "",
                            std::to_string(eichfrist_gesamt.anzahl), std::to_string(eichfrist_gesamt.netto)}));
    summen_.clear();
    unter_mindestlast_.clear();
    eichfrist_abgelaufen_.clear();
    doppelt_.clear();
}

// Lists the folder several times instead of keeping all names: once to count, once or twice to
// find closed visits, then once per slice. Reading errors of the folder or the void list leave as
// DateiFehler; unreadable tickets are skipped with a warning.
Exportergebnis Wiegescheine_exportieren(const fs::path& ordner, Tag von, Tag bis, Exportart art,
                                        const Exportausgabe& ausgabe,
                                        const std::function<void(const std::string&)>& warnung,
                                        bool mit_stornierten, const Mindestlasten& mindestlast, bool mit_auftraegen)
{
    // Read first: a void file that cannot be read stops the export before
    // anything is written.
    const Stornoliste stornos = Stornos_lesen(ordner.parent_path());
    const Auftragsbuchungen auftraege =
        mit_auftraegen ? Auftragsbuchungen::lesen(ordner.parent_path()) : Auftragsbuchungen{};
    // First pass over the names: how many tickets each day of the range has
    // (to cut the range into slices), and per plate of a first-weighing
    // ticket the first and last time it was weighed in.
    std::map<Tag, std::size_t> je_tag;
    std::vector<Kennzeichenfenster> fenster;
    bool art_unbekannt = false;  // a name that does not tell the kind or plate
    txt_namen(ordner, [&](std::string_view name) {
        const auto n = Wiegescheinname_lesen(name);
        if (n && (n->tag < von || n->tag > bis))
            return;
        // A name that cannot be read is counted behind all days, so its ticket is still opened and
        // judged by its content.
        ++je_tag[n ? n->tag : kOhneTag];
        if (n && n->art == '1')
            fenster.push_back({streuwert(n->kennzeichen), zeitpunkt(*n), zeitpunkt(*n), kNie});
        else if (!n || n->art == 0)
            art_unbekannt = true;
    });
    // Sorting puts equal plates side by side, and the loop merges them in place, with zusammen
    // counting the finished windows. The entries A 09:15, A 11:00 and B 10:00 become A from 09:15
    // to 11:00 and B, with zusammen at 2.
    std::sort(fenster.begin(), fenster.end(), [](const auto& a, const auto& b) { return a.kennzeichen < b.kennzeichen; });
    std::size_t zusammen = 0;
    for (std::size_t i = 0; i < fenster.size(); ++i) {
        if (zusammen > 0 && fenster[zusammen - 1].kennzeichen == fenster[i].kennzeichen) {
            fenster[zusammen - 1].erst_min = std::min(fenster[zusammen - 1].erst_min, fenster[i].erst_min);
            fenster[zusammen - 1].erst_max = std::max(fenster[zusammen - 1].erst_max, fenster[i].erst_max);
        } else {
            fenster[zusammen++] = fenster[i];
        }
    }
    fenster.resize(zusammen);
    fenster.shrink_to_fit();
    // Needs the order made above. The pointer leads into fenster, so the caller can set grenze
    // through it; the vector must not be resized while it is in use.
    const auto fenster_von = [&fenster](std::uint64_t k) -> Kennzeichenfenster* {
        const auto it = std::lower_bound(fenster.begin(), fenster.end(), k,
                                         [](const Kennzeichenfenster& f, std::uint64_t x) { return f.kennzeichen < x; });
        return it != fenster.end() && it->kennzeichen == k ? &*it : nullptr;
    };

    // A second weighing takes every record of its plate out of the yard, so
    // the visits of a plate are closed at the latest by its first
    // second-weighing ticket after its last first weighing of the range.
    if (!fenster.empty() && !art_unbekannt) {
        txt_namen(ordner, [&](std::string_view name) {
            const auto n = Wiegescheinname_lesen(name);
            // Days after bis are not skipped, because a visit begun in the range may be closed
            // later.
            if (!n || n->art != '2' || n->tag < von)
                return;
            if (Kennzeichenfenster* f = fenster_von(streuwert(n->kennzeichen)); f && zeitpunkt(*n) >= f->erst_max)
                f->grenze = std::min(f->grenze, zeitpunkt(*n));
        });
    }

    // Second pass: the visits that second-weighing tickets close, read from
    // the tickets that can close one of the range (same plate in the name,
    // within the plate's window). A name that does not tell its kind opens
    // every window.
    std::vector<std::uint64_t> abgeschlossen;
    if (!fenster.empty() || art_unbekannt) {
        txt_namen(ordner, [&](std::string_view name) {
            const auto n = Wiegescheinname_lesen(name);
            // A ticket from before the range cannot close a visit that starts in it, and a
            // first-weighing ticket closes none. A name that cannot be read passes, so its ticket
            // is opened.
            if (n && (n->tag < von || n->art == '1'))
                return;
            if (n && n->art == '2' && !art_unbekannt) {
                const Kennzeichenfenster* f = fenster_von(streuwert(n->kennzeichen));
                if (!f || zeitpunkt(*n) < f->erst_min || zeitpunkt(*n) > f->grenze)
                    return;
            }
            try {
                const Wiegeschein s = Wiegeschein_lesen(ordner / std::string(name));
                if (s.gueltig() && s.zweit)
                    abgeschlossen.push_back(streuwert(Besuch(s)));
            } catch (const DateiFehler&) {
                // Warned when the ticket itself is exported.
            }
        });
    }
    fenster = {};
    // enthalten searches by halving and depends on this.
    sortieren(abgeschlossen);

    // Then the range slice by slice: a few days' names at a time, in order.
    Exportergebnis ergebnis;
    // The constructor writes the header, so this stands after the passes above: a folder that
    // cannot be listed there fails before any output.
    Exporttabelle tabelle(art, von, bis, ausgabe, mit_stornierten, mindestlast, mit_auftraegen ? &auftraege : nullptr);
    for (const std::string& w : stornos.warnungen()) {
        // Warnings of the void list count like skipped tickets and so also change the exit code of
        // the command line.
        ++ergebnis.warnungen;
        warnung(w);
    }
    const auto ueberspringen = [&](std::string_view name, const std::string& grund) {
        ++ergebnis.warnungen;
        std::string zeile = "Wiegeschein \"" + pfad_anzeige(ordner.filename() / std::string(name))
                            + "\" übersprungen: " + grund;
        if (zeile.back() != '.')
            zeile += '.';
        warnung(zeile);
    };
    // Holds positions instead of views, because puffer may move its memory while names are still
    // being appended.
    struct Name {
        Tag tag;
        std::uint32_t anfang, laenge;
    };
    std::string puffer;
    std::vector<Name> namen;
    for (auto it = je_tag.begin(); it != je_tag.end();) {
        const Tag erster = it->first;
        std::size_t anzahl = 0;
        Tag letzter = erster;
        // Whole days are added while the sum stays within the limit; the first is always taken, so
        // a very full day still makes progress. Days with 10000, 5000 and 3000 names give one
        // slice of 15000 and one of 3000.
        while (it != je_tag.end() && (anzahl == 0 || anzahl + it->second <= kNamenJeDurchgang)) {
            anzahl += it->second;
            letzter = it->first;
            ++it;
        }
        puffer.clear();
        namen.clear();
        txt_namen(ordner, [&](std::string_view name) {
            const Tag t = Tag_aus_Dateiname(name).value_or(kOhneTag);
            // If the last slice includes the names without a day, letzter is INT_MAX and would let
            // in days after bis; the second test keeps them out.
            if (t < erster || t > letzter || (t != kOhneTag && (t < von || t > bis)))
                return;
            namen.push_back({t, static_cast<std::uint32_t>(puffer.size()), static_cast<std::uint32_t>(name.size())});
            puffer.append(name);
        });
        const auto text = [&puffer](const Name& n) { return std::string_view(puffer.data() + n.anfang, n.laenge); };
        // By day and then by name, so the output does not depend on the order in which the system
        // lists the folder.
        std::sort(namen.begin(), namen.end(), [&](const Name& a, const Name& b) {
            return a.tag != b.tag ? a.tag < b.tag : text(a) < text(b);
        });
        for (const auto& n : namen) {
            const std::string_view name = text(n);
            Wiegeschein s;
            try {
                s = Wiegeschein_lesen(ordner / std::string(name));
            } catch (const DateiFehler& f) {
                ueberspringen(name, f.what());
                continue;
            }
            // Only a ticket without a second weighing can be made superfluous by another one, so
            // the search is limited to those.
            const bool zu = s.gueltig() && !s.zweit && enthalten(abgeschlossen, streuwert(Besuch(s)));
            // The void list is asked with names in Windows-1252, while the folder gives them as
            // UTF-8. With an empty list the conversion is saved.
            const std::string name_1252 = stornos.leer() ? std::string() : utf8_nach_cp1252(std::string(name));
            const bool storniert = !stornos.leer() && stornos.storniert(name_1252);
            const bool doppelt = !stornos.leer() && stornos.doppelt(name_1252);
            // Only a returned text is a problem worth a warning; tickets left out on purpose pass
            // silently.
            if (const auto fehler = tabelle.schein(s, zu, storniert, doppelt))
                ueberspringen(name, *fehler);
        }
    }
    // Must follow the last slice, since a day's sums are complete only when all tickets have been
    // read.
    tabelle.abschliessen();
    return ergebnis;
}

// Collects the whole table in memory, header and byte-order mark included, and leaves voided
// tickets out. With a null warnungen the warnings are dropped, and skipped tickets then go
// unnoticed by the caller.
std::string Export_Text(const fs::path& ordner, Tag von, Tag bis, Exportart art, std::vector<std::string>* warnungen,
                        const Mindestlasten& mindestlast)
{
    std::string text;
    Wiegescheine_exportieren(
        ordner, von, bis, art, [&text](std::string_view teil) { text += teil; },
        [warnungen](const std::string& w) {
            if (warnungen)
                warnungen->push_back(w);
        },
        false, mindestlast);
    return text;
}
