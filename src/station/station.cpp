#include "station/station.h"

#include "base/data_paths.h"
#include "base/random.h"
#include "base/text_lines.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "scale/weight_text.h"
#include "station/Ereignisbuch.h"
#include "station/station_text.h"
#include "station/tor.h"
#include "station/tore.h"
#include "journal/journal.h"

#include <cmath>
#include <utility>

namespace {

const QString kGewichtsfehlerA = QStringLiteral("  ???? kg");
const QString kGewichtsfehlerB = QStringLiteral("  ??.?? t");

// Marks the running tick for as long as it lives: no box opened from there
// may hold up the next one.
class Takt {
public:
    explicit Takt(bool& im_takt) : im_takt_(im_takt), vorher_(im_takt) { im_takt = true; }
    ~Takt() { im_takt_ = vorher_; }
    Takt(const Takt&) = delete;
    Takt& operator=(const Takt&) = delete;

private:
    bool& im_takt_;
    bool vorher_;
};

} // namespace

class Station::Sammeln {
public:
    explicit Sammeln(Station& s) : s_(s) { ++s_.sammeln_; }
    ~Sammeln()
    {
        if (--s_.sammeln_ == 0 && s_.gesammelt_ != 0)
            emit s_.geaendert(std::exchange(s_.gesammelt_, 0u));
    }
    Sammeln(const Sammeln&) = delete;
    Sammeln& operator=(const Sammeln&) = delete;

private:
    Station& s_;
};

void Station::melden(unsigned teile)
{
    if (sammeln_ > 0)
        gesammelt_ |= teile;
    else
        emit geaendert(teile);
}

Station::Station(Stationsumgebung umgebung)
    : Verbindung(umgebung.leitung, umgebung.schnittstelle), u_(std::move(umgebung)),
      ohne_warten_(std::make_unique<DialogsOhneWarten>(*u_.dialogs))
{
}

Station::~Station() = default;

Dialogs& Station::dialogs() const
{
    return im_takt_ ? *ohne_warten_ : *u_.dialogs;
}

void Station::geschuetzt(const std::function<void()>& handler) const
{
    fehlergrenze(dialogs(), handler);
}

void Station::Feld_setzen(Feld f, const QString& text)
{
    felder_[f] = text;
}

std::string Station::feldtext(Feld f) const
{
    // As it may go into a line file: Windows-1252, no control characters.
    return ohne_Steuerzeichen(nach_cp1252(felder_[f]));
}

void Station::Istgewicht_setzen(const QString& text)
{
    istgewicht_ = text;
    melden(Istgewicht_Teil);
}

void Station::FormCreate()
{
    Anmeldung.zuruecksetzen();
    Nachkommastellen = 0;
    Einheit = "kg";
    AktiveWaage = ' ';
    Simulation = u_.schnittstelle.empty(); // a terminal device means live operation
    SimGewichtA = SimGewichtB = 0;
    NullSperreA = NullSperreB = 0;
    Verbindung.Startzaehler = Verbindung.Ruhezaehler = Verbindung.Ohne_Antwort = 0;
    Verbindung.Sendefach.clear();
    Verbindung.LetzteSekunde = -1;
    Verbindung.Empfang = Rahmenleser();
    Einstellungen_laden();
}

void Station::Einstellungen_laden()
{
    const Einstellungslesung l = Einstellungen_lesen(u_.basis);
    Einstellungen = l.werte;
    if (!l.fehler.isEmpty())
        dialogs().fehler(l.fehler.join(QLatin1Char('\n'))
                         + QStringLiteral("\nBis zur Korrektur gilt die Voreinstellung."));
    Tor_anlegen();
}

// ---------------------------------------------------------------- scales

void Station::Waage_A_aktiv()
{
    AktiveWaage = 'A';
    melden(Aktive_Waage);
}

void Station::Waage_B_aktiv()
{
    AktiveWaage = 'B';
    melden(Aktive_Waage);
}

void Station::Nullstellen(char code)
{
    if (Simulation)
        (code == 'A' ? SimGewichtA : SimGewichtB) = 0;
    else
        Verbindung.Kommando = std::string(1, code) + "0"; // replaces any pending command
    anz(code).nullknopf = false;
    melden(teil(code, NullknopfA));
    (code == 'A' ? NullSperreA : NullSperreB) = 20;
    ereignis(ereignis::Nullstellung, std::string("Waage ") + code);
}

void Station::Button_Null_AClick()
{
    Nullstellen('A');
}

void Station::Button_Null_BClick()
{
    Nullstellen('B');
}

void Station::Simziel_setzen(double spanne)
{
    if (Simulation)
        SimZiel = u_.zufall->ziehen() * spanne;
}

void Station::Timer1Timer()
{
    if (NullSperreA > 0)
        --NullSperreA;
    if (NullSperreB > 0)
        --NullSperreB;
    if (Simulation) {
        Simulationsschritt_Waage('A');
        Simulationsschritt_Waage('B');
    } else {
        Live_Abfrage();
    }
    Tor_takt();
}

void Station::Simulationsschritt_Waage(char code)
{
    const Sammeln sammeln(*this);
    Waagenanzeige& w = anz(code);
    double& sim = code == 'A' ? SimGewichtA : SimGewichtB;
    const double r1 = u_.zufall->ziehen();
    const double r2 = u_.zufall->ziehen();
    const Simulationsanzeige a = Simulationsschritt(sim, AktiveWaage == code, SimZiel, r1, r2);
    w.fehler = QStringLiteral("Simulation");
    QString neu = aus_cp1252(Gewicht_Text(static_cast<double>(a.gewicht), Einheit, Nachkommastellen));
    w.still = neu == w.gewicht;
    w.gewicht = std::move(neu);
    w.null = a.null;
    melden(teil(code, FehlerA) | teil(code, GewichtA) | teil(code, MarkenA));
    Stillstandskopie(code);
    Nullknopf_Regel(code, sim < 50);
}

void Station::Stillstandskopie(char code)
{
    const Waagenanzeige& w = anz(code);
    if (w.still && !Vorgang.Druckfrage && AktiveWaage == code)
        Istgewicht_setzen(w.gewicht);
}

void Station::Nullknopf_Regel(char code, bool unter_50)
{
    Waagenanzeige& w = anz(code);
    const unsigned char sperre = code == 'A' ? NullSperreA : NullSperreB;
    w.nullknopf = unter_50 && sperre == 0 && w.still && !w.null;
    melden(teil(code, NullknopfA));
}

void Station::Fehler_melden(char waage, const QString& text)
{
    Waagenanzeige& w = anz(waage);
    w.fehler = text;
    w.fehler_zeigen = true;
    melden(teil(waage, FehlerA));
}

// ---------------------------------------------------------------- live link

QString Station::Oeffnungsfehler(const std::string& grund) const
{
    if (grund.empty())
        return {};
    // Two lines, so the text stays under scale A's panel.
    return QStringLiteral("Schnittstelle %1:\n%2")
        .arg(QString::fromLocal8Bit(u_.schnittstelle.c_str()), QString::fromUtf8(grund.c_str()));
}

void Station::Live_Abfrage()
{
    const Takt takt(im_takt_);
    // The last digit of the seconds: one send cycle a second.
    const int sekunde = u_.uhr->jetzt().time().second() % 10;
    for (const Verbindungsereignis& e : Verbindung.Takt(sekunde)) {
        switch (e.art) {
        case Verbindungsereignis::Geoeffnet:
            anzeige_a_.fehler = QStringLiteral("Schnittstelle geöffnet");
            melden(FehlerA);
            break;
        case Verbindungsereignis::Nicht_geoeffnet:
            Fehler_melden('A', e.text.empty() ? QStringLiteral("Schnittstelle %1:\nkann nicht geöffnet werden")
                                                    .arg(QString::fromLocal8Bit(u_.schnittstelle.c_str()))
                                              : Oeffnungsfehler(e.text));
            break;
        case Verbindungsereignis::Eingestellt:
            anzeige_a_.fehler = QStringLiteral("Schnittstelle initialisiert");
            melden(FehlerA);
            break;
        case Verbindungsereignis::Anlauf_fertig:
            anzeige_a_.fehler_zeigen = false;
            melden(FehlerA);
            break;
        case Verbindungsereignis::Leitung_da:
        case Verbindungsereignis::Leitung_weg:
            // The journal follows the line check: a port that stays open while
            // no valid frame comes is lost as well.
            if (buch_)
                buch_->leitung(e.art == Verbindungsereignis::Leitung_da);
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
                melden(FehlerA);
            }
            if (anzeige_b_.fehler_zeigen && anzeige_b_.gewicht != kGewichtsfehlerB) {
                anzeige_b_.fehler_zeigen = false;
                melden(FehlerB);
            }
            break;
        case Verbindungsereignis::Sendezyklus:
            emit Sendetakt();
            // The store command names no scale: a live weighing is only taken on A.
            if (AktiveWaage == 'A' || AktiveWaage == 'B') {
                wiegen_frei_ = AktiveWaage == 'A' && !anzeige_a_.fehler_zeigen;
                melden(Wiegen_frei);
            }
            break;
        case Verbindungsereignis::Senden:
            send_ = aus_cp1252(e.text);
            melden(Send);
            break;
        case Verbindungsereignis::Sendefehler:
            Fehler_melden('A', QStringLiteral("Schnittstellenfehler"));
            break;
        case Verbindungsereignis::Gelesen:
            // The store command names no scale, so "wiegen" is locked with B active: say so.
            nur_waage_a_ = AktiveWaage == 'B' && Vorgang.Wiegen_angeboten;
            status_ = QString::number(e.text.size()) + QStringLiteral(" ") + aus_cp1252(e.text);
            melden(Nur_Waage_A | Status);
            break;
        case Verbindungsereignis::Antwort:
            geschuetzt([&] { Antwort_verarbeiten(e.text); });
            break;
        case Verbindungsereignis::BCC_Fehler:
            Fehler_melden('A', QStringLiteral("BCC-Fehler"));
            break;
        }
    }
}

void Station::Antwort_verarbeiten(const std::string& nutzlast)
{
    empf_ = aus_cp1252(nutzlast);
    const std::string code = nutzlast.substr(0, 2);
    const std::string daten = nutzlast.size() > 2 ? nutzlast.substr(2) : std::string();
    if (code == "AS") {
        melden(Empf);
        Speicherantwort(daten);
        return;
    }
    // A tick may bring hundreds of replies: each goes out in one report.
    const Sammeln sammeln(*this);
    melden(Empf);
    if (code == "AB") {
        if (!Gewichtsfeld_gueltig(daten, true)) {
            anzeige_a_.gewicht = kGewichtsfehlerA;
            melden(GewichtA);
            return;
        }
        const double wert = Gewicht_auswerten(daten);
        anzeige_a_.gewicht = aus_cp1252(Gewicht_Text(wert, Einheit, Nachkommastellen));
        const Waagenstatus status = Status_auswerten(daten[7]);
        anzeige_a_.null = status.null;
        anzeige_a_.still = status.still;
        melden(GewichtA | MarkenA);
        Stillstandskopie('A');
        Nullknopf_Regel('A', std::fabs(wert) < 50);
    } else if (code == "AF") {
        anzeige_a_.gewicht = kGewichtsfehlerA;
        melden(GewichtA);
        Fehler_melden('A', QStringLiteral("Gewichts-Fehler"));
    } else if (code == "BB") {
        anzeige_b_.gewicht = Gewichtsfeld_gueltig(daten, false)
                                 ? aus_cp1252(Gewicht_Text(Gewicht_auswerten(daten), Einheit, Nachkommastellen))
                                 : kGewichtsfehlerB;
        melden(GewichtB);
    } else if (code == "BF") {
        anzeige_b_.gewicht = kGewichtsfehlerB;
        melden(GewichtB);
        Fehler_melden('B', QStringLiteral("Gewichts-Fehler"));
    } else if (code == "CC") {
        Fehler_melden('A', QStringLiteral("Übertragungsfehler (BCC)"));
    } else if (code == "AU") {
        // Not stored: the exit stays shut.
        if (tor_)
            tor_->Waegung_abgebrochen();
        Vorgang.Auftrag.reset();
        Vorgang.Wiegen_angeboten = true;
        melden(Vorgang_Teil);
    }
}

void Station::Speicherantwort(const std::string& daten)
{
    const Waegevorgang::Zuordnung z = Vorgang.Speicherantwort_zuordnen(feldtext(Kennzeichen));
    if (!z.passt) {
        const QString nummer = aus_cp1252(daten.size() > 10 ? daten.substr(10) : std::string()).trimmed();
        dialogs().hinweis(
            QStringLiteral("Die Waage meldet eine gespeicherte Wägung, die zu keinem offenen Wiegeauftrag passt "
                           "(Kennzeichen \"%1\", Gewicht %2, Nr. %3).\nEs wurde nichts gespeichert.")
                .arg(z.kennzeichen.empty() ? QStringLiteral("-") : aus_cp1252(z.kennzeichen),
                     aus_cp1252(daten.substr(0, 10)).trimmed(), nummer.isEmpty() ? QStringLiteral("-") : nummer));
        return;
    }
    Vorgang.Waegestempel = z.stempel;
    if (z.tara)
        Tara_festhalten(daten);
    else
        Waegung_speichern(daten);
}

void Station::Auftrag_verwerfen()
{
    Vorgang.Auftrag.reset();
    // A store command that has not gone out yet goes with it.
    Verbindung.Speicherkommando_verwerfen();
}

void Station::Gewichte_ungueltig()
{
    // The placeholder of window creation; no mark may vouch for an old weight.
    for (Waagenanzeige* w : {&anzeige_a_, &anzeige_b_}) {
        w->gewicht = QStringLiteral("  ????? kg");
        w->null = w->still = false;
    }
    melden(GewichtA | GewichtB | MarkenA | MarkenB);
}

void Station::Button_NeuStartClick()
{
    anzeige_a_.fehler_zeigen = false;
    melden(FehlerA);
}

// ---------------------------------------------------------------- weighing

void Station::Grundstellung()
{
    if (tor_)
        tor_->Waegung_abgebrochen();
    fremd_.reset();
    wartet_ = 0;
    Auftrag_verwerfen();
    einmal_tara_.reset();
    Simziel_setzen(9);
    Vorgang.Grundstellung(darf(Berechtigung::Erstwaegung), darf(Berechtigung::Zweitwaegung));
    melden(Vorgang_Teil);
}

void Station::Erstwaegung_waehlen()
{
    Simziel_setzen(45000);
    Vorgang.Erstwaegung_waehlen();
    melden(Vorgang_Teil);
}

void Station::Zweitwaegung_waehlen()
{
    Simziel_setzen(48000);
    Vorgang.Zweitwaegung_waehlen();
    melden(Vorgang_Teil);
}

void Station::Kennzeichen_neu()
{
    fremd_.reset();
    einmal_tara_.reset();
    Vorgang.Kennzeichen_neu();
    melden(Vorgang_Teil);
}

bool Station::Kennzeichen_speicherbar()
{
    // "?" in place of such a character would make it another vehicle's plate.
    const QString m = nicht_speicherbar(felder_[Kennzeichen], QStringLiteral("im Kennzeichen"));
    if (m.isEmpty())
        return true;
    dialogs().hinweis(m);
    return false;
}

std::optional<Registerwerte> Station::Kennzeichen_pruefen(const std::string& kennzeichen)
{
    if (fremd_ && fremd_->kennzeichen == kennzeichen)
        return Registerwerte{fremd_->halter, fremd_->kunde, fremd_->material, fremd_->zusatz};
    const auto werte = Register_nachschlagen(u_.basis, kennzeichen);
    if (!werte)
        dialogs().bestaetigung(QStringLiteral("Datei \"Daten\\Kennzeichen.txt\" nicht vorhanden!"));
    return werte;
}

std::optional<std::string> Station::Erstwaegung_zeigen(const std::string& kennzeichen)
{
    Vorgang.Wiegen_angeboten = true;
    melden(Vorgang_Teil);
    const auto erste = fremd_ && fremd_->kennzeichen == kennzeichen ? std::optional(fremd_->erst_zeile)
                                                                    : Erstwaegung_in_Hofliste(u_.basis, kennzeichen);
    // A first-weighing line of another vehicle must not stay behind for this one.
    Vorgang.Erstwaegung_Zeile = erste ? *erste : std::string();
    melden(Vorgang_Teil);
    return erste;
}

bool Station::Waegung_zulaessig()
{
    const std::string kennzeichen = Trim_beide(feldtext(Kennzeichen));
    QString grund;
    switch (Waegemodus_pruefen(u_.basis, Vorgang.Erstwaegung_aktiv(), kennzeichen)) {
    case Waegehindernis::keins:
        break;
    case Waegehindernis::Kennzeichen_zu_kurz:
        grund = QStringLiteral("Das Kennzeichen muss mindestens %1 Zeichen haben "
                               "(Leerzeichen am Anfang und am Ende zählen nicht).")
                    .arg(kMinKennzeichen);
        break;
    case Waegehindernis::nicht_in_Hofliste:
        if (fremd_ && fremd_->kennzeichen == kennzeichen && !Vorgang.Erstwaegung_aktiv())
            break; // another station's visit, chosen from the list
        grund = QStringLiteral("Das Fahrzeug \"%1\" steht nicht in der Hofliste.").arg(aus_cp1252(kennzeichen));
        break;
    }
    const std::pair<Feld, const char*> felder[] = {{Kennzeichen, "im Kennzeichen"},
                                                   {Halter, "bei Spedition/Halter"},
                                                   {Kunde, "beim Kunden"},
                                                   {Material, "beim Material"},
                                                   {Zusatz, "im Zusatz"}};
    for (const auto& [feld, wo] : felder)
        if (grund.isEmpty()) {
            grund = nicht_speicherbar(felder_[feld], QString::fromUtf8(wo));
            if (!grund.isEmpty()) {
                dialogs().hinweis(grund);
                return false;
            }
        }
    if (grund.isEmpty() && !Scheinname_passt(kennzeichen))
        grund = QStringLiteral("Das Kennzeichen ist zu lang für den Namen des Wiegescheins.");
    if (grund.isEmpty())
        return true;
    dialogs().hinweis(grund + QStringLiteral("\nEs wurde nichts gewogen und nichts gespeichert."));
    return false;
}

void Station::Waegung_vorbereiten()
{
    const QDateTime jetzt = u_.uhr->jetzt();
    Vorgang.Waegestempel = Waegestempel_bilden(jetzt.date().day(), jetzt.date().month(), jetzt.date().year(),
                                               jetzt.time().hour(), jetzt.time().minute());
    // Both questions come before anything is recorded: the recording is one
    // step and, in live operation, runs later inside the poll.
    const auto register_datei = datei(pfad::Kennzeichen);
    if (!datei_existiert(register_datei)
        && dialogs().frage(QStringLiteral("Datei \"Daten\\Kennzeichen.txt\" nicht vorhanden! Neue Datei anlagen?")))
        zeilen_schreiben(register_datei, {});
    const auto hofliste = datei(pfad::Hofliste);
    if (Vorgang.Erstwaegung_aktiv() && !datei_existiert(hofliste)
        && dialogs().frage(QStringLiteral("Datei \"Daten\\Hofliste.txt\" nicht vorhanden! Neue Datei anlagen?")))
        zeilen_schreiben(hofliste, {});
    // A vehicle with a valid stored tare may finish its visit in this one pass.
    einmal_tara_.reset();
    if (Vorgang.Erstwaegung_aktiv()) {
        const std::string kennzeichen = Trim_beide(feldtext(Kennzeichen));
        if (auto tara = Gueltige_Tara(Tararegister_lesen(u_.basis), kennzeichen, heute(),
                                      Einstellungen.tara_gueltig_tage);
            tara
            && dialogs().frage(
                QStringLiteral("Für \"%1\" ist eine Tara gespeichert: %2 kg vom %3 (gültig bis %4).\n"
                               "In einem Durchgang wiegen? Die gespeicherte Tara wird die andere Wägung, "
                               "das Fahrzeug kommt nicht in die Hofliste.")
                    .arg(aus_cp1252(kennzeichen))
                    .arg(static_cast<long long>(std::llround(tara->waegung.gewicht_kg)))
                    .arg(aus_cp1252(tara->waegung.datum + " " + tara->waegung.zeit),
                         aus_cp1252(Tag_Text(Tara_gueltig_bis(*tara, Einstellungen.tara_gueltig_tage))))))
            einmal_tara_ = std::move(tara);
    }
    Vorgang.Wiegen_angeboten = false;
    melden(Vorgang_Teil);
    if (tor_)
        tor_->Waegung_begonnen();
}

void Station::Waegung_ausloesen(const std::string& kennzeichen)
{
    if (Simulation) {
        Waegung_speichern(nach_cp1252(istgewicht_));
    } else {
        Verbindung.Kommando = "ABS" + Vorgang.Waegestempel;
        Vorgang.Auftrag_erteilen(kennzeichen, Vorgang.Waegestempel);
    }
}

void Station::Wiegen_wieder_anbieten()
{
    if (tor_)
        tor_->Waegung_abgebrochen();
    einmal_tara_.reset();
    Vorgang.Wiegen_wieder_anbieten();
    melden(Vorgang_Teil);
    emit wieder_angeboten();
}

void Station::Waegung_speichern(const std::string& daten)
{
    if (!datei_existiert(datei(pfad::Hofliste))) {
        Wiegen_wieder_anbieten();
        return;
    }
    // In live operation the screen may have changed since "wiegen".
    if (!Waegung_zulaessig()) {
        Wiegen_wieder_anbieten();
        return;
    }
    // A vehicle not fully on the platform gives a wrong weight.
    if (Tor_gesperrt()) {
        dialogs().hinweis(QStringLiteral("Wägung nicht gespeichert: %1\nBitte erneut wiegen.")
                              .arg(QString::fromUtf8(tor_->freigabe().grund.c_str())));
        Wiegen_wieder_anbieten();
        return;
    }
    if (const auto mangel = Waegedaten_pruefen(daten, !Simulation); mangel != Waegedatenfehler::keiner) {
        dialogs().hinweis(QStringLiteral("Wägung nicht gespeichert: %1\nBitte erneut wiegen.")
                              .arg(Waegedaten_Mangeltext(mangel, daten)));
        Wiegen_wieder_anbieten();
        return;
    }
    if (Abschluss_klaeren(daten))
        return;
    Waegung_schreiben(daten, {});
}

void Station::Waegung_schreiben(const std::string& daten, const Abschlussangaben& abschluss)
{
    Waegeeingabe e;
    e.erstwaegung = Vorgang.Erstwaegung_aktiv();
    e.kennzeichen = feldtext(Kennzeichen);
    e.details = {feldtext(Halter), feldtext(Kunde), feldtext(Material), feldtext(Zusatz)};
    e.stempel = Vorgang.Waegestempel;
    e.daten = daten;
    e.waage = AktiveWaage;
    e.erstwaegung_zeile = Vorgang.Erstwaegung_Zeile;
    e.live = !Simulation;
    e.bediener = Anmeldung.Journalname();
    e.fremd_station = abschluss.fremd_station;
    e.fremd_schein = abschluss.fremd_schein;
    e.schein = abschluss.schein;
    const bool einmal = e.erstwaegung && einmal_tara_;
    Waegeergebnis r;
    try {
        r = einmal ? Einmalwaegung_festhalten(u_.basis, e, *einmal_tara_) : Waegung_festhalten(u_.basis, e);
    } catch (const std::exception& ex) {
        dialogs().fehler(QString::fromUtf8(ex.what()) + QStringLiteral("\nDie Wägung wurde nicht gespeichert."));
        Wiegen_wieder_anbieten();
        return;
    }

    // Stored: now the screen shows it and offers the print.
    Vorgang.Gespeichert(r);
    einmal_tara_.reset();
    // A one-pass visit is complete: the screen and the journal treat it as a second weighing.
    emit gespeichert(e.erstwaegung && !einmal);
    melden(Vorgang_Teil);
    std::string text = Wiegung_text(r.schein, e.kennzeichen, AktiveWaage, r.zeile, daten, !Simulation);
    if (einmal)
        Vor_Betriebsart_einfuegen(text, ", gespeicherte Tara \"" + Trim_beide(r.erstwaegung) + "\"");
    if (!e.fremd_station.empty())
        Vor_Betriebsart_einfuegen(text, Fremdabschluss_text(e.fremd_station, e.fremd_schein));
    // Journalled, the weighing is complete; else the next start journals it.
    if (ereignis(e.erstwaegung && !einmal ? ereignis::Erstwiegung : ereignis::Zweitwiegung, text)) {
        try {
            Waegung_abschliessen(u_.basis);
        } catch (const std::exception&) {
            // Left behind, it is found complete at the next start and removed then.
        }
    }
    if (tor_)
        tor_->Waegung_gespeichert(r.schein, AktiveWaage);
    Istgewicht_setzen(aus_cp1252(daten.substr(0, 10)));
    if (!e.fremd_station.empty()) {
        fremd_.reset();
        if (tore_)
            tore_->abfragen();
    }
    if (!einmal)
        emit Hofliste_geaendert();
}

// ---------------------------------------------------------------- stored tares

Tag Station::heute() const
{
    const QDate d = u_.uhr->jetzt().date();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

bool Station::Tara_angeboten() const
{
    return Vorgang.Wiegen_angeboten && Vorgang.Erstwaegung_aktiv() && darf(Berechtigung::Erstwaegung);
}

void Station::Tara_ausloesen(const std::string& kennzeichen)
{
    if (!Tara_angeboten() || !wiegen_frei() || !Waegung_zulaessig())
        return;
    const QDateTime jetzt = u_.uhr->jetzt();
    Vorgang.Waegestempel = Waegestempel_bilden(jetzt.date().day(), jetzt.date().month(), jetzt.date().year(),
                                               jetzt.time().hour(), jetzt.time().minute());
    Vorgang.Wiegen_angeboten = false;
    melden(Vorgang_Teil);
    if (tor_)
        tor_->Waegung_begonnen();
    if (Simulation) {
        Tara_festhalten(nach_cp1252(istgewicht_));
    } else {
        Verbindung.Kommando = "ABS" + Vorgang.Waegestempel;
        Vorgang.Auftrag_erteilen(kennzeichen, Vorgang.Waegestempel, true);
    }
}

void Station::Tara_festhalten(const std::string& daten)
{
    const std::string kennzeichen = Trim_beide(feldtext(Kennzeichen));
    if (!darf(Berechtigung::Erstwaegung) || !Waegung_zulaessig()) {
        Wiegen_wieder_anbieten();
        return;
    }
    if (const auto mangel = Waegedaten_pruefen(daten, !Simulation); mangel != Waegedatenfehler::keiner) {
        dialogs().hinweis(QStringLiteral("Tara nicht gespeichert: %1\nBitte erneut wiegen.")
                              .arg(Waegedaten_Mangeltext(mangel, daten)));
        Wiegen_wieder_anbieten();
        return;
    }
    if (Tor_gesperrt()) {
        dialogs().hinweis(QStringLiteral("Tara nicht gespeichert: %1\nBitte erneut wiegen.")
                              .arg(QString::fromUtf8(tor_->freigabe().grund.c_str())));
        Wiegen_wieder_anbieten();
        return;
    }
    const std::string zeile = Waegezeile(Vorgang.Waegestempel, daten, AktiveWaage);
    try {
        Tararegister_schreiben(u_.basis, Tara_eintragen(Tararegister_lesen(u_.basis), kennzeichen, zeile,
                                                        Anmeldung.Bediener));
    } catch (const std::exception& ex) {
        dialogs().fehler(QString::fromUtf8(ex.what()) + QStringLiteral("\nDie Tara wurde nicht gespeichert."));
        Wiegen_wieder_anbieten();
        return;
    }
    ereignis(ereignis::Tara_gespeichert, kennzeichen + ": " + Trim_beide(zeile));
    if (tor_)
        tor_->Waegung_gespeichert({}, AktiveWaage); // no ticket: no picture
    const auto w = Waegezeile_lesen(zeile);
    dialogs().hinweis(QStringLiteral("Tara für \"%1\" gespeichert: %2 kg, gewogen am %3 auf Waage \"%4\"%5.\n"
                                     "Gültig bis %6.")
                          .arg(aus_cp1252(kennzeichen))
                          .arg(w ? std::llround(w->gewicht_kg) : 0)
                          .arg(w ? aus_cp1252(w->datum + " " + w->zeit) : QString(), QString(QChar::fromLatin1(AktiveWaage)),
                               w && !w->nummer.empty() ? QStringLiteral(", Nr. %1").arg(aus_cp1252(w->nummer)) : QString(),
                               aus_cp1252(Tag_Text(Tag_plus(heute(), Einstellungen.tara_gueltig_tage - 1)))));
    Istgewicht_setzen(aus_cp1252(daten.substr(0, 10)));
    emit Tara_geaendert(true);
}

std::vector<Tara> Station::Taraliste() const
{
    return ::Taraliste(Tararegister_lesen(u_.basis));
}

bool Station::Tara_loeschen(const std::string& kennzeichen)
{
    if (!darf(Berechtigung::Erstwaegung))
        return false;
    const Zeilen alt = Tararegister_lesen(u_.basis);
    const Zeilen neu = Tara_entfernen(alt, kennzeichen);
    if (neu.size() == alt.size())
        return false;
    Tararegister_schreiben(u_.basis, neu);
    ereignis(ereignis::Tara_geloescht, kennzeichen);
    emit Tara_geaendert(false);
    return true;
}

void Station::Druckfrage_stellen(bool wiederholen)
{
    Vorgang.Druck_wiederholen = wiederholen;
    melden(Vorgang_Teil);
}

// ---------------------------------------------------------------- login

void Station::anmelden(const std::string& name, const std::string& rechte)
{
    Anmeldung.anmelden(name, rechte);
    emit Anmeldung_geaendert();
    ereignis(ereignis::Anmeldung);
}

void Station::Button_abmeldenClick()
{
    ereignis(ereignis::Abmeldung);
    Anmeldung.abmelden();
    emit Anmeldung_geaendert();
}

// ---------------------------------------------------------------- journal

void Station::Journal_oeffnen()
{
    buch_ = std::make_unique<Ereignisbuch>(
        u_.basis, u_.station, *u_.uhr, [this]() -> Dialogs& { return dialogs(); },
        [this] { return Anmeldung.Journalname(); });
}

bool Station::ereignis(const char* art, const std::string& text) const
{
    return buch_ && buch_->melden(art, text);
}

Stornoauftrag Station::stornoauftrag(const std::string& schein, const std::string& grund,
                                     const std::optional<Registerwerte>& ersatz) const
{
    if (!darf(Berechtigung::Bediener_anlegen))
        throw Stornofehler("Stornieren darf nur, wer Bediener anlegen darf.");
    Stornoauftrag a;
    a.schein = schein;
    a.zeit = u_.uhr->jetzt().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    a.bediener = Anmeldung.Bediener;
    a.grund = grund;
    a.ersatz = ersatz;
    return a;
}

Stornoergebnis Station::Storno_pruefen(const std::string& schein, const std::string& grund,
                                       const std::optional<Registerwerte>& ersatz)
{
    return ::Storno_pruefen(u_.basis, stornoauftrag(schein, grund, ersatz));
}

Stornoergebnis Station::Schein_stornieren(const std::string& schein, const std::string& grund,
                                          const std::optional<Registerwerte>& ersatz)
{
    const Stornoergebnis e = ::Schein_stornieren(u_.basis, stornoauftrag(schein, grund, ersatz));
    ereignis(ereignis::Storno, Stornoereignis_text(e.storno.schein, e.storno.ersatz, e.storno.zeit, e.storno.grund));
    if (e.hofliste)
        emit Hofliste_geaendert();
    return e;
}

void Station::Storno_aufraeumen()
{
    ::Storno_aufraeumen(u_.basis);
}
