/*
 * Runs two calls that need no window: one prints the program's version with the SHA-256 of its
 * files, the other compares stored tickets with the alibi memory of a connected weighing terminal.
 * The check settles folder, device and period, opens the line, tries the folder's lock for the
 * journal, and only then reads the tickets one by one. Each verdict is printed, counted and, with
 * a journal open, written there. The counts decide the exit code.
 */
#include "app/fahrzeugwaage/eichpruefung.h"

#include "app/exit_codes.h"
#include "app/fahrzeugwaage/befehlszeile.h"
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/folder_argument.h"
#include "export/export.h"
#include "files/instance_lock.h"
#include "files/text_file.h"
#include "gui/programmkennung.h"
#include "journal/eichereignisse.h"
#include "journal/journal.h"
#include "platform/qt_serial_line.h"
#include "station/einstellungen.h"
#include "store/zentrale_ort.h"
#include "weighing/alibi_pruefung.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Long enough for a terminal busy with a weighing, short enough that a dead
// line is told within seconds.
constexpr int kWartezeitMs = 2000;

// Ticket names and verdicts are held in cp1252, while standard output gets UTF-8.
std::string anzeige(const std::string& cp1252)
{
    return cp1252_nach_utf8(cp1252);
}

} // namespace

int Version_zeigen(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(WAAGE_VERSION));
    const Programmkennung k = Programmkennung_dieses_Programms();
    std::string dateien;
    for (const std::string& d : k.dateien)
        dateien += (dateien.empty() ? "" : ", ") + d;
    // The literal is split after \xBC because a hex escape takes every hex digit that follows: the
    // b and e of "ber" would otherwise become part of it.
    std::printf("fahrzeugwaage %s\nSHA-256 %s\n\xC3\xBC" "ber: %s\n", WAAGE_VERSION, k.sha256.c_str(), dateien.c_str());
    return rueckgabe::ok;
}

// The exit codes in the order they are tested: datei without a ticket folder, aufruf without a
// device, terminal_fehlt when the line does not open or a ticket stays unanswered, then the result
// of the counts.
int Eichpruefung_ausfuehren(const Aufruf& aufruf, int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string* angabe = aufruf.wert("--arbeitsordner");
    const fs::path ordner = angabe ? Ordner_aus_Argument(*angabe) : fs::current_path();
    if (!ordner_existiert(ordner / pfad::Wiegescheine)) {
        std::fprintf(stderr, "fahrzeugwaage: Im Ordner \"%s\" gibt es keinen Ordner \"Wiegescheine\".\n",
                     ordner.string().c_str());
        return rueckgabe::datei;
    }
    // The option wins even with an empty value; the variable is read only when the option is
    // absent. An empty device from either source is refused next.
    const std::string* geraet_angabe = aufruf.wert("--schnittstelle");
    const std::string geraet = geraet_angabe ? *geraet_angabe
                                             : qEnvironmentVariable("WAAGE_SCHNITTSTELLE").toLocal8Bit().toStdString();
    if (geraet.empty()) {
        std::fprintf(stderr, "fahrzeugwaage: Ohne Wägeterminal (--schnittstelle GERÄT oder WAAGE_SCHNITTSTELLE) "
                             "ist keine Eichprüfung möglich.\n");
        return rueckgabe::aufruf;
    }
    const Einstellungslesung einstellungen = Einstellungen_lesen(ordner);
    for (const QString& f : einstellungen.fehler)
        std::fprintf(stderr, "fahrzeugwaage: Warnung: %s\n", f.toUtf8().constData());
    const Alibiformat& format = einstellungen.werte.eichung.alibi;
    const Tag von = *Tag_lesen(aufruf.argumente[0]);
    const Tag bis = *Tag_lesen(aufruf.argumente[1]);

    // The tickets of the period, by name.
    std::vector<fs::path> scheine;
    for (const auto& e : fs::directory_iterator(ordner / pfad::Wiegescheine))
        if (e.is_regular_file() && e.path().extension() == ".txt")
            scheine.push_back(e.path());
    // The directory iterator promises no order; sorting makes two runs list and journal the
    // tickets alike.
    std::sort(scheine.begin(), scheine.end());

    QtSerialLine leitung;
    if (!leitung.oeffnen(geraet)) {
        std::fprintf(stderr, "fahrzeugwaage: Die Schnittstelle \"%s\" kann nicht geöffnet werden: %s\n", geraet.c_str(),
                     leitung.oeffnungsfehler().c_str());
        return rueckgabe::terminal_fehlt;
    }
    // As in the live poll: a line that refuses the setting may still carry the frames (a pseudo-terminal).
    if (!leitung.einstellen(9600))
        std::fprintf(stderr, "fahrzeugwaage: Warnung: Die Schnittstelle \"%s\" nimmt 9600 Baud, 8E1 nicht an.\n",
                     geraet.c_str());
    // QSerialPort moves bytes in the event loop: it runs while the question waits.
    const auto warten = [] {
        // At most 2 ms of events, then half a millisecond of sleep, so that waiting for a reply
        // does not keep a processor core busy.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    };

    // The journal only when no program runs in the folder: it alone writes its journal then.
    Instanzsperre sperre;
    // Declared after sperre and so destroyed before it: the journal goes while the folder is still
    // locked.
    std::optional<Journal> journal;
    if (sperre.sperren(ordner) == Instanzsperre::Ergebnis::gesperrt && ordner_existiert(ordner / "Daten"))
        journal.emplace(ordner / kJournalDatei, utf8_nach_cp1252(Station_bestimmen(
                                                   qEnvironmentVariable("WAAGE_STATION").toStdString())));
    else
        std::fprintf(stderr, "fahrzeugwaage: Hinweis: Das Programm läuft in diesem Ordner; die Ergebnisse werden "
                             "nicht ins Journal geschrieben.\n");

    long long stimmt = 0, abweichend = 0, nicht_pruefbar = 0, ohne_antwort = 0;
    bool terminal_stumm = false;
    for (const fs::path& p : scheine) {
        Wiegeschein s = Wiegeschein_lesen(p);
        s.name = utf8_nach_cp1252(p.filename().string());
        // gueltig is tested first, so letzte is asked only of a valid ticket. Both ends belong to
        // the period: with von and bis on the same day, that day's tickets are checked. Skipped
        // tickets enter no count.
        if (!s.gueltig() || s.letzte().tag < von || s.letzte().tag > bis)
            continue;
        const Scheinpruefung r = Schein_pruefen(s, [&](const std::string& nummer) {
            // Once the terminal has not answered, the rest is not asked: each would wait in vain.
            if (terminal_stumm)
                return Alibiantwort{};
            Alibiantwort a = Alibi_abfragen(leitung, format, nummer, kWartezeitMs, warten);
            // The flag lives outside the loop, so one missing answer or line fault also stops the
            // queries for all later tickets; these still get a verdict, a printed line and a
            // count.
            terminal_stumm = a.art == Alibiantwort::Keine_Antwort || a.art == Alibiantwort::Leitung;
            return a;
        });
        std::printf("%s: %s\n", anzeige(r.schein).c_str(), anzeige(r.text).c_str());
        switch (r.stand) {
        case Pruefstand::stimmt: ++stimmt; break;
        case Pruefstand::weicht_ab: ++abweichend; break;
        case Pruefstand::nicht_pruefbar: ++nicht_pruefbar; break;
        case Pruefstand::keine_antwort: ++ohne_antwort; break;
        }
        if (journal) {
            try {
                journal->schreiben(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(),
                                   "", ereignis::Eichpruefung, Pruefung_journaltext(r));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "fahrzeugwaage: %s\n", e.what());
                // A failed write ends the journalling but not the check: the remaining tickets are
                // still compared, printed and counted.
                journal.reset();
            }
        }
    }
    const long long alle = stimmt + abweichend + nicht_pruefbar + ohne_antwort;
    std::printf("Geprüft: %lld Wiegescheine; stimmen überein: %lld, weichen ab: %lld, nicht prüfbar: %lld, "
                "ohne Antwort: %lld\n",
                alle, stimmt, abweichend, nicht_pruefbar, ohne_antwort);
    if (terminal_stumm)
        std::fprintf(stderr, "fahrzeugwaage: Das Wägeterminal an \"%s\" antwortet nicht (Wartezeit %d ms).\n",
                     geraet.c_str(), kWartezeitMs);
    // An unanswered ticket outweighs a deviation: 8 matching, 1 deviating and 1 unanswered out of
    // 10 give terminal_fehlt.
    if (ohne_antwort > 0)
        return rueckgabe::terminal_fehlt;
    // Tickets that cannot be checked also prevent ok: 9 matching and 1 nicht_pruefbar compare 9
    // with 10. A period without tickets compares 0 with 0 and ends with ok.
    return stimmt == alle ? rueckgabe::ok : rueckgabe::eichpruefung_abweichung;
}
