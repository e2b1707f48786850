/*
 * Checks voiding a ticket on real files in a temporary folder: the entry in Storno.txt, the yard
 * list, the plate register and the replacement ticket. Storno_vorpruefen and Storno_pruefen
 * examine an order without carrying it out; Schein_stornieren carries it out, with a note at
 * kStornoLaufend while it runs. If a process dies in between, Storno_aufraeumen uses that note at
 * the next start. Most tests compare stand(), a picture of the folder, before and after, so that a
 * refused, failed or interrupted void must leave the data unchanged.
 */
#include "weighing/voiding.h"

#include "../files/fault_injection.h"
#include "../temp_dir.h"
#include "base/data_paths.h"
#include "tickets/ticket_file.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Stands both in the ticket kInnen and, behind a blank, in the yard list; that shared line tells
// this weighing from a later one of the same plate.
const std::string kErst = Waegezeile("14.12.2026 13:05", "    980 kg", 'A');
const std::string kZweit = Waegezeile("14.12.2026 13:40", "  12340 kg", 'A');
const std::string kAnderesErst = Waegezeile("14.12.2026 12:00", "   5000 kg", 'B');
// A vehicle inside (first ticket), a completed visit (both tickets) and a
// second vehicle inside.
const std::string kInnen = "2026.12.14 13-05 (1) AB-CD 123.txt";
const std::string kAussenErst = "2026.12.14 12-00 (1) XY-Z 9.txt";
const std::string kAussenZweit = "2026.12.14 13-40 (2) XY-Z 9.txt";
// Orders and Storno.txt carry the time in this form; the refusal of a second void shows it as
// 14.12.2026 15:00:00.
const std::string kZeit = "2026-12-14 15:00:00";

class Storno_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(d / "Daten");
        fs::create_directories(d / "Wiegescheine");
        schein(kInnen, {"AB-CD 123", "Meier", "Falsch GmbH", "Kies", "Fahrt", kErst});
        schein(kAussenErst, {"XY-Z 9", "Huber", "Kunde X", "Sand", "", kAnderesErst});
        schein(kAussenZweit, {"XY-Z 9", "Huber", "Kunde X", "Sand", "", kAnderesErst, kZweit});
        // The plate is listed twice with different weighings, so a void that removed records by
        // plate alone would be noticed.
        zeilen_schreiben(d / pfad::Hofliste, {"AB-CD 123", " " + kErst, "AB-CD 123",
                                              " " + Waegezeile("14.12.2026 14:00", "    500 kg", 'A')});
        zeilen_schreiben(d / pfad::Kennzeichen, {"AB-CD 123", " Meier", " Falsch GmbH", " Kies", " Fahrt", " -"});
    }
    void schein(const std::string& name, const Zeilen& z) { zeilen_schreiben(d / "Wiegescheine" / name, z); }

    // Every file but the "_alt" siblings, which a safe replace leaves behind.
    std::map<std::string, std::string> stand() const
    {
        // Maps each relative path to the file's content, so one comparison finds changed, added
        // and missing files alike. The note of a running void isn't filtered out; equal pictures
        // therefore also mean that no note was left.
        std::map<std::string, std::string> r;
        // A write killed half-way leaves the file layer's hidden temporary
        // file, and an append may have created the void file empty: neither
        // holds data.
        for (const auto& e : fs::recursive_directory_iterator(d.pfad())) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name.find("_alt.txt") == std::string::npos && name[0] != '.' &&
                !(name == "Storno.txt" && e.file_size() == 0))
                r[fs::relative(e.path(), d.pfad()).string()] = datei_lesen(e.path());
        }
        return r;
    }
    Stornoauftrag auftrag(const std::string& schein, std::optional<Registerwerte> ersatz = std::nullopt) const
    {
        // The blanks and the tab around the reason are there on purpose: the stored entry must
        // hold "falscher Kunde" without them, as a tab separates its fields.
        return {schein, kZeit, "Meier", "  falscher Kunde\t", ersatz};
    }

    TempDir d;
};

TEST_F(Storno_Test, FirstWeighingInsideLeavesTheYardListTheTicketStays)
{
    const std::string vorher = datei_lesen(d / "Wiegescheine" / kInnen);
    const Stornoergebnis e = Schein_stornieren(d.pfad(), auftrag(kInnen));
    EXPECT_TRUE(e.hofliste);
    EXPECT_FALSE(e.zweitwaegung);
    // The fields are ticket, time, operator, reason and replacement. With no replacement the last
    // one is empty, but its tab is still written.
    EXPECT_EQ(datei_lesen(d / "Daten/Storno.txt"), kInnen + "\t" + kZeit + "\tMeier\tfalscher Kunde\t\r\n");
    // Only the record of this weighing leaves; the plate's later record stays.
    EXPECT_EQ(zeilen_lesen(d / pfad::Hofliste),
              (Zeilen{"AB-CD 123", " " + Waegezeile("14.12.2026 14:00", "    500 kg", 'A')}));
    EXPECT_EQ(datei_lesen(d / "Wiegescheine" / kInnen), vorher);
    EXPECT_FALSE(fs::exists(d / kStornoLaufend));
}

TEST_F(Storno_Test, SecondWeighingVoidsTheVisitWithoutTouchingTheYardList)
{
    const std::string hof = datei_lesen(d / pfad::Hofliste);
    const Stornoergebnis e = Schein_stornieren(d.pfad(), auftrag(kAussenZweit));
    EXPECT_TRUE(e.zweitwaegung);
    EXPECT_FALSE(e.hofliste);
    EXPECT_EQ(datei_lesen(d / pfad::Hofliste), hof);
    EXPECT_TRUE(Stornos_lesen(d.pfad()).storniert(kAussenZweit));
    // The visit is void now: its first weighing may be voided as well.
    EXPECT_NO_THROW(Schein_stornieren(d.pfad(), auftrag(kAussenErst)));
}

TEST_F(Storno_Test, RefusedVoidsWriteNothing)
{
    // Done before the first picture is taken, so that the first case below has a voided ticket to
    // run into.
    Schein_stornieren(d.pfad(), auftrag(kAussenZweit));
    // Has only the plate and four details but no weighing line, so there is no weighing to void.
    schein("2026.12.14 09-00 (1) KAPUTT.txt", {"KAPUTT", "", "", "", ""});
    schein("2026.12.14 09-01 (1) NEU.txt", {"NEU", "", "", "", "", kErst});
    struct Fall {
        Stornoauftrag a;
        std::string meldung;
    };
    // The reason is measured without surrounding blanks: " a\t " counts as one character and
    // misses the minimum of 4. "../Daten/Hofliste.txt" does exist on the disk, but is refused like
    // a missing ticket because it lies outside the ticket folder.
    const Fall faelle[] = {
        {{kAussenZweit, kZeit, "M", "noch mal", {}}, "\"2026.12.14 13-40 (2) XY-Z 9\" ist bereits storniert (14.12.2026 15:00:00"},
        {{kInnen, kZeit, "M", " a\t ", {}}, "mindestens 4 Zeichen"},
        {{kInnen, kZeit, "M", "", {}}, "mindestens 4 Zeichen"},
        {{"fehlt.txt", kZeit, "M", "Grund", {}}, "Wiegeschein \"fehlt\" ist nicht vorhanden"},
        {{"../Daten/Hofliste.txt", kZeit, "M", "Grund", {}}, "nicht vorhanden"},
        {{"2026.12.14 09-00 (1) KAPUTT.txt", kZeit, "M", "Grund", {}}, "kann nicht storniert werden"},
        {{kInnen, "gestern", "M", "Grund", {}}, "keine g\xC3\xBCltige Zeit"},
    };
    for (const Fall& f : faelle) {
        const auto vorher = stand();
        try {
            Schein_stornieren(d.pfad(), f.a);
            // Records the failure without leaving the loop, so the folder is still compared for
            // this case and the remaining cases run.
            ADD_FAILURE() << f.a.schein << " voided";
        } catch (const Stornofehler& e) {
            EXPECT_NE(std::string(e.what()).find(f.meldung), std::string::npos) << e.what();
        }
        EXPECT_EQ(stand(), vorher) << f.a.schein;
    }
}

// The refusal says what to do instead, names the ticket as the archive lists
// it, and comes from the check before a reason is typed as well.
TEST_F(Storno_Test, FirstWeighingOfACompletedVisitPointsToTheSecond)
{
    const auto vorher = stand();
    const struct {
        std::optional<Registerwerte> ersatz;
        const char* meldung;
    } faelle[] = {
        {std::nullopt, "Bitte stattdessen den Wiegeschein der Zweitw\xC3\xA4gung \"2026.12.14 13-40 (2) XY-Z 9\" "
                       "stornieren; damit z\xC3\xA4hlt die ganze Fahrt nicht mehr."},
        {Registerwerte{"Huber", "Kunde Y", "Sand", ""},
         "Bitte stattdessen den Wiegeschein der Zweitw\xC3\xA4gung \"2026.12.14 13-40 (2) XY-Z 9\" ersetzen."},
    };
    for (const auto& f : faelle) {
        Stornoauftrag a = auftrag(kAussenErst, f.ersatz);
        // Both functions go through the same loop, so they must share one signature; the list of
        // pointers wouldn't compile otherwise.
        for (const auto& pruefung : {&Schein_stornieren, &Storno_vorpruefen}) {
            try {
                pruefung(d.pfad(), a);
                ADD_FAILURE() << "voided";
            } catch (const Stornofehler& e) {
                const std::string text = e.what();
                EXPECT_NE(text.find(f.meldung), std::string::npos) << text;
                // People see the ticket's name without its ending, so ".txt" may not show up
                // anywhere in the message.
                EXPECT_EQ(text.find(".txt"), std::string::npos) << text;
            }
        }
        // The pre-check asks for no reason, so this refusal can only come from the completed
        // visit.
        a.grund.clear();
        EXPECT_THROW(Storno_vorpruefen(d.pfad(), a), Stornofehler);
    }
    EXPECT_EQ(stand(), vorher);
}

TEST_F(Storno_Test, ThePreCheckAsksNoReasonAndWritesNothing)
{
    const auto vorher = stand();
    Stornoauftrag a = auftrag(kInnen);
    a.grund.clear();
    EXPECT_NO_THROW(Storno_vorpruefen(d.pfad(), a));
    EXPECT_THROW(Storno_pruefen(d.pfad(), a), Stornofehler) << "the void itself needs its reason";
    // Leaving out the reason doesn't loosen the other checks: a ticket that isn't there is refused
    // here too.
    a.schein = "fehlt.txt";
    EXPECT_THROW(Storno_vorpruefen(d.pfad(), a), Stornofehler);
    EXPECT_EQ(stand(), vorher);
}

// What the question before a replacement lists: each detail that changed,
// old and new; blanks around a detail change nothing.
TEST_F(Storno_Test, AReplacementNamesOnlyTheDetailsItChanges)
{
    const Stornoergebnis e =
        Storno_pruefen(d.pfad(), auftrag(kAussenZweit, Registerwerte{"Huber", "Richtig AG", " Sand ", "neu\t"}));
    // The details are numbered from 0, so field 1 is the customer and 3 the last one. " Sand "
    // equals "Sand" once trimmed and isn't listed; "neu\t" is reported as "neu". The count must
    // hold before the entries are indexed.
    ASSERT_EQ(e.aenderungen.size(), 2u);
    EXPECT_EQ(e.aenderungen[0].feld, 1u);
    EXPECT_EQ(e.aenderungen[0].alt, "Kunde X");
    EXPECT_EQ(e.aenderungen[0].neu, "Richtig AG");
    EXPECT_EQ(e.aenderungen[1].feld, 3u);
    EXPECT_EQ(e.aenderungen[1].alt, "");
    EXPECT_EQ(e.aenderungen[1].neu, "neu");
    EXPECT_TRUE(Storno_pruefen(d.pfad(), auftrag(kAussenZweit, Registerwerte{"Huber", "Kunde X", "Sand", ""}))
                    .aenderungen.empty());
}

TEST_F(Storno_Test, ReplacementCarriesTheWeighingLinesAndTheCorrectedDetails)
{
    // The line break in "Sand\r\n" becomes two blanks. Written as it is, it would add a line to
    // the ticket and push the weighing lines out of their places.
    const Stornoergebnis e = Schein_stornieren(
        d.pfad(), auftrag(kAussenZweit, Registerwerte{"Huber", "Richtig AG", "Sand\r\n", "Zusatz"}));
    // The original keeps its file, so the replacement needs a name of its own: "_2" is put before
    // the ending.
    EXPECT_EQ(e.storno.ersatz, "2026.12.14 13-40 (2) XY-Z 9_2.txt");
    EXPECT_EQ(zeilen_lesen(d / "Wiegescheine" / e.storno.ersatz),
              (Zeilen{"XY-Z 9", "Huber", "Richtig AG", "Sand  ", "Zusatz", kAnderesErst, kZweit}));
    // Read back from the disk, the link must work both ways: from the voided ticket to its
    // replacement and from the replacement to the original.
    const Stornoliste l = Stornos_lesen(d.pfad());
    EXPECT_EQ(l.storno(kAussenZweit)->ersatz, e.storno.ersatz);
    EXPECT_EQ(l.ersetzt(e.storno.ersatz), kAussenZweit);
    // The replacement is a ticket of its own: it can be voided, the original not again.
    EXPECT_THROW(Schein_stornieren(d.pfad(), auftrag(kAussenZweit, Registerwerte{})), Stornofehler);
    EXPECT_NO_THROW(Schein_stornieren(d.pfad(), auftrag(e.storno.ersatz)));
}

TEST_F(Storno_Test, ReplacementOfAVehicleInsideKeepsItInsideAndTheRegisterFollows)
{
    const std::string hof = datei_lesen(d / pfad::Hofliste);
    const Stornoergebnis e =
        Schein_stornieren(d.pfad(), auftrag(kInnen, Registerwerte{"Meier", "Richtig AG", "Kies", "Fahrt"}));
    // The yard record holds only the plate and the weighing line, and the replacement keeps both,
    // so the list needs no change. The corrected customer goes into the plate register instead.
    EXPECT_FALSE(e.hofliste);
    EXPECT_EQ(datei_lesen(d / pfad::Hofliste), hof);
    EXPECT_EQ(zeilen_lesen(d / pfad::Kennzeichen),
              (Zeilen{"AB-CD 123", " Meier", " Richtig AG", " Kies", " Fahrt", " -"}));
    EXPECT_EQ(zeilen_lesen(d / "Wiegescheine" / e.storno.ersatz),
              (Zeilen{"AB-CD 123", "Meier", "Richtig AG", "Kies", "Fahrt", kErst}));
}

// Each write of a void failing in turn leaves every file as it was.
TEST_F(Storno_Test, EachWriteFailingInTurnLeavesNothingHalfDone)
{
    // The fault is tied to a file name, so the test has to know beforehand what the replacement
    // will be called.
    const std::string ersatz = "2026.12.14 13-05 (1) AB-CD 123_2.txt";
    struct Fall {
        std::string datei;
        bool mit_ersatz;
    };
    // The two kinds of void write different files: without a replacement the yard list changes,
    // with one the new ticket and the register do. The "_alt" copies are listed because a failure
    // there must stop the void as well.
    const Fall faelle[] = {
        {"Storno_laufend.txt", false}, {"Hofliste_alt.txt", false}, {"Hofliste.txt", false},
        {"Storno.txt", false},         {"Storno_laufend.txt", true}, {ersatz, true},
        {"Kennzeichen_alt.txt", true}, {"Kennzeichen.txt", true},    {"Storno.txt", true},
    };
    for (const Fall& f : faelle) {
        // Each file fails once as on a full disk and once while flushing, which makes 18 rounds on
        // the same folder. A round that left something behind would spoil the next ones.
        for (bool voll : {true, false}) {
            const auto vorher = stand();
            {
                // Lives only in the inner braces, so the fault is gone before stand() reads the
                // files. Undoing has to be finished by the time the exception arrives.
                Eingriff e(voll ? volle_platte(f.datei, 3) : sichern_scheitert(f.datei));
                EXPECT_THROW(Schein_stornieren(d.pfad(), auftrag(kInnen, f.mit_ersatz
                                                                             ? std::optional<Registerwerte>(
                                                                                   Registerwerte{"A", "B", "C", "D"})
                                                                             : std::nullopt)),
                             DateiFehler)
                    << f.datei;
            }
            EXPECT_EQ(stand(), vorher) << f.datei << (voll ? " full" : " flush");
        }
    }
    // And afterwards the void goes through.
    EXPECT_NO_THROW(Schein_stornieren(d.pfad(), auftrag(kInnen)));
}

// A process killed in the middle of a void: the next start takes back what
// it wrote, or lets a finished void stand.
TEST_F(Storno_Test, KilledMidVoidIsTakenBackAtTheNextStart)
{
    const std::string ersatz = "2026.12.14 13-05 (1) AB-CD 123_2.txt";
    // The process dies at three points: writing the replacement ticket, writing the register and
    // writing the void's entry.
    for (const std::string& toetlich : {ersatz, std::string("Kennzeichen.txt"), std::string("Storno.txt")}) {
        const auto vorher = stand();
        // The child works on the same folder but has its own memory, so the hook it sets doesn't
        // reach the parent. It must leave through _exit in every case: a normal return would run
        // the rest of the tests twice and destroy the TempDir that the parent still needs.
        const pid_t kind = ::fork();
        ASSERT_GE(kind, 0);
        if (kind == 0) {
            Dateieingriff e;
            e.schreiben = [&](const fs::path& ziel, int fd, const char* daten, std::size_t n) -> ssize_t {
                // Dies before the first byte of the chosen file is written; writes to other files
                // go through as usual.
                if (ziel.filename() == toetlich)
                    ::_exit(9);
                return ::write(fd, daten, n);
            };
            dateieingriff_setzen(e);
            try {
                Schein_stornieren(d.pfad(), auftrag(kInnen, Registerwerte{"A", "B", "C", "D"}));
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(kind, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // Code 9 proves that the hook was reached. A void that ran to its end or threw would give
        // 0, and the checks below would test nothing.
        ASSERT_EQ(WEXITSTATUS(status), 9) << toetlich;
        EXPECT_TRUE(fs::exists(d / kStornoLaufend));
        // Returns true because a note was found and dealt with; the call after the loop finds none
        // and returns false.
        EXPECT_TRUE(Storno_aufraeumen(d.pfad()));
        EXPECT_EQ(stand(), vorher) << toetlich;
    }
    EXPECT_FALSE(Storno_aufraeumen(d.pfad()));
}

TEST_F(Storno_Test, AFinishedVoidWhoseNoteWasLeftStands)
{
    Schein_stornieren(d.pfad(), auftrag(kInnen, Registerwerte{"A", "B", "C", "D"}));
    const auto nachher = stand();
    // The note as it stood just before it would have been removed.
    zeilen_schreiben(d / kStornoLaufend, {"Storno", zeilen_lesen(d / "Daten/Storno.txt").at(0),
                                          "2026.12.14 13-05 (1) AB-CD 123_2.txt", "Kennzeichen 1", "ALT", "Hofliste -",
                                          "Ende"});
    // The entry in Storno.txt shows that the void was finished, so only the note goes. The note
    // gives "ALT" as the register's text; had the void been undone with it, the pictures would
    // differ.
    EXPECT_TRUE(Storno_aufraeumen(d.pfad()));
    EXPECT_EQ(stand(), nachher);
}

} // namespace
