// Weighs vehicles in and out through the real windows and the real file layer,
// over and over, until it is killed. Run in a working folder; the next start
// first checks what the killed run left behind:
//   - every file the last run was writing holds its old or its new content
//     (a journal, written before each write through the file layer's seam,
//     names the file and the hashes of both);
//   - no ticket is empty or torn, the yard list and the plate register are
//     whole records of complete lines, the password file is sealed;
// and exits 1 with the findings when anything is wrong.
//
//   crash_driver ORDNER            check, then weigh until killed
//   crash_driver ORDNER --pruefen  check only
//   crash_driver ORDNER --runden N check, then N weighings, then exit
// Progress goes to stdout ("start", "einrichtung" when the first-start set-up
// runs, "eingerichtet", "angemeldet", "waegung N").
#include "gui/Programm.h"
#include "gui/Unit_Haupt.h"
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "gui/gui_text.h"
#include "base/random.h"
#include "files/text_file.h"
#include "gui/Unit_Bediener.h"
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
#include <QLineEdit>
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

// ------------------------------------------------------------ the run

class Antworten : public Dialogs {
public:
    bool frage(const QString&) override { return true; }
    void bestaetigung(const QString&) override {}
    void hinweis(const QString&) override {}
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
    if (Einrichtung_noetig(ordner))
        std::printf("einrichtung\n");
    Programm programm(std::move(u));
    std::printf("eingerichtet\n");
    Fahrer f(programm);
    f.anmelden();
    std::printf("angemeldet\n");
    for (long i = 1; runden < 0 || i <= runden; ++i) {
        f.waegen();
        std::printf("waegung %ld\n", i);
    }
    return 0;
}
