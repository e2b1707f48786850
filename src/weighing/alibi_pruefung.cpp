/*
 * Compares the weighings of a ticket with the entries read back from the terminal's alibi memory
 * and words the outcome in German. The caller supplies the reading as a function, so the
 * comparison itself does no communication. Each weighing gets its own result, the worst of them
 * becomes the ticket's, and that result can then be turned into one journal line.
 */
#include "weighing/alibi_pruefung.h"

#include "base/text_lines.h"

#include <cmath>

namespace {

std::string kg(double w)
{
    return std::to_string(std::llround(w)) + " kg";
}

} // namespace

Waegungspruefung Waegung_vergleichen(const Waegung& w, const Alibiantwort& a)
{
    Waegungspruefung p;
    p.schein = w;
    p.speicher = a;
    // Tested before the answer is looked at, so a caller may pass an empty answer for a weighing
    // without a number.
    if (Trim_beide(w.nummer).empty()) {
        p.text = kOhneAlibinummer;
        return p;
    }
    const std::string nr = Alibinummer(w.nummer);
    // Only `Eintrag` goes on to the comparison; the other listed kinds return here, as their
    // answer holds no entry to compare.
    switch (a.art) {
    case Alibiantwort::Keine_Antwort:
        p.stand = Pruefstand::keine_antwort;
        p.text = "keine Antwort vom W\xE4geterminal";
        return p;
    case Alibiantwort::Leitung:
        p.stand = Pruefstand::keine_antwort;
        p.text = a.text;
        return p;
    case Alibiantwort::Fehlt:
        p.stand = Pruefstand::weicht_ab;
        p.text = "weicht ab: Nummer " + nr + " ist nicht (mehr) im Alibispeicher";
        return p;
    case Alibiantwort::Eintrag:
        break;
    }
    const Alibieintrag& e = a.eintrag;
    std::string abweichung;
    const auto anfuegen = [&abweichung](const std::string& t) {
        abweichung += (abweichung.empty() ? "" : "; ") + t;
    };
    // Compared in whole kg, as the message shows them: 12340.4 and 12340 agree. Differences are
    // collected rather than stopping at the first, giving for example "weicht ab: Gewicht 12340 kg
    // statt 12360 kg; Waage A statt B".
    if (std::llround(w.gewicht_kg) != std::llround(e.gewicht_kg))
        anfuegen("Gewicht " + kg(w.gewicht_kg) + " statt " + kg(e.gewicht_kg));
    // A scale or stamp the entry leaves empty is not compared and so counts as no difference.
    if (!e.waage.empty() && Trim_beide(e.waage) != w.waage)
        anfuegen("Waage " + w.waage + " statt " + Trim_beide(e.waage));
    const std::string stempel = w.datum + " " + w.zeit;
    if (!e.stempel.empty() && Trim_beide(e.stempel) != stempel)
        anfuegen("Zeit " + stempel + " statt " + Trim_beide(e.stempel));
    // Both numbers go through `Alibinummer`, so they are compared in the same form.
    if (Alibinummer(e.nummer) != nr)
        anfuegen("Nummer " + nr + " statt " + Alibinummer(e.nummer));
    p.stand = abweichung.empty() ? Pruefstand::stimmt : Pruefstand::weicht_ab;
    // The literal is split because "b" and "e" are hex digits and would otherwise be read as part
    // of the \xFC escape.
    p.text = abweichung.empty() ? std::string("stimmt \xFC" "berein") : "weicht ab: " + abweichung;
    return p;
}

Scheinpruefung Schein_pruefen(const Wiegeschein& s, const std::function<Alibiantwort(const std::string& nummer)>& lesen)
{
    Scheinpruefung r;
    r.schein = s.name;
    if (!s.gueltig()) {
        r.text = "kein lesbarer Wiegeschein: " + s.fehler;
        return r;
    }
    const std::pair<const char*, const std::optional<Waegung>*> teile[] = {{"Erstw\xE4gung", &s.erst},
                                                                          {"Zweitw\xE4gung", &s.zweit}};
    for (const auto& [welche, w] : teile) {
        if (!*w)
            continue;
        const bool mit_nummer = !Trim_beide((*w)->nummer).empty();
        // `lesen` is called only for a weighing that has a number, at most twice per ticket, and
        // must then hold a callable function.
        Waegungspruefung p = Waegung_vergleichen(**w, mit_nummer ? lesen((*w)->nummer) : Alibiantwort{});
        p.welche = welche;
        r.waegungen.push_back(std::move(p));
    }
    // The worst of the weighings decides: one that differs, one not
    // answered, one that cannot be checked; only all agreeing agree.
    r.stand = Pruefstand::stimmt;
    // Runs from the mildest state to the gravest, and each match overwrites the one before. If the
    // first weighing got no answer and the second differs, the ticket differs. When both share a
    // state, the second one's text stands; both results stay in `waegungen`.
    for (const auto rang : {Pruefstand::nicht_pruefbar, Pruefstand::keine_antwort, Pruefstand::weicht_ab})
        for (const Waegungspruefung& p : r.waegungen)
            if (p.stand == rang) {
                r.stand = rang;
                r.text = p.welche + std::string(": ") + p.text;
            }
    if (r.stand == Pruefstand::stimmt)
        r.text = "stimmt \xFC" "berein";
    return r;
}

std::string Pruefung_journaltext(const Scheinpruefung& p)
{
    // Gathers scale and number of the numbered weighings, as in "(A00017 A00018)". An unreadable
    // ticket has no weighings, so its line ends without brackets.
    std::string nummern;
    for (const Waegungspruefung& w : p.waegungen)
        if (!Trim_beide(w.schein.nummer).empty())
            nummern += (nummern.empty() ? "" : " ") + w.schein.waage_nummer();
    return "Wiegeschein \"" + p.schein + "\": " + p.text + (nummern.empty() ? "" : " (" + nummern + ")");
}
