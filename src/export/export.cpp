#include "export/export.h"

#include "base/text_lines.h"
#include "export/csv.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

namespace fs = std::filesystem;

namespace {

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

bool endet_auf_txt(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string ende = name.substr(name.size() - 4);
    for (char& c : ende)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ende == ".txt";
}

std::string art(const Exportschein& s)
{
    return s.zweit ? "Zweitwägung" : "Erstwägung";
}

} // namespace

std::optional<Tag> Tag_lesen(const std::string& text)
{
    int jahr, monat, tag;
    const std::size_t p1 = text.find('.');
    const std::size_t p2 = p1 == std::string::npos ? p1 : text.find('.', p1 + 1);
    const std::size_t s1 = text.find('-');
    const std::size_t s2 = s1 == std::string::npos ? s1 : text.find('-', s1 + 1);
    if (p2 != std::string::npos && s1 == std::string::npos) {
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
    return jahr * 10000 + monat * 100 + tag;
}

Sammlung Wiegescheine_sammeln(const fs::path& ordner, Tag von, Tag bis)
{
    Sammlung r;
    std::error_code ec;
    fs::directory_iterator it(ordner, ec);
    if (ec)
        throw DateiFehler(ordner, "kann nicht gelesen werden", ec.value());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!endet_auf_txt(name))
            continue;
        const auto tag_im_namen = Tag_aus_Dateiname(name);
        if (tag_im_namen && (*tag_im_namen < von || *tag_im_namen > bis))
            continue;
        const auto anzeige = [&] { return (ordner.filename() / name).generic_string(); };
        Zeilen zeilen;
        try {
            zeilen = zeilen_lesen(it->path());
        } catch (const DateiFehler& f) {
            r.warnungen.push_back("Wiegeschein \"" + anzeige() + "\" übersprungen: " + f.what());
            continue;
        }
        Scheinergebnis gelesen = Exportschein_lesen(zeilen);
        if (!gelesen.schein) {
            r.warnungen.push_back("Wiegeschein \"" + anzeige() + "\" übersprungen: " + gelesen.fehler + ".");
            continue;
        }
        const Tag tag = gelesen.schein->letzte().tag;
        if (tag < von || tag > bis)
            continue;
        r.scheine.push_back({name, std::move(*gelesen.schein)});
    }
    if (ec)
        throw DateiFehler(ordner, "kann nicht gelesen werden", ec.value());
    std::sort(r.scheine.begin(), r.scheine.end(), [](const Eintrag& a, const Eintrag& b) {
        const Waegung& x = a.schein.letzte();
        const Waegung& y = b.schein.letzte();
        return std::tie(x.tag, x.minute_des_tages, a.datei) < std::tie(y.tag, y.minute_des_tages, b.datei);
    });
    std::sort(r.warnungen.begin(), r.warnungen.end());
    return r;
}

std::string Export_CSV(const std::vector<Eintrag>& scheine)
{
    std::string csv = kCsvBom;
    csv += Csv_Zeile({"Art", "Datum Erstwägung", "Zeit Erstwägung", "Datum Zweitwägung", "Zeit Zweitwägung",
                      "Waage Erstwägung", "Nummer Erstwägung", "Waage Zweitwägung", "Nummer Zweitwägung",
                      "Kennzeichen", "Spedition/Halter", "Kunde", "Material", "Zusatz", "Erstgewicht kg",
                      "Zweitgewicht kg", "Netto kg"});
    for (const auto& [datei, s] : scheine) {
        const Waegung leer;
        const Waegung& z = s.zweit ? *s.zweit : leer;
        csv += Csv_Zeile({art(s), s.erst.datum, s.erst.zeit, z.datum, z.zeit, Csv_Text(s.erst.waage),
                          Csv_Text(s.erst.nummer), Csv_Text(z.waage), Csv_Text(z.nummer), Csv_Text(s.kennzeichen),
                          Csv_Text(s.halter), Csv_Text(s.kunde), Csv_Text(s.material), Csv_Text(s.zusatz),
                          Csv_Zahl(s.erst.gewicht_kg), s.zweit ? Csv_Zahl(z.gewicht_kg) : std::string(),
                          s.zweit ? std::to_string(s.netto_kg()) : std::string()});
    }
    return csv;
}

std::string Tagessummen_CSV(const std::vector<Eintrag>& scheine)
{
    struct Summe {
        std::string datum, kunde, material;
        long long anzahl = 0, netto = 0;
    };
    // Key: day, then customer and material in the order of the master lists.
    using Schluessel = std::tuple<Tag, std::string, std::string, std::string, std::string>;
    std::map<Schluessel, Summe> summen;
    for (const auto& e : scheine) {
        const Exportschein& s = e.schein;
        if (!s.zweit)
            continue;
        const std::string kunde = Trim_beide(s.kunde);
        const std::string material = Trim_beide(s.material);
        Summe& z = summen[{s.zweit->tag, Sortierschluessel(kunde), kunde, Sortierschluessel(material), material}];
        z.datum = s.zweit->datum;
        z.kunde = kunde;
        z.material = material;
        ++z.anzahl;
        z.netto += s.netto_kg();
    }
    std::string csv = kCsvBom;
    csv += Csv_Zeile({"Datum", "Kunde", "Material", "Anzahl Wägungen", "Netto kg"});
    for (const auto& [schluessel, z] : summen)
        csv += Csv_Zeile({z.datum, Csv_Text(z.kunde), Csv_Text(z.material), std::to_string(z.anzahl),
                          std::to_string(z.netto)});
    return csv;
}
