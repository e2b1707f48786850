#include "station/waagen.h"

#include "base/random.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "scale/weight_text.h"
#include "station/stationskontext.h"
#include "station/station_text.h"
#include "weighing/weighing_process.h"

#include <cmath>
#include <utility>

namespace {

const QString kGewichtsfehlerA = QStringLiteral("  ???? kg");
const QString kGewichtsfehlerB = QStringLiteral("  ??.?? t");

// Marks the running poll for as long as it lives: no box opened from there
// may hold up the next tick.
class Im_Takt {
public:
    explicit Im_Takt(bool& im_takt) : im_takt_(im_takt), vorher_(im_takt) { im_takt = true; }
    ~Im_Takt() { im_takt_ = vorher_; }
    Im_Takt(const Im_Takt&) = delete;
    Im_Takt& operator=(const Im_Takt&) = delete;

private:
    bool& im_takt_;
    bool vorher_;
};

// The weight a panel shows, in kg; nullopt when it shows none.
std::optional<double> angezeigt_kg(const QString& text)
{
    QString t = text.simplified();
    double faktor = 1;
    if (t.endsWith(QLatin1String(" kg")))
        t.chop(3);
    else if (t.endsWith(QLatin1String(" t"))) {
        t.chop(2);
        faktor = 1000;
    }
    bool ok = false;
    const double wert = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return wert * faktor;
}

} // namespace

class Waagen::Sammeln {
public:
    explicit Sammeln(Waagen& w) : w_(w) { ++w_.sammeln_; }
    ~Sammeln()
    {
        if (--w_.sammeln_ == 0 && w_.gesammelt_ != 0)
            w_.melden(std::exchange(w_.gesammelt_, 0u));
    }
    Sammeln(const Sammeln&) = delete;
    Sammeln& operator=(const Sammeln&) = delete;

private:
    Waagen& w_;
};

Waagen::Waagen(const Stationskontext& k, SerialLine* leitung, std::string schnittstelle)
    : Verbindung(leitung, schnittstelle), k_(k), schnittstelle_(std::move(schnittstelle))
{
}

Waagen::~Waagen() = default;

void Waagen::melden(unsigned m)
{
    if (sammeln_ > 0) {
        gesammelt_ |= m;
        return;
    }
    if (m & 0xFu)
        emit Anzeige_geaendert('A', m & 0xFu);
    if (m & 0xF0u)
        emit Anzeige_geaendert('B', (m >> 4) & 0xFu);
    if (m & Ist)
        emit Istgewicht_geaendert();
    if (m & Freigabe)
        emit Freigabe_geaendert();
    if (m & Diagnose)
        emit Diagnose_geaendert();
}

void Waagen::zuruecksetzen()
{
    Stand.Nachkommastellen = 0;
    Stand.Einheit = "kg";
    Stand.AktiveWaage = ' ';
    Stand.Simulation = schnittstelle_.empty(); // a terminal device means live operation
    Stand.SimGewichtA = Stand.SimGewichtB = 0;
    Stand.NullSperreA = Stand.NullSperreB = 0;
    Verbindung.Startzaehler = Verbindung.Ruhezaehler = Verbindung.Ohne_Antwort = 0;
    Verbindung.Sendefach.clear();
    Verbindung.LetzteSekunde = -1;
    Verbindung.Empfang = Rahmenleser();
}

void Waagen::aktivieren(char waage)
{
    Stand.AktiveWaage = waage;
    emit Aktive_Waage_geaendert();
}

void Waagen::nullstellen(char code)
{
    if (Stand.Simulation)
        (code == 'A' ? Stand.SimGewichtA : Stand.SimGewichtB) = 0;
    else
        Verbindung.Kommando = std::string(1, code) + "0"; // replaces any pending command
    anz(code).nullknopf = false;
    melden(teil(code, Nullknopf));
    (code == 'A' ? Stand.NullSperreA : Stand.NullSperreB) = 20;
    k_.ereignis(ereignis::Nullstellung, std::string("Waage ") + code);
}

void Waagen::Simziel_setzen(double spanne)
{
    if (Stand.Simulation)
        Stand.SimZiel = k_.zufall->ziehen() * spanne;
}

void Waagen::takt()
{
    if (Stand.NullSperreA > 0)
        --Stand.NullSperreA;
    if (Stand.NullSperreB > 0)
        --Stand.NullSperreB;
    if (Stand.Simulation) {
        Simulationsschritt_Waage('A');
        Simulationsschritt_Waage('B');
    } else {
        Live_Abfrage();
    }
}

std::optional<double> Waagen::gewicht_kg(char waage) const
{
    if (Stand.Simulation)
        return waage == 'B' ? Stand.SimGewichtB : Stand.SimGewichtA;
    return angezeigt_kg(anzeige(waage).gewicht);
}

void Waagen::Istgewicht_setzen(const QString& text)
{
    istgewicht_ = text;
    melden(Ist);
}

void Waagen::Simulationsschritt_Waage(char code)
{
    const Sammeln sammeln(*this);
    Waagenanzeige& w = anz(code);
    double& sim = code == 'A' ? Stand.SimGewichtA : Stand.SimGewichtB;
    const double r1 = k_.zufall->ziehen();
    const double r2 = k_.zufall->ziehen();
    const Simulationsanzeige a = Simulationsschritt(sim, Stand.AktiveWaage == code, Stand.SimZiel, r1, r2);
    w.fehler = QStringLiteral("Simulation");
    QString neu = aus_cp1252(Gewicht_Text(static_cast<double>(a.gewicht), Stand.Einheit, Stand.Nachkommastellen));
    w.still = neu == w.gewicht;
    w.gewicht = std::move(neu);
    w.null = a.null;
    melden(teil(code, Fehler | Gewicht | Marken));
    Stillstandskopie(code);
    Nullknopf_Regel(code, sim < 50);
}

void Waagen::Stillstandskopie(char code)
{
    const Waagenanzeige& w = anz(code);
    const bool gehalten = a_.istgewicht_halten && a_.istgewicht_halten();
    if (w.still && !gehalten && Stand.AktiveWaage == code)
        Istgewicht_setzen(w.gewicht);
}

void Waagen::Nullknopf_Regel(char code, bool unter_50)
{
    Waagenanzeige& w = anz(code);
    const unsigned char sperre = code == 'A' ? Stand.NullSperreA : Stand.NullSperreB;
    w.nullknopf = unter_50 && sperre == 0 && w.still && !w.null;
    melden(teil(code, Nullknopf));
}

void Waagen::Fehler_melden(char waage, const QString& text)
{
    Waagenanzeige& w = anz(waage);
    w.fehler = text;
    w.fehler_zeigen = true;
    melden(teil(waage, Fehler));
}

// ---------------------------------------------------------------- live link

QString Waagen::Oeffnungsfehler(const std::string& grund) const
{
    if (grund.empty())
        return {};
    // Two lines, so the text stays under scale A's panel.
    return QStringLiteral("Schnittstelle %1:\n%2")
        .arg(QString::fromLocal8Bit(schnittstelle_.c_str()), QString::fromUtf8(grund.c_str()));
}

void Waagen::Live_Abfrage()
{
    const Im_Takt takt(k_.im_takt);
    // The last digit of the seconds: one send cycle a second.
    const int sekunde = k_.uhr->jetzt().time().second() % 10;
    for (const Verbindungsereignis& e : Verbindung.Takt(sekunde)) {
        switch (e.art) {
        case Verbindungsereignis::Geoeffnet:
            anzeige_a_.fehler = QStringLiteral("Schnittstelle geöffnet");
            melden(Fehler);
            break;
        case Verbindungsereignis::Nicht_geoeffnet:
            Fehler_melden('A', e.text.empty() ? QStringLiteral("Schnittstelle %1:\nkann nicht geöffnet werden")
                                                    .arg(QString::fromLocal8Bit(schnittstelle_.c_str()))
                                              : Oeffnungsfehler(e.text));
            break;
        case Verbindungsereignis::Eingestellt:
            anzeige_a_.fehler = QStringLiteral("Schnittstelle initialisiert");
            melden(Fehler);
            break;
        case Verbindungsereignis::Anlauf_fertig:
            anzeige_a_.fehler_zeigen = false;
            melden(Fehler);
            break;
        case Verbindungsereignis::Leitung_da:
        case Verbindungsereignis::Leitung_weg:
            // The journal follows the line check: a port that stays open while
            // no valid frame comes is lost as well.
            if (a_.leitung)
                a_.leitung(e.art == Verbindungsereignis::Leitung_da);
            break;
        case Verbindungsereignis::Verloren:
            // Both error labels report a line without valid frames, and only then.
            Fehler_melden('A', e.text.empty() ? QStringLiteral("Kommunikationsfehler") : Oeffnungsfehler(e.text));
            Fehler_melden('B', QStringLiteral("Kommunikationsfehler"));
            Gewichte_ungueltig();
            break;
        case Verbindungsereignis::Lebt:
            // A weight error stays on the label as long as the display shows it,
            // and the reason of a port that did not open as long as it is closed.
            if (anzeige_a_.fehler_zeigen && anzeige_a_.gewicht != kGewichtsfehlerA && e.text.empty()) {
                anzeige_a_.fehler_zeigen = false;
                melden(Fehler);
            }
            if (anzeige_b_.fehler_zeigen && anzeige_b_.gewicht != kGewichtsfehlerB) {
                anzeige_b_.fehler_zeigen = false;
                melden(teil('B', Fehler));
            }
            break;
        case Verbindungsereignis::Sendezyklus:
            emit Sendetakt();
            // The store command names no scale: a live weighing is only taken on A.
            if (Stand.AktiveWaage == 'A' || Stand.AktiveWaage == 'B') {
                frei_ = Stand.AktiveWaage == 'A' && !anzeige_a_.fehler_zeigen;
                melden(Freigabe);
            }
            break;
        case Verbindungsereignis::Senden:
            diagnose_.send = aus_cp1252(e.text);
            melden(Diagnose);
            break;
        case Verbindungsereignis::Sendefehler:
            Fehler_melden('A', QStringLiteral("Schnittstellenfehler"));
            break;
        case Verbindungsereignis::Gelesen:
            // The store command names no scale, so "wiegen" is locked with B active: say so.
            nur_waage_a_ = Stand.AktiveWaage == 'B' && a_.wiegen_angeboten && a_.wiegen_angeboten();
            diagnose_.status = QString::number(e.text.size()) + QStringLiteral(" ") + aus_cp1252(e.text);
            melden(Freigabe | Diagnose);
            break;
        case Verbindungsereignis::Antwort:
            k_.geschuetzt([&] { Antwort_verarbeiten(e.text); });
            break;
        case Verbindungsereignis::BCC_Fehler:
            Fehler_melden('A', QStringLiteral("BCC-Fehler"));
            break;
        }
    }
}

void Waagen::Antwort_verarbeiten(const std::string& nutzlast)
{
    diagnose_.empf = aus_cp1252(nutzlast);
    emit Antwort_erhalten(nutzlast);
    const std::string code = nutzlast.substr(0, 2);
    const std::string daten = nutzlast.size() > 2 ? nutzlast.substr(2) : std::string();
    if (code == "AS") {
        melden(Diagnose);
        if (a_.gespeichert)
            a_.gespeichert(daten);
        return;
    }
    // A tick may bring hundreds of replies: each goes out in one report.
    const Sammeln sammeln(*this);
    melden(Diagnose);
    if (code == "AB") {
        if (!Gewichtsfeld_gueltig(daten, true)) {
            anzeige_a_.gewicht = kGewichtsfehlerA;
            melden(Gewicht);
            return;
        }
        const double wert = Gewicht_auswerten(daten);
        anzeige_a_.gewicht = aus_cp1252(Gewicht_Text(wert, Stand.Einheit, Stand.Nachkommastellen));
        const Waagenstatus status = Status_auswerten(daten[7]);
        anzeige_a_.null = status.null;
        anzeige_a_.still = status.still;
        melden(Gewicht | Marken);
        Stillstandskopie('A');
        Nullknopf_Regel('A', std::fabs(wert) < 50);
    } else if (code == "AF") {
        anzeige_a_.gewicht = kGewichtsfehlerA;
        melden(Gewicht);
        Fehler_melden('A', QStringLiteral("Gewichts-Fehler"));
    } else if (code == "BB") {
        anzeige_b_.gewicht = Gewichtsfeld_gueltig(daten, false)
                                 ? aus_cp1252(Gewicht_Text(Gewicht_auswerten(daten), Stand.Einheit, Stand.Nachkommastellen))
                                 : kGewichtsfehlerB;
        melden(teil('B', Gewicht));
    } else if (code == "BF") {
        anzeige_b_.gewicht = kGewichtsfehlerB;
        melden(teil('B', Gewicht));
        Fehler_melden('B', QStringLiteral("Gewichts-Fehler"));
    } else if (code == "CC") {
        Fehler_melden('A', QStringLiteral("Übertragungsfehler (BCC)"));
    } else if (code == "AU") {
        if (a_.abgelehnt)
            a_.abgelehnt();
    }
}

void Waagen::Gewichte_ungueltig()
{
    // The placeholder of window creation; no mark may vouch for an old weight.
    for (Waagenanzeige* w : {&anzeige_a_, &anzeige_b_}) {
        w->gewicht = QStringLiteral("  ????? kg");
        w->null = w->still = false;
    }
    melden(teil('A', Gewicht | Marken) | teil('B', Gewicht | Marken));
}

void Waagen::Fehler_quittieren()
{
    anzeige_a_.fehler_zeigen = false;
    melden(Fehler);
}
