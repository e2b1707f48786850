/*
 * Builds the HTML that tells whether weighing tickets agree with the journalled checks against the
 * alibi memory. A single ticket gets a short block of its own. For a period, an overview object
 * first indexes the last check per station and file name, is then fed the tickets one by one, and
 * is finally rendered as a page together with the stations' program identifications. Both ways let
 * a later journal entry replace an earlier one, so events must be passed in oldest first. Texts
 * from tickets and journal go through html() before they reach the page.
 */
#include "office/eichseiten.h"

#include "base/cp1252.h"
#include "files/text_file.h"
#include "journal/eichereignisse.h"
#include "office/html.h"

#include <algorithm>
#include <map>

namespace {

// Joins the numbers of the first and second weighing with ", ", skipping a weighing that is absent
// or has no number. Empty when neither has one, which the pages show as "keine".
std::string nummern(const Wiegeschein& w)
{
    std::string r;
    for (const auto* x : {&w.erst, &w.zweit})
        if (*x && !(*x)->nummer.empty())
            r += (r.empty() ? "" : ", ") + cp1252_nach_utf8((*x)->waage_nummer());
    return r;
}

bool stimmt(const std::string& text, const std::string& anfang)
{
    // Agreement is either the bare words at the very end or the words followed by " (" and
    // details; any other wording counts as not agreeing. The literal is split after \xBC because a
    // hex escape would swallow the "be" that follows as more hex digits.
    return text.compare(anfang.size(), std::string::npos, " stimmt \xC3\xBC" "berein") == 0
           || text.rfind(anfang + " stimmt \xC3\xBC" "berein (", 0) == 0;
}

} // namespace

// The length of this text also decides where the result is cut out of a journal entry, and the
// Eichuebersicht constructor looks for the same opening and the same closing quote and colon. All
// of them have to change together.
std::string Eichpruefung_anfang(const std::string& datei)
{
    return "Wiegeschein \"" + datei + "\":";
}

std::string Eichvermerk_html(const Schein& schein, const std::vector<Ereignis>& pruefungen)
{
    // The stored content is UTF-8, while the ticket parser is given CP1252 lines, so it is
    // converted back first.
    const Wiegeschein w = Wiegeschein_aus_Zeilen(zeilen_trennen(utf8_nach_cp1252(schein.inhalt)));
    const std::string n = nummern(w);
    std::string r = "<h2 id=\"eichung\">Eichpr\xC3\xBC" "fung</h2><p>Alibinummern: <strong id=\"alibinummern\">"
                    + (n.empty() ? std::string("keine (simuliert) \xE2\x80\x93 nicht pr\xC3\xBC" "fbar") : html(n))
                    + "</strong></p>";
    const Ereignis* letzte = nullptr;
    // Only the station is compared here, not the file name: the caller has to pass checks that
    // belong to this ticket's name.
    for (const Ereignis& e : pruefungen)
        if (e.station == schein.kopf.station)
            letzte = &e;
    if (!letzte)
        return r + "<p id=\"letzte-pruefung\">Noch nie mit dem Alibispeicher verglichen.</p>";
    const std::string anfang = Eichpruefung_anfang(schein.kopf.datei);
    // The + 1 skips the blank after the colon. For a text that ends right at the colon, min()
    // yields an empty rest where substr would otherwise throw.
    return r + "<p id=\"letzte-pruefung\" class=\"" + (stimmt(letzte->text, anfang) ? "" : "fehler") + "\">Letzte Pr\xC3\xBC"
           "fung " + html(letzte->zeit) + ": " + html(letzte->text.substr(std::min(anfang.size() + 1, letzte->text.size())))
           + "</p>";
}

Eichuebersicht::Eichuebersicht(Tag von, Tag bis, const std::vector<Ereignis>& pruefungen) : von_(von), bis_(bis)
{
    const std::string kopf = "Wiegeschein \"";
    for (const Ereignis& e : pruefungen) {
        if (e.text.rfind(kopf, 0) != 0)
            continue;
        // The file name lies between the opening quote and the first quote followed by a colon. In
        // 'Wiegeschein "A1.txt": ...' the opening takes 13 characters and the end is found at 19,
        // so the key gets the 6 characters "A1.txt". Entries of another form are left out.
        const auto ende = e.text.find("\":", kopf.size());
        if (ende != std::string::npos)
            letzte_[{e.station, e.text.substr(kopf.size(), ende - kopf.size())}] = e; // journal order: the last stays
    }
}

void Eichuebersicht::nehmen(const Gespeicherter_Schein& g)
{
    if (g.storniert)
        return;
    const Wiegeschein w = Wiegeschein_aus_Zeilen(zeilen_trennen(utf8_nach_cp1252(g.inhalt)));
    // Both ends of the period are included, and the day of the ticket's last weighing decides.
    if (!w.gueltig() || w.letzte().tag < von_ || w.letzte().tag > bis_)
        return;
    Eichstand s{g.station, g.datei, 0, nummern(w), {}, {}, false};
    // Without an entry, the texts stay empty and stimmt stays false, so a ticket never checked is
    // listed like one that disagreed.
    if (const auto it = letzte_.find({g.station, g.datei}); it != letzte_.end()) {
        const std::string anfang = Eichpruefung_anfang(g.datei);
        s.stimmt = stimmt(it->second.text, anfang);
        s.letzte = it->second.text.substr(std::min(anfang.size() + 1, it->second.text.size()));
        s.zeit = it->second.zeit;
    }
    if (s.stimmt)
        return;
    ++anzahl_;
    const auto vor = [](const Eichstand& a, const Eichstand& b) {
        return std::tie(a.station, a.datei) < std::tie(b.station, b.datei);
    };
    // Inserting in order and dropping the last keeps the smallest entries by station and name,
    // whatever order the tickets arrive in. With 1000 held, a new one that sorts last is removed
    // again at once, but it has already been counted.
    offen_.insert(std::upper_bound(offen_.begin(), offen_.end(), s, vor), std::move(s));
    if (offen_.size() > kEichstaendeHoechstens)
        offen_.pop_back();
}

std::string Eichpruefungsseite(Tag von, Tag bis, const Eichuebersicht& uebersicht, const std::vector<Ereignis>& kennungen)
{
    const std::vector<Eichstand>& offen = uebersicht.offen();
    // Splits a day held as the number YYYYMMDD into the form a date input expects: 20240305
    // becomes "2024-03-05".
    const auto datum = [](Tag t) {
        char p[16];
        std::snprintf(p, sizeof p, "%04d-%02d-%02d", t / 10000, t / 100 % 100, t % 100);
        return std::string(p);
    };
    std::string r = "<form method=\"get\" action=\"/eichpruefung\" class=\"filter\"><label>von <input type=\"date\" "
                    "name=\"von\" value=\"" + datum(von) + "\"></label> <label>bis <input type=\"date\" name=\"bis\" "
                    "value=\"" + datum(bis) + "\"></label> <button type=\"submit\">Anzeigen</button></form>";
    r += "<h2>Nicht gepr\xC3\xBC" "ft oder abweichend</h2>";
    if (offen.empty()) {
        r += "<p id=\"alle-geprueft\">Alle Wiegescheine des Zeitraums stimmen mit dem Alibispeicher \xC3\xBC" "berein.</p>";
    } else {
        r += "<table class=\"liste\" id=\"ungeprueft\"><thead><tr><th>Station</th><th>Wiegeschein</th>"
             "<th>Alibinummern</th><th>Letzte Pr\xC3\xBC" "fung</th></tr></thead><tbody>";
        for (const Eichstand& s : offen)
            r += "<tr><td>" + html(s.station) + "</td><td>" + html(s.datei) + "</td><td>"
                 + html(s.nummern.empty() ? std::string("keine") : s.nummern) + "</td><td>"
                 + (s.letzte.empty() ? std::string("nie") : html(s.zeit + ": " + s.letzte)) + "</td></tr>";
        // The count covers tickets beyond the cap too: with 1234 open ones the note says that the
        // first 1000 are shown.
        r += "</tbody></table><p>Anzahl: <strong id=\"anzahl-ungeprueft\">" + std::to_string(uebersicht.anzahl())
             + "</strong>" + (static_cast<long long>(offen.size()) < uebersicht.anzahl()
                                  ? " (die ersten " + std::to_string(offen.size()) + " gezeigt)"
                                  : std::string())
             + "</p>";
    }
    // The last identification each station journalled at its start.
    std::map<std::string, const Ereignis*> je_station;
    // Later entries overwrite earlier ones of the same station. The pointers refer into kennungen,
    // which outlives this map.
    for (const Ereignis& e : kennungen)
        je_station[e.station] = &e;
    r += "<h2 id=\"programmkennung\">Programmkennung der Stationen</h2><table class=\"liste\"><thead><tr>"
         "<th>Station</th><th>Start</th><th>Version und SHA-256</th></tr></thead><tbody>";
    for (const auto& [station, e] : je_station)
        r += "<tr><td>" + html(station) + "</td><td>" + html(e->zeit) + "</td><td><code>" + html(e->text)
             + "</code></td></tr>";
    r += "</tbody></table>";
    return r;
}
