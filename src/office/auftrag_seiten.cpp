/*
 * Turns one request for orders into either a finished HTML page or a redirect address.
 * Auftraege_bearbeiten picks the order number out of the request; reads go straight to
 * liste_zeigen or auftrag_zeigen, which fetch from the Auftragsquelle and hand the rows to
 * listenseite or auftragsseite. Writes first pass the check of rights and, except for a close, the
 * form rules, and only then reach the store. A refusal by either comes back through the same two
 * show functions, now with a 400 or 409, the sent fields and the reasons. No state is kept between
 * calls, so a page reflects what the store returns at that moment.
 */
#include "office/auftrag_seiten.h"

#include "office/auftrag_formular.h"
#include "office/html.h"
#include "office/seiten.h"

#include <algorithm>

namespace {

// Counted in bytes. It caps the search text, the paging keys and the `aktion` field by cutting
// them, whereas an order number over this length is refused outright.
constexpr std::size_t kSucheHoechstens = 200;

// A missing field and an empty one give the same result, so callers cannot tell them apart and
// need no check of their own.
std::string wert(const std::map<std::string, std::string>& felder, const char* name)
{
    const auto it = felder.find(name);
    return it == felder.end() ? std::string() : it->second.substr(0, kSucheHoechstens);
}

// A Tag of 0 stands for "no date" and must not reach Tag_text; the form then shows an empty box.
std::string tag_oder_leer(Tag t) { return t ? Tag_text(t) : std::string(); }

// The form's fields as they were sent (after an error) or as the order holds them.
std::map<std::string, std::string> formularwerte(const Auftragsdaten& d)
{
    // The keys must match the input names in formularfelder, since that is how a box finds its
    // value. Quantity and price are written in the notation the form check reads: 12345 kg becomes
    // "12,345" (tonnes), 1250 cents become "12,50", both without thousands dots. The optionals are
    // tested for presence, not for their value, so a VAT rate of 0 stays "0" while an unset one
    // leaves the box empty.
    return {{"nummer", d.nummer},
            {"richtung", d.richtung},
            {"kunde", d.kunde},
            {"material", d.material},
            {"halter", d.halter},
            {"baustelle", d.baustelle},
            {"menge", d.menge_kg ? Dezimal_text(*d.menge_kg, 3, false) : std::string()},
            {"preis", d.preis_cent ? Dezimal_text(*d.preis_cent, 2, false) : std::string()},
            {"mwst", d.mwst_prozent ? std::to_string(*d.mwst_prozent) : std::string()},
            {"gueltig_von", tag_oder_leer(d.gueltig_von)},
            {"gueltig_bis", tag_oder_leer(d.gueltig_bis)}};
}

// Without errors the result is empty, so callers append it unconditionally and no empty list box
// appears. The messages arrive as plain text and are escaped here, so they must not be escaped
// beforehand.
std::string fehlerliste(const std::vector<std::string>& fehler)
{
    if (fehler.empty())
        return {};
    std::string r = "<ul class=\"fehler\" id=\"formularfehler\">";
    for (const auto& f : fehler)
        r += "<li>" + html(f) + "</li>";
    return r + "</ul>";
}

// The fields of the order form; the number only when the order is new.
std::string formularfelder(const std::map<std::string, std::string>& w, bool neu)
{
    // `name` does three jobs: key into the values, name of the posted field and id of the element.
    // Only the value is escaped; `extra` goes in as it stands, right after the closing quote, and
    // so has to begin with a space. A key that is missing from the map gives an empty box, which
    // is how a new order starts out.
    const auto eingabe = [&](const char* name, const char* beschriftung, const char* extra) {
        const auto it = w.find(name);
        return std::string("<label>") + beschriftung + " <input name=\"" + name + "\" id=\"" + name + "\" value=\""
               + html(it == w.end() ? std::string() : it->second) + "\"" + extra + "></label>";
    };
    // The map is empty when the list page is first opened, so the direction falls back to
    // "Ausgang". If a sent value is neither of the two words, no option is marked and the browser
    // shows the first one, which is "Ausgang" again.
    const std::string richtung = w.count("richtung") ? w.at("richtung") : std::string("Ausgang");
    std::string r = "<div class=\"formular\">";
    if (neu)
        r += eingabe("nummer", "Auftragsnummer", " required maxlength=\"40\"");
    // The std::string around the first choice is needed: without it two plain character pointers
    // would be added, which does not compile. From there on the left side is already a string, so
    // the second choice needs none.
    r += "<label>Richtung <select name=\"richtung\" id=\"richtung\">"
         "<option value=\"Ausgang\""
         + std::string(richtung == "Ausgang" ? " selected" : "")
         + ">Ausgang (Lieferung ab Werk)</option><option value=\"Eingang\""
         + (richtung == "Eingang" ? " selected" : "") + ">Eingang (Anlieferung)</option></select></label>";
    r += eingabe("kunde", "Kunde", " required maxlength=\"100\"") + eingabe("material", "Material", " required maxlength=\"100\"")
         + eingabe("halter", "Spedition/Halter (leer: jede)", " maxlength=\"100\"")
         + eingabe("baustelle", "Baustelle/Lieferort", " maxlength=\"200\"")
         + eingabe("menge", "Menge in t (leer: offen)", " inputmode=\"decimal\" placeholder=\"z. B. 400\"")
         + eingabe("preis", "Preis je t in € (leer: ohne)", " inputmode=\"decimal\" placeholder=\"z. B. 12,50\"")
         + eingabe("mwst", "MwSt. % (0, 7, 19 oder leer)", " size=\"3\"")
         + eingabe("gueltig_von", "gültig von", " placeholder=\"TT.MM.JJJJ\"")
         + eingabe("gueltig_bis", "gültig bis", " placeholder=\"TT.MM.JJJJ\"");
    return r + "</div>";
}

// "offen" here means that no quantity was agreed. An agreed quantity of 0 is still a value and is
// printed as one.
std::string menge_zelle(const std::optional<long long>& kg)
{
    return kg ? html(Menge_text(*kg)) : std::string("offen");
}

std::string zustand_html(const Auftragszeile& a)
{
    // The state word is both the visible text and a CSS class, so a new state also brings a new
    // class name for the stylesheet.
    const std::string z = a.zustand();
    return "<span class=\"zustand " + z + "\">" + html(z) + "</span>";
}

// Meant for an href inside the page: the separator is already written as &amp;, so the result must
// neither be escaped again nor be used in a redirect. The paging links append their own key after
// it, which keeps the filter while turning pages.
std::string suchabfrage(const Auftragssuche& s)
{
    return "suche=" + url_kodieren(s.text) + "&amp;zustand=" + url_kodieren(s.status);
}

std::string listenseite(const Auftragssuche& s, const Auftragsliste& liste, const Auftragsanfrage& a,
                        const std::map<std::string, std::string>& neu_werte, const std::vector<std::string>& fehler)
{
    std::string r = "<form method=\"get\" action=\"/auftraege\" class=\"filter\"><label>Suche <input name=\"suche\" "
                    "id=\"suche\" value=\""
                    + html(s.text)
                    + "\" placeholder=\"Nummer, Kunde, Material, Baustelle\"></label> <label>Zustand <select "
                      "name=\"zustand\" id=\"zustand\">";
    for (const auto& [w, t] : std::vector<std::pair<std::string, std::string>>{
             {"", "alle"}, {"offen", "offen"}, {"geschlossen", "geschlossen"}})
        r += "<option value=\"" + w + "\"" + (w == s.status ? " selected" : "") + ">" + t + "</option>";
    r += "</select></label> <button type=\"submit\" id=\"suchen\">Suchen</button></form>";
    // With errors the folded section starts open, otherwise the reasons would be hidden inside it.
    // The branch without the right does not show `fehler`; none can arrive there, because reasons
    // come only from a POST and a POST without the right has already ended in a 403.
    if (a.darf_aendern) {
        r += std::string("<details id=\"neu\"") + (fehler.empty() ? "" : " open")
             + "><summary>Neuer Auftrag</summary>" + fehlerliste(fehler)
             + "<form method=\"post\" action=\"/auftraege\" class=\"auftrag\">" + formularfelder(neu_werte, true)
             + "<button type=\"submit\" id=\"anlegen\">Auftrag anlegen</button></form></details>";
    } else {
        r += "<p class=\"hinweis\">Nur lesen: Aufträge anlegen und ändern dürfen Benutzer mit dem Recht „"
             + std::string(kRechtAuftraege) + "“.</p>";
    }
    if (liste.zeilen.empty()) {
        r += "<p>Keine Aufträge gefunden.</p>";
    } else {
        r += "<table class=\"liste\" id=\"auftraege\"><thead><tr><th>Nummer</th><th>Kunde</th><th>Material</th>"
             "<th>Baustelle</th><th class=\"zahl\">vereinbart</th><th class=\"zahl\">gewogen</th>"
             "<th class=\"zahl\">offen</th><th>Zustand</th></tr></thead><tbody>";
        for (const auto& z : liste.zeilen) {
            // Empty when there is no open quantity to tell, shown as a dash. Presence has to be
            // tested before the value is read; a negative rest means more was weighed than agreed
            // and gets the "storno" class.
            const auto offen = z.offen_kg();
            r += "<tr><td><a href=\"" + html(Auftragsadresse(z.nummer)) + "\">" + html(z.nummer) + "</a></td><td>"
                 + html(z.kunde) + "</td><td>" + html(z.material) + "</td><td>" + html(z.baustelle)
                 + "</td><td class=\"zahl\">" + menge_zelle(z.menge_kg) + "</td><td class=\"zahl\">"
                 + html(Menge_text(z.gewogen_kg)) + "</td><td class=\"zahl" + (offen && *offen < 0 ? " storno" : "")
                 + "\">" + (offen ? html(Menge_text(*offen)) : std::string("–")) + "</td><td>" + zustand_html(z)
                 + "</td></tr>";
        }
        r += "</tbody></table>";
    }
    // Paging goes by order number, not by page count: if the page runs from A10 to A60, the
    // previous page is asked for with vor=A10 and the next one with nach=A60. An empty list has no
    // first or last row to take a number from, so front() and back() must not be reached then.
    if ((liste.vorige || liste.weitere) && !liste.zeilen.empty()) {
        r += "<p class=\"seiten\">";
        if (liste.vorige)
            r += "<a id=\"zurueck\" href=\"/auftraege?" + suchabfrage(s) + "&amp;vor="
                 + url_kodieren(liste.zeilen.front().nummer) + "\">vorige Seite</a> ";
        if (liste.weitere)
            r += "<a id=\"weiter\" href=\"/auftraege?" + suchabfrage(s) + "&amp;nach="
                 + url_kodieren(liste.zeilen.back().nummer) + "\">nächste Seite</a>";
        r += "</p>";
    }
    return Seite("Aufträge", r, a.benutzer);
}

// The notes are independent and can pile up on one ticket. Each starts with a space because the
// result is appended directly to the file name; it is finished HTML and must not be escaped again.
std::string scheinvermerk(const Auftragsschein& s)
{
    std::string v;
    if (s.storniert)
        v += " <span class=\"storno\">storniert</span>";
    if (s.doppelt)
        v += " <span class=\"storno\">Doppelter Abschluss</span>";
    if (s.offline)
        v += " <span class=\"hinweis\">ohne Verbindung gebucht</span>";
    if (s.ueberschritten_kg)
        v += " <span class=\"warnung\">überschritten um " + html(Menge_text(*s.ueberschritten_kg)) + "</span>";
    // An id of 0 marks a ticket that cannot be opened yet; auftragsseite uses the same test to
    // print the file name without a link.
    if (s.id == 0)
        v += " <span class=\"hinweis\">Wiegeschein noch nicht in der Zentrale</span>";
    return v;
}

// The upper table shows the stored order `z`, the change form shows `form_werte`. After a refused
// change the two differ on purpose: the user sees what still holds and keeps what was typed.
std::string auftragsseite(const Auftragszeile& z, const std::vector<Auftragsschein>& scheine,
                          const std::vector<Auftragsaenderung>& aenderungen, const Auftragsanfrage& a,
                          const std::map<std::string, std::string>& form_werte, const std::vector<std::string>& fehler)
{
    // `inhalt` is inserted as it stands because some cells carry markup, such as the state's span.
    // Escaping text from the order is therefore up to the caller.
    const auto zeile = [](const char* name, const std::string& inhalt, const char* id = nullptr) {
        return std::string("<tr><th>") + name + "</th><td" + (id ? std::string(" id=\"") + id + "\"" : std::string())
               + ">" + inhalt + "</td></tr>";
    };
    // The validity cell is put together from up to three parts: both dates give "ab X bis Y", one
    // date gives only its half without a stray space, and neither gives "unbegrenzt". A direction
    // other than "Eingang" is shown as "Ausgang".
    std::string r = "<table class=\"felder\" id=\"auftrag\">"
                    + zeile("Nummer", html(z.nummer), "nummer_anzeige")
                    + zeile("Zustand", zustand_html(z), "zustand_anzeige")
                    + zeile("Richtung", html(z.richtung == "Eingang" ? "Eingang (Anlieferung)"
                                                                      : "Ausgang (Lieferung ab Werk)"))
                    + zeile("Kunde", html(z.kunde), "kunde_anzeige") + zeile("Material", html(z.material))
                    + zeile("Spedition/Halter", z.halter.empty() ? std::string("jede") : html(z.halter))
                    + zeile("Baustelle/Lieferort", html(z.baustelle))
                    + zeile("Preis je t", z.preis_cent ? html(Preis_text(*z.preis_cent)) : std::string("–"))
                    + zeile("MwSt.", z.mwst_prozent ? std::to_string(*z.mwst_prozent) + " %" : std::string("–"))
                    + zeile("gültig", (z.gueltig_von ? "ab " + Tag_text(z.gueltig_von) : std::string())
                                          + (z.gueltig_von && z.gueltig_bis ? " " : "")
                                          + (z.gueltig_bis ? "bis " + Tag_text(z.gueltig_bis) : std::string())
                                          + (z.gueltig_von || z.gueltig_bis ? "" : "unbegrenzt"))
                    + zeile("angelegt", html(Zeit_anzeigen(z.angelegt) + " von " + z.angelegt_von))
                    + (z.geaendert.empty() ? std::string()
                                           : zeile("geändert", html(Zeit_anzeigen(z.geaendert) + " von " + z.geaendert_von)))
                    + "</table>";
    const auto offen = z.offen_kg();
    r += "<h2>Summen</h2><p class=\"summe\">vereinbart: <strong id=\"vereinbart\">" + menge_zelle(z.menge_kg)
         + "</strong> · gewogen: <strong id=\"gewogen\">" + html(Menge_text(z.gewogen_kg))
         + "</strong> · offen: <strong id=\"offen\"" + (offen && *offen < 0 ? " class=\"storno\"" : "") + ">"
         + (offen ? html(Menge_text(*offen)) : std::string("–")) + "</strong>";
    // The weight is in kg and the price in cents per tonne, hence the division by 1000; adding 500
    // first does the rounding. For example 12346 kg at 1250 cents give 15432500, plus 500 makes
    // 15433000, so 15433 cents; 12345 kg give 15431250 and end at 15431. Without an agreed price
    // there is no value to show.
    if (z.preis_cent) {
        // Rounded once, to the cent, half up: what was weighed at the agreed price.
        const long long cent = (z.gewogen_kg * *z.preis_cent + 500) / 1000;
        r += " · Wert netto: <strong id=\"wert\">" + html(Preis_text(cent)) + "</strong>";
    }
    r += "</p>";
    long long zaehlen = 0;
    for (const auto& s : scheine)
        zaehlen += s.zaehlt;
    r += "<h2>Wiegescheine (" + std::to_string(zaehlen) + " gebucht)</h2>";
    if (scheine.empty()) {
        r += "<p>Noch kein Wiegeschein zu diesem Auftrag.</p>";
    } else {
        r += "<table class=\"liste\" id=\"scheine\"><thead><tr><th>Zeit</th><th>Station</th><th>Wiegeschein</th>"
             "<th>Art</th><th>Kennzeichen</th><th>Bediener</th><th class=\"zahl\">Netto kg</th></tr></thead><tbody>";
        for (const auto& s : scheine) {
            const std::string datei = s.id ? "<a href=\"/wiegeschein/" + std::to_string(s.id) + "\">" + html(s.datei)
                                                 + "</a>"
                                           : html(s.datei);
            // Only a "Buchung" can be struck out. One that does not count keeps its row, marked,
            // with its net weight in <del>, so the reader sees why it is missing from the total.
            // Entries of another kind are not marked and leave the net cell empty, even if they
            // carry a weight.
            const bool zaehlt_nicht = s.art == "Buchung" && !s.zaehlt;
            r += std::string(zaehlt_nicht ? "<tr class=\"storniert\">" : "<tr>") + "<td>" + html(Zeit_anzeigen(s.zeit))
                 + "</td><td>" + html(s.station) + "</td><td>" + datei + scheinvermerk(s) + "</td><td>" + html(s.art)
                 + "</td><td>" + html(s.kennzeichen) + "</td><td>" + html(s.bediener) + "</td><td class=\"zahl\">"
                 + (s.netto && s.art == "Buchung" ? (zaehlt_nicht ? "<del>" + html(tausender(*s.netto)) + "</del>"
                                                                   : html(tausender(*s.netto)))
                                                  : std::string())
                 + "</td></tr>";
        }
        r += "</tbody></table>";
        // Exactly 1000 rows bring the note as well, since the rows alone do not tell whether there
        // are more.
        if (scheine.size() >= 1000)
            r += "<p class=\"hinweis\">Die neuesten 1.000 Einträge; die Summen zählen alle.</p>";
    }
    r += "<h2>Änderungen</h2>";
    if (aenderungen.empty()) {
        r += "<p>Keine Änderungen nach der ersten Wägung.</p>";
    } else {
        r += "<table class=\"liste\" id=\"aenderungen\"><thead><tr><th>Zeit</th><th>Benutzer</th><th>Feld</th>"
             "<th>alt</th><th>neu</th></tr></thead><tbody>";
        // The old and new values are stored without a unit, so the field name goes along to
        // Aenderungswert_text to choose the right display. The results are plain text and are
        // escaped here.
        for (const auto& e : aenderungen)
            r += "<tr><td>" + html(Zeit_anzeigen(e.zeit)) + "</td><td>" + html(e.benutzer) + "</td><td>"
                 + html(Feldname(e.feld)) + "</td><td>" + html(Aenderungswert_text(e.feld, e.alt)) + "</td><td>"
                 + html(Aenderungswert_text(e.feld, e.neu)) + "</td></tr>";
        r += "</tbody></table>";
    }
    // Both forms post to this one address, which carries the order number; the hidden `aktion`
    // field alone tells a change from a close.
    const std::string ziel = html(Auftragsadresse(z.nummer));
    // This reads the `status` field, while the state shown at the top comes from zustand(); keep
    // both in mind when adding a state. The form can be gone although there are errors: if the
    // order was closed while someone had its form open and the store refuses the change, the page
    // is built from the closed order.
    const bool formular = a.darf_aendern && z.status == "offen";
    // Without a form to hold them, the reasons stand above the page.
    if (!formular)
        r.insert(0, fehlerliste(fehler));
    // Changing and closing are separate forms because HTML does not allow one inside the other.
    // The close button therefore sends only its own `aktion`, and anything typed into the change
    // form but not saved is dropped.
    if (formular) {
        r += std::string("<details id=\"aendern\"") + (fehler.empty() ? "" : " open")
             + "><summary>Auftrag ändern</summary>" + fehlerliste(fehler)
             + (scheine.empty() ? std::string()
                                : "<p class=\"hinweis\">Der Auftrag hat Wiegescheine: jede Änderung wird mit Benutzer "
                                  "und Zeit festgehalten. Gewogenes ändert sich dadurch nicht.</p>")
             + "<form method=\"post\" action=\"" + ziel + "\" class=\"auftrag\"><input type=\"hidden\" "
               "name=\"aktion\" value=\"aendern\">"
             + formularfelder(form_werte, false)
             + "<button type=\"submit\" id=\"speichern\">Änderung speichern</button></form></details>"
             + "<form method=\"post\" action=\"" + ziel + "\" class=\"schliessen\"><input type=\"hidden\" "
               "name=\"aktion\" value=\"schliessen\"><button type=\"submit\" id=\"schliessen\">Auftrag "
               "schließen</button> <span class=\"hinweis\">Ein geschlossener Auftrag nimmt keine Wägung mehr an.</span>"
               "</form>";
    } else if (!a.darf_aendern) {
        // A closed order viewed by a user with the right gets neither the forms nor this note, as
        // the right is not what is lacking.
        r += "<p class=\"hinweis\">Nur lesen: ändern und schließen dürfen Benutzer mit dem Recht „"
             + std::string(kRechtAuftraege) + "“.</p>";
    }
    r += "<p><a href=\"/auftraege\">Zur Auftragsliste</a></p>";
    return Seite("Auftrag " + z.nummer, r, a.benutzer);
}

// Leaves `weiter` empty, which is what marks the answer as a page and not a redirect. The text is
// taken by value and moved, so a freshly built page is not copied again.
Auftragsantwort seite_mit(int status, std::string html_text)
{
    Auftragsantwort r;
    r.status = status;
    r.html = std::move(html_text);
    return r;
}

// Serves two cases: a number the store does not find, and one that is too long to be looked up at
// all.
Auftragsantwort nicht_gefunden(const Auftragsanfrage& a, const std::string& nummer)
{
    return seite_mit(404, Fehlerseite("Auftrag nicht gefunden", "Einen Auftrag „" + nummer + "“ gibt es nicht.",
                                      a.benutzer));
}

Auftragsantwort auftrag_zeigen(Auftragsquelle& q, const Auftragsanfrage& a, const std::string& nummer, int status = 200,
                               const std::map<std::string, std::string>* form_werte = nullptr,
                               const std::vector<std::string>& fehler = {})
{
    // The order is read anew on each call, also after a refused change. If it is missing, the 404
    // replaces the status the caller asked for, and the error handling in Auftraege_bearbeiten
    // relies on that.
    const auto z = q.auftrag(nummer);
    if (!z)
        return nicht_gefunden(a, nummer);
    return seite_mit(status, auftragsseite(*z, q.scheine(nummer), q.aenderungen(nummer), a,
                                           form_werte ? *form_werte : formularwerte(*z), fehler));
}

Auftragsantwort liste_zeigen(Auftragsquelle& q, const Auftragsanfrage& a, int status = 200,
                             const std::map<std::string, std::string>& neu_werte = {},
                             const std::vector<std::string>& fehler = {})
{
    // Filter and paging come from the query, even when answering a POST. The form for a new order
    // posts to the bare address, so after a refusal the list appears unfiltered from its start.
    Auftragssuche s;
    s.text = wert(a.abfrage, "suche");
    s.status = wert(a.abfrage, "zustand");
    // Only the two known states are passed on to the store; any other text in the address means no
    // filter by state instead of an error.
    if (s.status != "offen" && s.status != "geschlossen")
        s.status.clear();
    // At most one paging key is set. If an address carries both, "nach" wins and "vor" is ignored.
    if (const auto it = a.abfrage.find("nach"); it != a.abfrage.end())
        s.nach = it->second.substr(0, kSucheHoechstens);
    else if (const auto v = a.abfrage.find("vor"); v != a.abfrage.end())
        s.vor = v->second.substr(0, kSucheHoechstens);
    return seite_mit(status, listenseite(s, q.auftraege(s), a, neu_werte, fehler));
}

} // namespace

// Percent-encoded but not HTML-escaped: the pages wrap it in html() for an href, while the
// redirects use it as it is.
std::string Auftragsadresse(const std::string& nummer)
{
    return "/auftraege/" + url_kodieren(nummer);
}

Auftragsantwort Auftraege_bearbeiten(Auftragsquelle& q, const Auftragsanfrage& a)
{
    // HEAD is handled exactly like GET and gets the rendered page in `html` too.
    const bool post = a.methode == "POST";
    if (!post && a.methode != "GET" && a.methode != "HEAD")
        return seite_mit(405, Fehlerseite("Nicht erlaubt", "Diese Seite nimmt nur Lesen und Formulare an.", a.benutzer));
    const std::string praefix = "/auftraege/";
    std::optional<std::string> nummer;
    // "/auftraege/A-17" gives A-17, and so does "/auftraege?nr=A-17". The bare "/auftraege/" holds
    // no number and leads to the list, which is why the size is compared as well. The "nr" field
    // is looked at before the path is judged, but only for reads; a POST must name its order in
    // the path.
    if (a.pfad.rfind(praefix, 0) == 0 && a.pfad.size() > praefix.size())
        nummer = a.pfad.substr(praefix.size());
    else if (const auto it = a.abfrage.find("nr"); it != a.abfrage.end() && !post)
        nummer = it->second;
    else if (a.pfad != "/auftraege" && a.pfad != praefix)
        return seite_mit(404, Fehlerseite("Seite nicht gefunden", "Diese Seite gibt es nicht.", a.benutzer));
    // Checked before the store is asked: 200 bytes still pass, 201 give a 404. The message quotes
    // only the first 40 bytes so that the page stays readable.
    if (nummer && nummer->size() > kSucheHoechstens)
        return nicht_gefunden(a, nummer->substr(0, 40) + "…");

    // Reading needs no special right and ends here, so everything below deals with a POST.
    if (!post)
        return nummer ? auftrag_zeigen(q, a, *nummer) : liste_zeigen(q, a);

    // Leaving the forms off the page is not enough, because a POST can be sent without them, or
    // from a page opened before the right was withdrawn. This test has to stay ahead of every
    // writing call.
    if (!a.darf_aendern)
        return seite_mit(403, Fehlerseite("Keine Berechtigung",
                                          "Aufträge anlegen, ändern und schließen dürfen nur Benutzer mit dem Recht „"
                                              + std::string(kRechtAuftraege)
                                              + "“. Bitte die Verwaltung des Büros fragen.",
                                          a.benutzer));
    // Two kinds of refusal are kept apart: the form rules answer with 400 before the store is
    // touched, the store's own rules arrive as Auftragsfehler and give 409. Other exception types
    // are not caught here and reach the caller.
    try {
        if (!nummer) {
            const Formularpruefung p = Auftragsformular_pruefen(a.formular);
            if (!p.fehler.empty())
                return liste_zeigen(q, a, 400, a.formular, p.fehler);
            q.anlegen(p.daten, a.benutzer, a.jetzt);
            // A redirect instead of a page, so that reloading the browser does not create the
            // order a second time. `status` keeps its default; the filled `weiter` is the signal.
            Auftragsantwort r;
            r.weiter = Auftragsadresse(p.daten.nummer);
            return r;
        }
        // A missing field yields an empty text and ends in the 400 below, so nothing is changed
        // unless the form names its action.
        const std::string aktion = wert(a.formular, "aktion");
        if (aktion == "schliessen") {
            q.schliessen(*nummer, a.benutzer, a.jetzt);
        } else if (aktion == "aendern") {
            const Formularpruefung p = Auftragsformular_pruefen(a.formular, *nummer);
            if (!p.fehler.empty())
                return auftrag_zeigen(q, a, *nummer, 400, &a.formular, p.fehler);
            q.aendern(p.daten, a.benutzer, a.jetzt);
        } else {
            return seite_mit(400, Fehlerseite("Ungültiges Formular", "Das Formular nennt keine bekannte Aktion.",
                                              a.benutzer));
        }
    } catch (const Auftragsfehler& f) {
        // The store's rules: the page again, with the reason.
        if (!nummer)
            return liste_zeigen(q, a, 409, a.formular, {f.what()});
        // Built for a refused close as well, because its 404 tells that the order does not exist.
        // If the order is there, that page is discarded for a close: its form carried only
        // `aktion`, so the change form would appear with empty boxes.
        auto r = auftrag_zeigen(q, a, *nummer, 409, &a.formular, {f.what()});
        if (r.status == 404)
            return r;
        // A refused close has no form of its own: the reason above the page.
        if (wert(a.formular, "aktion") == "schliessen")
            r = seite_mit(409, Fehlerseite("Auftrag nicht geschlossen", f.what(), a.benutzer));
        return r;
    }
    // Reached only after a change or close went through without an exception. The redirect leads
    // back to the order, which is then read afresh.
    Auftragsantwort r;
    r.weiter = Auftragsadresse(*nummer);
    return r;
}

std::string Auftragskonflikte_html(const std::vector<Auftragskonflikt>& konflikte)
{
    // Nothing at all, not even the heading, so the caller can insert the result without a test.
    if (konflikte.empty())
        return {};
    std::string r = "<section id=\"auftragskonflikte\"><h2>Aufträge überschritten (" + std::to_string(konflikte.size())
                    + ")</h2><p>Diese Buchungen wurden ohne Verbindung zur Zentrale gewogen und haben ihren Auftrag über "
                      "die vereinbarte Menge gebracht.</p><table class=\"liste\"><thead><tr><th>Auftrag</th>"
                      "<th>Station</th><th>Wiegeschein</th><th class=\"zahl\">überschritten um</th><th>gemeldet</th>"
                      "</tr></thead><tbody>";
    // Here a ticket that cannot be linked is marked by an empty `schein_id`, not by an id of 0 as
    // on the order page; its file name is then printed as plain text.
    for (const auto& k : konflikte)
        r += "<tr><td><a href=\"" + html(Auftragsadresse(k.auftrag)) + "\">" + html(k.auftrag) + "</a></td><td>"
             + html(k.station) + "</td><td>"
             + (k.schein_id ? "<a href=\"/wiegeschein/" + std::to_string(*k.schein_id) + "\">" + html(k.datei) + "</a>"
                            : html(k.datei))
             + "</td><td class=\"zahl\">" + html(Menge_text(k.ueber_kg)) + "</td><td>" + html(Zeit_anzeigen(k.zeit))
             + "</td></tr>";
    return r + "</tbody></table></section>";
}
