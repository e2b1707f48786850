/*
 * Builds the office's pages as HTML strings from data the caller has already fetched; nothing is
 * kept between calls. Each page function assembles its body and hands it to Seite, which adds
 * head, navigation and heading. Plain text goes through html() where it is inserted, and links are
 * put together with their separators already escaped, so finished pieces must not be escaped
 * again. A ticket's page takes a longer way: the stored text is turned back into Windows-1252,
 * parsed, laid out, marked with its notes and drawn as SVG. Days are numbers of the form YYYYMMDD.
 */
#include "office/seiten.h"

#include "office/auftrag_seiten.h"

#include "base/cp1252.h"
#include "files/text_file.h"
#include "office/html.h"
#include "tickets/eichfrist.h"
#include "tickets/ticket_file.h"
#include "tickets/ticket_page.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Counts days from 1970-01-01, negative before it. The year is taken to start in March, so the
// leap day falls at its end and the month lengths follow one formula. 1 March 1970 gives era 4,
// yoe 370, doy 0 and doe 135139, and 584388 + 135139 - 719468 = 59, the days of January and
// February.
long long tage_seit_1970(long long j, unsigned m, unsigned t)
{
    // Howard Hinnant's days_from_civil.
    j -= m <= 2;
    // Division rounds towards zero, so a negative year is moved down by 399 first: year -1 belongs
    // to era -1, not 0. That keeps yoe between 0 and 399.
    const long long era = (j >= 0 ? j : j - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(j - era * 400);
    // March becomes month 0 and February month 11. The -3 is converted to unsigned and wraps, and
    // adding it to m wraps back to the right small number.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Reads exactly n decimal digits from position `von`; a sign, a blank or the end of the string
// makes it fail. After a failure `wert` holds only the digits read so far. There is no overflow
// check: the calls here ask for two or four digits.
bool ziffern(const std::string& s, std::size_t von, std::size_t n, int& wert)
{
    wert = 0;
    for (std::size_t i = von; i < von + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        wert = wert * 10 + (s[i] - '0');
    }
    return true;
}

std::string zahl(long long z) { return html(tausender(z)); }

// `name` and `beschriftung` go into the markup as they are, so they must be free of special
// characters, as the literals passed here are; only the value is escaped. Tag_text pads day and
// month to two digits, which the pattern accepts along with single digits typed by hand.
std::string datum_feld(const char* name, const char* beschriftung, Tag tag)
{
    return std::string("<label>") + beschriftung + " <input name=\"" + name + "\" value=\"" + html(Tag_text(tag))
           + "\" size=\"10\" pattern=\"\\d{1,2}\\.\\d{1,2}\\.\\d{4}\" placeholder=\"TT.MM.JJJJ\"></label> ";
}

// The empty value stands for every station. If `gewaehlt` is not in the list, no option is marked
// and the browser falls back to the first one, "alle".
std::string stationswahl(const std::vector<std::string>& stationen, const std::string& gewaehlt)
{
    std::string r = "<label>Station <select name=\"station\"><option value=\"\">alle</option>";
    for (const auto& s : stationen)
        r += "<option value=\"" + html(s) + "\"" + (s == gewaehlt ? " selected" : "") + ">" + html(s) + "</option>";
    return r + "</select></label> ";
}

// The result is made for an href: its separator is already escaped for HTML, so it must not pass
// through html() again. 20240307 to 20240308 gives the days 07.03.2024 and 08.03.2024.
std::string zeitraum_abfrage(Tag von, Tag bis)
{
    return "von=" + url_kodieren(Tag_text(von)) + "&amp;bis=" + url_kodieren(Tag_text(bis));
}

std::string scheintabelle(const std::vector<Scheinkopf>& scheine)
{
    std::string r = "<table class=\"liste\"><thead><tr><th>Station</th><th>Erstwägung</th><th>Zweitwägung</th>"
                    "<th>Kennzeichen</th><th>Spedition/Halter</th><th>Kunde</th><th>Material</th>"
                    "<th class=\"zahl\">Netto kg</th></tr></thead><tbody>";
    for (const auto& s : scheine) {
        // Opened here and closed in the row right after the licence plate, before `vermerk`: the
        // note can hold a link of its own, and links must not nest.
        const std::string link = "<a href=\"/wiegeschein/" + std::to_string(s.id) + "\">";
        // A voided ticket stays in the list, struck through, with its reason
        // and a link to its replacement; it counts in no sum.
        const auto feld = [&s](const std::string& t) { return s.storno ? "<del>" + t + "</del>" : t; };
        // One note at most: a voided ticket that is also a double close shows the voiding, which
        // overwrites the text set first.
        std::string vermerk;
        if (s.doppelt)
            vermerk = " <span class=\"storno\">Doppelter Abschluss – nicht zur Abrechnung</span>";
        if (s.storno) {
            vermerk = " <span class=\"storno\">storniert: " + html(s.storno->grund) + "</span>";
            if (s.ersatz_id)
                vermerk += " <a class=\"ersatz\" href=\"/wiegeschein/" + std::to_string(*s.ersatz_id) + "\">Ersatz</a>";
        }
        // `feld` takes text that is already escaped and only wraps it. A ticket with an entry
        // station shows both, as "A → B"; one without a net weight gets an empty cell, not a zero.
        r += std::string(s.storno ? "<tr class=\"storniert\">" : "<tr>") + "<td>"
             + feld(s.eingang.empty() ? html(s.station) : html(s.eingang) + " → " + html(s.station)) + "</td><td>"
             + feld(html(Zeit_anzeigen(s.erst_zeit))) + "</td><td>" + feld(html(Zeit_anzeigen(s.zweit_zeit)))
             + "</td><td>" + link + feld(html(s.kennzeichen)) + "</a>" + vermerk + "</td><td>" + feld(html(s.halter))
             + "</td><td>" + feld(html(s.kunde)) + "</td><td>" + feld(html(s.material)) + "</td><td class=\"zahl\">"
             + (s.netto ? feld(zahl(*s.netto)) : std::string()) + "</td></tr>";
    }
    return r + "</tbody></table>";
}

// The printed page drawn as SVG from the same page data as the printer gets.
std::string seite_als_svg(const Wiegeschein_Seite& seite, bool mit_logo)
{
    // As wide as the page's content: texts are monospaced, 0.6 em a character.
    int breite = seite.logo.rechts, hoehe = seite.logo.unten;
    for (const auto& e : seite.elemente) {
        const int punkte = e.groesse * 600 / 72;
        // The text is Windows-1252, one byte a character, so size() counts characters. At 10
        // points the height is 10 * 600 / 72 = 83 dots, and 20 characters reach 20 * 83 * 6 / 10 =
        // 996 dots to the right. A line may have its ends in either order, hence the larger x.
        const int rechts = e.art == Seitenelement::Art::Linie
                               ? std::max(e.x, e.x2)
                               : e.x + static_cast<int>(e.text.size()) * punkte * 6 / 10;
        breite = std::max(breite, rechts);
        hoehe = std::max(hoehe, std::max(e.y, e.y2) + punkte);
    }
    breite += 200;
    hoehe += 200;
    std::string r = "<svg class=\"schein\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(breite)
                    + " " + std::to_string(hoehe) + "\" role=\"img\" aria-label=\"Wiegeschein\">"
                    + "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(breite) + "\" height=\""
                    + std::to_string(hoehe) + "\" fill=\"#fff\"/>";
    const Rechteck& l = seite.logo;
    const std::string lage = "x=\"" + std::to_string(l.links) + "\" y=\"" + std::to_string(l.oben) + "\" width=\""
                             + std::to_string(l.rechts - l.links) + "\" height=\"" + std::to_string(l.unten - l.oben)
                             + "\"";
    // The rectangle has counted towards the size either way, so a ticket is drawn at the same
    // scale with or without the logo. The image is stretched to fill it exactly, whatever its own
    // proportions.
    if (mit_logo)
        r += "<image class=\"logo\" href=\"/logo.png\" " + lage + " preserveAspectRatio=\"none\"/>";
    for (const auto& e : seite.elemente) {
        if (e.art == Seitenelement::Art::Linie) {
            // A stroke width of 0 would draw nothing, so the thinnest line is one dot.
            r += "<line x1=\"" + std::to_string(e.x) + "\" y1=\"" + std::to_string(e.y) + "\" x2=\"" + std::to_string(e.x2)
                 + "\" y2=\"" + std::to_string(e.y2) + "\" stroke=\"#000\" stroke-width=\""
                 + std::to_string(std::max(e.groesse, 1)) + "\"/>";
        } else {
            const int punkte = e.groesse * 600 / 72; // points to 600 dpi dots
            // A stamp turns about its point, as the printer draws it.
            const std::string stempel = e.winkel == 0 ? std::string()
                                                      : " fill=\"#000\" fill-opacity=\"0.47\" transform=\"rotate("
                                                            + std::to_string(-e.winkel) + " " + std::to_string(e.x)
                                                            + " " + std::to_string(e.y) + ")\"";
            // SVG sets text on its baseline, so y moves down by 80 % of the height: 66 dots for a
            // text of 83. Positive angles turn clockwise in SVG, hence the minus sign above.
            // Without xml:space the runs of blanks that line up monospaced columns would shrink to
            // one.
            r += "<text x=\"" + std::to_string(e.x) + "\" y=\"" + std::to_string(e.y + punkte * 8 / 10)
                 + "\" font-family=\"Liberation Mono, Courier New, monospace\" font-size=\"" + std::to_string(punkte)
                 + "\"" + stempel + " xml:space=\"preserve\">" + html(cp1252_nach_utf8(e.text)) + "</text>";
        }
    }
    return r + "</svg>";
}

} // namespace

// Puts a time on one scale of minutes so that two of them can be subtracted; no time zone is
// applied. "1970-01-02 01:30" gives 1 * 1440 + 90 = 1530. What follows the minutes, such as
// seconds, is ignored; anything malformed or out of range before that gives nullopt.
std::optional<long long> Minuten_lesen(const std::string& zeit)
{
    int j, m, t, h, mi;
    // The length is tested first, since the fixed positions are read right after it. The chain
    // stops at the first failure, so Tag_gueltig and the range tests see numbers that have been
    // filled in.
    if (zeit.size() < 16 || zeit[4] != '-' || zeit[7] != '-' || (zeit[10] != ' ' && zeit[10] != 'T') || zeit[13] != ':'
        || !ziffern(zeit, 0, 4, j) || !ziffern(zeit, 5, 2, m) || !ziffern(zeit, 8, 2, t) || !ziffern(zeit, 11, 2, h)
        || !ziffern(zeit, 14, 2, mi) || !Tag_gueltig(j, m, t) || h > 23 || mi > 59)
        return std::nullopt;
    return tage_seit_1970(j, static_cast<unsigned>(m), static_cast<unsigned>(t)) * 1440 + h * 60 + mi;
}

// Text that is no valid time comes back unchanged, so callers still have to escape the result.
// "2024-03-07T08:15:42" becomes "07.03.2024 08:15".
std::string Zeit_anzeigen(const std::string& zeit)
{
    if (!Minuten_lesen(zeit))
        return zeit;
    return zeit.substr(8, 2) + "." + zeit.substr(5, 2) + "." + zeit.substr(0, 4) + " " + zeit.substr(11, 5);
}

// The larger the span, the coarser the text: 65 gives "1 h 05 min", while 1500 gives "1 Tag 1 h",
// as minutes are dropped from a day upwards.
std::string Dauer_text(long long minuten)
{
    // A start later than the current time, as when two clocks differ, reads as 0 min.
    if (minuten < 0)
        minuten = 0;
    char puffer[64];
    if (minuten < 60)
        std::snprintf(puffer, sizeof puffer, "%lld min", minuten);
    else if (minuten < 1440)
        std::snprintf(puffer, sizeof puffer, "%lld h %02lld min", minuten / 60, minuten % 60);
    else
        std::snprintf(puffer, sizeof puffer, "%lld %s %lld h", minuten / 1440, minuten < 2880 ? "Tag" : "Tage",
                      minuten % 1440 / 60);
    return puffer;
}

// Takes the digits of YYYYMMDD apart: 20240307 gives 07, 03 and 2024. The result is ten
// characters, which the buffer holds with its end mark.
std::string Tag_text(Tag tag)
{
    char puffer[16];
    std::snprintf(puffer, sizeof puffer, "%02d.%02d.%04d", tag % 100, tag / 100 % 100, tag / 10000);
    return puffer;
}

// The frame around each page here. `titel` and `benutzer` are plain text and are escaped here;
// `inhalt` is finished markup and goes in untouched, so its maker must have escaped it. An empty
// `benutzer` leaves the navigation out, and with it the logout button.
std::string Seite(const std::string& titel, const std::string& inhalt, const std::string& benutzer)
{
    std::string r = "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                    "<title>"
                    + html(titel) + " – Fahrzeugwaage Büro</title><link rel=\"stylesheet\" href=\"/stil.css\"></head><body>";
    if (!benutzer.empty()) {
        r += "<nav><a href=\"/\">Übersicht</a><a href=\"/wiegescheine\">Wiegescheine</a>"
             "<a href=\"/auftraege\">Aufträge</a><a href=\"/tagessummen\">Tagessummen</a><a href=\"/journal\">Journal</a><a href=\"/eichpruefung\">Eichprüfung</a>"
             "<form method=\"post\" action=\"/abmelden\"><span class=\"wer\">"
             + html(benutzer) + "</span> <button type=\"submit\" id=\"abmelden\">Abmelden</button></form></nav>";
    }
    return r + "<main><h1>" + html(titel) + "</h1>" + inhalt + "</main></body></html>\n";
}

std::string Fehlerseite(const std::string& titel, const std::string& text, const std::string& benutzer)
{
    return Seite(titel, "<p class=\"fehler\">" + html(text) + "</p><p><a href=\"/\">Zur Übersicht</a></p>", benutzer);
}

// The name typed before can be put back into its field; the password field starts empty each time.
// An empty `meldung` leaves the message out, and Seite gets no user, so there is no navigation.
std::string Anmeldeseite(const std::string& meldung, const std::string& name)
{
    std::string r;
    if (!meldung.empty())
        r += "<p class=\"fehler\" id=\"meldung\">" + html(meldung) + "</p>";
    r += "<form method=\"post\" action=\"/anmelden\" class=\"anmelden\">"
         "<label>Name <input name=\"name\" id=\"name\" autocomplete=\"username\" required value=\""
         + html(name)
         + "\"></label><label>Passwort <input type=\"password\" name=\"passwort\" id=\"passwort\" "
           "autocomplete=\"current-password\" required></label>"
           "<button type=\"submit\" id=\"anmelden\">Anmelden</button></form>";
    return Seite("Anmelden", r, {});
}

std::string Abmeldeseite(const std::string& benutzer)
{
    return Seite("Abmelden",
                 "<form method=\"post\" action=\"/abmelden\"><button type=\"submit\">Jetzt abmelden</button></form>",
                 benutzer);
}

// `auftragskonflikte` is finished markup and goes in unescaped. `hof` must come grouped by
// station. `heute` carries totals for the day and rows that may be fewer than the tickets counted.
std::string Uebersichtsseite(const std::vector<Hofeintrag>& hof, const Suchergebnis& heute, const std::string& jetzt,
                             const std::string& benutzer, const std::vector<Konflikteintrag>& konflikte,
                             const std::string& auftragskonflikte)
{
    const auto jetzt_min = Minuten_lesen(jetzt);
    // Orders an offline booking took over their quantity, first: never silently.
    std::string r = auftragskonflikte;
    // Never silently dropped: a visit closed twice stands here until the office has sorted it out.
    if (!konflikte.empty()) {
        r += "<section id=\"konflikte\"><h2>Abschlusskonflikte (" + std::to_string(konflikte.size())
             + ")</h2><p>Diese Fahrzeuge wurden ohne Verbindung zur Zentrale ausgewogen, obwohl eine andere Station "
               "den Besuch bereits abgeschlossen hatte.</p><table class=\"liste\"><thead><tr><th>Station</th>"
               "<th>Wiegeschein</th><th>Eingang</th><th>Erstwägung</th><th>Abgeschlossen an</th>"
               "<th>mit Wiegeschein</th><th>gemeldet</th></tr></thead><tbody>";
        for (const auto& k : konflikte)
            r += "<tr><td>" + html(k.station) + "</td><td>" + html(k.datei) + "</td><td>" + html(k.erst_station)
                 + "</td><td>" + html(k.erst_datei) + "</td><td>" + html(k.sieger_station) + "</td><td>"
                 + html(k.sieger_datei) + "</td><td>" + html(Zeit_anzeigen(k.zeit)) + "</td></tr>";
        r += "</tbody></table></section>";
    }
    r += "<section id=\"hof\"><h2>Im Werk (" + std::to_string(hof.size()) + ")</h2>";
    if (hof.empty()) {
        r += "<p>Kein Fahrzeug im Werk.</p>";
    } else {
        std::string station;
        // Tells "no table yet" from "same station": a first entry with an empty station name
        // equals the initial `station` and would otherwise get no table to stand in.
        bool offen = false;
        for (const auto& h : hof) {
            // A change of station closes the running table and opens the next. Only neighbours are
            // compared, so entries out of order, A B A, would give station A two tables.
            if (!offen || h.station != station) {
                if (offen)
                    r += "</tbody></table>";
                station = h.station;
                offen = true;
                r += "<h3>Station " + html(station) + "</h3><table class=\"liste\"><thead><tr><th>Kennzeichen</th>"
                     "<th>Spedition/Halter</th><th>Kunde</th><th>Material</th><th>Erstwägung</th>"
                     "<th class=\"zahl\">Gewicht kg</th><th>im Werk seit</th></tr></thead><tbody>";
            }
            const auto seit = Minuten_lesen(h.erst_zeit);
            r += "<tr><td>" + html(h.kennzeichen) + "</td><td>" + html(h.halter) + "</td><td>" + html(h.kunde)
                 + "</td><td>" + html(h.material) + "</td><td>" + html(Zeit_anzeigen(h.erst_zeit))
                 + "</td><td class=\"zahl\">" + zahl(h.erst_gewicht) + "</td><td>"
                 + (seit && jetzt_min ? html(Dauer_text(*jetzt_min - *seit)) : std::string()) + "</td></tr>";
        }
        r += "</tbody></table>";
    }
    r += "</section><section id=\"heute\"><h2>Heute</h2><p class=\"summe\">Wägungen: <strong id=\"anzahl\">"
         + zahl(heute.anzahl) + "</strong> · Netto: <strong id=\"netto\">" + zahl(heute.netto)
         + " kg</strong></p>";
    if (!heute.scheine.empty())
        r += scheintabelle(heute.scheine);
    if (heute.anzahl > static_cast<long long>(heute.scheine.size()))
        r += "<p><a href=\"/wiegescheine\">Alle Wiegescheine von heute</a></p>";
    return Seite("Übersicht", r + "</section>", benutzer);
}

std::string Scheinlistenseite(const Suche& suche, const Suchergebnis& ergebnis,
                              const std::vector<std::string>& stationen, const std::string& benutzer)
{
    // A GET form sends only its own fields, so a new search drops page number and keys and begins
    // at the first page.
    std::string r = "<form method=\"get\" action=\"/wiegescheine\" class=\"filter\">" + datum_feld("von", "von", suche.von)
                    + datum_feld("bis", "bis", suche.bis) + "<label>Suche <input name=\"suche\" id=\"suche\" value=\""
                    + html(suche.text) + "\"></label> " + stationswahl(stationen, suche.station)
                    + "<button type=\"submit\" id=\"suchen\">Suchen</button></form>";
    // With `begrenzt` set, not everything was counted; the count reads as "mehr als" and the net
    // sum is left out, as it would look like a total.
    if (ergebnis.begrenzt)
        r += "<p class=\"summe\">Im Zeitraum: <strong id=\"anzahl\">mehr als " + zahl(ergebnis.anzahl)
             + "</strong> Wiegescheine (nicht alle gezählt; für Anzahl und Netto bitte den Zeitraum oder die Suche "
               "eingrenzen)</p>";
    else
        r += "<p class=\"summe\">Im Zeitraum: <strong id=\"anzahl\">" + zahl(ergebnis.anzahl)
             + "</strong> Wiegescheine · Netto: <strong id=\"netto\">" + zahl(ergebnis.netto) + " kg</strong></p>";
    if (ergebnis.scheine.empty())
        r += "<p>Keine Wiegescheine gefunden.</p>";
    else
        r += scheintabelle(ergebnis.scheine);
    // Pages by key: "weiter" carries the last row's time and id, "zurück"
    // the first row's, so a deep page costs the store what the first does.
    const long long seiten = std::max(1LL, (ergebnis.anzahl + kSeitengroesse - 1) / kSeitengroesse);
    if (ergebnis.vorige || ergebnis.weitere) {
        // Each link repeats the whole filter, or turning the page would lose it. Search text and
        // station are URL-encoded so that a blank or an ampersand in them cannot end the
        // parameter.
        const std::string basis = "/wiegescheine?" + zeitraum_abfrage(suche.von, suche.bis) + "&amp;suche="
                                  + url_kodieren(suche.text) + "&amp;station=" + url_kodieren(suche.station) + "&amp;seite=";
        // Time and id together: tickets can share a time, and the id tells them apart. `art` picks
        // the direction, so the link back has vor_zeit and vor_id, the link on nach_zeit and
        // nach_id.
        const auto schluessel = [](const char* art, const Scheinkopf& k) {
            return std::string("&amp;") + art + "_zeit=" + url_kodieren(k.zeitpunkt) + "&amp;" + art
                   + "_id=" + std::to_string(k.id);
        };
        const long long nummer = std::max(1LL, suche.seite);
        r += "<p class=\"seiten\">";
        // front() and back() need a row, so an empty result gets no links even if the store
        // reports neighbours.
        if (ergebnis.vorige && !ergebnis.scheine.empty())
            r += "<a rel=\"prev\" href=\"" + basis + std::to_string(std::max(1LL, nummer - 1))
                 + schluessel("vor", ergebnis.scheine.front()) + "\">« zurück</a> ";
        // The page number counts up link by link, while the page count comes from a total that may
        // be incomplete or have changed meanwhile; the larger of the two avoids "Seite 7 von 5".
        r += "Seite " + std::to_string(nummer) + " von " + (ergebnis.begrenzt ? "mehr als " : "")
             + std::to_string(std::max(seiten, nummer));
        if (ergebnis.weitere && !ergebnis.scheine.empty())
            r += " <a rel=\"next\" href=\"" + basis + std::to_string(nummer + 1)
                 + schluessel("nach", ergebnis.scheine.back()) + "\">weiter »</a>";
        r += "</p>";
    }
    r += "<p>Herunterladen: <a id=\"export\" href=\"/export.csv?" + zeitraum_abfrage(suche.von, suche.bis)
         + "\">Export (CSV)</a> · <a id=\"export_stornierte\" href=\"/export.csv?"
         + zeitraum_abfrage(suche.von, suche.bis)
         + "&amp;stornierte=1\">Export mit stornierten (CSV)</a> · <a href=\"/tagessummen.csv?"
         + zeitraum_abfrage(suche.von, suche.bis)
         + "\">Tagessummen (CSV)</a></p>";
    return Seite("Wiegescheine", r, benutzer);
}

// Voiding, double close, replacement and order go two ways: into `r` as HTML in UTF-8, and into
// `vermerke` as Windows-1252 for the drawn ticket. Whoever changes one of them has to serve both.
std::string Scheinseite(const Schein& schein, const std::string& druckzeit, const std::string& benutzer, bool mit_logo,
                        const Mindestlasten& mindestlast)
{
    const Scheinkopf& k = schein.kopf;
    const std::string id = std::to_string(k.id);
    std::string r = "<p class=\"kopf\">Station " + html(k.station)
                    + (k.eingang.empty() ? std::string() : " · Eingang an Station " + html(k.eingang))
                    + " · Datei " + html(k.datei)
                    + (k.bediener.empty() ? std::string() : " · Bediener " + html(k.bediener)) + "</p>";
    Seitenvermerke vermerke;
    if (k.storno) {
        vermerke.storniert = true;
        vermerke.storno_zeit = utf8_nach_cp1252(k.storno->zeit);
        vermerke.storno_bediener = utf8_nach_cp1252(k.storno->bediener);
        vermerke.storno_grund = utf8_nach_cp1252(k.storno->grund);
        vermerke.ersetzt_durch = utf8_nach_cp1252(k.storno->ersatz);
        r += "<p class=\"storno\" id=\"storno\">Storniert am " + html(Zeit_anzeigen(k.storno->zeit)) + " von "
             + html(k.storno->bediener) + ": " + html(k.storno->grund);
        // Three cases: the replacement's id is known and gives a link, only its name is known and
        // stands as text, or there is none.
        if (k.ersatz_id)
            r += " · <a id=\"ersatz\" href=\"/wiegeschein/" + std::to_string(*k.ersatz_id) + "\">Ersatz: "
                 + html(k.storno->ersatz) + "</a>";
        else if (!k.storno->ersatz.empty())
            r += " · Ersatz: " + html(k.storno->ersatz);
        r += "</p>";
    }
    if (k.doppelt) {
        vermerke.doppelt = true;
        vermerke.sieger_station = utf8_nach_cp1252(k.sieger_station);
        vermerke.sieger_schein = utf8_nach_cp1252(k.sieger_datei);
        r += "<p class=\"storno\" id=\"doppelt\">Doppelter Abschluss – nicht zur Abrechnung: den Besuch hat Station "
             + html(k.sieger_station) + " zuerst abgeschlossen, mit Wiegeschein " + html(k.sieger_datei) + "</p>";
    }
    if (!k.ersatz_fuer.empty()) {
        vermerke.ersatz_fuer = utf8_nach_cp1252(k.ersatz_fuer);
        r += "<p class=\"ersatz\" id=\"ersatz_fuer\">Ersatz für Wiegeschein " + html(k.ersatz_fuer) + "</p>";
    }
    if (!schein.auftrag.empty()) {
        vermerke.auftrag = utf8_nach_cp1252(schein.auftrag);
        vermerke.baustelle = utf8_nach_cp1252(schein.baustelle);
        r += "<p id=\"auftrag\">Auftrag <a href=\"" + html(Auftragsadresse(schein.auftrag)) + "\">" + html(schein.auftrag)
             + "</a>" + (schein.baustelle.empty() ? std::string() : " · " + html(schein.baustelle)) + "</p>";
    }
    r += "<p><a id=\"pdf\" href=\"/wiegeschein/" + id + ".pdf\">Als PDF herunterladen</a></p>";
    const Wiegeschein w = Wiegeschein_aus_Zeilen(zeilen_trennen(utf8_nach_cp1252(schein.inhalt)));
    // Lines up to the first weighing are needed to lay the ticket out. A shorter one is shown as
    // its raw text, with the remarks above it still in place.
    if (w.zeilen.size() < kZeileErstwaegung) {
        r += "<p class=\"fehler\">Der gespeicherte Wiegeschein ist unvollständig (weniger als "
             + std::to_string(kZeileErstwaegung) + " Zeilen).</p><pre>" + html(schein.inhalt) + "</pre>";
    } else {
        // The drawn ticket gets "?" where the operator is unknown, while the line at the top of
        // the page simply leaves it out.
        const std::string bediener = k.bediener.empty() ? "?" : utf8_nach_cp1252(k.bediener);
        Wiegeschein_Daten d = w.druckdaten();
        // Both marks are worked out anew from the ticket and `mindestlast` and must be set before
        // the page is laid out from `d`.
        d.unter_mindestlast = Unter_Mindestlast(w, mindestlast);
        d.eichfrist_abgelaufen = Eichfrist_abgelaufen(w, mindestlast);
        if (w.einmalwaegung())
            r += "<p id=\"einmal\">In einem Durchgang gewogen: die Erstwägung ist eine gespeicherte Tara (PT).</p>";
        Wiegeschein_Seite seite = Wiegeschein_Seite_bilden(d, bediener, utf8_nach_cp1252(druckzeit));
        // Changes `seite` in place, so it has to come after the layout and before the drawing;
        // otherwise the notes would be missing from the picture.
        Vermerke_anbringen(seite, vermerke);
        r += seite_als_svg(seite, mit_logo);
    }
    if (!schein.bilder.empty()) {
        r += "<h2>Bilder der Wägung</h2><p class=\"bilder\">";
        for (const long long b : schein.bilder)
            r += "<img class=\"bild\" id=\"bild_" + std::to_string(b) + "\" src=\"/bild/" + std::to_string(b)
                 + ".jpg\" alt=\"Bild der Wägung\">";
        r += "</p>";
    }
    return Seite("Wiegeschein " + k.kennzeichen, r, benutzer);
}

// Horizontal bars in the order given, each scaled to the largest value: 8000 and 2000 kg give 420
// and 105 pixels.
std::string Balkendiagramm(const std::vector<std::pair<std::string, long long>>& werte)
{
    constexpr int zeile = 28, links = 180, breite = 420, rechts = 130;
    // Starts at 1, not 0, so that a list of nothing but zeros does not lead to a division by zero.
    long long groesster = 1;
    for (const auto& [name, wert] : werte)
        groesster = std::max(groesster, wert);
    const int hoehe = std::max<int>(1, static_cast<int>(werte.size())) * zeile + 10;
    std::string r = "<svg class=\"diagramm\" id=\"diagramm\" xmlns=\"http://www.w3.org/2000/svg\" width=\""
                    + std::to_string(links + breite + rechts) + "\" height=\"" + std::to_string(hoehe)
                    + "\" viewBox=\"0 0 " + std::to_string(links + breite + rechts) + " " + std::to_string(hoehe)
                    + "\" role=\"img\" aria-label=\"Netto je Material\">";
    int y = 5;
    for (const auto& [name, wert] : werte) {
        // A negative sum has no bar and is labelled 0 kg; a negative width would be invalid in
        // SVG.
        const long long w = std::max(0LL, wert);
        const long long laenge = w * breite / groesster;
        std::string kurz = name.empty() ? "(ohne Material)" : name;
        r += "<text x=\"" + std::to_string(links - 8) + "\" y=\"" + std::to_string(y + 18)
             + "\" text-anchor=\"end\" font-size=\"14\">" + html(kurz) + "</text><rect class=\"balken\" x=\""
             + std::to_string(links) + "\" y=\"" + std::to_string(y + 3) + "\" width=\"" + std::to_string(laenge)
             + "\" height=\"" + std::to_string(zeile - 8) + "\" fill=\"#3a6ea5\"><title>" + html(kurz) + ": "
             + zahl(w) + " kg</title></rect><text x=\"" + std::to_string(links + laenge + 6) + "\" y=\""
             + std::to_string(y + 18) + "\" font-size=\"14\">" + zahl(w) + " kg</text>";
        y += zeile;
    }
    return r + "</svg>";
}

// `je_auftrag` chooses the view: null gives chart and table by customer and material, otherwise a
// table by order, and the CSV link follows. The totals come from `summen` in both views, and an
// empty `summen` shows the notice whatever `je_auftrag` holds.
std::string Tagessummenseite(Tag von, Tag bis, const std::vector<Tagessumme>& summen,
                             const std::vector<std::string>& warnungen, const std::string& benutzer,
                             const std::map<Tag, long long>& stornos_je_tag,
                             const std::vector<Tagessumme>& unter_mindestlast,
                             const std::vector<Tagessumme>& doppelt,
                             const std::vector<Tagessumme>& eichfrist_abgelaufen,
                             const std::vector<Auftragssumme>* je_auftrag)
{
    std::string r = "<form method=\"get\" action=\"/tagessummen\" class=\"filter\">" + datum_feld("von", "von", von)
                    + datum_feld("bis", "bis", bis)
                    + "<label>Gruppierung <select name=\"nach\" id=\"nach\"><option value=\"\">nach Kunde und "
                      "Material</option><option value=\"auftrag\""
                    + (je_auftrag ? " selected" : "")
                    + ">nach Auftrag</option></select></label> <button type=\"submit\">Anzeigen</button></form>";
    // Skipped tickets are named, the first few of them.
    for (std::size_t i = 0; i < warnungen.size() && i < kWarnungenHoechstens; ++i)
        r += "<p class=\"warnung\">" + html(warnungen[i]) + "</p>";
    if (warnungen.size() > kWarnungenHoechstens)
        r += "<p class=\"warnung\" id=\"weitere-warnungen\">… und "
             + zahl(static_cast<long long>(warnungen.size() - kWarnungenHoechstens))
             + " weitere übersprungene Wiegescheine.</p>";
    // The chart shows the largest materials and sums the rest as "übrige";
    // the table its first rows: a day of 50,000 materials stays a page.
    std::map<std::string, long long> summe_je_material;
    std::vector<std::string> reihenfolge; // materials as they first come
    long long anzahl = 0, netto = 0;
    for (const auto& s : summen) {
        anzahl += s.anzahl;
        netto += s.netto;
        // emplace leaves an existing entry alone, so `neu` marks the first sight of a material and
        // the sum grows in either case.
        const auto [it, neu] = summe_je_material.emplace(s.material, 0);
        if (neu)
            reihenfolge.push_back(s.material);
        it->second += s.netto;
    }
    // Built from `reihenfolge` because the map is sorted by name, and the first appearance is the
    // order wanted.
    std::vector<std::pair<std::string, long long>> je_material;
    for (const auto& m : reihenfolge)
        je_material.emplace_back(m, summe_je_material[m]);
    // One bar of the limit is kept for the rest. With a limit of 10 and 14 materials, the 9
    // largest stay and 5 are summed into the last bar. At or under the limit nothing is sorted, so
    // the bars keep their first order.
    if (je_material.size() > kDiagrammBalken) {
        std::stable_sort(je_material.begin(), je_material.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        long long rest = 0;
        for (std::size_t i = kDiagrammBalken - 1; i < je_material.size(); ++i)
            rest += je_material[i].second;
        const std::size_t uebrige = je_material.size() - (kDiagrammBalken - 1);
        // Only now, as `rest` and `uebrige` are read from the full list.
        je_material.resize(kDiagrammBalken - 1);
        je_material.emplace_back("übrige (" + zahl(static_cast<long long>(uebrige)) + " Materialien)", rest);
    }
    r += "<p class=\"summe\">Wägungen: <strong id=\"anzahl\">" + zahl(anzahl) + "</strong> · Netto: <strong id=\"netto\">"
         + zahl(netto) + " kg</strong></p>";
    if (summen.empty()) {
        r += "<p>Keine abgeschlossenen Wägungen im Zeitraum.</p>";
    } else if (je_auftrag) {
        r += "<h2>Netto je Auftrag</h2><table class=\"liste\" id=\"je_auftrag\"><thead><tr><th>Auftrag</th>"
             "<th>Baustelle</th><th class=\"zahl\">Anzahl Wägungen</th><th class=\"zahl\">Netto kg</th></tr></thead>"
             "<tbody>";
        for (const auto& a : *je_auftrag)
            r += "<tr><td>"
                 + (a.auftrag.empty() ? std::string("ohne Auftrag")
                                      : "<a href=\"/auftraege/" + html(url_kodieren(a.auftrag)) + "\">" + html(a.auftrag)
                                            + "</a>")
                 + "</td><td>" + html(a.baustelle) + "</td><td class=\"zahl\">" + zahl(a.anzahl)
                 + "</td><td class=\"zahl\">" + zahl(a.netto) + "</td></tr>";
        r += "</tbody></table>";
    } else {
        r += "<h2>Netto je Material</h2>" + Balkendiagramm(je_material);
        r += "<table class=\"liste\"><thead><tr><th>Datum</th><th>Kunde</th><th>Material</th>"
             "<th class=\"zahl\">Anzahl Wägungen</th><th class=\"zahl\">Netto kg</th></tr></thead><tbody>";
        long long rest_anzahl = 0, rest_netto = 0;
        for (std::size_t i = 0; i < summen.size(); ++i) {
            const auto& s = summen[i];
            // Rows past the limit are added up, not written, so the table with its last row still
            // comes to the totals above.
            if (i >= kTagessummenZeilen) {
                rest_anzahl += s.anzahl;
                rest_netto += s.netto;
                continue;
            }
            r += "<tr><td>" + html(s.datum) + "</td><td>" + html(s.kunde) + "</td><td>" + html(s.material)
                 + "</td><td class=\"zahl\">" + zahl(s.anzahl) + "</td><td class=\"zahl\">" + zahl(s.netto)
                 + "</td></tr>";
        }
        if (summen.size() > kTagessummenZeilen)
            r += "<tr id=\"uebrige\"><td colspan=\"3\">übrige (" + zahl(static_cast<long long>(summen.size() - kTagessummenZeilen))
                 + " Zeilen; alle stehen in der CSV-Datei)</td><td class=\"zahl\">" + zahl(rest_anzahl)
                 + "</td><td class=\"zahl\">" + zahl(rest_netto) + "</td></tr>";
        r += "</tbody></table>";
    }
    // Voided tickets count in none of the sums above; how many there were, per day.
    long long stornos = 0;
    for (const auto& [tag, n] : stornos_je_tag)
        stornos += n;
    r += "<h2>Stornierte Wiegescheine</h2><p class=\"summe\">Im Zeitraum: <strong id=\"stornos\">" + zahl(stornos)
         + "</strong> (in keiner Summe)</p>";
    if (!stornos_je_tag.empty()) {
        r += "<table class=\"liste\" id=\"stornos_je_tag\"><thead><tr><th>Datum</th>"
             "<th class=\"zahl\">Stornos</th></tr></thead><tbody>";
        for (const auto& [tag, n] : stornos_je_tag) {
            char datum[16];
            std::snprintf(datum, sizeof datum, "%02d.%02d.%04d", tag % 100, tag / 100 % 100, tag / 10000);
            r += "<tr><td>" + std::string(datum) + "</td><td class=\"zahl\">" + zahl(n) + "</td></tr>";
        }
        r += "</tbody></table>";
    }
    // What may not be billed, apart: below the minimum load, and closes that lost.
    const auto apart = [&r](const std::vector<Tagessumme>& liste, const char* id, const char* titel, const char* was) {
        // No entries, no section. `id`, `titel` and `was` go in unescaped and come from the
        // literals in the calls below; `was` keeps the element ids of the sections apart.
        if (liste.empty())
            return;
        long long anzahl = 0, netto = 0;
        r += std::string("<h2 id=\"") + id + "\">" + titel + " – nicht zur Abrechnung</h2><table class=\"liste\">"
             "<thead><tr><th>Datum</th><th class=\"zahl\">Anzahl Wägungen</th><th class=\"zahl\">Netto kg</th></tr>"
             "</thead><tbody>";
        for (const auto& u : liste) {
            r += "<tr><td>" + html(u.datum) + "</td><td class=\"zahl\">" + zahl(u.anzahl) + "</td><td class=\"zahl\">"
                 + zahl(u.netto) + "</td></tr>";
            anzahl += u.anzahl;
            netto += u.netto;
        }
        r += std::string("</tbody></table><p class=\"summe\">") + titel + ": <strong id=\"anzahl-" + was + "\">"
             + zahl(anzahl) + "</strong> · Netto: <strong id=\"netto-" + was + "\">" + zahl(netto) + " kg</strong></p>";
    };
    apart(unter_mindestlast, "unter-mindestlast", "Unter Mindestlast", "unter");
    apart(doppelt, "doppelter-abschluss", "Doppelter Abschluss", "doppelt");
    apart(eichfrist_abgelaufen, "eichfrist-abgelaufen", "Eichfrist abgelaufen", "eichfrist");
    // Each branch finishes the address, closes the attribute and supplies the link's text, so they
    // have to be changed together.
    r += "<p>Herunterladen: <a id=\"csv\" href=\"/tagessummen.csv?" + zeitraum_abfrage(von, bis)
         + (je_auftrag ? "&amp;nach=auftrag\">Summen je Auftrag (CSV)" : "\">Tagessummen (CSV)") + "</a></p>";
    return Seite("Tagessummen", r, benutzer);
}

std::string Journalseite(Tag von, Tag bis, const std::string& station, long long seite, const Journalauszug& auszug,
                         const std::vector<std::string>& stationen, const std::string& benutzer)
{
    std::string r = "<form method=\"get\" action=\"/journal\" class=\"filter\">" + datum_feld("von", "von", von)
                    + datum_feld("bis", "bis", bis) + stationswahl(stationen, station)
                    + "<button type=\"submit\">Anzeigen</button></form><h2>Prüfung der Kette</h2><ul id=\"ketten\">";
    if (auszug.ketten.empty())
        r += "<li>Kein Journal gespeichert.</li>";
    for (const auto& k : auszug.ketten) {
        r += "<li class=\"" + std::string(k.in_ordnung ? "gut" : "fehler") + "\">Station " + html(k.station) + ": ";
        // A break outranks an unfinished check: once a chain is broken, how far the check has come
        // no longer matters. Only a complete and unbroken one is reported with its number of
        // entries.
        if (!k.in_ordnung)
            r += "Kette gebrochen: " + html(k.befund);
        else if (!k.vollstaendig)
            r += "Kette in Ordnung bis Nr. " + zahl(k.bis_nr) + "; die Prüfung der späteren Einträge läuft noch "
                 "(Seite bitte neu laden)";
        else
            r += "Kette in Ordnung (" + zahl(k.geprueft) + " Einträge geprüft)";
        r += "</li>";
    }
    r += "</ul><h2>Einträge</h2>";
    if (auszug.ereignisse.empty()) {
        r += "<p>Keine Einträge im Zeitraum.</p>";
    } else {
        r += "<table class=\"liste\"><thead><tr><th>Station</th><th class=\"zahl\">Nr.</th><th>Zeit</th>"
             "<th>Bediener</th><th>Art</th><th>Text</th></tr></thead><tbody>";
        for (const auto& e : auszug.ereignisse)
            r += "<tr><td>" + html(e.station) + "</td><td class=\"zahl\">" + std::to_string(e.nr) + "</td><td>"
                 + html(Zeit_anzeigen(e.zeit)) + "</td><td>" + html(e.bediener) + "</td><td>" + html(e.art)
                 + "</td><td>" + html(e.text) + "</td></tr>";
        r += "</tbody></table>";
    }
    // The keys come from the first and last row, so without rows there are no links.
    if ((auszug.vorige || auszug.weitere) && !auszug.ereignisse.empty()) {
        const std::string basis = "/journal?" + zeitraum_abfrage(von, bis) + "&amp;station=" + url_kodieren(station)
                                  + "&amp;seite=";
        // Numbers are counted per station, so a key needs the station as well: Nr. 12 can occur
        // once for each.
        const auto schluessel = [](const char* art, const Ereignis& e) {
            return std::string("&amp;") + art + "_station=" + url_kodieren(e.station) + "&amp;" + art
                   + "_nr=" + std::to_string(e.nr);
        };
        const long long nummer = std::max(1LL, seite);
        r += "<p class=\"seiten\">Seite " + zahl(nummer);
        if (auszug.vorige)
            r += " · <a id=\"zurueck\" href=\"" + basis + std::to_string(std::max(1LL, nummer - 1))
                 + schluessel("vor", auszug.ereignisse.front()) + "\">vorige Seite</a>";
        if (auszug.weitere)
            r += " · <a id=\"weiter\" href=\"" + basis + std::to_string(nummer + 1)
                 + schluessel("nach", auszug.ereignisse.back()) + "\">nächste Seite</a>";
        r += "</p>";
    }
    return Seite("Journal", r, benutzer);
}

// The style sheet for class names written by the page functions; renaming a class means changing
// both. `.zahl` needs !important because the rule for cells in table.liste is more specific and
// would set the figures to the left.
const char* const kStilvorlage = R"(body{font-family:"Liberation Sans",Arial,sans-serif;margin:0;color:#222;background:#f4f6f8}
nav{background:#24476b;padding:.5em 1em;display:flex;gap:1.2em;align-items:center}
nav a{color:#fff;text-decoration:none;font-weight:bold}
tr.storniert td{color:#888}
.storno{color:#b00020}
nav form{margin-left:auto;color:#dde}
nav button{font:inherit}
main{padding:1em 1.5em}
img.bild{max-width:640px;margin:4px;border:1px solid #888}
h1{margin-top:.2em;color:#24476b}
table.liste{border-collapse:collapse;background:#fff;margin:.5em 0}
table.liste th,table.liste td{border:1px solid #ccd;padding:.25em .6em;text-align:left}
table.liste th{background:#e4eaf1}
.zahl{text-align:right!important;font-variant-numeric:tabular-nums}
.fehler{color:#a00;font-weight:bold}
.warnung{color:#8a5a00}
li.gut{color:#060}
.summe{font-size:1.1em}
form.filter label,form.anmelden label{margin-right:.8em}
form.anmelden{display:flex;flex-direction:column;gap:.6em;max-width:20em}
svg.schein{width:100%;max-width:52em;border:1px solid #bbb;background:#fff}
svg.diagramm{background:#fff;border:1px solid #ccd}
pre{background:#fff;border:1px solid #ccd;padding:.5em}
table.felder th{text-align:left;padding:.1em 1.2em .1em 0;vertical-align:top}
details{margin:.8em 0}
details summary{cursor:pointer;font-weight:bold;color:#24476b}
div.formular{display:grid;grid-template-columns:repeat(auto-fill,minmax(20em,1fr));gap:.6em 1.2em;max-width:66em;margin:.6em 0}
div.formular label{display:flex;flex-direction:column;gap:.15em}
form.auftrag button,form.schliessen{margin:.6em 0}
.hinweis{color:#555}
span.zustand.geschlossen{color:#777}
span.zustand.aufgebraucht{color:#8a5a00;font-weight:bold}
)";
