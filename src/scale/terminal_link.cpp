#include "scale/terminal_link.h"

#include <utility>

Terminalverbindung::Terminalverbindung(SerialLine* leitung, std::string geraet)
    : leitung_(leitung), geraet_(std::move(geraet))
{
}

bool Terminalverbindung::Schnittstelle_oeffnen(const std::string& geraet)
{
    Oeffnungsversuch = true;
    return leitung_ && !geraet.empty() && leitung_->oeffnen(geraet);
}

bool Terminalverbindung::Schnittstelle_einstellen(int baud)
{
    return leitung_ && leitung_->offen() && leitung_->einstellen(baud);
}

bool Terminalverbindung::Schnittstelle_senden(const std::string& text)
{
    if (!Oeffnungsversuch)
        return false;
    // A port that is not open swallows the frame; the quiet line shows it.
    if (!leitung_ || !leitung_->offen())
        return true;
    return leitung_->senden(text);
}

unsigned Terminalverbindung::Schnittstelle_lesen(std::string& text)
{
    if (!leitung_ || !leitung_->offen())
        return 0;
    text = leitung_->lesen(kMaxLesen);
    return static_cast<unsigned>(text.size());
}

std::string Terminalverbindung::Oeffnungsfehler() const
{
    if (!leitung_ || leitung_->offen() || !Oeffnungsversuch)
        return {};
    return leitung_->oeffnungsfehler();
}

void Terminalverbindung::Speicherkommando_verwerfen()
{
    if (Kommando.rfind("ABS", 0) == 0)
        Kommando.clear();
    if (Sendefach.rfind("ABS", 0) == 0)
        Sendefach.clear();
}

std::vector<Verbindungsereignis> Terminalverbindung::Takt(int sekunde)
{
    std::vector<Verbindungsereignis> e;
    if (Startzaehler < 10) {
        Anlauf(e);
        return e;
    }

    Wieder_verbinden(e);

    // Bytes that form no frame do not keep the line alive.
    if (Leitung_verloren()) {
        e.push_back({Verbindungsereignis::Verloren, Oeffnungsfehler()});
        Sendefach = "AN";
    } else {
        ++Ohne_Antwort;
        // The line counts as alive until the check runs out, but a port that
        // did not open keeps its reason on the screen meanwhile.
        e.push_back({Verbindungsereignis::Lebt, Oeffnungsfehler()});
    }
    if (Ruhezaehler <= 30)
        ++Ruhezaehler;

    if (sekunde != LetzteSekunde)
        Sendezyklus(sekunde, e);

    std::string gelesen;
    const unsigned anzahl = Schnittstelle_lesen(gelesen);
    e.push_back({Verbindungsereignis::Gelesen, gelesen});
    if (anzahl > 0) {
        Ruhezaehler = 0;
        for (Rahmenereignis& r : Empfang.lesen(gelesen)) {
            if (r.art == Rahmenereignis::Antwort) {
                Ohne_Antwort = 0;
                e.push_back({Verbindungsereignis::Antwort, std::move(r.nutzlast)});
            } else if (r.art == Rahmenereignis::BCC_Fehler) {
                e.push_back({Verbindungsereignis::BCC_Fehler, {}});
            }
        }
    }
    if (Ruhezaehler == 1 && Empfang.ende())
        Empfang.ende_loeschen();
    return e;
}

void Terminalverbindung::Anlauf(std::vector<Verbindungsereignis>& e)
{
    ++Startzaehler;
    Sendefach = "AN";
    if (Startzaehler == 4) {
        if (Schnittstelle_oeffnen(geraet_))
            e.push_back({Verbindungsereignis::Geoeffnet, {}});
        else
            e.push_back({Verbindungsereignis::Nicht_geoeffnet, Oeffnungsfehler()});
    }
    if (Startzaehler == 6 && Schnittstelle_einstellen(9600))
        e.push_back({Verbindungsereignis::Eingestellt, {}});
    // A port that did not open keeps saying why.
    if (Startzaehler == 9 && Oeffnungsfehler().empty())
        e.push_back({Verbindungsereignis::Anlauf_fertig, {}});
}

void Terminalverbindung::Wieder_verbinden(std::vector<Verbindungsereignis>& e)
{
    // A lost port (adapter pulled, terminal gone) is closed, and a closed or
    // silent one is opened again every few seconds until the terminal answers.
    if (!leitung_)
        return;
    if (leitung_->verloren())
        leitung_->schliessen();
    // The line is there with the terminal's first frame, not when the port opens.
    const bool da = leitung_->offen() && !Leitung_verloren();
    e.push_back({da ? Verbindungsereignis::Leitung_da : Verbindungsereignis::Leitung_weg, {}});
    if (da) {
        Wiederverbindung = 0;
        return;
    }
    if (++Wiederverbindung < kWiederverbindenTicks)
        return;
    Wiederverbindung = 0;
    if (Schnittstelle_oeffnen(geraet_))
        Schnittstelle_einstellen(9600);
}

void Terminalverbindung::Sendezyklus(int sekunde, std::vector<Verbindungsereignis>& e)
{
    e.push_back({Verbindungsereignis::Sendezyklus, {}});
    if (Sendefach.empty()) {
        if (!Kommando.empty()) {
            Sendefach = Kommando;
            Kommando.clear();
        } else {
            Sendefach = "S";
        }
    }
    e.push_back({Verbindungsereignis::Senden, Sendefach});
    if (Schnittstelle_senden(Kommando_Rahmen(Sendefach))) {
        Sendefach.clear();
    } else {
        e.push_back({Verbindungsereignis::Sendefehler, {}});
        Sendefach = "AN";
    }
    LetzteSekunde = sekunde;
}
