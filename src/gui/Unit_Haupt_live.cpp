// The main window's live link to the weighing terminal: the serial line, the
// poll in the tick with the simulation switch off, and the replies.
#include "gui/Ereignisbuch.h"
#include "journal/journal.h"
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "gui/gui_text.h"
#include "platform/clock.h"
#include "platform/serial_line.h"
#include "scale/terminal_protocol.h"
#include "scale/weight_text.h"

#include <QRegularExpression>
#include <cmath>
#include <utility>

namespace {

// At most this much is taken from the line per tick; more than 9600 baud
// brings in 200 ms, so nothing piles up.
constexpr std::size_t kMaxLesen = 4096;
// Ticks between two attempts to open a dead or silent port again (5 s).
constexpr int kWiederverbindenTicks = 25;

const QString kGewichtsfehlerA = QStringLiteral("  ???? kg");
const QString kGewichtsfehlerB = QStringLiteral("  ??.?? t");

void melden(QLabel* label, const QString& text)
{
    beschriften(label, text);
    label->setVisible(true);
}

// The labels' colours and sizes come from their style sheets; change them there.
void stil_ersetzen(QWidget* w, const QRegularExpression& muster, const QString& neu)
{
    QString stil = w->styleSheet();
    if (stil.contains(muster))
        stil.replace(muster, neu);
    else
        stil += QStringLiteral(" ") + neu;
    w->setStyleSheet(stil);
}

// A red font becomes yellow, any other colour red.
void blinken(QLabel* label)
{
    static const QRegularExpression farbe(QStringLiteral("(^|[ ;])color:[^;]*;?"));
    const bool rot = schriftfarbe(label) == QColor("red");
    stil_ersetzen(label, farbe, QStringLiteral(" color: %1;").arg(rot ? "yellow" : "red"));
}

// "JA" blinks between 8 and 12 points (11 and 16 pixels).
void groesse_blinken(QWidget* w)
{
    static const QRegularExpression groesse(QStringLiteral("\\b\\d+px\\b"));
    w->ensurePolished();
    stil_ersetzen(w, groesse, w->font().pixelSize() == 11 ? QStringLiteral("16px") : QStringLiteral("11px"));
}

// The hidden diagnostic labels: a caption of a few KiB is laid out only
// when someone shows the label, not at every tick.
void diagnose(QLabel* label, const QString& text)
{
    label->setText(text);
    if (sichtbar(label))
        label->adjustSize();
}

} // namespace

bool TForm_Haupt::Schnittstelle_oeffnen(const std::string& geraet)
{
    Oeffnungsversuch = true;
    SerialLine* l = p_.umgebung.leitung;
    return l && !geraet.empty() && l->oeffnen(geraet);
}

bool TForm_Haupt::Schnittstelle_einstellen(int baud)
{
    SerialLine* l = p_.umgebung.leitung;
    return l && l->offen() && l->einstellen(baud);
}

bool TForm_Haupt::Schnittstelle_senden(const std::string& text)
{
    if (!Oeffnungsversuch)
        return false;
    SerialLine* l = p_.umgebung.leitung;
    // A port that is not open swallows the frame; the quiet line shows it.
    if (!l || !l->offen())
        return true;
    return l->senden(text);
}

unsigned TForm_Haupt::Schnittstelle_lesen(std::string& text)
{
    SerialLine* l = p_.umgebung.leitung;
    if (!l || !l->offen())
        return 0;
    text = l->lesen(kMaxLesen);
    return static_cast<unsigned>(text.size());
}

void TForm_Haupt::Live_Abfrage()
{
    // No box opened from here may hold up the next tick.
    Programm::Takt takt(p_);
    if (Startzaehler < 10) {
        ++Startzaehler;
        Sendefach = "AN";
        if (Startzaehler == 4) {
            if (Schnittstelle_oeffnen(p_.umgebung.schnittstelle))
                beschriften(ui.Label_ComFehlerA, QStringLiteral("Schnittstelle geöffnet"));
            else
                melden(ui.Label_ComFehlerA, Oeffnungsfehler().isEmpty()
                                                ? QStringLiteral("Schnittstelle %1:\nkann nicht geöffnet werden")
                                                      .arg(QString::fromLocal8Bit(p_.umgebung.schnittstelle.c_str()))
                                                : Oeffnungsfehler());
        }
        if (Startzaehler == 6 && Schnittstelle_einstellen(9600))
            beschriften(ui.Label_ComFehlerA, QStringLiteral("Schnittstelle initialisiert"));
        // A port that did not open keeps saying why.
        if (Startzaehler == 9 && Oeffnungsfehler().isEmpty())
            ui.Label_ComFehlerA->setVisible(false);
        return;
    }

    Wieder_verbinden();

    // Line check: both error labels report a line without valid frames, and
    // only then; bytes that form no frame do not keep it alive.
    if (Leitung_verloren()) {
        const QString grund = Oeffnungsfehler();
        melden(ui.Label_ComFehlerA, grund.isEmpty() ? QStringLiteral("Kommunikationsfehler") : grund);
        melden(ui.Label_ComFehlerB, QStringLiteral("Kommunikationsfehler"));
        Gewichte_ungueltig();
        Sendefach = "AN";
    } else {
        ++Ohne_Antwort;
        // A weight error stays on the label as long as the display shows it.
        if (sichtbar(ui.Label_ComFehlerA) && ui.Label_GewichtA->text() != kGewichtsfehlerA)
            ui.Label_ComFehlerA->setVisible(false);
        if (sichtbar(ui.Label_ComFehlerB) && ui.Label_GewichtB->text() != kGewichtsfehlerB)
            ui.Label_ComFehlerB->setVisible(false);
    }
    if (Ruhezaehler <= 30)
        ++Ruhezaehler;

    // The last digit of the seconds: one send cycle a second.
    const int sekunde = p_.umgebung.uhr->jetzt().time().second() % 10;
    if (sekunde != LetzteSekunde)
        Sendezyklus(sekunde);
    // The store command names no scale, so "wiegen" is locked with B active: say so.
    ui.Label_nurWaageA->setVisible(AktiveWaage == 'B' && sichtbar(ui.Button_wiegen));

    std::string gelesen;
    const unsigned anzahl = Schnittstelle_lesen(gelesen);
    diagnose(ui.Label_Status, QString::number(anzahl) + QStringLiteral(" ") + aus_cp1252(gelesen));
    if (anzahl > 0) {
        Ruhezaehler = 0;
        for (const Rahmenereignis& e : Empfang.lesen(gelesen)) {
            if (e.art == Rahmenereignis::Antwort) {
                Ohne_Antwort = 0;
                p_.geschuetzt([&] { Antwort_verarbeiten(e.nutzlast); });
            }
            else if (e.art == Rahmenereignis::BCC_Fehler)
                melden(ui.Label_ComFehlerA, QStringLiteral("BCC-Fehler"));
        }
    }
    if (Ruhezaehler == 1 && Empfang.ende())
        Empfang.ende_loeschen();
}

void TForm_Haupt::Sendezyklus(int sekunde)
{
    for (QLabel* l : {ui.Label_ComFehlerA, ui.Label_ComFehlerB})
        if (sichtbar(l))
            blinken(l);
    // The store command names no scale: a live weighing is only taken on A.
    if (AktiveWaage == 'A' || AktiveWaage == 'B')
        ui.Button_wiegen->setEnabled(AktiveWaage == 'A' && !sichtbar(ui.Label_ComFehlerA));
    if (Sendefach.empty()) {
        if (!Kommando.empty()) {
            Sendefach = Kommando;
            Kommando.clear();
        } else {
            Sendefach = "S";
        }
    }
    diagnose(ui.Label_Send, aus_cp1252(Sendefach));
    if (Schnittstelle_senden(Kommando_Rahmen(Sendefach))) {
        Sendefach.clear();
    } else {
        melden(ui.Label_ComFehlerA, QStringLiteral("Schnittstellenfehler"));
        Sendefach = "AN";
    }
    if (sichtbar(ui.Button_Ja))
        groesse_blinken(ui.Button_Ja);
    LetzteSekunde = sekunde;
}

void TForm_Haupt::Wieder_verbinden()
{
    // A lost port (adapter pulled, terminal gone) is closed, and a closed or
    // silent one is opened again every few seconds until the terminal answers.
    SerialLine* l = p_.umgebung.leitung;
    if (!l)
        return;
    if (l->verloren())
        l->schliessen();
    // The journal follows the line check: a port that stays open while no
    // valid frame comes is lost as well, and it is back with the first frame,
    // not when the port opens again.
    p_.leitung(l->offen() && !Leitung_verloren());
    if (l->offen() && !Leitung_verloren()) {
        Wiederverbindung = 0;
        return;
    }
    if (++Wiederverbindung < kWiederverbindenTicks)
        return;
    Wiederverbindung = 0;
    if (Schnittstelle_oeffnen(p_.umgebung.schnittstelle))
        Schnittstelle_einstellen(9600);
}

void TForm_Haupt::Antwort_verarbeiten(const std::string& nutzlast)
{
    diagnose(ui.Label_Empf, aus_cp1252(nutzlast));
    const std::string code = nutzlast.substr(0, 2);
    const std::string daten = nutzlast.size() > 2 ? nutzlast.substr(2) : std::string();
    if (code == "AB") {
        if (!Gewichtsfeld_gueltig(daten, true)) {
            ui.Label_GewichtA->setText(kGewichtsfehlerA);
            return;
        }
        const double wert = Gewicht_auswerten(daten);
        ui.Label_GewichtA->setText(aus_cp1252(Gewicht_Text(wert, Einheit, Nachkommastellen)));
        const Waagenstatus status = Status_auswerten(daten[7]);
        ui.Label_Null_A->setVisible(status.null);
        ui.Label_Still_A->setVisible(status.still);
        Stillstandskopie('A');
        Nullknopf_Regel('A', std::fabs(wert) < 50);
    } else if (code == "AF") {
        ui.Label_GewichtA->setText(kGewichtsfehlerA);
        melden(ui.Label_ComFehlerA, QStringLiteral("Gewichts-Fehler"));
    } else if (code == "BB") {
        ui.Label_GewichtB->setText(Gewichtsfeld_gueltig(daten, false)
                                       ? aus_cp1252(Gewicht_Text(Gewicht_auswerten(daten), Einheit, Nachkommastellen))
                                       : kGewichtsfehlerB);
    } else if (code == "BF") {
        ui.Label_GewichtB->setText(kGewichtsfehlerB);
        melden(ui.Label_ComFehlerB, QStringLiteral("Gewichts-Fehler"));
    } else if (code == "CC") {
        melden(ui.Label_ComFehlerA, QStringLiteral("Übertragungsfehler (BCC)"));
    } else if (code == "AS") {
        Speicherantwort(daten);
    } else if (code == "AU") {
        Auftrag.reset();
        ui.Button_wiegen->setVisible(true);
    }
}

void TForm_Haupt::Speicherantwort(const std::string& daten)
{
    // One reply per store command, and only while the screen still shows the
    // vehicle it was sent for; anything else would record the wrong truck.
    const std::optional<Speicherauftrag> auftrag = std::exchange(Auftrag, std::nullopt);
    const bool passt = auftrag && feldtext(ui.Edit_Kennzeichen) == auftrag->kennzeichen
                       && Erstwaegung_aktiv() == auftrag->erstwaegung && !sichtbar(ui.Button_Ja);
    if (!passt) {
        // The vehicle the reply was meant for: the one asked for last, else
        // (nothing asked yet) the one on the screen.
        std::string kennzeichen = auftrag ? auftrag->kennzeichen : Auftrag_zuletzt;
        if (kennzeichen.empty())
            kennzeichen = feldtext(ui.Edit_Kennzeichen);
        const QString nummer = aus_cp1252(daten.size() > 10 ? daten.substr(10) : std::string()).trimmed();
        p_.dialogs().hinweis(
            QStringLiteral("Die Waage meldet eine gespeicherte Wägung, die zu keinem offenen Wiegeauftrag passt "
                           "(Kennzeichen \"%1\", Gewicht %2, Nr. %3).\nEs wurde nichts gespeichert.")
                .arg(kennzeichen.empty() ? QStringLiteral("-") : aus_cp1252(kennzeichen),
                     aus_cp1252(daten.substr(0, 10)).trimmed(), nummer.isEmpty() ? QStringLiteral("-") : nummer));
        return;
    }
    Waegestempel = auftrag->stempel;
    Waegung_speichern(daten);
}

void TForm_Haupt::Auftrag_verwerfen()
{
    Auftrag.reset();
    // A store command that has not gone out yet goes with it.
    if (Kommando.rfind("ABS", 0) == 0)
        Kommando.clear();
    if (Sendefach.rfind("ABS", 0) == 0)
        Sendefach.clear();
}

void TForm_Haupt::Gewichte_ungueltig()
{
    // The placeholder of window creation; no mark may vouch for an old weight.
    for (QLabel* l : {ui.Label_GewichtA, ui.Label_GewichtB})
        l->setText(QStringLiteral("  ????? kg"));
    verbergen({ui.Label_Null_A, ui.Label_Still_A, ui.Label_Null_B, ui.Label_Still_B});
}

QString TForm_Haupt::Oeffnungsfehler() const
{
    const SerialLine* l = p_.umgebung.leitung;
    if (!l || l->offen() || !Oeffnungsversuch)
        return {};
    const std::string grund = l->oeffnungsfehler();
    if (grund.empty())
        return {};
    // Two lines, so the text stays under scale A's panel.
    return QStringLiteral("Schnittstelle %1:\n%2")
        .arg(QString::fromLocal8Bit(p_.umgebung.schnittstelle.c_str()), QString::fromUtf8(grund.c_str()));
}

void TForm_Haupt::Button_NeuStartClick()
{
    ui.Button_NeuStart->setVisible(false);
    ui.Label_ComFehlerA->setVisible(false);
}
