// A weighing cut off at every step of its recording (through the file
// layer's seam, as a kill would cut it: no undo runs) and the next start:
// ticket, yard list, plate register and journal agree in every case.
#include "station_fixture.h"

#include "../files/fault_injection.h"
#include "tickets/storno.h"
#include "weighing/open_recording.h"
#include "weighing/plate_register.h"
#include "weighing/yard_list.h"

#include <memory>

namespace {

// Not a std::exception: nothing that undoes a failed write catches it, just
// as nothing runs after a kill.
struct Absturz {};

// Lets the first `durch` writes, flushes and removals of files in the
// working folder through; the next one ends the run. Counts them all.
Dateieingriff absturz_nach(int durch, std::shared_ptr<int> zaehler)
{
    const auto weiter = [durch, zaehler] {
        if (++*zaehler > durch)
            throw Absturz{};
    };
    Dateieingriff e;
    e.schreiben = [weiter](const std::filesystem::path&, int fd, const char* d, std::size_t n) -> ssize_t {
        weiter();
        return ::write(fd, d, n);
    };
    e.sichern = [weiter](const std::filesystem::path&, int fd) {
        weiter();
        return ::fsync(fd);
    };
    e.entfernen = [weiter](const std::filesystem::path& p) {
        weiter();
        return ::unlink(p.c_str());
    };
    return e;
}

class Wiederanlauf : public Stationstest {
protected:
    void waegen(const char* kennzeichen, bool erst, double kg)
    {
        // Out of the last print question first: while it stands the weight stays.
        st->verwiegung().Grundstellung();
        st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = kg;
        tick(6);
        ASSERT_NE(st->waagen().Istgewicht().indexOf(QString::number(kg)), -1) << "the standstill copy";
        const Formular f{QString::fromLatin1(kennzeichen), QStringLiteral("Meier"), QStringLiteral("Bau GmbH"),
                         QStringLiteral("Kies"), erst ? QStringLiteral("rein") : QStringLiteral("raus")};
        ASSERT_NE(st->verwiegung().durchfuehren(erst, f), Waegeausgang::abgelehnt);
    }
    // The station as a restart finds the folder.
    void neu_starten()
    {
        st.reset();
        boxen.texte.clear();
        bauen("");
    }
    std::vector<std::string> scheine()
    {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(basis / pfad::Wiegescheine))
            if (e.path().extension() == ".txt")
                r.push_back(e.path().filename().string());
        return r;
    }
    // Every line but the start's own, which each start writes.
    std::vector<Journalzeile> alle()
    {
        std::vector<Journalzeile> r;
        for (const auto& roh : zeilen_lesen(basis / kJournalDatei))
            if (const auto z = Journalzeile_lesen(roh); z && z->art != ereignis::Programmstart)
                r.push_back(*z);
        return r;
    }
    std::string lesen(const char* rel) { return datei_existiert(basis / rel) ? datei_lesen(basis / rel) : "-"; }
    // A fresh working folder for the next case, with one vehicle inside.
    // Set up once (hashing the first password takes its time), then copied.
    void neuer_ordner(const std::string& name)
    {
        st.reset();
        const auto vorlage = dir / "vorlage";
        if (!std::filesystem::exists(vorlage)) {
            std::filesystem::create_directories(vorlage);
            Daten_anlegen(vorlage, {"Admin", "Start-123"}, zufall);
        }
        basis = dir / name;
        std::filesystem::copy(vorlage, basis, std::filesystem::copy_options::recursive);
        bauen("");
        st->anmelden("Admin", "11111111");
        waegen("XY-Z 9", true, 12340);
    }
};

// How many writes, flushes and removals one weighing takes.
int schritte(const std::function<void()>& waegung)
{
    auto n = std::make_shared<int>(0);
    Eingriff e(absturz_nach(1 << 30, n));
    waegung();
    return *n;
}

TEST_F(Wiederanlauf, AWeighingCutAfterAnyWriteIsCompletedOrDroppedAtTheNextStart)
{
    const struct {
        const char* fall;
        bool erst;
        const char* kennzeichen;
    } faelle[] = {
        {"first weighing", true, "AB-C 1"},
        {"second weighing", false, "XY-Z 9"},
    };
    for (const auto& f : faelle) {
        // Counted on a folder of its own, then cut after each step in turn.
        neuer_ordner(std::string(f.fall) + " counted");
        const int n = schritte([&] { waegen(f.kennzeichen, f.erst, 4300); });
        ASSERT_GE(n, 8) << f.fall << ": intent, ticket, register, yard list, journal, removal";
        for (int durch = 0; durch <= n; ++durch) {
            SCOPED_TRACE(std::string(f.fall) + ", cut after step " + std::to_string(durch));
            neuer_ordner(std::string(f.fall) + " " + std::to_string(durch));
            ASSERT_TRUE(st->verwiegung().Vorgang().Druckfrage);
            const std::string hof_vorher = lesen(pfad::Hofliste), reg_vorher = lesen(pfad::Kennzeichen);
            const std::size_t scheine_vorher = scheine().size();
            const std::size_t zeilen_vorher = alle().size();
            {
                auto zaehler = std::make_shared<int>(0);
                Eingriff e(absturz_nach(durch, zaehler));
                try {
                    waegen(f.kennzeichen, f.erst, 4300);
                    EXPECT_EQ(durch, n) << "ran through";
                } catch (const Absturz&) {
                    EXPECT_LT(durch, n);
                }
            }
            const bool schein_da = scheine().size() > scheine_vorher;
            const bool absicht_da = datei_existiert(basis / pfad::Waegung_offen);
            const bool journalliert = alle().size() > zeilen_vorher;
            neu_starten();

            EXPECT_FALSE(datei_existiert(basis / pfad::Waegung_offen));
            EXPECT_TRUE(Scheine_ohne_Journalzeile(basis / pfad::Wiegescheine,
                                                  Scheine_im_Journal(basis / kJournalDatei)).empty());
            EXPECT_TRUE(Journal_pruefen(zeilen_lesen(basis / kJournalDatei)).in_ordnung);
            const auto journal = alle();
            std::vector<std::string> arten;
            for (std::size_t i = zeilen_vorher; i < journal.size(); ++i)
                if (journal[i].art != ereignis::Programmstart)
                    arten.push_back(journal[i].art);
            const Zeilen hof = zeilen_lesen(basis / pfad::Hofliste);
            if (schein_da) {
                ASSERT_EQ(arten.size(), 1u);
                EXPECT_EQ(arten[0], journalliert ? (f.erst ? ereignis::Erstwiegung : ereignis::Zweitwiegung)
                                                 : ereignis::Nachgetragen);
                EXPECT_EQ(journal.back().bediener, "Admin") << "the operator who weighed";
                const auto im_hof = Hofliste_Erstwaegung(hof, f.kennzeichen);
                if (f.erst) {
                    ASSERT_TRUE(im_hof);
                    EXPECT_NE(im_hof->find("4300 kg (A)"), std::string::npos) << *im_hof;
                    EXPECT_EQ(Hofliste_Kennzeichen(hof).size(), 2u) << "appended once";
                } else {
                    EXPECT_FALSE(im_hof) << "the visit is closed";
                }
                const auto werte = Register_suchen(zeilen_lesen(basis / pfad::Kennzeichen), f.kennzeichen);
                ASSERT_TRUE(werte);
                EXPECT_EQ((*werte)[3], f.erst ? "rein" : "raus");
                if (!journalliert) {
                    ASSERT_EQ(boxen.texte.size(), 1u);
                    EXPECT_NE(boxen.texte[0].find(std::string("\"") + f.kennzeichen + "\""), std::string::npos)
                        << boxen.texte[0];
                    EXPECT_NE(boxen.texte[0].find("nicht noch einmal wiegen"), std::string::npos);
                    // The ticket as the archive lists it, never its file name.
                    EXPECT_NE(boxen.texte[0].find("(Wiegeschein \"2026."), std::string::npos) << boxen.texte[0];
                    EXPECT_EQ(boxen.texte[0].find(".txt"), std::string::npos) << boxen.texte[0];
                } else {
                    EXPECT_TRUE(boxen.texte.empty());
                }
            } else {
                EXPECT_EQ(lesen(pfad::Hofliste), hof_vorher);
                EXPECT_EQ(lesen(pfad::Kennzeichen), reg_vorher);
                // Cut before the intent stood: there is nothing to tell.
                if (absicht_da) {
                    ASSERT_EQ(arten.size(), 1u);
                    EXPECT_EQ(arten[0], ereignis::Verworfen);
                    EXPECT_NE(journal.back().text.find(f.kennzeichen), std::string::npos);
                    ASSERT_EQ(boxen.texte.size(), 1u);
                    EXPECT_NE(boxen.texte[0].find("erneut wiegen"), std::string::npos) << boxen.texte[0];
                } else {
                    EXPECT_TRUE(arten.empty());
                }
            }

            // A second start finds nothing more to do.
            const std::string hof_nach = lesen(pfad::Hofliste), reg_nach = lesen(pfad::Kennzeichen);
            const std::size_t zeilen_nach = alle().size();
            neu_starten();
            EXPECT_EQ(alle().size(), zeilen_nach);
            EXPECT_EQ(lesen(pfad::Hofliste), hof_nach);
            EXPECT_EQ(lesen(pfad::Kennzeichen), reg_nach);
            EXPECT_TRUE(boxen.texte.empty());
            st.reset();
        }
    }
}

TEST_F(Wiederanlauf, TicketsWithoutTheirLineAreJournalledOnceAndTold)
{
    starten("");
    waegen("XY-Z 9", true, 12340);
    // Left by an older version that was cut off, and a file that is no ticket.
    zeilen_schreiben(basis / pfad::Wiegescheine / "2026.12.13 09-15 (1) AL-T 1.txt",
                     {"AL-T 1", "Alt", "?", "?", "?", "13.12.2026 09:15      7000 kg (B00042)"});
    zeilen_schreiben(basis / pfad::Wiegescheine / "notiz.txt", {"x"});
    neu_starten();

    const auto journal = alle();
    std::vector<Journalzeile> nach;
    for (const auto& z : journal)
        if (z.art == ereignis::Nachgetragen)
            nach.push_back(z);
    ASSERT_EQ(nach.size(), 1u);
    EXPECT_EQ(nach[0].text, "Datei \"2026.12.13 09-15 (1) AL-T 1.txt\", Kennzeichen \"AL-T 1\", Waage B, "
                            "Gewicht 7000 kg, Nummer 00042, ohne Journaleintrag gefunden");
    EXPECT_EQ(Scheindatei_aus_Ereignis(nach[0].text), "2026.12.13 09-15 (1) AL-T 1.txt");
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("\"2026.12.13 09-15 (1) AL-T 1\""), std::string::npos) << boxen.texte[0];
    EXPECT_EQ(boxen.texte[0].find(".txt"), std::string::npos) << boxen.texte[0];
    EXPECT_EQ(lesen(pfad::Hofliste).find("AL-T 1"), std::string::npos) << "an old ticket is not guessed into the yard";

    neu_starten();
    EXPECT_EQ(alle().size(), journal.size()) << "journalled once";
}

TEST_F(Wiederanlauf, AnIntentThatCannotBeReadIsDroppedAndTold)
{
    starten("");
    zeilen_schreiben(basis / pfad::Waegung_offen, {"Wiegeschein=../../etc/passwd", "Art=1"});
    neu_starten();
    EXPECT_FALSE(datei_existiert(basis / pfad::Waegung_offen));
    EXPECT_EQ(alle().back().art, ereignis::Verworfen);
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("Waegung_offen.txt"), std::string::npos) << boxen.texte[0];
}

// A void whose line stands in the void file but whose journal line a crash
// took: the next start journals the void, so the store gets it, and its
// replacement counts as journalled by it, not as a ticket found without one.
TEST_F(Wiederanlauf, AVoidWithoutItsJournalLineIsJournalledOnce)
{
    starten("");
    waegen("XY-Z 9", true, 12340);
    ASSERT_EQ(scheine().size(), 1u);
    const std::string alt = scheine()[0];
    const std::string neu = alt.substr(0, alt.size() - 4) + "_2.txt";
    zeilen_schreiben(basis / pfad::Wiegescheine / neu, zeilen_lesen(basis / pfad::Wiegescheine / alt));
    zeilen_anhaengen(basis / kStornoDatei, {Stornozeile({alt, "2026-12-14 15:30:00", "Admin", "Kunde falsch", neu})});
    neu_starten();

    std::vector<Journalzeile> stornos;
    for (const auto& z : alle()) {
        EXPECT_NE(z.art, ereignis::Nachgetragen) << z.text;
        if (z.art == ereignis::Storno)
            stornos.push_back(z);
    }
    ASSERT_EQ(stornos.size(), 1u);
    const auto e = Stornoereignis_lesen(stornos[0].text);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->datei, alt);
    EXPECT_EQ(e->ersatz, neu);
    EXPECT_EQ(e->grund, "Kunde falsch");
    EXPECT_EQ(stornos[0].bediener, "Admin");

    const std::size_t n = alle().size();
    neu_starten();
    EXPECT_EQ(alle().size(), n) << "journalled once";
}

} // namespace
