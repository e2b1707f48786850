#include "office/ausfuhr.h"

#include "base/cp1252.h"
#include "base/text_lines.h"
#include "export/csv.h"
#include "tickets/eichfrist.h"
#include "files/text_file.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <tuple>

namespace {

struct Gelesen {
    Tag tag_im_namen;    // INT_MAX without one: such names come last, as in the folder
    std::string datei;   // UTF-8, as the folder names the file
    std::string station; // UTF-8
    std::string inhalt;  // Windows-1252, as the file holds it
    bool storniert = false;
    bool doppelt = false;
    std::string auftrag, baustelle; // UTF-8; empty without an order
    bool bucht = false;              // the order takes the ticket's net
};

// The office's two columns after the table's own: the ticket's order and its
// site. The table hands on its head and each of its rows as one piece ending
// in CR LF, so each gets the columns of the ticket it was given last.
class Auftragsspalten {
public:
    explicit Auftragsspalten(Exportausgabe weiter) : weiter_(std::move(weiter)) {}
    Exportausgabe ausgabe()
    {
        return [this](std::string_view teil) {
            if (teil.size() < 2 || teil.substr(teil.size() - 2) != "\r\n") {
                weiter_(teil);
                return;
            }
            std::string zeile(teil.substr(0, teil.size() - 2));
            zeile += zusatz_;
            weiter_(zeile);
        };
    }
    void fuer(const Gelesen& g)
    {
        zusatz_ = Csv_Zeile({"", Csv_Text(utf8_nach_cp1252(g.auftrag)), Csv_Text(utf8_nach_cp1252(g.baustelle))});
    }

private:
    Exportausgabe weiter_;
    std::string zusatz_ = Csv_Zeile({"", "Auftrag", "Baustelle"});
};

std::string warnung(const Gelesen& g, const std::string& grund)
{
    std::string zeile = "Wiegeschein \"Wiegescheine/" + g.datei + "\" (Station " + g.station
                        + ") übersprungen: " + grund;
    if (zeile.back() != '.')
        zeile += '.';
    return zeile;
}

// Walks the tickets of the period in the folder export's order and tells for
// each whether a second-weighing ticket closes its visit, by the rule of the
// folder export: a closing ticket is a second-weighing ticket whose name is
// not that of a first weighing and carries no day before the period. Two
// reads of the store, each in batches: the closed visits first (a hash of
// station and visit each, as the folder export keeps them), then the tickets
// in order; no ticket's text is held longer than its row takes.
void besuche_durchgehen(Datenquelle& quelle, Tag von, Tag bis,
                        const std::function<void(const Gelesen&, const Wiegeschein&, bool abgeschlossen)>& je)
{
    // In blocks, not one array: a vector doubling to half a million hashes
    // holds both arrays at once, and long exports run side by side.
    std::deque<std::size_t> abgeschlossen;
    const std::hash<std::string> streuen;
    quelle.scheine_fuer_ausfuhr_geordnet(von, bis, true, [&](const Gespeicherter_Schein& g) {
        const std::string name = utf8_nach_cp1252(g.datei);
        const Wiegeschein s = Wiegeschein_aus_Text(name, utf8_nach_cp1252(g.inhalt));
        const auto n = Wiegescheinname_lesen(name);
        if (s.gueltig() && s.zweit && !(n && (n->tag < von || n->art == '1')))
            abgeschlossen.push_back(streuen(g.station + '\n' + Besuch(s)));
    });
    std::sort(abgeschlossen.begin(), abgeschlossen.end());
    quelle.scheine_fuer_ausfuhr_geordnet(von, bis, false, [&](const Gespeicherter_Schein& g) {
        const std::string name = utf8_nach_cp1252(g.datei);
        const auto tag = Tag_aus_Dateiname(name);
        if (tag && (*tag < von || *tag > bis))
            return;
        const Gelesen gelesen{tag.value_or(INT_MAX), g.datei, g.station, utf8_nach_cp1252(g.inhalt), g.storniert,
                              g.doppelt, g.auftrag, g.baustelle, g.bucht};
        const Wiegeschein s = Wiegeschein_aus_Text(name, gelesen.inhalt);
        const bool zu = s.gueltig() && !s.zweit
                        && std::binary_search(abgeschlossen.begin(), abgeschlossen.end(),
                                              streuen(g.station + '\n' + Besuch(s)));
        je(gelesen, s, zu);
    });
}

// The tickets the folder export opens, in batches: for the daily totals,
// whose sums do not depend on the order, so no ticket is held.
void scheine_durchgehen(Datenquelle& quelle, Tag von, Tag bis,
                        const std::function<void(const Gelesen&, const Wiegeschein&)>& je)
{
    quelle.scheine_fuer_ausfuhr_geordnet(von, bis, false, [&](const Gespeicherter_Schein& g) {
        const std::string name = utf8_nach_cp1252(g.datei);
        const auto tag = Tag_aus_Dateiname(name);
        if (tag && (*tag < von || *tag > bis))
            return;
        Gelesen gelesen{tag.value_or(INT_MAX), g.datei, g.station, utf8_nach_cp1252(g.inhalt), g.storniert,
                        g.doppelt, g.auftrag, g.baustelle, g.bucht};
        je(gelesen, Wiegeschein_aus_Text(name, gelesen.inhalt));
    });
}

} // namespace

Ausfuhr Ausfuhr_aus_Speicher(Datenquelle& quelle, Exportart art, Tag von, Tag bis, bool mit_stornierten,
                             const Mindestlasten& mindestlast)
{
    Ausfuhr r;
    const Exportausgabe anhaengen = [&r](std::string_view teil) { r.text += teil; };
    Auftragsspalten spalten(anhaengen);
    Exporttabelle tabelle(art, von, bis, art == Exportart::Export ? spalten.ausgabe() : anhaengen, mit_stornierten,
                          mindestlast);
    besuche_durchgehen(quelle, von, bis, [&](const Gelesen& g, const Wiegeschein& s, bool abgeschlossen) {
        spalten.fuer(g);
        if (const auto fehler = tabelle.schein(s, abgeschlossen, g.storniert, g.doppelt))
            r.warnungen.push_back(warnung(g, *fehler));
    });
    tabelle.abschliessen();
    return r;
}

void Ausfuhr_streamen(Datenquelle& quelle, Exportart art, Tag von, Tag bis, const Exportausgabe& ausgabe,
                      bool mit_stornierten, const Mindestlasten& mindestlast)
{
    // Rows go out in pieces of some 64 KiB rather than one by one.
    std::string stueck;
    const Exportausgabe sammeln = [&](std::string_view teil) {
        stueck += teil;
        if (stueck.size() >= 65536) {
            ausgabe(stueck);
            stueck.clear();
        }
    };
    Auftragsspalten spalten(sammeln);
    Exporttabelle tabelle(art, von, bis, art == Exportart::Export ? spalten.ausgabe() : sammeln, mit_stornierten,
                          mindestlast);
    if (art == Exportart::Tagessummen)
        scheine_durchgehen(quelle, von, bis, [&](const Gelesen& g, const Wiegeschein& s) {
            (void)tabelle.schein(s, false, g.storniert, g.doppelt);
        });
    else
        besuche_durchgehen(quelle, von, bis, [&](const Gelesen& g, const Wiegeschein& s, bool abgeschlossen) {
            spalten.fuer(g);
            (void)tabelle.schein(s, abgeschlossen, g.storniert, g.doppelt);
        });
    tabelle.abschliessen();
    if (!stueck.empty())
        ausgabe(stueck);
}

Tagessummen Tagessummen_aus_Speicher(Datenquelle& quelle, Tag von, Tag bis, const Mindestlasten& mindestlast)
{
    std::map<Tag, Tagessumme> unter, doppelt, eichfrist;
    // The key of --tagessummen: day, then customer and material in the
    // order of the master lists. Only completed weighings count.
    using Schluessel = std::tuple<Tag, std::string, std::string, std::string, std::string>;
    std::map<Schluessel, Tagessumme> summen;
    std::map<std::string, Auftragssumme> je_auftrag; // "" : without an order
    Tagessummen r;
    scheine_durchgehen(quelle, von, bis, [&](const Gelesen& g, const Wiegeschein& s) {
        if (!s.gueltig()) {
            r.warnungen.push_back(warnung(g, s.fehler));
            return;
        }
        if (g.storniert) {
            if (s.letzte().tag >= von && s.letzte().tag <= bis)
                ++r.stornos_je_tag[s.letzte().tag];
            return;
        }
        if (!s.zweit || s.zweit->tag < von || s.zweit->tag > bis)
            return;
        if (g.doppelt || Nicht_abrechenbar(s, mindestlast)) {
            Tagessumme& u = (g.doppelt ? doppelt : Eichfrist_abgelaufen(s, mindestlast) ? eichfrist : unter)[s.zweit->tag];
            u.tag = s.zweit->tag;
            u.datum = s.zweit->datum;
            ++u.anzahl;
            u.netto += s.netto_kg();
            return;
        }
        const std::string kunde = Trim_beide(s.kunde());
        const std::string material = Trim_beide(s.material());
        Tagessumme& z = summen[{s.zweit->tag, Sortierschluessel(kunde), kunde, Sortierschluessel(material), material}];
        z.tag = s.zweit->tag;
        z.datum = s.zweit->datum;
        z.kunde = cp1252_nach_utf8(kunde);
        z.material = cp1252_nach_utf8(material);
        ++z.anzahl;
        z.netto += s.netto_kg();
        // The same billable tickets by the order that took their net.
        Auftragssumme& a = je_auftrag[g.bucht ? g.auftrag : std::string()];
        if (g.bucht) {
            a.auftrag = g.auftrag;
            a.baustelle = g.baustelle;
        }
        ++a.anzahl;
        a.netto += s.netto_kg();
    });
    for (auto& [k, z] : summen)
        r.summen.push_back(std::move(z));
    for (auto& [nummer, a] : je_auftrag)
        if (!nummer.empty())
            r.je_auftrag.push_back(std::move(a));
    if (const auto ohne = je_auftrag.find(std::string()); ohne != je_auftrag.end())
        r.je_auftrag.push_back(ohne->second); // without an order: last
    std::sort(r.warnungen.begin(), r.warnungen.end()); // the store's order is none
    for (auto& [tag, u] : unter)
        r.unter_mindestlast.push_back(std::move(u));
    for (auto& [tag, d] : doppelt)
        r.doppelt.push_back(std::move(d));
    for (auto& [tag, e] : eichfrist)
        r.eichfrist_abgelaufen.push_back(std::move(e));
    return r;
}

std::string Auftragssummen_csv(const std::vector<Auftragssumme>& summen)
{
    std::string r = kCsvBom + Csv_Zeile({"Auftrag", "Baustelle", "Anzahl Wägungen", "Netto kg"});
    long long anzahl = 0, netto = 0;
    for (const auto& a : summen) {
        r += Csv_Zeile({a.auftrag.empty() ? std::string("ohne Auftrag") : Csv_Text(utf8_nach_cp1252(a.auftrag)),
                        Csv_Text(utf8_nach_cp1252(a.baustelle)), std::to_string(a.anzahl), std::to_string(a.netto)});
        anzahl += a.anzahl;
        netto += a.netto;
    }
    return r + Csv_Zeile({"Gesamtsumme", "", std::to_string(anzahl), std::to_string(netto)});
}
