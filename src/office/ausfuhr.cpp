#include "office/ausfuhr.h"

#include "base/cp1252.h"
#include "base/text_lines.h"
#include "files/text_file.h"

#include <algorithm>
#include <map>
#include <tuple>

Scheinergebnis Exportschein_aus_Inhalt(const std::string& inhalt_utf8)
{
    return Exportschein_lesen(zeilen_trennen(utf8_nach_cp1252(inhalt_utf8)));
}

Sammlung Scheine_aus_Speicher(Datenquelle& quelle, Tag von, Tag bis)
{
    Sammlung r;
    quelle.scheine_im_zeitraum(von, bis, [&](const std::string& datei, const std::string& inhalt) {
        const std::string name = utf8_nach_cp1252(datei);
        const auto tag_im_namen = Tag_aus_Dateiname(name);
        if (tag_im_namen && (*tag_im_namen < von || *tag_im_namen > bis))
            return;
        Scheinergebnis gelesen = Exportschein_aus_Inhalt(inhalt);
        if (!gelesen.schein) {
            r.warnungen.push_back("Wiegeschein \"Wiegescheine/" + datei + "\" übersprungen: " + gelesen.fehler + ".");
            return;
        }
        const Tag tag = gelesen.schein->letzte().tag;
        if (tag < von || tag > bis)
            return;
        r.scheine.push_back({name, std::move(*gelesen.schein)});
    });
    std::sort(r.scheine.begin(), r.scheine.end(), [](const Eintrag& a, const Eintrag& b) {
        const Waegung& x = a.schein.letzte();
        const Waegung& y = b.schein.letzte();
        return std::tie(x.tag, x.minute_des_tages, a.datei) < std::tie(y.tag, y.minute_des_tages, b.datei);
    });
    std::sort(r.warnungen.begin(), r.warnungen.end());
    return r;
}

std::vector<Tagessumme> Tagessummen(const std::vector<Eintrag>& scheine)
{
    // The key of --tagessummen: day, then customer and material in the
    // order of the master lists.
    using Schluessel = std::tuple<Tag, std::string, std::string, std::string, std::string>;
    std::map<Schluessel, Tagessumme> summen;
    for (const auto& e : scheine) {
        const Exportschein& s = e.schein;
        if (!s.zweit)
            continue;
        const std::string kunde = Trim_beide(s.kunde);
        const std::string material = Trim_beide(s.material);
        Tagessumme& z = summen[{s.zweit->tag, Sortierschluessel(kunde), kunde, Sortierschluessel(material), material}];
        z.tag = s.zweit->tag;
        z.datum = s.zweit->datum;
        z.kunde = cp1252_nach_utf8(kunde);
        z.material = cp1252_nach_utf8(material);
        ++z.anzahl;
        z.netto += s.netto_kg();
    }
    std::vector<Tagessumme> r;
    for (auto& [k, z] : summen)
        r.push_back(std::move(z));
    return r;
}
