// The gate's backup: taken between two weighings while a driver weighs,
// never an archive that looks complete after a kill, every bad archive
// refused with nothing written outside the target, and a restored gate
// brought up to date from the store.
#include "../store/pg_test_ort.h"
#include "../temp_dir.h"
#include "base/cp1252.h"
#include "base/data_paths.h"
#include "files/instance_lock.h"
#include "files/tar_archiv.h"
#include "files/text_file.h"
#include "journal/journal.h"
#include "platform/clock.h"
#include "station/datensicherung.h"
#include "station/sicherungsarchiv.h"
#include "store/abgleich.h"
#include "store/buero_speicher.h"
#include "store/zentrale_lieferung.h"
#include "store/zentrale_sicherung.h"
#include "tickets/ticket_file.h"
#include "weighing/open_recording.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Puts a gate's backup through its whole round. Waage fills a folder with weighings,
// Sicherung_schreiben packs it, Sicherung_pruefen and Sicherung_wiederherstellen read it back, and
// Abgleich_ausfuehren evens out folder and store, in one test towards the gate, in the other
// towards the store. eintraege() and lesen() compare folders by name and by byte,
// pruefen_stimmig() holds the journal against the tickets, and fehlerart() turns an expected
// refusal into its kind. The last test drives the daily run with a clock it sets itself.
const std::string kStation = "Tor 1";

// Local time with seconds, in the form the journal and the backup take; the fixed times in the
// tests below, such as "2026-01-02 03:04:05", have the same shape.
std::string jetzt()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// Binary, so that line ends and cp1252 bytes are compared as they lie on disk. A file that cannot
// be opened reads as an empty string, which makes it differ from a file with content.
std::string lesen(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void schreiben_roh(const fs::path& p, const std::string& inhalt)
{
    // The temporary stream is closed at the end of this statement, so the whole content is written
    // before the caller opens the file.
    std::ofstream(p, std::ios::binary) << inhalt;
}

// A gate's weighing as the station records it: the intent, the ticket, the
// register, the journal line, the intent gone.
class Waage {
public:
    Waage(fs::path basis, std::string station = kStation)
        : basis_(std::move(basis)), station_(std::move(station))
    {
        fs::create_directories(basis_ / pfad::Daten);
        fs::create_directories(basis_ / pfad::Wiegescheine);
        // The journal lies below the data folder, so both folders are made first. The station's
        // name goes in as cp1252, like the other texts of the journal.
        journal_ = std::make_unique<Journal>(basis_ / kJournalDatei, utf8_nach_cp1252(station_));
    }

    // Adds one weighing and returns the ticket's file name as it stands on disk. The order of the
    // steps matters to a backup running beside it: as long as the intent file exists, ticket and
    // journal may not agree yet.
    std::string wiegen(bool mit_bild = false)
    {
        const std::string stempel =
            QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")).toStdString();
        // The stamp has only minutes, so the running number keeps tickets of the same minute
        // apart, and the station's last character keeps two gates apart: the third weighing of
        // "Tor 2" gets "K 3 2".
        const std::string kennzeichen = "K " + std::to_string(++n_) + " " + station_.substr(station_.size() - 1);
        Offene_Waegung w;
        w.kennzeichen = kennzeichen;
        w.stempel = stempel;
        w.daten = "  12340 kg";
        w.schein = Wiegeschein_Name(stempel, '1', kennzeichen);
        zeilen_schreiben(basis_ / pfad::Waegung_offen, Offene_Waegung_Zeilen(w));
        // The name holds a cp1252 byte on purpose: the test of bad archives looks for exactly
        // these bytes to find a ticket inside the archive.
        Zeilen inhalt = {kennzeichen, "Halter", "M\xFCller", "Kies", "", Waegezeile(stempel, "  12340 kg", 'A')};
        // The padding keeps the weight ten characters wide like "  12340 kg". For n_ == 2 that is
        // 10 - 3 - 3 = 4 blanks before "200 kg". Multiples of 100 never equal 12340, so the two
        // weighings always differ.
        if (n_ % 2 == 0)  // every other one with its second weighing and a net
            inhalt.push_back(Waegezeile(stempel, std::string(10 - std::to_string(n_ * 100).size() - 3, ' ') +
                                                     std::to_string(n_ * 100) + " kg", 'A'));
        // The name used from here on is taken from the path this call returns, not from w.schein,
        // so the journal names the file that was really created.
        const fs::path schein =
            Wiegeschein_anlegen(basis_ / pfad::Wiegescheine / fs::u8path(cp1252_nach_utf8(w.schein)), inhalt);
        zeilen_anhaengen(basis_ / pfad::Kennzeichen, {kennzeichen});
        const std::string name = utf8_nach_cp1252(schein.filename().string());
        // The journal line comes after the ticket: a line without its file would break the
        // agreement that pruefen_stimmig() checks.
        journal_->schreiben(jetzt(), "Fahrer", ereignis::Erstwiegung,
                            Wiegeereignis_text(name, kennzeichen, 'A', 12340, "", false));
        if (mit_bild) {
            // Length and content both depend on n_, so each picture of a gate has its own
            // checksum. The first is 20001 bytes long, which does not fill its last 512-byte tar
            // block.
            std::string jpeg(20000 + n_, '\0');
            for (std::size_t i = 0; i < jpeg.size(); ++i)
                jpeg[i] = static_cast<char>(i * 7 + n_);
            std::string bild = name;
            // The picture takes the ticket's name; only the last four characters, ".txt", are
            // exchanged.
            bild.replace(bild.size() - 4, 4, ".jpg");
            bytes_schreiben(basis_ / pfad::Wiegescheine / fs::u8path(cp1252_nach_utf8(bild)), jpeg);
            journal_->schreiben(jetzt(), "Fahrer", ereignis::Bild, Bildereignis_text(bild, Sha256_hex(jpeg)));
        }
        // Last step: only now are ticket, register, journal and picture all written, and the
        // folder is whole again.
        datei_entfernen(basis_ / pfad::Waegung_offen);
        return schein.filename().string();
    }

    const fs::path& basis() const { return basis_; }

private:
    fs::path basis_;
    std::string station_;
    // A pointer, because the journal can be opened only after the constructor's body has made the
    // folders.
    std::unique_ptr<Journal> journal_;
    // Weighings so far. It is raised while the number plate is built, so the first weighing is
    // number 1; plate, second weight and picture all derive from it.
    int n_ = 0;
};

// The tickets the journal names and those in the folder agree.
void pruefen_stimmig(const fs::path& ordner)
{
    // An intent in a restored folder would mean that the backup caught a weighing half done.
    EXPECT_FALSE(fs::exists(ordner / pfad::Waegung_offen));
    const Journalpruefung kette = Journal_pruefen(zeilen_lesen(ordner / kJournalDatei));
    EXPECT_TRUE(kette.in_ordnung) << kette.grund;
    const std::set<std::string> genannt = Scheine_im_Journal(ordner / kJournalDatei);
    std::set<std::string> da;
    // Pictures lie in the same folder and are passed over; only the .txt files are compared with
    // the journal. Sets show both directions: a ticket nobody journalled and a journalled ticket
    // that is gone.
    for (const auto& e : fs::directory_iterator(ordner / pfad::Wiegescheine))
        if (e.path().extension() == ".txt")
            da.insert(e.path().filename().string());
    EXPECT_EQ(genannt, da);
}

// Runs f and returns the kind of the Sicherungsfehler it throws. Another exception is not caught
// here and fails the test through gtest.
Sicherungsfehler::Art fehlerart(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Sicherungsfehler& e) {
        // Each refusal has to quote what it is about, so the message must contain a quotation
        // mark.
        EXPECT_NE(std::string(e.what()).find("\""), std::string::npos) << e.what();
        return e.art();
    }
    ADD_FAILURE() << "kein Fehler";
    // Reached only after the failure was added; the value merely satisfies the return type.
    return Sicherungsfehler::Art::ziel;
}

// All paths below the folder, subfolders included, relative to it, so that two folders in
// different places can be compared. Contents are not looked at; lesen() does that.
std::set<std::string> eintraege(const fs::path& ordner)
{
    std::set<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(ordner))
        r.insert(e.path().lexically_relative(ordner).string());
    return r;
}

// A folder in memory where there is one: the rounds below are about what the
// archive holds, and flushing to a busy shared disk would only make them slow.
class Schneller_Ordner {
public:
    Schneller_Ordner()
    {
        const fs::path grund = ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string muster = (grund / "waage-sicherung-XXXXXX").string();
        // mkdtemp writes the final name over the X's in this buffer, so pfad_ may be taken from it
        // only afterwards.
        if (!::mkdtemp(muster.data()))
            std::abort();
        pfad_ = muster;
    }
    ~Schneller_Ordner()
    {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the process.
        fs::remove_all(pfad_, ec);
    }
    const fs::path& pfad() const { return pfad_; }

private:
    fs::path pfad_;
};

void app_sicherstellen()
{
    if (!QCoreApplication::instance()) {
        // Static, because QCoreApplication keeps referring to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "station_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv); // lives to the end of the process
    }
}

} // namespace

TEST(Sicherung, waehrend_alle_200_ms_gewogen_wird_ist_jede_Sicherung_ganz_und_ihre_Kette_haelt)
{
    Schneller_Ordner tmp;
    Waage waage(tmp.pfad() / "tor");
    // The program holds its folder while it runs.
    Instanzsperre sperre;
    ASSERT_EQ(sperre.sperren(waage.basis()), Instanzsperre::Ergebnis::gesperrt);
    for (int i = 0; i < 20; ++i)
        waage.wiegen(i % 5 == 0);
    // A second Journal on the same file, opened just to read its last number. The 20 weighings,
    // four of them with a picture, make 24 lines.
    const long long vorher = Journal(tmp.pfad() / "tor" / kJournalDatei, "x").letzte_nr();

    std::atomic<bool> ende{false};
    std::atomic<int> gewogen{0};
    // Until the join only this thread calls wiegen(); the main thread takes no more than basis()
    // from the same object, which has no lock. The checks up to the join are EXPECT, since an
    // ASSERT would return with the thread still joinable, and that ends the process.
    std::thread fahrer([&] {
        while (!ende) {
            waage.wiegen(true);
            ++gewogen;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    int mehrere_durchgaenge = 0;
    std::set<long long> staende;
    for (int i = 0; i < 100; ++i) {
        // However fast the backups run, some of them follow a new weighing.
        if (i % 25 == 0)
            for (const int bisher = gewogen; gewogen == bisher;)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const fs::path archiv = tmp.pfad() / ("s" + std::to_string(i) + ".tar");
        const Sicherungsbericht b = Sicherung_schreiben(waage.basis(), archiv, kStation, "test", jetzt());
        // How often a backup needed more than one pass depends on timing, so the number is only
        // recorded at the end and not checked.
        mehrere_durchgaenge += b.durchgaenge > 1;
        const fs::path ziel = tmp.pfad() / ("w" + std::to_string(i));
        const Sicherungsangaben a = Sicherung_wiederherstellen(archiv, ziel, kStation);
        // The number read back from the archive must be the one the writer reported, even though
        // the journal has grown since.
        EXPECT_EQ(a.journal_nr, b.angaben.journal_nr);
        staende.insert(a.journal_nr);
        pruefen_stimmig(ziel);
        // Removed in each round, so that 100 archives and their restored copies do not pile up in
        // memory.
        fs::remove_all(ziel);
        fs::remove(archiv);
    }
    ende = true;
    fahrer.join();
    // The driver weighed during the backups: they caught different states.
    EXPECT_GT(*staende.rbegin(), vorher);
    // Rounds 0, 25, 50 and 75 each wait for a new weighing, so at least four different journal
    // numbers are expected.
    EXPECT_GT(staende.size(), 2u);
    RecordProperty("mehrere_durchgaenge", mehrere_durchgaenge);
}

TEST(Sicherung, ein_kill_9_mitten_im_schreiben_hinterlaesst_kein_archiv_das_die_pruefung_besteht)
{
    Schneller_Ordner tmp;
    Waage waage(tmp.pfad() / "tor");
    for (int i = 0; i < 200; ++i)
        waage.wiegen(i % 4 == 0);
    const fs::path ziel = tmp.pfad() / "ziel";
    fs::create_directory(ziel);
    const auto t0 = std::chrono::steady_clock::now();
    // One undisturbed backup gives the measure for the kill times. It lies outside ziel, where the
    // loop would take it for something left by a child.
    Sicherung_schreiben(waage.basis(), tmp.pfad() / "mass.tar", kStation, "test", jetzt());
    const auto dauer =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    // A fixed seed repeats the drawn numbers; where a kill lands still depends on the machine.
    std::mt19937 zufall(43);
    int ganze = 0;
    for (int i = 0; i < 20; ++i) {
        const pid_t kind = fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            try {
                Sicherung_schreiben(waage.basis(), ziel / "a.tar", kStation, "test", jetzt());
            } catch (...) {
                // _exit in both branches: a normal exit or a return would run the parent's cleanup
                // in the child as well, and the destructor of tmp would delete the folder still in
                // use.
                _exit(1);
            }
            _exit(0);
        }
        // Waits between nothing and about 1.2 times the measured duration, so that some kills may
        // come after the end: for 1000 microseconds the delay is 0 to 1200. The 1 keeps the
        // divisor above zero.
        std::this_thread::sleep_for(std::chrono::microseconds(zufall() % (dauer + dauer / 5 + 1)));
        // A child that has already ended stays a zombie until waitpid, so its number cannot belong
        // to another process yet.
        kill(kind, SIGKILL);
        int status = 0;
        // After this the child can write no more, and the folder can be looked through.
        waitpid(kind, &status, 0);
        for (const auto& e : fs::directory_iterator(ziel)) {
            if (e.path().filename() == "a.tar") {
                ++ganze;
                EXPECT_NO_THROW(Sicherung_pruefen(e.path()));  // renamed only when complete
            } else {
                EXPECT_EQ(fehlerart([&] { Sicherung_pruefen(e.path()); }), Sicherungsfehler::Art::archiv)
                    << e.path();
            }
            // Cleared for the next round: a backup refuses a target that already exists, and an
            // old a.tar would be counted again.
            fs::remove(e.path());
        }
    }
    // Whether a child finished before its kill is chance, so the number of whole archives is
    // recorded and not demanded.
    RecordProperty("ganze_archive", ganze);
}

TEST(Sicherung, archiv_steht_erst_unter_seinem_namen_wenn_es_ganz_ist_und_ueberschreibt_keines)
{
    TempDir tmp;
    Waage waage(tmp.pfad() / "tor");
    waage.wiegen();
    const fs::path ziel = tmp.pfad() / "ziel";
    fs::create_directory(ziel);
    // With a folder as target the name is built from station and time: blanks become underscores
    // and the colons go.
    const Sicherungsbericht b = Sicherung_schreiben(waage.basis(), ziel, kStation, "9.9", "2026-01-02 03:04:05");
    EXPECT_EQ(b.archiv, ziel / "Sicherung_Tor_1_2026-01-02_030405.tar");
    // The only entry: the name used while writing must be gone too.
    EXPECT_EQ(eintraege(ziel), std::set<std::string>{"Sicherung_Tor_1_2026-01-02_030405.tar"});
    EXPECT_EQ(fs::status(b.archiv).permissions() & fs::perms::others_read, fs::perms::none);
    EXPECT_EQ(fehlerart([&] { Sicherung_schreiben(waage.basis(), b.archiv, kStation, "9.9", jetzt()); }),
              Sicherungsfehler::Art::ziel);
    // A missing folder is refused, not created.
    EXPECT_EQ(fehlerart([&] { Sicherung_schreiben(waage.basis(), tmp.pfad() / "fehlt" / "a.tar", kStation, "9.9", jetzt()); }),
              Sicherungsfehler::Art::ziel);
    const Sicherungsangaben a = Sicherung_pruefen(b.archiv);
    EXPECT_EQ(a.station, kStation);
    EXPECT_EQ(a.version, "9.9");
    EXPECT_EQ(a.journal_nr, 1);
    // Any tar lists it.
    EXPECT_EQ(std::system(("tar -tf '" + b.archiv.string() + "' > /dev/null").c_str()), 0);

    for (const char* zeit : {"2026-01-03 03:04:05", "2026-01-04 03:04:05", "2026-01-05 03:04:05"})
        Sicherung_schreiben(waage.basis(), ziel, kStation, "9.9", zeit);
    // The oldest archive in the folder, but of another station: tidying up for "Tor 1" must leave
    // it alone.
    Sicherung_schreiben(waage.basis(), ziel, "Tor 2", "9.9", "2026-01-01 00:00:00");
    // Of the four archives of "Tor 1" the newest two stay, so those of January 2 and 3 go.
    EXPECT_EQ(Alte_Sicherungen_entfernen(ziel, kStation, 2).size(), 2u);
    EXPECT_EQ(eintraege(ziel), (std::set<std::string>{"Sicherung_Tor_1_2026-01-04_030405.tar",
                                                      "Sicherung_Tor_1_2026-01-05_030405.tar",
                                                      "Sicherung_Tor_2_2026-01-01_000000.tar"}));
}

namespace {

// An archive built by hand: the entries, then a list that vouches for `liste`.
struct Handarchiv {
    // Name and content of each entry, written in this order.
    std::vector<std::pair<std::string, std::string>> dateien;
    std::vector<std::pair<std::string, std::string>> verzeichnet;  // defaults to `dateien`
    std::string station = kStation;

    Handarchiv(std::vector<std::pair<std::string, std::string>> d,
               std::vector<std::pair<std::string, std::string>> v = {})
        : dateien(std::move(d)), verzeichnet(std::move(v))
    {
    }
    // Writes the entries, then the list with a valid checksum of its own. So a refusal comes from
    // the contradiction the case is about and not from a badly formed list.
    void schreiben(const fs::path& p) const
    {
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        Tarschreiber t(fd);
        std::string liste = "Fahrzeugwaage-Sicherung 1\nProgramm test\nStation " + station +
                            "\nZeit 2026-01-01 00:00:00\nJournal 0 " + kErsterVorgaenger + "\n";
        for (const auto& [name, inhalt] : dateien)
            t.datei(name, inhalt, 0);
        // The list may differ from the entries: another content gives another checksum, and an
        // entry more or less gives a stray or a missing file.
        const auto& v = verzeichnet.empty() ? dateien : verzeichnet;
        for (const auto& [name, inhalt] : v)
            liste += "Datei " + Sha256_hex(inhalt) + " " + std::to_string(inhalt.size()) + " " + name + "\n";
        liste += "Ende " + std::to_string(v.size()) + "\n";
        // Covers all lines above it, the "Ende" line included. The right side is computed before
        // it is appended, so the sum does not contain itself.
        liste += "Pruefsumme " + Sha256_hex(liste) + "\n";
        t.datei(kSicherungsinhalt, liste, 0);
        t.abschliessen();
        ::close(fd);
    }
};

} // namespace

TEST(Sicherung, unbrauchbare_archive_werden_abgelehnt_und_nichts_landet_ausserhalb_des_ziels)
{
    TempDir tmp;
    Waage waage(tmp.pfad() / "tor");
    for (int i = 0; i < 3; ++i)
        waage.wiegen(true);
    const fs::path gut = tmp.pfad() / "gut.tar";
    Sicherung_schreiben(waage.basis(), gut, kStation, "test", jetzt());
    const std::string bytes = lesen(gut);
    // Tar stores contents uncompressed, so the ticket's own bytes can be found and changed in the
    // archive.
    const std::size_t schein = bytes.find("M\xFCller");
    ASSERT_NE(schein, std::string::npos);

    using Art = Sicherungsfehler::Art;
    // One way to spoil an archive, the station it is restored for and the kind of error expected;
    // the defaults fit all cases but the foreign station.
    struct Fall {
        const char* name;
        std::function<void(const fs::path&)> machen;
        std::string station = kStation;
        Art art = Art::archiv;
    };
    const std::vector<Fall> faelle = {
        {"abgeschnitten in der Mitte", [&](const fs::path& p) { schreiben_roh(p, bytes.substr(0, bytes.size() / 2)); }},
        {"ohne die Endblöcke", [&](const fs::path& p) { schreiben_roh(p, bytes.substr(0, bytes.size() - 1024)); }},
        {"leer", [&](const fs::path& p) { schreiben_roh(p, ""); }},
        {"ein Wiegeschein geändert",
         [&](const fs::path& p) {
             std::string b = bytes;
             // Same length, so sizes and headers still fit and only the checksum of the content
             // can tell.
             b[schein] = 'm';
             schreiben_roh(p, b);
         }},
        {"ein Kopf beschädigt",
         [&](const fs::path& p) {
             std::string b = bytes;
             // One bit in the name field of the first tar header, which the header's own checksum
             // covers.
             b[10] ^= 1;
             schreiben_roh(p, b);
         }},
        {"Inhaltsverzeichnis nennt eine andere Prüfsumme",
         [](const fs::path& p) {
             // Both contents have four bytes, so the sizes agree and only the checksums differ.
             Handarchiv h{{{"Daten/a.txt", "eins"}}, {{"Daten/a.txt", "zwei"}}};
             h.schreiben(p);
         }},
        {"Datei fehlt im Inhaltsverzeichnis",
         [](const fs::path& p) {
             Handarchiv h{{{"Daten/a.txt", "eins"}, {"Daten/b.txt", "zwei"}}, {{"Daten/a.txt", "eins"}}};
             h.schreiben(p);
         }},
        {"Inhaltsverzeichnis nennt eine fehlende Datei",
         [](const fs::path& p) {
             Handarchiv h{{{"Daten/a.txt", "eins"}}, {{"Daten/a.txt", "eins"}, {"Daten/b.txt", "zwei"}}};
             h.schreiben(p);
         }},
        {"Inhaltsverzeichnis selbst geändert",
         [&](const fs::path& p) {
             std::string b = bytes;
             const std::size_t z = b.rfind("Journal ");
             // Eight characters past the start of "Journal " stands the first digit of the number.
             // A 9 becomes 8 and anything else becomes 9, so the byte changes in either case.
             b[z + 8] = b[z + 8] == '9' ? '8' : '9';
             schreiben_roh(p, b);
         }},
        {"Journal passt nicht zum Inhaltsverzeichnis",
         [](const fs::path& p) {
             Handarchiv h{{{"Daten/Journal.txt", "kein Journal\r\n"}}};
             h.schreiben(p);
         }},
        {"Pfad mit ..", [](const fs::path& p) { Handarchiv{{{"Daten/../../boese.txt", "x"}}}.schreiben(p); }},
        {"Pfad nach oben", [](const fs::path& p) { Handarchiv{{{"../boese.txt", "x"}}}.schreiben(p); }},
        {"absoluter Pfad", [&](const fs::path& p) { Handarchiv{{{(tmp.pfad() / "boese.txt").string(), "x"}}}.schreiben(p); }},
        {"Pfad außerhalb von Daten und Wiegescheine", [](const fs::path& p) { Handarchiv{{{"boese.txt", "x"}}}.schreiben(p); }},
        {"Archiv einer anderen Station", [&](const fs::path& p) { fs::copy_file(gut, p); }, "Tor 2"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const fs::path archiv = tmp.pfad() / "boese.tar";
        // copy_file in the last case fails if the target exists, so the archive of the round
        // before goes first.
        fs::remove(archiv);
        f.machen(archiv);
        // Taken after the archive was made, so a difference can only come from checking or
        // restoring. It covers the folder above the target: "Daten/../../boese.txt" unpacked into
        // ziel would land there as boese.txt.
        const std::set<std::string> vorher = eintraege(tmp.pfad());
        // Sicherung_pruefen is not told a station, so the foreign archive is tried only with the
        // restore.
        if (f.station == kStation) {
            EXPECT_EQ(fehlerart([&] { Sicherung_pruefen(archiv); }), f.art);
        }
        const fs::path ziel = tmp.pfad() / "ziel";
        EXPECT_EQ(fehlerart([&] { Sicherung_wiederherstellen(archiv, ziel, f.station); }), f.art);
        EXPECT_EQ(eintraege(tmp.pfad()), vorher);  // nothing anywhere, the folder it made gone again
    }

    // Restored only into an empty folder; the good archive restores whole.
    const fs::path voll = tmp.pfad() / "voll";
    fs::create_directory(voll);
    schreiben_roh(voll / "da.txt", "x");
    EXPECT_EQ(fehlerart([&] { Sicherung_wiederherstellen(gut, voll, kStation); }), Sicherungsfehler::Art::ordner);
    EXPECT_EQ(eintraege(voll), std::set<std::string>{"da.txt"});
    const fs::path leer = tmp.pfad() / "leer";
    fs::create_directory(leer);
    Sicherung_wiederherstellen(gut, leer, kStation);
    for (const auto& e : fs::recursive_directory_iterator(waage.basis()))
        if (e.is_regular_file()) {
            EXPECT_EQ(lesen(e.path()), lesen(leer / e.path().lexically_relative(waage.basis()))) << e.path();
        }
}

TEST(Sicherung, nach_der_wiederherstellung_holt_abgleich_die_spaeteren_scheine_aus_der_zentrale)
{
    app_sicherstellen();
    TempDir tmp;
    Zentrale_Ort ort;
    ort.sqlite_datei = tmp.pfad() / "zentrale.sqlite";
    Waage waage(tmp.pfad() / "tor");
    // Brings the store up to date as the gate would, with a new delivery object each time.
    const auto liefern = [&] {
        Zentrale_Lieferung l(ort, waage.basis(), utf8_nach_cp1252(kStation), QStringLiteral("sicherung_test"));
        l.journal_liefern();
        l.scheine_abgleichen();
    };
    for (int i = 0; i < 5; ++i)
        waage.wiegen(i == 0);
    liefern();
    const fs::path archiv = tmp.pfad() / "nacht.tar";
    Sicherung_schreiben(waage.basis(), archiv, kStation, "test", jetzt());
    std::set<std::string> spaeter;
    for (int i = 0; i < 4; ++i)
        spaeter.insert(waage.wiegen(i == 1));
    // The four later tickets are now in the store but not in the archive; the restored folder has
    // to get them from there.
    liefern();

    const fs::path neu = tmp.pfad() / "neu";
    Sicherung_wiederherstellen(archiv, neu, kStation);
    char* text = nullptr;
    std::size_t laenge = 0;
    FILE* aus = open_memstream(&text, &laenge);
    EXPECT_EQ(Abgleich_ausfuehren(neu, ort, kStation, aus, stderr), Abgleichausgang::geliefert);
    // open_memstream sets text and laenge for good only when the stream is closed, so the report
    // is read after this; the buffer is then the caller's to free.
    std::fclose(aus);
    const std::string bericht(text, laenge);
    std::free(text);
    for (const std::string& s : spaeter)
        EXPECT_NE(bericht.find(s), std::string::npos) << bericht;

    // A second restore that has journalled on its own first disagrees with the store.
    const fs::path abweichend = tmp.pfad() / "abweichend";
    Sicherung_wiederherstellen(archiv, abweichend, kStation);
    // This line takes the number the store already holds for a later weighing of the gate. Two
    // different lines under one number cannot both be right.
    Journal(abweichend / kJournalDatei, utf8_nach_cp1252(kStation)).schreiben(jetzt(), "", ereignis::Programmstart, "");
    const std::string journal_vorher = lesen(abweichend / kJournalDatei);
    EXPECT_EQ(Abgleich_ausfuehren(abweichend, ort, kStation, stdout, stderr, true), Abgleichausgang::weicht_ab);
    // A refused run must leave the journal as it was, down to the byte.
    EXPECT_EQ(lesen(abweichend / kJournalDatei), journal_vorher);

    EXPECT_EQ(Abgleich_ausfuehren(neu, ort, kStation, stdout, stderr, true), Abgleichausgang::geliefert);
    // Byte for byte what the gate had: tickets, pictures, the journal.
    EXPECT_EQ(eintraege(neu / pfad::Wiegescheine), eintraege(waage.basis() / pfad::Wiegescheine));
    for (const auto& e : fs::directory_iterator(waage.basis() / pfad::Wiegescheine))
        EXPECT_EQ(lesen(e.path()), lesen(neu / pfad::Wiegescheine / e.path().filename())) << e.path();
    EXPECT_EQ(lesen(neu / kJournalDatei), lesen(waage.basis() / kJournalDatei));
    pruefen_stimmig(neu);
    // Once more brings nothing twice.
    EXPECT_EQ(Abgleich_ausfuehren(neu, ort, kStation, stdout, stderr, true), Abgleichausgang::geliefert);
    EXPECT_EQ(lesen(neu / kJournalDatei), lesen(waage.basis() / kJournalDatei));

    // The office's copy of the SQLite store holds the same.
    const fs::path kopie = Zentrale_sichern(ort, tmp.pfad());
    Zentrale_Ort kopie_ort;
    kopie_ort.sqlite_datei = kopie;
    {
        // The braces end db and q before the connection is closed by its name; Qt warns about a
        // connection removed while objects still use it.
        QSqlDatabase db = Zentrale_oeffnen(kopie_ort, QStringLiteral("kopie"));
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")) && q.next());
        // Five weighings before the backup and four after it.
        EXPECT_EQ(q.value(0).toInt(), 9);
    }
    Zentrale_schliessen(QStringLiteral("kopie"));
    EXPECT_THROW(Zentrale_sichern(ort, kopie), ZentraleFehler);  // never over a file
}

TEST(Sicherung, postgresql_sicherung_mit_pg_dump_und_pg_restore_und_abgleich_bringt_alles_genau_einmal_zurueck)
{
    PG_ODER_UEBERSPRINGEN(basis);
    if (std::system("command -v pg_dump > /dev/null && command -v pg_restore > /dev/null") != 0)
        GTEST_SKIP() << "pg_dump oder pg_restore fehlen";
    app_sicherstellen();
    TempDir tmp;
    // The process number keeps runs on the same server out of each other's schema.
    const std::string schema = "t_sicherung_" + std::to_string(::getpid());
    Zentrale_Ort ort;
    ort.postgres = true;
    ort.url = pg_schema_anlegen(basis, schema);

    Waage tor1(tmp.pfad() / "tor1", "Tor 1"), tor2(tmp.pfad() / "tor2", "Tor 2");
    const auto liefern = [&](Waage& w, const std::string& station) {
        Zentrale_Lieferung l(ort, w.basis(), station, QStringLiteral("drill"));
        l.journal_liefern();
        l.scheine_abgleichen();
    };
    const auto wiegen = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tor1.wiegen(i % 3 == 0);
            tor2.wiegen();
        }
        liefern(tor1, "Tor 1");
        liefern(tor2, "Tor 2");
    };
    // 15 weighings at each of two gates: 30 tickets in the dump.
    wiegen(15);
    const fs::path dump = tmp.pfad() / "zentrale.dump";
    // As the installer's guide has it: the custom format, restored by pg_restore.
    ASSERT_EQ(std::system(("pg_dump -Fc -n " + schema + " -f '" + dump.string() + "' '" + basis + "'").c_str()), 0);
    // 14 more tickets that the dump does not know; the gates' folders still have them, so 44 in
    // all must come back.
    wiegen(7);

    const auto zaehlen = [&](const QString& sql) {
        long long n = -1;
        {
            QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("zaehlen"));
            QSqlQuery q(db);
            // EXPECT, because an ASSERT cannot be used in a function that returns a value. If the
            // query fails the count is not trusted to pass unnoticed, the failure is already
            // noted.
            EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
            n = q.value(0).toLongLong();
        }
        Zentrale_schliessen(QStringLiteral("zaehlen"));
        return n;
    };
    Speicherquelle buero(ort, {});
    const Suchergebnis vorher = buero.suchen({20000101, 20991231, "", "", 1});
    EXPECT_EQ(vorher.anzahl, 44);
    // With a net of zero the comparison at the end would prove nothing.
    EXPECT_NE(vorher.netto, 0);

    {
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("weg"));
        QSqlQuery q(db);
        // The loss of the store. The schema must be gone as well, since pg_restore creates it
        // again and would report an error if it still existed.
        ASSERT_TRUE(q.exec(QString::fromStdString("DROP SCHEMA " + schema + " CASCADE")));
    }
    Zentrale_schliessen(QStringLiteral("weg"));
    ASSERT_EQ(std::system(("pg_restore --no-owner -d '" + basis + "' '" + dump.string() + "'").c_str()), 0);
    EXPECT_EQ(zaehlen(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), 30);

    EXPECT_EQ(Abgleich_ausfuehren(tor1.basis(), ort, "Tor 1", stdout, stderr), Abgleichausgang::geliefert);
    EXPECT_EQ(Abgleich_ausfuehren(tor2.basis(), ort, "Tor 2", stdout, stderr), Abgleichausgang::geliefert);

    const long long zeilen = static_cast<long long>(zeilen_lesen(tor1.basis() / kJournalDatei).size() +
                                                    zeilen_lesen(tor2.basis() / kJournalDatei).size());
    EXPECT_EQ(zaehlen(QStringLiteral("SELECT COUNT(*) FROM ereignisse")), zeilen);
    // As many different pairs of station and number as rows: together with the count above, no
    // line is missing and none is there twice.
    EXPECT_EQ(zaehlen(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT station, nr FROM ereignisse) x")), zeilen);
    EXPECT_EQ(zaehlen(QStringLiteral("SELECT COUNT(*) FROM wiegescheine")), 44);
    EXPECT_EQ(zaehlen(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT station, datei FROM wiegescheine) x")), 44);
    const Suchergebnis nachher = buero.suchen({20000101, 20991231, "", "", 1});
    EXPECT_EQ(nachher.anzahl, vorher.anzahl);
    EXPECT_EQ(nachher.netto, vorher.netto);
    {
        QSqlDatabase db = Zentrale_oeffnen(ort, QStringLiteral("weg"));
        QSqlQuery(db).exec(QString::fromStdString("DROP SCHEMA " + schema + " CASCADE"));
    }
    Zentrale_schliessen(QStringLiteral("weg"));
}

namespace {

class Stellbare_Uhr : public Clock {
public:
    QDateTime jetzt() const override { return zeit; }
    // Public, so that a test can move the time; it starts at 01:00, an hour before the backup is
    // due.
    QDateTime zeit = QDateTime(QDate(2026, 3, 1), QTime(1, 0));
};

} // namespace

TEST(Sicherung, die_taegliche_sicherung_laeuft_nach_ihrer_uhrzeit_und_ein_fehlschlag_steht_bis_eine_gelingt)
{
    app_sicherstellen();
    TempDir tmp;
    Waage waage(tmp.pfad() / "tor");
    waage.wiegen();
    Stellbare_Uhr uhr;
    Stationskontext k;
    k.basis = waage.basis();
    k.uhr = &uhr;
    std::vector<std::pair<std::string, std::string>> journal;
    // Stands in for the station's journal and keeps kind and text of each entry.
    k.journal = [&](const char* art, const std::string& text) {
        journal.emplace_back(art, text);
        return true;
    };
    // The target folder does not exist yet, which brings about the failure; 2 * 60 is the time of
    // day in minutes, 02:00.
    k.Einstellungen.sicherung = {(tmp.pfad() / "fehlt").string(), 2 * 60, 2};
    Datensicherung sicherung(k, "Tor 1");
    // Waits for a running backup while handling events, through at least five seconds before it
    // gives up. The last processEvents takes in what was posted as the backup ended.
    const auto abwarten = [&] {
        for (int i = 0; i < 1000 && sicherung.laeuft(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QCoreApplication::processEvents();
    };

    sicherung.takt();  // before its time
    abwarten();
    EXPECT_TRUE(journal.empty());

    // Now exactly 02:00: the due minute itself already counts.
    uhr.zeit = uhr.zeit.addSecs(3600);
    sicherung.takt();
    abwarten();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].first, ereignis::Sicherung_fehlgeschlagen);
    EXPECT_NE(journal[0].second.find("nicht erreichbar"), std::string::npos) << journal[0].second;
    EXPECT_FALSE(sicherung.fehler().isEmpty());

    fs::create_directory(tmp.pfad() / "fehlt");
    uhr.zeit = uhr.zeit.addSecs(60);
    sicherung.takt();  // not within the hour after a failure
    abwarten();
    EXPECT_EQ(journal.size(), 1u);
    // 03:01, which is 61 minutes after the failed attempt at 02:00.
    uhr.zeit = uhr.zeit.addSecs(3600);
    sicherung.takt();
    abwarten();
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[1].first, ereignis::Sicherung);
    // A success takes back the error that had stood since the failure.
    EXPECT_TRUE(sicherung.fehler().isEmpty());
    int archive = 0;
    for (const auto& e : fs::directory_iterator(tmp.pfad() / "fehlt")) {
        EXPECT_NO_THROW(Sicherung_pruefen(e.path()));
        ++archive;
    }
    EXPECT_EQ(archive, 1);
    sicherung.takt();  // once a day
    abwarten();
    EXPECT_EQ(journal.size(), 2u);
}
