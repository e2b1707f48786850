/*
 * Brings a working folder and the central store into line in one run. Abgleich_ausfuehren
 * optionally lets zurueck copy tickets, pictures and journal lines from the store into the folder,
 * then delivers the journal, tickets, cancellations and order bookings, and at the end calls
 * zurueck again just to name tickets the folder lacks. Failures travel as exceptions, and their
 * type decides the returned Abgleichausgang. Texts are Windows-1252 in the folder and UTF-8 in the
 * queries, so they are converted on the way.
 */
#include "store/abgleich.h"

#include "base/cp1252.h"
#include "files/text_file.h"
#include "base/data_paths.h"
#include "journal/journal.h"
#include "store/zentrale_lieferung.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Thrown when the folder's journal is broken or does not meet the store's lines. It is a type of
// its own so that the caller can return weicht_ab instead of a store error.
struct Abweichung : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A database NULL becomes an empty string, so a missing field takes part in a journal line as
// empty text.
std::string cp(const QVariant& v)
{
    return v.isNull() ? std::string() : utf8_nach_cp1252(v.toString().toStdString());
}

// Runs a statement whose single placeholder is the station, given in UTF-8. The query is
// forward-only: callers read each row once, from first to last. A failure becomes a ZentraleFehler
// with the text prepared by Zentrale_fehlertext.
QSqlQuery abfragen(QSqlDatabase& db, const Zentrale_Ort& ort, const QString& sql, const QString& station)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    q.addBindValue(station);
    if (!q.exec())
        throw ZentraleFehler(("Abfrage gescheitert: " + Zentrale_fehlertext(q.lastError().text(), ort)).toStdString());
    return q;
}

struct Rueckholung {
    long long zeilen = 0, scheine = 0, bilder = 0;
    std::vector<std::string> fehlend;  // tickets of the store not in the folder (UTF-8 names)
};

// What the store holds of this station that the folder lacks; with `holen`
// it is written into the folder: tickets and pictures first, then the lines.
Rueckholung zurueck(const fs::path& ordner, const Zentrale_Ort& ort, const std::string& station_cp, bool holen)
{
    Rueckholung r;
    Zentrale_Verbindung verbindung(ort, QStringLiteral("zurueckholen"));
    QSqlDatabase& db = verbindung.db();
    const QString station = QString::fromStdString(cp1252_nach_utf8(station_cp));
    const fs::path scheine = ordner / pfad::Wiegescheine;

    // Contents are gathered in memory first. The journal checks below can still throw, and by then
    // nothing may have been written to the folder.
    std::vector<std::pair<fs::path, std::string>> dateien;
    {
        QSqlQuery q = abfragen(db, ort,
                               holen ? QStringLiteral("SELECT datei, inhalt FROM wiegescheine WHERE station = ? ORDER BY datei")
                                     : QStringLiteral("SELECT datei FROM wiegescheine WHERE station = ? ORDER BY datei"),
                               station);
        while (q.next()) {
            const std::string name = q.value(0).toString().toStdString();
            const fs::path p = scheine / fs::u8path(name);
            // A file the folder already has is left as it is, and a name that would lead out of
            // the ticket folder is passed over. Neither counts as missing.
            if (name.find('/') != std::string::npos || name == ".." || datei_existiert(p))
                continue;
            r.fehlend.push_back(name);
            if (holen)
                dateien.emplace_back(p, cp(q.value(1)));
        }
    }
    // Without `holen` the names of the missing tickets are the whole result; pictures and journal
    // are not compared.
    if (!holen)
        return r;
    {
        QSqlQuery q = abfragen(db, ort, QStringLiteral("SELECT datei, jpeg, sha256 FROM bilder WHERE station = ?"), station);
        while (q.next()) {
            const std::string name = q.value(0).toString().toStdString();
            const fs::path p = scheine / fs::u8path(name);
            const QByteArray jpeg = q.value(1).toByteArray();
            std::string bytes(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
            // A picture whose bytes do not give the stored SHA-256 is passed over without a
            // message and is not counted.
            if (name.find('/') != std::string::npos || datei_existiert(p) || Sha256_hex(bytes) != q.value(2).toString().toStdString())
                continue;
            dateien.emplace_back(p, std::move(bytes));
            ++r.bilder;
        }
    }
    // The folder's journal ends where the store's lines go on, or they differ.
    const fs::path journaldatei = ordner / kJournalDatei;
    const Zeilen lokal = datei_existiert(journaldatei) ? zeilen_lesen(journaldatei) : Zeilen{};
    const Journalpruefung kette = Journal_pruefen(lokal);
    // A chain that is already broken cannot be continued, so this stops before the store's lines
    // are even asked for.
    if (!kette.in_ordnung)
        throw Abweichung("Das Journal des Ordners bricht in Zeile " + std::to_string(kette.kaputte_zeile) + " (" +
                         kette.grund + "); nichts zurückgeholt.");
    // These values stand for an empty journal: the chain then starts at number 1 from the fixed
    // first predecessor.
    long long letzte = 0;
    std::string pruefwert = kErsterVorgaenger;
    // Searches backwards for the last line that can be read; its number and checksum are what the
    // store's lines must join on to.
    for (auto it = lokal.rbegin(); it != lokal.rend(); ++it)
        if (const auto z = Journalzeile_lesen(*it)) {
            letzte = z->nr;
            pruefwert = z->pruefwert;
            break;
        }
    Zeilen neu;
    {
        // The query includes the folder's last number itself, as an anchor. If the folder ends at
        // 120 and the store at 122, rows 120, 121 and 122 arrive: 120 is compared, 121 and 122 are
        // appended.
        QSqlQuery q = abfragen(db, ort, QStringLiteral("SELECT nr, zeit, bediener, art, text, pruefwert FROM ereignisse "
                                                       "WHERE station = ? AND nr >= %1 ORDER BY nr").arg(letzte),
                               station);
        Journalkette weiter(pruefwert, letzte + 1);
        bool erste = true;
        while (q.next()) {
            Journalzeile z;
            z.nr = q.value(0).toLongLong();
            // SQLite gives the text as stored, PostgreSQL a timestamp.
            const QVariant zeit = q.value(1);
            // Both branches must give the same 19 characters, "yyyy-MM-dd HH:mm:ss", because the
            // time becomes part of the journal line.
            z.zeit = (zeit.typeId() == QMetaType::QString ? zeit.toString().left(19)
                                                           : zeit.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                         .toStdString();
            z.station = station_cp;
            z.bediener = cp(q.value(2));
            z.art = cp(q.value(3));
            z.text = cp(q.value(4));
            z.pruefwert = q.value(5).toString().toStdString();
            // With a journal in the folder the first row has to be its last line, with equal
            // number and checksum. It is then skipped, since the folder holds it already. With an
            // empty journal the first row is a new line.
            if (erste && letzte > 0) {
                erste = false;
                if (z.nr != letzte || z.pruefwert != pruefwert)
                    throw Abweichung("Das Journal des Ordners weicht bei Nr. " + std::to_string(letzte) +
                                     " von der Zentrale ab (wurde nach der Wiederherstellung schon gewogen?); "
                                     "nichts zurückgeholt.");
                continue;
            }
            erste = false;
            // The chain checks each further row against the one before it, so one row that does
            // not fit discards the whole return, tickets and pictures included.
            if (weiter.weiter(z) != Journalkette::Bruch::keiner)
                throw Abweichung("Die Zeilen der Zentrale setzen die Kette des Ordners bei Nr. " + std::to_string(z.nr) +
                                 " nicht fort; nichts zurückgeholt.");
            neu.push_back(Journalzeile_ohne_pruefwert(z) + "\t" + z.pruefwert);
        }
        // The store holds nothing of this station from the folder's last line on: nothing to chain.
        if (erste && letzte > 0)
            neu.clear();
    }
    // Writing starts here, after the last check. The journal comes last: if a file cannot be
    // written, the journal is still unchanged and a repeated run asks for the same lines again.
    for (const auto& [p, inhalt] : dateien)
        if (!datei_existiert(p))
            bytes_schreiben(p, inhalt);
    // The list holds tickets and pictures together: 5 entries with 2 pictures make 3 tickets.
    r.scheine = static_cast<long long>(dateien.size()) - r.bilder;
    if (!neu.empty())
        zeilen_anhaengen(journaldatei, neu);
    r.zeilen = static_cast<long long>(neu.size());
    r.fehlend.clear();
    return r;
}

} // namespace

Abgleichausgang Abgleich_ausfuehren(const std::filesystem::path& ordner, const Zentrale_Ort& ort,
                                    const std::string& station, std::FILE* aus, std::FILE* fehler, bool zurueckholen)
{
    if (!ordner_existiert(ordner / "Daten")) {
        std::fprintf(fehler, "fahrzeugwaage: Im Arbeitsordner \"%s\" gibt es keinen Ordner \"Daten\".\n",
                     ordner.string().c_str());
        return Abgleichausgang::kein_datenordner;
    }
    // Qt SQL finds its drivers through the application object.
    std::unique_ptr<QCoreApplication> app;
    int app_argc = 1;
    char name[] = "fahrzeugwaage";
    char* app_argv[] = {name, nullptr};
    // An application object that already exists is used; otherwise one lives until this function
    // returns.
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(app_argc, app_argv);

    std::fprintf(aus, "Abgleich von Station \"%s\" mit %s\n", station.c_str(),
                 ort.postgres ? Url_ohne_Passwort(ort.url).c_str() : ort.sqlite_datei.string().c_str());
    std::fflush(aus);
    try {
        // Runs before the delivery, so that journal_liefern already meets the completed journal.
        // An Abweichung here also keeps the delivery from starting.
        if (zurueckholen) {
            const Rueckholung r = zurueck(ordner, ort, utf8_nach_cp1252(station), true);
            std::fprintf(aus, "Aus der Zentrale zurückgeholt: %lld Wiegescheine, %lld Bilder, %lld Journalzeilen.\n",
                         r.scheine, r.bilder, r.zeilen);
            std::fflush(aus);
        }
        Zentrale_Lieferung lieferung(ort, ordner, utf8_nach_cp1252(station), QStringLiteral("abgleich"));
        const long long ereignisse = lieferung.journal_liefern();
        std::fprintf(aus, "%lld Journaleinträge geliefert.\n", ereignisse);
        std::fflush(aus);
        const long long scheine = lieferung.scheine_abgleichen();
        std::fprintf(aus, "%lld Wiegescheine geliefert.\n", scheine);
        const long long stornos = lieferung.stornos_abgleichen(
            [fehler](const std::string& w) { std::fprintf(fehler, "fahrzeugwaage: Warnung: %s\n", w.c_str()); });
        std::fprintf(aus, "%lld Stornos geliefert.\n", stornos);
        if (const long long buchungen = lieferung.auftragsbuchungen_abgleichen(); buchungen > 0)
            std::fprintf(aus, "%lld Auftragsbuchungen geliefert.\n", buchungen);
        std::fprintf(aus, "Alles geliefert.\n");
        // The opposite direction, read-only: tickets the store has and the folder lacks. They are
        // listed, but the outcome remains geliefert.
        const Rueckholung fehlt = zurueck(ordner, ort, utf8_nach_cp1252(station), false);
        if (!fehlt.fehlend.empty()) {
            std::fprintf(aus, "%zu Wiegescheine hat die Zentrale, der Ordner aber nicht (zurückholen mit "
                              "--abgleich --zurueckholen):\n", fehlt.fehlend.size());
            for (const std::string& n : fehlt.fehlend)
                std::fprintf(aus, "  %s\n", n.c_str());
        }
        return Abgleichausgang::geliefert;
    } catch (const ZentraleFehler& e) {
        // The kind of error separates a store that cannot be reached from one that answered with a
        // refusal; heading and return value both follow it.
        const bool weg = e.art() == ZentraleFehler::Art::nicht_erreichbar;
        std::string kopf = weg ? "Zentrale nicht erreichbar" : "Die Zentrale lehnt ab";
        if (!e.kurz().empty())
            kopf += " (" + e.kurz() + ")";
        std::fprintf(fehler, "fahrzeugwaage: %s: %s\n", kopf.c_str(), e.what());
        return weg ? Abgleichausgang::nicht_erreichbar : Abgleichausgang::zentrale_fehler;
    } catch (const Abweichung& e) {
        std::fprintf(fehler, "fahrzeugwaage: %s\n", e.what());
        return Abgleichausgang::weicht_ab;
    } catch (const DateiFehler& e) {
        // A file error during the run shares its return value with the missing "Daten" folder; the
        // message tells them apart.
        std::fprintf(fehler, "fahrzeugwaage: %s\n", e.what());
        return Abgleichausgang::kein_datenordner;
    }
}
