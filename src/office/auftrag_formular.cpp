/*
 * Turns the text fields of an order form into typed data, and stored values back into German text.
 * Auftragsformular_pruefen collects a message for each field it refuses instead of stopping at the
 * first, so its data counts only when the error list is empty. Quantities and prices are whole kg
 * and cents, converted by Dezimal_lesen and Dezimal_text without floating point, so nothing is
 * rounded. Rechte_lesen is separate and gives up at the first unknown word.
 */
#include "office/auftrag_formular.h"

#include "base/text_lines.h"
#include "export/export.h"
#include "office/html.h"
#include "office/seiten.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::size_t kNummerHoechstens = 40;
constexpr std::size_t kTextHoechstens = 100;
constexpr std::size_t kBaustelleHoechstens = 200;

// A missing field and an empty one look the same to the callers.
std::string feld(const std::map<std::string, std::string>& felder, const char* name)
{
    const auto it = felder.find(name);
    return it == felder.end() ? std::string() : Trim_beide(it->second);
}

// Characters, not bytes, so an umlaut counts once.
std::size_t zeichen(const std::string& s)
{
    // Skips UTF-8 continuation bytes, whose top bits are 10: "ä" is C3 A4 and only C3 counts.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool mit_steuerzeichen(const std::string& s)
{
    // Without the cast, a signed char would make the bytes of an umlaut negative and so count them
    // as control characters.
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string klein(std::string s)
{
    // The cast is needed because tolower is undefined for negative values other than EOF.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// The result is scaled by ten to the power of `stellen`: "1.234,5" with 3 splits into "1.234" and
// "5", loses its dot and becomes 1234500. Surplus decimals are refused, not cut off, and so are
// "12," and ",5".
std::optional<long long> Dezimal_lesen(const std::string& eingabe, int stellen)
{
    const std::string text = Trim_beide(eingabe);
    const auto komma = text.find(',');
    const std::string ganz = text.substr(0, komma);
    const std::string bruch = komma == std::string::npos ? std::string() : text.substr(komma + 1);
    if (ganz.empty() || (komma != std::string::npos && (bruch.empty() || static_cast<int>(bruch.size()) > stellen)))
        return std::nullopt;
    // Dots only between groups of three: "1.234" but not "1.23" or "12.5".
    std::string ziffern;
    const auto punkt = ganz.find('.');
    if (punkt != std::string::npos) {
        if (punkt == 0 || punkt > 3)
            return std::nullopt;
        for (std::size_t i = punkt; i < ganz.size(); i += 4)
            if (ganz[i] != '.' || i + 4 > ganz.size())
                return std::nullopt;
        for (const char c : ganz)
            if (c != '.')
                ziffern += c;
    } else {
        ziffern = ganz;
    }
    // Twelve digits keep stoll and the scaling below within long long: with three decimals the
    // largest result has fifteen digits. Signs, letters and inner blanks are refused here too, so
    // stoll sees digits only.
    if (ziffern.size() > 12 || !std::all_of(ziffern.begin(), ziffern.end(), [](char c) { return c >= '0' && c <= '9'; })
        || !std::all_of(bruch.begin(), bruch.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long r = std::stoll(ziffern);
    // Decimals that were not typed count as 0: "12,5" with two places runs 12, 125, 1250.
    for (int i = 0; i < stellen; ++i)
        r = r * 10 + (i < static_cast<int>(bruch.size()) ? bruch[static_cast<std::size_t>(i)] - '0' : 0);
    return r;
}

std::string Dezimal_text(long long wert, int stellen, bool punkte)
{
    long long teiler = 1;
    for (int i = 0; i < stellen; ++i)
        teiler *= 10;
    const bool negativ = wert < 0;
    // Negated as unsigned, because negating the smallest long long as signed would overflow.
    const unsigned long long betrag = negativ ? 0ULL - static_cast<unsigned long long>(wert)
                                              : static_cast<unsigned long long>(wert);
    const std::string ganz = punkte ? tausender(static_cast<long long>(betrag / teiler))
                                    : std::to_string(betrag / teiler);
    std::string bruch = std::to_string(betrag % teiler);
    // Puts back the leading zeros the remainder lost: 1205 cents leave 5, which becomes "05" and
    // gives "12,05". The min keeps the count from wrapping below zero when `stellen` is 0 and the
    // remainder is still the one character "0".
    bruch.insert(0, static_cast<std::size_t>(stellen) - std::min<std::size_t>(bruch.size(), stellen), '0');
    // A quantity drops trailing zeros ("12,5 t"); a price keeps its cents.
    if (stellen == 3)
        while (!bruch.empty() && bruch.back() == '0')
            bruch.pop_back();
    // 12000 kg has lost all its decimals by now, so it shows as "12" without a comma.
    return (negativ ? "-" : "") + ganz + (stellen > 0 && !bruch.empty() ? "," + bruch : std::string());
}

std::string Menge_text(long long kg) { return Dezimal_text(kg, 3) + " t"; }

std::string Preis_text(long long cent) { return Dezimal_text(cent, 2) + " €"; }

// The keys are those of the stored data, such as menge_kg, not the form's "menge". An unknown key
// comes back unchanged, so it still shows.
std::string Feldname(const std::string& feld)
{
    static const std::map<std::string, std::string> namen{
        {"richtung", "Richtung"},       {"kunde", "Kunde"},          {"material", "Material"},
        {"halter", "Spedition/Halter"}, {"baustelle", "Baustelle"},  {"menge_kg", "Menge"},
        {"preis_cent", "Preis je t"},   {"mwst_prozent", "MwSt."},   {"gueltig_von", "gültig von"},
        {"gueltig_bis", "gültig bis"},  {"status", "Zustand"}};
    const auto it = namen.find(feld);
    return it == namen.end() ? feld : it->second;
}

std::string Aenderungswert_text(const std::string& feld, const std::string& wert)
{
    if (wert.empty())
        return "(leer)";
    const bool zahl = !wert.empty() && std::all_of(wert.begin() + (wert[0] == '-' ? 1 : 0), wert.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
    if (feld == "menge_kg" && zahl)
        return Menge_text(std::stoll(wert));
    if (feld == "preis_cent" && zahl)
        return Preis_text(std::stoll(wert));
    if (feld == "mwst_prozent")
        return wert + " %";
    // A date that Tag_lesen refuses falls through and is shown as it is stored.
    if ((feld == "gueltig_von" || feld == "gueltig_bis") && wert.size() == 10)
        if (const auto t = Tag_lesen(wert))
            return Tag_text(*t);
    return wert;
}

Formularpruefung Auftragsformular_pruefen(const std::map<std::string, std::string>& felder,
                                          const std::optional<std::string>& nummer)
{
    Formularpruefung r;
    Auftragsdaten& d = r.daten;
    auto& fehler = r.fehler;
    // Control characters would split a line of the gate's files: blanks.
    const auto text = [&](const char* name, const char* anzeige, std::size_t hoechstens, bool pflicht) {
        const std::string t = Trim_beide(ohne_Steuerzeichen(feld(felder, name)));
        if (pflicht && t.empty())
            fehler.push_back(std::string("Bitte ") + anzeige + " angeben.");
        else if (zeichen(t) > hoechstens)
            fehler.push_back(std::string(anzeige) + " ist zu lang (höchstens " + std::to_string(hoechstens)
                             + " Zeichen).");
        return t;
    };
    // A number given by the caller wins: the form's own number field is then not read, and the
    // checks below are skipped.
    if (nummer) {
        d.nummer = *nummer;
    } else {
        d.nummer = feld(felder, "nummer");
        if (d.nummer.empty())
            fehler.push_back("Bitte eine Auftragsnummer angeben.");
        else if (mit_steuerzeichen(d.nummer))
            fehler.push_back("Die Auftragsnummer darf keine Steuerzeichen enthalten.");
        else if (zeichen(d.nummer) > kNummerHoechstens)
            fehler.push_back("Die Auftragsnummer ist zu lang (höchstens " + std::to_string(kNummerHoechstens)
                             + " Zeichen).");
    }
    d.richtung = feld(felder, "richtung");
    if (d.richtung.empty())
        d.richtung = "Ausgang";
    if (d.richtung != "Ausgang" && d.richtung != "Eingang")
        fehler.push_back("Die Richtung muss „Ausgang“ (Lieferung ab Werk) oder „Eingang“ (Anlieferung) sein.");
    d.kunde = text("kunde", "den Kunden", kTextHoechstens, true);
    d.material = text("material", "das Material", kTextHoechstens, true);
    d.halter = text("halter", "Spedition/Halter", kTextHoechstens, false);
    d.baustelle = text("baustelle", "Baustelle/Lieferort", kBaustelleHoechstens, false);

    if (const std::string m = feld(felder, "menge"); !m.empty()) {
        // Three decimals of a tonne are kilograms, so "12,5" becomes 12500. Zero can be read but
        // is refused and reset; an empty field leaves the quantity unset without an error.
        d.menge_kg = Dezimal_lesen(m, 3);
        if (!d.menge_kg || *d.menge_kg <= 0) {
            fehler.push_back("Die Menge „" + m + "“ ist keine Tonnenzahl größer 0 (z. B. 400 oder 12,5; höchstens drei "
                             "Nachkommastellen).");
            d.menge_kg.reset();
        }
    }
    if (const std::string p = feld(felder, "preis"); !p.empty()) {
        // Unlike the quantity, a price of 0 is accepted.
        d.preis_cent = Dezimal_lesen(p, 2);
        if (!d.preis_cent) {
            fehler.push_back("Der Preis „" + p + "“ ist kein Eurobetrag (z. B. 12,50; höchstens zwei "
                             "Nachkommastellen).");
        }
    }
    if (std::string m = feld(felder, "mwst"); !m.empty()) {
        // Both "19" and "19 %" are taken; a lone "%" leaves an empty text and is refused. The
        // comparison is by text, so "07" fails and stoi sees only the three known rates.
        if (m.back() == '%')
            m = Trim_beide(m.substr(0, m.size() - 1));
        if (m == "0" || m == "7" || m == "19")
            d.mwst_prozent = std::stoi(m);
        else
            fehler.push_back("Der Mehrwertsteuersatz muss 0, 7 oder 19 % sein, oder leer bleiben.");
    }
    // 0 stands for no date, whether the field was empty or unreadable; only the latter adds an
    // error.
    const auto datum = [&](const char* name, const char* anzeige) -> Tag {
        const std::string t = feld(felder, name);
        if (t.empty())
            return 0;
        const auto tag = Tag_lesen(t);
        if (!tag)
            fehler.push_back(std::string("„") + t.substr(0, 40) + "“ (" + anzeige
                             + ") ist kein gültiges Datum. Bitte als TT.MM.JJJJ angeben.");
        return tag.value_or(0);
    };
    d.gueltig_von = datum("gueltig_von", "gültig von");
    d.gueltig_bis = datum("gueltig_bis", "gültig bis");
    // Compared only when both ends are set; the same day for both is allowed.
    if (d.gueltig_von && d.gueltig_bis && d.gueltig_bis < d.gueltig_von)
        fehler.push_back("„gültig bis“ liegt vor „gültig von“.");
    return r;
}

const std::vector<std::string>& Bekannte_rechte()
{
    // Static, so that begin() and end() taken from separate calls belong to the same vector.
    static const std::vector<std::string> rechte{kRechtAuftraege};
    return rechte;
}

// `fehler` is written only on failure and not cleared on success, so it should come in empty: an
// empty result alone may just mean a list without words.
std::vector<std::string> Rechte_lesen(const std::string& liste, std::string& fehler)
{
    std::vector<std::string> r;
    std::size_t anfang = 0;
    while (anfang <= liste.size()) {
        // The min turns "no further comma" into the end of the text. The last word is then taken
        // like the others, and `anfang` moves past the size, which ends the loop.
        const auto komma = std::min(liste.find(',', anfang), liste.size());
        const std::string wort = Trim_beide(liste.substr(anfang, komma - anfang));
        anfang = komma + 1;
        if (wort.empty())
            continue;
        // "Auftraege" is how a keyboard without umlauts writes it.
        const auto it = std::find_if(Bekannte_rechte().begin(), Bekannte_rechte().end(), [&](const std::string& b) {
            std::string umschrieben = klein(b);
            // "ä" is two bytes in UTF-8, hence the length 2. The replacement holds no "ä", so the
            // loop ends.
            for (std::size_t p; (p = umschrieben.find("ä")) != std::string::npos;)
                umschrieben.replace(p, 2, "ae");
            return klein(wort) == klein(b) || klein(wort) == umschrieben;
        });
        if (it == Bekannte_rechte().end()) {
            std::string bekannt;
            for (const auto& b : Bekannte_rechte())
                bekannt += (bekannt.empty() ? "„" : ", „") + b + "“";
            fehler = "unbekanntes Recht „" + wort + "“ (bekannt: " + bekannt + ")";
            return {};
        }
        // Keeps the known spelling instead of the typed one, so a right written in two ways is
        // listed once.
        if (std::find(r.begin(), r.end(), *it) == r.end())
            r.push_back(*it);
    }
    return r;
}
