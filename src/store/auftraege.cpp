/*
 * Reads orders from the central store together with what they have weighed, and words an order's
 * state for the gate. Both reads share one column list and one row reader, so a list entry and a
 * single order are built the same way. The weighed sum comes from a subquery in that list, and the
 * used-up state is derived from it on demand, never stored. The functions work on the caller's
 * open connection and keep no state; a failed query ends in an exception, an unknown number in an
 * empty result.
 */
#include "store/auftraege.h"

#include "store/zentrale_fehler.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstdlib>

namespace {

[[noreturn]] void scheitern(const QSqlQuery& q)
{
    throw Zentralefehler_aus(QStringLiteral("Aufträge nicht lesbar"), q.lastError(),
                             QStringLiteral("Aufträge nicht lesbar: ") + q.lastError().text().simplified());
}

// NULL must stay apart from 0: without a menge_kg the order has an open quantity, while 0 would
// count as used up at once, since 0 >= 0.
std::optional<long long> zahl(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<long long>(v.toLongLong());
}

// auftrag_aus reads these columns by position, 0 to 12, so both must change together. The subquery
// refers to a.nummer, so the statement using it has to name the table "auftraege a".
QString kSpalten()
{
    return QStringLiteral(
        "a.nummer, a.richtung, a.kunde, a.material, a.halter, a.baustelle, a.menge_kg, a.preis_cent, a.mwst_prozent, "
        "a.gueltig_von, a.gueltig_bis, a.status, (SELECT COALESCE(SUM(w.netto), 0) FROM auftrag_scheine b "
        "JOIN wiegescheine w ON w.station = b.station AND w.datei = b.datei WHERE b.auftrag = a.nummer AND ")
        + QLatin1String(kBuchungZaehlt) + QStringLiteral(")");
}

// NULL becomes an invalid QDate, which Auftrag_sperrgrund takes as no bound.
QDate datum(const QVariant& v)
{
    if (v.isNull())
        return {};
    // PostgreSQL hands a date, SQLite the text it holds.
    return v.userType() == QMetaType::QDate ? v.toDate() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

Auftrag auftrag_aus(const QSqlQuery& q)
{
    Auftrag a;
    a.nummer = q.value(0).toString();
    a.richtung = q.value(1).toString();
    a.kunde = q.value(2).toString();
    a.material = q.value(3).toString();
    a.halter = q.value(4).toString();
    a.baustelle = q.value(5).toString();
    a.menge_kg = zahl(q.value(6));
    a.preis_cent = zahl(q.value(7));
    if (!q.value(8).isNull())
        a.mwst_prozent = q.value(8).toInt();
    a.gueltig_von = datum(q.value(9));
    a.gueltig_bis = datum(q.value(10));
    a.status = q.value(11).toString();
    a.gewogen_kg = q.value(12).toLongLong();
    return a;
}

} // namespace

QString Auftrag::zustand() const
{
    if (status != auftrag::kOffen)
        return status;
    return aufgebraucht() ? QStringLiteral("aufgebraucht") : status;
}

QString Tonnen_text(long long kg)
{
    // 12345 kg gives 12350 / 10 = 1235, shown as "12,35 t"; -4 kg gives 0, and the minus is then
    // dropped so that "-0,00 t" cannot appear.
    const long long hundertstel = (std::llabs(kg) + 5) / 10; // 10 kg steps, half up
    return QStringLiteral("%1%2,%3 t")
        .arg(kg < 0 && hundertstel ? QStringLiteral("-") : QString())
        .arg(QLocale(QLocale::German).toString(hundertstel / 100))
        .arg(hundertstel % 100, 2, 10, QLatin1Char('0'));
}

// The first reason that applies is the one returned, so a closed order is reported as closed even
// when it has also expired. Both validity days are inclusive.
QString Auftrag_sperrgrund(const Auftrag& a, const QDate& heute, const QString& richtung)
{
    const QString nr = QStringLiteral("Auftrag „%1“").arg(a.nummer);
    if (a.status == auftrag::kGeschlossen)
        return nr + QStringLiteral(" ist geschlossen.");
    if (a.status != auftrag::kOffen)
        return nr + QStringLiteral(" ist nicht offen (%1).").arg(a.status);
    if (a.gueltig_von.isValid() && heute < a.gueltig_von)
        return nr + QStringLiteral(" gilt erst ab %1.").arg(a.gueltig_von.toString(QStringLiteral("dd.MM.yyyy")));
    if (a.gueltig_bis.isValid() && heute > a.gueltig_bis)
        return nr + QStringLiteral(" ist abgelaufen (gültig bis %1).")
                        .arg(a.gueltig_bis.toString(QStringLiteral("dd.MM.yyyy")));
    // aufgebraucht() holds only with a quantity set, so *a.menge_kg has a value here.
    if (a.aufgebraucht())
        return nr + QStringLiteral(" ist aufgebraucht (%1 von %2 gewogen).")
                        .arg(Tonnen_text(a.gewogen_kg), Tonnen_text(*a.menge_kg));
    if (!richtung.isEmpty() && richtung != a.richtung)
        return nr + (a.richtung == auftrag::kAusgang
                         ? QStringLiteral(" ist eine Lieferung ab Werk: das Fahrzeug muss beladen hinausfahren.")
                         : QStringLiteral(" ist eine Anlieferung: das Fahrzeug muss beladen hereinkommen."));
    return {};
}

std::vector<Auftrag> Auftraege_offen_lesen(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Closed lately too: the gate then says why it refuses one, not only that it is unknown.
    const bool pg = db.driverName() == QLatin1String("QPSQL");
    // Used-up orders still have the status offen in the table, so the first condition finds them.
    // An order never changed has geaendert NULL, which fails the second condition and leaves the
    // status to decide.
    q.prepare(QStringLiteral("SELECT ") + kSpalten() + QStringLiteral(" FROM auftraege a WHERE a.status = '")
              + auftrag::kOffen + QStringLiteral("' OR a.geaendert >= ")
              + (pg ? QStringLiteral("CAST(? AS timestamp)") : QStringLiteral("?")) + QStringLiteral(" ORDER BY a.nummer"));
    q.addBindValue(QDateTime::currentDateTime().addDays(-kGeschlossenTage).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!q.exec())
        scheitern(q);
    std::vector<Auftrag> r;
    while (q.next())
        r.push_back(auftrag_aus(q));
    return r;
}

std::optional<Auftrag> Auftrag_lesen(QSqlDatabase& db, const QString& nummer)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + kSpalten() + QStringLiteral(" FROM auftraege a WHERE a.nummer = ?"));
    q.addBindValue(nummer);
    if (!q.exec())
        scheitern(q);
    if (!q.next())
        return std::nullopt;
    return auftrag_aus(q);
}
