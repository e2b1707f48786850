#pragma once
// Orders ("Aufträge") in the central store, as the gate and the office both
// read them. An order is named by its number; what it has weighed is the sum
// of the nets of its booked tickets that count (not voided, not a close that
// lost to another gate's), read in one statement, so it is never a stale
// copy and two gates booking at once both count. Texts are UTF-8 QStrings.
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace auftrag {
// The values of auftraege.richtung and .status, and of auftrag_scheine.art.
inline const QString kAusgang = QStringLiteral("Ausgang"); // the plant delivers: the truck leaves loaded
inline const QString kEingang = QStringLiteral("Eingang"); // the plant receives: the truck comes loaded
inline const QString kOffen = QStringLiteral("offen");
inline const QString kGeschlossen = QStringLiteral("geschlossen");
inline const QString kErstwaegung = QStringLiteral("Erstwägung"); // the visit's first ticket names its order
inline const QString kBuchung = QStringLiteral("Buchung");        // a ticket whose net the order takes
} // namespace auftrag

struct Auftrag {
    QString nummer;
    QString richtung = auftrag::kAusgang;
    QString kunde, material, halter, baustelle; // halter empty: any haulier
    std::optional<long long> menge_kg;          // nothing: open quantity
    std::optional<long long> preis_cent;        // euro cents per t; nothing: no price
    std::optional<int> mwst_prozent;
    QDate gueltig_von, gueltig_bis;             // null: no bound
    QString status = auftrag::kOffen;           // offen or geschlossen (by hand)
    long long gewogen_kg = 0;                   // every booked net that counts

    // The agreed quantity minus what was weighed; nothing for an open quantity.
    std::optional<long long> offen_kg() const
    {
        return menge_kg ? std::optional<long long>(*menge_kg - gewogen_kg) : std::nullopt;
    }
    // Open with an agreed quantity fully weighed.
    bool aufgebraucht() const { return menge_kg && gewogen_kg >= *menge_kg; }
    // "offen", "geschlossen" or "aufgebraucht", as lists show it.
    QString zustand() const;
};

// The condition of the counting booked tickets of an order `b`, joined with
// its ticket `w` (wiegescheine): not voided, not a lost close.
inline constexpr const char* kBuchungZaehlt =
    "b.art = 'Buchung' AND NOT EXISTS (SELECT 1 FROM stornos s WHERE s.station = w.station AND s.datei = w.datei) "
    "AND NOT EXISTS (SELECT 1 FROM abschluss_konflikte k WHERE k.zweit_station = w.station AND k.zweit_datei = w.datei)";

// Why the order may not take a weighing of `heute`; empty when it may. With a
// direction (kAusgang/kEingang) one of the other direction is refused too.
// German, for the gate's status line and notices.
QString Auftrag_sperrgrund(const Auftrag& a, const QDate& heute, const QString& richtung = {});

// "123,40 t" from kg (two decimals, German comma, sign kept).
QString Tonnen_text(long long kg);

// The open orders, and those closed or changed in the last kGeschlossenTage,
// with what each has weighed (a fully weighed or closed one included: the
// gate says why it is refused). Throws ZentraleFehler.
inline constexpr int kGeschlossenTage = 90;
std::vector<Auftrag> Auftraege_offen_lesen(QSqlDatabase& db);
// One order with what it has weighed; nothing when the store has no such
// number. Throws ZentraleFehler.
std::optional<Auftrag> Auftrag_lesen(QSqlDatabase& db, const QString& nummer);
