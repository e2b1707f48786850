#pragma once
// The gate's side of orders: a copy of the store's open orders in
// "Daten/Auftraege.txt", refreshed by a thread of its own while the store
// answers, so weighing against orders goes on while it is away; the order
// chosen for the vehicle on the screen, whose figures the thread reads anew
// every few seconds (never a stale copy while the store answers); and the
// order lines of the tickets ("Daten/Auftragsbuchungen.txt"), which the
// delivery carries to the store with their tickets.
#include "store/auftraege.h"
#include "store/zentrale_ort.h"
#include "tickets/auftragsbuchungen.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

struct Stationskontext;
class QThread;
class QTimer;
class Auftragsleser;

inline constexpr const char* kAuftragskopieDatei = "Daten/Auftraege.txt";

// The copy's lines (Windows-1252, tab-separated); a damaged line is left out.
std::vector<std::string> Auftragskopie_zeilen(const std::vector<Auftrag>& liste, const QDateTime& stand);
std::vector<Auftrag> Auftragskopie_lesen(const std::vector<std::string>& zeilen, QDateTime& stand);

// What the order of the screen says to a weighing.
struct Auftragspruefung {
    QString grund;            // refused (German); empty: may be weighed
    long long ueber_kg = 0;   // the net takes the order over its quantity by this much
};

class Auftragsbuch : public QObject {
    Q_OBJECT
public:
    explicit Auftragsbuch(const Stationskontext& k);
    ~Auftragsbuch() override;

    // Reads the copy (a damaged one is journalled and ignored).
    void laden();
    // Starts the thread that reads the store.
    void starten(const Zentrale_Ort& ort);
    static constexpr int kListeMs = 30000;   // the whole list
    static constexpr int kGewaehltMs = 2000; // the order on the screen
    static constexpr int kEndeWarteMs = 2000;

    // The open orders by number, as last read (from the store or the copy).
    const std::vector<Auftrag>& liste() const { return liste_; }
    const Auftrag* finden(const QString& nummer) const;
    // Whether the store answered the last read; else the figures are the copy's of `stand()`.
    bool aus_der_zentrale() const { return erreichbar_; }
    QDateTime stand() const { return stand_; }

    // Chooses the order for the vehicle on the screen. Refused (the German
    // reason returned, nothing chosen) when it is unknown, closed, expired or
    // used up. An empty number chooses none.
    QString waehlen(const QString& nummer);
    void abwaehlen();
    const Auftrag* gewaehlt() const { return gewaehlt_ ? &*gewaehlt_ : nullptr; }
    // "noch offen: 123,40 t", with "(Stand 14:02)" while the store is away;
    // an open quantity says "offene Menge, gewogen: …". Empty without an order.
    QString offen_text() const;
    // Reads the chosen order's figures from the store now.
    void nachlesen();

    // The rules for the chosen order before a weighing: the direction (known
    // at a second weighing: `netto_kg` > 0 loaded out, < 0 loaded in) and the
    // quantity left. Without an order: refused only when the settings ask for one.
    Auftragspruefung pruefen(bool erstwaegung, std::optional<long long> netto_kg) const;

    // Writes the order line of a stored ticket (before its journal line) and
    // counts its net into the copy until the store's figure replaces it.
    void buchen(Auftragsbuchung b, long long netto_kg);
    // The order a visit's first weighing named, from the order lines.
    std::optional<std::string> Auftrag_der_Erstwaegung(const std::string& kennzeichen, const std::string& erst_zeit) const;

    void Liste_abfragen();

signals:
    // The list, the chosen order or its figures changed.
    void geaendert();

private:
    void Liste_erhalten(bool ok, std::vector<Auftrag> liste, QDateTime zeit);
    void Auftrag_erhalten(bool ok, QString nummer, std::optional<Auftrag> a, QDateTime zeit);
    void kopie_schreiben();

    const Stationskontext& k_;
    std::vector<Auftrag> liste_;
    QDateTime stand_;
    bool erreichbar_ = false;
    std::optional<Auftrag> gewaehlt_;
    QDateTime gewaehlt_stand_;
    bool gewaehlt_live_ = false;
    QThread* thread_ = nullptr;
    Auftragsleser* leser_ = nullptr;
    QTimer* liste_takt_ = nullptr;
    QTimer* gewaehlt_takt_ = nullptr;
    bool liste_unterwegs_ = false;
    bool gewaehlt_unterwegs_ = false;
};
