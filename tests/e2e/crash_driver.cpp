// Weighs vehicles in and out through the real windows and the real file layer,
// over and over, until it is killed. Run in a working folder; the next start
// first checks what the killed run left behind:
//   - every file the last run was writing holds its old or its new content
//     (a journal, written before each write through the file layer's seam,
//     names the file and the hashes of both);
//   - no ticket is empty or torn, the yard list and the plate register are
//     whole records of complete lines, the password file is sealed;
// and exits 1 with the findings when anything is wrong. Once the program has
// started (and completed what the kill cut off) it checks again:
//   - no weighing is left half recorded, every ticket has its journal line;
//   - the yard list is what the journal's weighings in their order leave
//     inside, and the plate register holds each plate's last ticket;
//   - the journal's chain holds.
// The program delivers to the SQLite store in "Daten"; --abwarten waits
// until it has delivered everything and checks that the store holds each
// ticket of the folder once.
//
//   crash_driver ORDNER            check, then weigh until killed
//   crash_driver ORDNER --pruefen  check only
//   crash_driver ORDNER --runden N check, then N weighings, then exit
//   crash_driver ORDNER --abwarten check, start, wait for the store, check it
// Progress goes to stdout ("start", "einrichtung" when the first-start set-up
// runs, "eingerichtet", "angemeldet", "waegung N").
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "base/random.h"
#include "base/text_lines.h"
#include "files/text_file.h"
#include "gui/Unit_Bediener.h"
#include "journal/journal.h"
#include "station/Ereignisbuch.h"
#include "store/zentrale_db.h"
#include "store/zentrale_ort.h"
#include "weighing/open_recording.h"
#include "weighing/plate_register.h"
#include "operators/scrambler.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "weighing/tara.h"
#include "weighing/yard_list.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kPasswort = "Start-123";
const char* const kJournal = "journal.txt";

std::vector<std::string> befunde;

void befund(const std::string& text)
{
    befunde.push_back(text);
}

std::string hash(const std::string& s)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char puffer[20];
    std::snprintf(puffer, sizeof puffer, "%016llx", static_cast<unsigned long long>(h));
    return puffer;
}

// "-" for a missing file.
std::string hash_von(const fs::path& p)
{
    if (!fs::exists(fs::symlink_status(p)))
        return "-";
    return hash(datei_lesen(p));
}

// ------------------------------------------------------------ the check

bool ganze_zeilen(const std::string& inhalt)
{
    return inhalt.empty() || (inhalt.size() >= 2 && inhalt.compare(inhalt.size() - 2, 2, "\r\n") == 0);
}

bool ist_waegezeile(std::string z)
{
    // A stored tare in a one-pass ticket: the weighing line and " PT".
    if (z.size() > 3 && z.compare(z.size() - 3, 3, " PT") == 0)
        z.resize(z.size() - 3);
    // "dd.mm.yyyy hh:mm   " + 10-character weight text + " (" + scale code ...
    return z.size() >= 33 && z[2] == '.' && z[5] == '.' && z[13] == ':' && z.substr(16, 3) == "   "
           && z.substr(26, 5) == " kg (" && z.back() == ')';
}

bool schein_von(const std::string& datei)
{
    return fs::path(datei).parent_path().filename() == pfad::Wiegescheine;
}

void journal_pruefen(const fs::path& ordner)
{
    if (!fs::exists(ordner / kJournal))
        return;
    struct Eintrag {
        std::string alt, neu;
    };
    std::map<std::string, Eintrag> zuletzt;
    std::string journal = datei_lesen(ordner / kJournal);
    journal.erase(journal.rfind('\n') == std::string::npos ? 0 : journal.rfind('\n') + 1); // a cut last line
    for (const auto& z : zeilen_trennen(journal)) {
        const auto t1 = z.find('\t');
        const auto t2 = z.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos)
            continue;
        const Eintrag e{z.substr(0, t1), z.substr(t1 + 1, t2 - t1 - 1)};
        const std::string datei = z.substr(t2 + 1);
        const auto vorher = zuletzt.find(datei);
        // A ticket whose name is taken goes to a free one, so its name keeps the old content.
        const bool schein = schein_von(datei);
        if (vorher != zuletzt.end() && !schein && vorher->second.neu != e.alt)
            befund(datei + ": a write finished with other content than it was given");
        zuletzt[datei] = e;
    }
    for (const auto& [datei, e] : zuletzt) {
        const std::string jetzt = hash_von(ordner / datei);
        if (jetzt != e.alt && jetzt != e.neu)
            befund(datei + ": neither the old nor the new content");
        else if (jetzt == e.alt && e.alt != e.neu && !(schein_von(datei) && e.alt != "-"))
            std::printf("unterbrochen %s\n", fs::path(datei).filename().c_str());
    }
}

void dateien_pruefen(const fs::path& ordner)
{
    const fs::path daten = ordner / pfad::Daten;
    const fs::path scheine = ordner / pfad::Wiegescheine;
    if (fs::exists(scheine)) {
        // The set-up makes the folder last: every file must be there by then.
        for (const char* d : {pfad::Passworte, pfad::Halter, pfad::Hofliste, pfad::Kennzeichen, pfad::Kunden,
                              pfad::Materialien})
            if (!datei_existiert(ordner / d))
                befund(std::string(d) + " missing after the set-up");
    }
    if (datei_existiert(ordner / pfad::Passworte) && !Siegel_pruefen(ordner / pfad::Passworte))
        befund("password file not sealed");
    if (datei_existiert(ordner / pfad::Tara)) {
        const std::string inhalt = datei_lesen(ordner / pfad::Tara);
        if (!ganze_zeilen(inhalt))
            befund("Daten/Tara.txt: last line torn");
        for (const std::string& z : zeilen_trennen(inhalt))
            if (!Tara_lesen(z))
                befund("Daten/Tara.txt: bad line " + z);
    }
    for (const char* d : {pfad::Halter, pfad::Hofliste, pfad::Kennzeichen, pfad::Kunden, pfad::Materialien,
                          "Daten/Hofliste_alt.txt", "Daten/Kennzeichen_alt.txt"}) {
        if (!datei_existiert(ordner / d))
            continue;
        const std::string inhalt = datei_lesen(ordner / d);
        if (!ganze_zeilen(inhalt))
            befund(std::string(d) + ": last line torn");
        const Zeilen z = zeilen_trennen(inhalt);
        if (std::string(d).find("Hofliste") != std::string::npos) {
            if (z.size() % 2 != 0)
                befund(std::string(d) + ": odd number of lines");
            for (std::size_t i = 1; i < z.size(); i += 2)
                if (z[i].empty() || z[i][0] != ' ' || !ist_waegezeile(z[i].substr(1)))
                    befund(std::string(d) + ": bad weighing line " + z[i]);
        }
        if (std::string(d).find("Kennzeichen") != std::string::npos && z.size() % 6 != 0)
            befund(std::string(d) + ": not whole records");
    }
    if (!fs::exists(scheine))
        return;
    int anzahl = 0;
    for (const auto& e : fs::directory_iterator(scheine)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".txt")
            continue; // a temporary file a kill left behind
        ++anzahl;
        const std::string inhalt = datei_lesen(e.path());
        const Zeilen z = zeilen_trennen(inhalt);
        const bool zweite = name.find(" (2) ") != std::string::npos;
        if (inhalt.empty())
            befund("empty ticket " + name);
        else if (!ganze_zeilen(inhalt) || z.size() != (zweite ? 7u : 6u) || !ist_waegezeile(z[5])
                 || (zweite && !ist_waegezeile(z[6])) || name.find(z[0]) == std::string::npos)
            befund("torn ticket " + name);
    }
    std::printf("scheine %d\n", anzahl);
}

// ------------------------------------------------------------ after the start

// The tickets the journal's weighing events name, in their order.
std::vector<std::string> scheine_laut_journal(const fs::path& ordner)
{
    std::vector<std::string> r;
    if (!datei_existiert(ordner / kJournalDatei))
        return r;
    for (const auto& roh : zeilen_lesen(ordner / kJournalDatei))
        if (const auto z = Journalzeile_lesen(roh); z && Scheinereignis(z->art))
            if (const auto name = Scheindatei_aus_Ereignis(z->text))
                r.push_back(cp1252_nach_utf8(*name));
    return r;
}

void nach_dem_start_pruefen(const fs::path& ordner)
{
    if (datei_existiert(ordner / pfad::Waegung_offen))
        befund("a weighing is still half recorded after the start");
    const auto journal = scheine_laut_journal(ordner);
    for (const auto& name : Scheine_ohne_Journalzeile(ordner / pfad::Wiegescheine, {journal.begin(), journal.end()}))
        befund("ticket without its journal line: " + name);
    if (datei_existiert(ordner / kJournalDatei) && !Journal_pruefen(zeilen_lesen(ordner / kJournalDatei)).in_ordnung)
        befund("journal chain broken");

    // The journal's weighings in order: a first weighing brings its vehicle
    // in, a second takes every record of the plate out; a visit in one pass
    // on a stored tare never touches the yard list.
    Zeilen hof;
    std::map<std::string, Zeilen> letzter_schein;
    for (const auto& name : journal) {
        const fs::path p = ordner / pfad::Wiegescheine / fs::u8path(name);
        if (!datei_existiert(p)) {
            befund("journal names a ticket that is not there: " + name);
            continue;
        }
        const Zeilen z = zeilen_lesen(p);
        if (z.size() < 6)
            continue; // the check before the start names it
        if (name.find(" (1) ") != std::string::npos) {
            hof.push_back(z[0]);
            hof.push_back(" " + z[5]);
        } else if (!Wiegeschein_aus_Zeilen(utf8_nach_cp1252(name), z).einmalwaegung()) {
            hof = Hofliste_ohne(hof, z[0]);
        }
        letzter_schein[z[0]] = z;
    }
    Zeilen ist;
    if (datei_existiert(ordner / pfad::Hofliste))
        for (const auto& z : zeilen_lesen(ordner / pfad::Hofliste))
            ist.push_back(Trim_rechts(z));
    for (auto& z : hof)
        z = Trim_rechts(z);
    if (ist != hof)
        befund("yard list does not match the tickets: " + std::to_string(ist.size() / 2) + " records instead of "
               + std::to_string(hof.size() / 2));
    if (!datei_existiert(ordner / pfad::Kennzeichen))
        return;
    const Zeilen reg = zeilen_lesen(ordner / pfad::Kennzeichen);
    for (const auto& [kennzeichen, z] : letzter_schein) {
        const auto werte = Register_suchen(reg, kennzeichen);
        const auto wert = [&](std::size_t i) {
            const std::string t = Trim_beide(z[i]);
            return t.empty() ? std::string("?") : t;
        };
        if (!werte || (*werte)[0] != wert(1) || (*werte)[1] != wert(2) || (*werte)[2] != wert(3)
            || (*werte)[3] != wert(4))
            befund("plate register lacks the details of the last ticket of " + kennzeichen);
    }
}

// Waits until the store holds every journal line, then checks that it holds
// each ticket of the folder once.
bool zentrale_pruefen(const fs::path& ordner, long long bis)
{
    Zentrale_Ort ort = Zentrale_Ort_bestimmen("", ordner);
    long long im_lager = 0;
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() < 60000) {
        QCoreApplication::processEvents();
        {
            QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("blick"));
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT MAX(nr) FROM ereignisse WHERE station = 'Waage'")) && q.next())
                im_lager = q.value(0).toLongLong();
        }
        Zentrale_schliessen(QStringLiteral("blick"));
        if (im_lager >= bis)
            break;
        QThread::msleep(100);
    }
    if (im_lager < bis) {
        befund("the store holds journal lines up to " + std::to_string(im_lager) + " of " + std::to_string(bis));
        return false;
    }
    std::map<std::string, long long> im_store;
    bool gelesen = false;
    for (int versuch = 0; versuch < 50 && !gelesen; ++versuch) {
        {
            QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("blick"));
            QSqlQuery q(db);
            gelesen = q.exec(QStringLiteral(
                "SELECT datei, COUNT(*) FROM wiegescheine WHERE station = 'Waage' GROUP BY datei"));
            while (gelesen && q.next())
                im_store[q.value(0).toString().toStdString()] = q.value(1).toLongLong();
        }
        Zentrale_schliessen(QStringLiteral("blick"));
        if (!gelesen)
            QThread::msleep(100);
    }
    if (!gelesen)
        befund("the store's tickets cannot be read");
    long long scheine = 0;
    for (const auto& e : fs::directory_iterator(ordner / pfad::Wiegescheine)) {
        if (e.path().extension() != ".txt")
            continue;
        ++scheine;
        const std::string name = e.path().filename().string();
        const auto it = im_store.find(name);
        if (it == im_store.end())
            befund("ticket not in the store: " + name);
        else if (it->second != 1)
            befund("ticket " + std::to_string(it->second) + " times in the store: " + name);
    }
    if (static_cast<long long>(im_store.size()) != scheine)
        befund("the store holds " + std::to_string(im_store.size()) + " tickets, the folder " + std::to_string(scheine));
    std::printf("zentrale %lld scheine, journal bis %lld\n", scheine, bis);
    return befunde.empty();
}

// ------------------------------------------------------------ the run

class Antworten : public Dialogs {
public:
    bool frage(const QString&) override { return true; }
    void bestaetigung(const QString&) override {}
    void hinweis(const QString& text) override
    {
        std::printf("hinweis %s\n", text.simplified().toLocal8Bit().constData());
    }
    void fehler(const QString& text) override
    {
        std::fprintf(stderr, "error box: %s\n", text.toLocal8Bit().constData());
        std::exit(3);
    }
};

// Journals every write of the file layer before it happens: the file, the
// hash of what it holds now and of what it will hold.
void journal_einrichten(const fs::path& ordner)
{
    static int jfd = -1;
    jfd = ::open((ordner / kJournal).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (jfd < 0) {
        std::perror("journal");
        std::exit(2);
    }
    // An empty file is written without a write call: its flush journals it.
    static int beschrieben = -1;
    static fs::path basis;
    basis = ordner;
    const auto eintragen = [](const fs::path& ziel, const std::string& dazu, bool anhaengen) {
        const fs::path voll = fs::absolute(ziel);
        const bool da = fs::exists(fs::symlink_status(voll));
        const std::string alt = da ? datei_lesen(voll) : std::string();
        const std::string zeile =
            (da ? hash(alt) : "-") + "\t" + hash(anhaengen ? alt + dazu : dazu) + "\t"
            + voll.lexically_relative(basis).string() + "\n";
        if (::write(jfd, zeile.data(), zeile.size()) != static_cast<ssize_t>(zeile.size()))
            std::exit(2);
    };
    Dateieingriff e;
    e.schreiben = [eintragen](const fs::path& ziel, int fd, const char* d, std::size_t n) -> ssize_t {
        eintragen(ziel, std::string(d, n), (::fcntl(fd, F_GETFL) & O_APPEND) != 0);
        beschrieben = fd;
        return ::write(fd, d, n);
    };
    e.entfernen = [](const fs::path& ziel) {
        const fs::path voll = fs::absolute(ziel);
        if (fs::exists(fs::symlink_status(voll))) {
            const std::string zeile = hash(datei_lesen(voll)) + "\t-\t" + voll.lexically_relative(basis).string() + "\n";
            if (::write(jfd, zeile.data(), zeile.size()) != static_cast<ssize_t>(zeile.size()))
                std::exit(2);
        }
        return ::unlink(ziel.c_str());
    };
    e.sichern = [eintragen](const fs::path& ziel, int fd) {
        if (beschrieben != fd && (::fcntl(fd, F_GETFL) & O_APPEND) == 0)
            eintragen(ziel, std::string(), false);
        beschrieben = -1;
        return ::fsync(fd);
    };
    dateieingriff_setzen(e);
}

class Fahrer {
public:
    explicit Fahrer(Programm& p) : p_(p), zufall_(std::random_device{}()) {}

    template <class T = QWidget>
    T* c(QWidget* fenster, const char* name)
    {
        T* w = fenster->findChild<T*>(QString::fromLatin1(name));
        if (!w) {
            std::fprintf(stderr, "no control %s\n", name);
            std::exit(2);
        }
        return w;
    }
    void klick(QWidget* fenster, const char* name)
    {
        auto* b = c<QAbstractButton>(fenster, name);
        if (!sichtbar(b) || !b->isEnabled()) {
            std::fprintf(stderr, "%s cannot be clicked\n", name);
            std::exit(2);
        }
        b->click();
    }
    void klick(const char* name) { klick(p_.Form_Haupt, name); }
    bool zu_sehen(const char* name) { return sichtbar(c(p_.Form_Haupt, name)); }

    void anmelden()
    {
        klick("Button_Anmelden");
        c<QLineEdit>(p_.Form_Bediener, "Edit_Name")->setText(QStringLiteral("Admin"));
        klick(p_.Form_Bediener, "Button_PrName");
        c<QLineEdit>(p_.Form_Bediener, "Edit_Passw")->setText(QString::fromLatin1(kPasswort));
        klick(p_.Form_Bediener, "Button_PrPassw");
        klick(p_.Form_Bediener, "Button_anmeld");
        if (!zu_sehen("Button_Erstw")) {
            std::fprintf(stderr, "login failed\n");
            std::exit(1);
        }
    }

    void gewicht()
    {
        TForm_Haupt& h = *p_.Form_Haupt;
        const double kg = std::uniform_int_distribution<int>(200, 40000)(zufall_);
        h.SimZiel = kg;
        h.SimGewichtA = kg;
        for (int i = 0; i < 6; ++i)
            h.Timer1Timer();
    }

    // A first weighing of one of a few plates (so names meet in the same
    // minute), or a second weighing of a vehicle in the yard list.
    void waegen()
    {
        if (zu_sehen("Button_zurueck"))
            klick("Button_zurueck");
        const Zeilen drin = Hofliste_Kennzeichen(zeilen_lesen(p_.datei(pfad::Hofliste)));
        if (!drin.empty() && std::uniform_int_distribution<int>(0, 2)(zufall_) == 0) {
            const std::string k = drin[std::uniform_int_distribution<std::size_t>(0, drin.size() - 1)(zufall_)];
            klick("Button_Zweitw");
            c<QComboBox>(p_.Form_Haupt, "ComboBox_KennZ")->setEditText(aus_cp1252(k));
        } else {
            klick("Button_Erstw");
            const int n = std::uniform_int_distribution<int>(1, 6)(zufall_);
            c<QLineEdit>(p_.Form_Haupt, "Edit_Kennzeichen")->setText(QStringLiteral("K-A %1").arg(n));
            klick("Button_KennzP");
            // Now and then the empty vehicle's tare instead; a plate with one
            // then completes its visits in one pass (the question says yes).
            if (std::uniform_int_distribution<int>(0, 3)(zufall_) == 0) {
                gewicht();
                klick("Button_Tara");
                return;
            }
        }
        gewicht();
        klick("Button_wiegen");
    }

private:
    Programm& p_;
    std::mt19937 zufall_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: crash_driver ORDNER [--pruefen | --runden N]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const fs::path ordner = fs::absolute(argv[1]);
    const std::string art = argc > 2 ? argv[2] : "";
    long runden = art == "--runden" && argc > 3 ? std::atol(argv[3]) : -1;

    std::printf("start\n");
    journal_pruefen(ordner);
    dateien_pruefen(ordner);
    for (const auto& b : befunde)
        std::fprintf(stderr, "FEHLER %s\n", b.c_str());
    if (!befunde.empty())
        return 1;
    if (art == "--pruefen")
        return 0;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    journal_einrichten(ordner);
    Antworten antworten;
    SystemClock uhr;
    StandardZufall zufall;
    Umgebung u;
    u.basis = ordner;
    u.dialogs = &antworten;
    u.uhr = &uhr;
    u.zufall = &zufall;
    u.erstbediener = {"Admin", std::string(kPasswort)};
    u.zentrale_liefern = true; // the SQLite store in "Daten"
    if (Einrichtung_noetig(ordner))
        std::printf("einrichtung\n");
    Programm programm(std::move(u));
    std::printf("eingerichtet\n");
    nach_dem_start_pruefen(ordner);
    if (art == "--abwarten" && befunde.empty())
        zentrale_pruefen(ordner, programm.station->ereignisbuch()->letzte_nr());
    for (const auto& b : befunde)
        std::fprintf(stderr, "FEHLER %s\n", b.c_str());
    if (!befunde.empty())
        std::_Exit(1);
    if (art == "--abwarten")
        return 0;
    Fahrer f(programm);
    f.anmelden();
    std::printf("angemeldet\n");
    for (long i = 1; runden < 0 || i <= runden; ++i) {
        f.waegen();
        std::printf("waegung %ld\n", i);
    }
    return 0;
}
