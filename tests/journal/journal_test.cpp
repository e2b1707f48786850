/*
 * Checks a journal whose lines are numbered and chained, each check value being built from the
 * previous one and the line's own content. The tests write lines through Journal, read the file
 * back and let Journal_pruefen walk the chain, also after deliberate changes, a failed append and
 * a restart. The rest covers reading a growing file piece by piece and turning event texts back
 * into their parts. Each test works in its own temporary folder or on plain strings, so none
 * depends on another.
 */
#include "journal/journal.h"
#include "../files/fault_injection.h"
#include "../temp_dir.h"

#include <fstream>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Writes n lines whose details carry their index, x0, x1 and so on, so a test can find and change
// a certain line. The index modulo 10 keeps the seconds at two digits.
Zeilen journal_mit(const std::filesystem::path& datei, int n)
{
    Journal j(datei, "Tor 1");
    for (int i = 0; i < n; ++i)
        j.schreiben("2026-12-14 13:05:0" + std::to_string(i % 10), "Müller", ereignis::Druck,
                    "Datei \"x" + std::to_string(i) + ".txt\"");
    // j still exists while the file is read, so a line must have reached the file by the time
    // schreiben returns.
    return zeilen_lesen(datei);
}

} // namespace

TEST(Journal, ZeilenSindNummeriertVerkettetUndUeberlebenEinenNeustart)
{
    TempDir d;
    const auto datei = d / "Journal.txt";
    {
        Journal j(datei, "Tor 1");
        const Journalzeile z = j.schreiben("2026-12-14 13:05:00", "", ereignis::Programmstart, "");
        EXPECT_EQ(z.nr, 1);
        // The first line has no predecessor and starts from kErsterVorgaenger. The content is six
        // fields joined by tabs; operator and text are empty here but keep their tabs, so the
        // positions stay fixed.
        EXPECT_EQ(z.pruefwert, Pruefwert_bilden(kErsterVorgaenger, "1\t2026-12-14 13:05:00\tTor 1\t\tProgrammstart\t"));
    }
    {
        Journal j(datei, "Tor 1");  // a new start continues number and chain
        EXPECT_EQ(j.letzte_nr(), 1);
        EXPECT_EQ(j.schreiben("2026-12-14 13:06:00", "Müller", ereignis::Anmeldung, "").nr, 2);
    }
    const Zeilen zeilen = zeilen_lesen(datei);
    ASSERT_EQ(zeilen.size(), 2u);
    EXPECT_EQ(datei_lesen(datei).substr(datei_lesen(datei).size() - 2), "\r\n");
    const Journalpruefung p = Journal_pruefen(zeilen);
    EXPECT_TRUE(p.in_ordnung) << p.grund;
    EXPECT_EQ(p.zeilen, 2);
    const auto z2 = Journalzeile_lesen(zeilen[1]);
    ASSERT_TRUE(z2);
    EXPECT_EQ(z2->bediener, "Müller");
    EXPECT_EQ(z2->art, "Anmeldung");
}

// Tabs separate fields and line ends separate lines, so each control character in a value turns
// into one blank: "\r\n" gives two. This holds for station and operator as well as for the text.
TEST(Journal, SteuerzeichenInDetailsTeilenKeineZeile)
{
    TempDir d;
    Journal j(d / "Journal.txt", "Tor\t1");
    j.schreiben("2026-12-14 13:05:00", "Mü\rller", ereignis::Liste_geaendert, "Kunden:\tneu\r\n\"Bau\x01GmbH\"");
    const Zeilen zeilen = zeilen_lesen(d / "Journal.txt");
    ASSERT_EQ(zeilen.size(), 1u);
    const auto z = Journalzeile_lesen(zeilen[0]);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->station, "Tor 1");
    EXPECT_EQ(z->bediener, "Mü ller");
    EXPECT_EQ(z->text, "Kunden: neu  \"Bau GmbH\"");
    EXPECT_TRUE(Journal_pruefen(zeilen).in_ordnung);
}

TEST(Journal, PruefungNenntDieErsteZeileDieDieKetteBricht)
{
    TempDir d;
    const Zeilen gut = journal_mit(d / "Journal.txt", 6);
    const struct {
        const char* was;
        std::function<void(Zeilen&)> eingriff;
        long long kaputt;
    } faelle[] = {
        {"Text geändert", [](Zeilen& z) { z[2].replace(z[2].find("x2"), 2, "x9"); }, 3},
        {"Bediener geändert", [](Zeilen& z) { z[3].replace(z[3].find("Müller"), 6, "Meier!"); }, 4},
        {"Zeile entfernt", [](Zeilen& z) { z.erase(z.begin() + 1); }, 2},
        {"erste Zeile entfernt", [](Zeilen& z) { z.erase(z.begin()); }, 1},
        {"Zeilen vertauscht", [](Zeilen& z) { std::swap(z[4], z[5]); }, 5},
        {"Prüfwert ersetzt", [](Zeilen& z) { z[5].back() = z[5].back() == 'a' ? 'b' : 'a'; }, 6},
        {"Zeile zerschnitten", [](Zeilen& z) { z[1].resize(20); }, 2},
        {"leere Zeile eingefügt", [](Zeilen& z) { z.insert(z.begin() + 3, ""); }, 4},
        {"Zeile samt neuer Kette gefälscht",
         [](Zeilen& z) {
             // a forger who recomputes the line's own value still breaks the next one
             auto f = *Journalzeile_lesen(z[1]);
             f.text = "gefälscht";
             f.pruefwert = Pruefwert_bilden(Journalzeile_lesen(z[0])->pruefwert, Journalzeile_ohne_pruefwert(f));
             z[1] = Journalzeile_ohne_pruefwert(f) + "\t" + f.pruefwert;
         },
         3},
    };
    for (const auto& f : faelle) {
        // Each case starts from a fresh copy, since the change is made in place.
        Zeilen z = gut;
        f.eingriff(z);
        const Journalpruefung p = Journal_pruefen(z);
        EXPECT_FALSE(p.in_ordnung) << f.was;
        EXPECT_EQ(p.kaputte_zeile, f.kaputt) << f.was;
        EXPECT_FALSE(p.grund.empty()) << f.was;
    }
}

// An append that fails halfway must leave no partial line and use up no number. Otherwise the next
// line would be glued to the remains or leave a gap in the numbering.
TEST(Journal, FehlgeschlagenesAnhaengenLaesstDateiUndNummerWieSieWaren)
{
    TempDir d;
    const auto datei = d / "Journal.txt";
    Journal j(datei, "Tor 1");
    j.schreiben("2026-12-14 13:05:00", "", ereignis::Programmstart, "");
    const std::string vorher = datei_lesen(datei);
    {
        const Eingriff voll(volle_platte("Journal.txt", 10));  // the disk fills in mid-line
        EXPECT_THROW(j.schreiben("2026-12-14 13:06:00", "", ereignis::Nullstellung, "Waage A"), DateiFehler);
    }
    EXPECT_EQ(datei_lesen(datei), vorher);
    // Number 2 again: the failed attempt did not count.
    EXPECT_EQ(j.schreiben("2026-12-14 13:07:00", "", ereignis::Nullstellung, "Waage A").nr, 2);
    EXPECT_TRUE(Journal_pruefen(zeilen_lesen(datei)).in_ordnung);
}

TEST(Journal, SpaeterGesichertSchreibtGanzeZeilenOhneFlush)
{
    // The flush is what a weighing must not wait for; the thread that does it
    // later uses datei_sichern.
    TempDir d;
    const auto datei = d / "Journal.txt";
    // Shared because the hook is a copyable function object: whichever copy runs, it counts into
    // the same int that the test reads.
    auto flushes = std::make_shared<int>(0);
    Dateieingriff e;
    // Counts flushes of the journal file only, then does the real fsync so that behaviour stays
    // the same.
    e.sichern = [flushes](const std::filesystem::path& ziel, int fd) {
        *flushes += ziel.filename() == "Journal.txt";
        return ::fsync(fd);
    };
    const Eingriff zaehler(e);
    {
        Journal spaeter(datei, "Tor 1", Sicherung::spaeter);
        spaeter.schreiben("2026-12-14 13:05:00", "", ereignis::Programmstart, "");
        spaeter.schreiben("2026-12-14 13:06:00", "", ereignis::Nullstellung, "Waage A");
    }
    EXPECT_EQ(*flushes, 0);
    EXPECT_NO_THROW(datei_sichern(datei));
    {
        Journal sofort(datei, "Tor 1");
        // The number continues at 3, so lines written without a flush count like any others.
        EXPECT_EQ(sofort.schreiben("2026-12-14 13:07:00", "", ereignis::Nullstellung, "Waage B").nr, 3);
    }
    EXPECT_EQ(*flushes, 1);
    EXPECT_TRUE(Journal_pruefen(zeilen_lesen(datei)).in_ordnung);
    // Nothing to flush is an error that names the file.
    try {
        datei_sichern(d / "fehlt.txt");
        ADD_FAILURE() << "kein Fehler";
    } catch (const DateiFehler& f) {
        EXPECT_NE(std::string(f.what()).find("fehlt.txt"), std::string::npos) << f.what();
    }
}

TEST(Journal, LesenAbNimmtNurFertigeZeilen)
{
    TempDir d;
    const auto datei = d / "Journal.txt";
    // Read position that Journal_lesen_ab moves forward. It may pass finished lines only; with an
    // unfinished "3\t2026" at the end it has to stay in front of it, so that the later call
    // returns the line whole.
    std::uint64_t ab = 0;
    EXPECT_TRUE(Journal_lesen_ab(datei, ab).empty());  // no journal yet
    journal_mit(datei, 2);
    EXPECT_EQ(Journal_lesen_ab(datei, ab).size(), 2u);
    EXPECT_TRUE(Journal_lesen_ab(datei, ab).empty());
    {
        std::ofstream halb(datei, std::ios::binary | std::ios::app);
        halb << "3\t2026";  // a line still being written
    }
    EXPECT_TRUE(Journal_lesen_ab(datei, ab).empty());
    {
        std::ofstream rest(datei, std::ios::binary | std::ios::app);
        rest << "-12-14\r\n";
    }
    const auto neu = Journal_lesen_ab(datei, ab);
    ASSERT_EQ(neu.size(), 1u);
    EXPECT_EQ(neu[0], "3\t2026-12-14");
    zeilen_schreiben(datei, {"1"});  // replaced by a shorter file: read from the start
    EXPECT_EQ(Journal_lesen_ab(datei, ab), std::vector<std::string>{"1"});
}

TEST(Journal, WiegeereignisNenntSeineDateiUndBetriebsart)
{
    // The plate contains a comma and a quotation mark, the very characters that structure the
    // event text, and the mode must still be found behind them. The last argument selects "live"
    // or "simuliert".
    const std::string t = Wiegeereignis_text("2026.12.14 13-05 (1) AB, \"C 1_2.txt", "AB, \"C 1", 'B', 12340, "00012", true);
    EXPECT_EQ(*Scheindatei_aus_Ereignis(Wiegeereignis_text("2026.12.14 13-05 (1) AB-C 1_2.txt", "AB-C 1", 'A', 980, "", false)),
              "2026.12.14 13-05 (1) AB-C 1_2.txt");
    EXPECT_EQ(Betriebsart_aus_Ereignis(t), "live");
    EXPECT_EQ(Betriebsart_aus_Ereignis(Wiegeereignis_text("a.txt", "X", 'A', 1, "", false)), "simuliert");
    EXPECT_NE(t.find("Waage B, Gewicht 12340 kg, Nummer 00012"), std::string::npos);
    // Text with something else in front of the file name, or with an empty name, yields no result.
    EXPECT_FALSE(Scheindatei_aus_Ereignis("Kunden: Datei \"x\""));
    EXPECT_FALSE(Scheindatei_aus_Ereignis("Datei \"\""));
}

TEST(Journal, StornoereignisLiestSichZurueckAuchMitAnfuehrungszeichenImGrund)
{
    // The reason is free text with quotes and a comma of its own. It has to come back complete and
    // must not be mistaken for the quoted file names before it.
    const std::string t = Stornoereignis_text("a (1) X.txt", "a (1) X_2.txt", "2026-12-14 15:00:00",
                                              "Kunde \"Nord\", falsch");
    const auto e = Stornoereignis_lesen(t);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->datei, "a (1) X.txt");
    EXPECT_EQ(e->ersatz, "a (1) X_2.txt");
    EXPECT_EQ(e->zeit, "2026-12-14 15:00:00");
    EXPECT_EQ(e->grund, "Kunde \"Nord\", falsch");
    // An empty replacement is valid and comes back as an empty string; the event as a whole is
    // still readable.
    EXPECT_EQ(Stornoereignis_lesen(Stornoereignis_text("a.txt", "", "2026-12-14 15:00:00", "x"))->ersatz, "");
    // Rejected are an empty text, one that ends after the file name, one with a cut-off time, and
    // one whose time runs straight into the reason.
    for (const char* kaputt : {"", "Datei \"a.txt\"", "Datei \"a.txt\", Ersatz \"b.txt\", Zeit 2026",
                               "Datei \"a.txt\", Ersatz \"\", Zeit 2026-12-14 15:00:00 Grund x"})
        EXPECT_FALSE(Stornoereignis_lesen(kaputt)) << kaputt;
}
