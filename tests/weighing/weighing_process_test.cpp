// The weighing process without a window: the plate check, the mode rules,
// the recording and its failures in a temporary folder, and the matching of
// the terminal's store reply to the pending store command.
#include "weighing/weighing_process.h"

#include "../files/fault_injection.h"
#include "../temp_dir.h"
#include "base/data_paths.h"
#include "weighing/open_recording.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The stamp and the scale data 4300 kg with number 00017 make up the line "14.12.2026 13:05
// 4300 kg (A00017)" that the tests expect.
const std::string kStempel = "14.12.2026 13:05";
// Kept without the leading blank that marks a detail line in the yard list. The lookup returns it
// in this form too, so the blank is added where the list is written.
const std::string kErste = "14.12.2026 08:10     12340 kg (A00011)";

// A new folder for each object, so no case sees the files of the one before. The yard list starts
// with XY-Z 9 and its first weighing, the register starts empty: XY-Z 9 can therefore be weighed a
// second time, while AB-C 1 is unknown.
class Arbeitsordner {
public:
    Arbeitsordner()
    {
        std::filesystem::create_directories(dir / pfad::Daten);
        std::filesystem::create_directories(dir / pfad::Wiegescheine);
        zeilen_schreiben(dir / pfad::Hofliste, {"XY-Z 9", " " + kErste});
        zeilen_schreiben(dir / pfad::Kennzeichen, {});
    }
    TempDir dir;
    // "-" stands for a missing file and "" for an empty one, so comparing before and after also
    // notices a file that appeared or vanished.
    std::string lesen(const char* rel) const { return datei_existiert(dir / rel) ? datei_lesen(dir / rel) : "-"; }
    // The order of a directory listing is not defined, so the tests use only the number of names.
    // The iterator throws when the folder is missing; check for the folder first where a case
    // removes it.
    std::vector<std::string> scheine() const
    {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(dir / pfad::Wiegescheine))
            r.push_back(e.path().filename().string());
        return r;
    }
};

Waegeeingabe eingabe(bool erst, const std::string& kennzeichen, const std::string& daten)
{
    Waegeeingabe e;
    e.erstwaegung = erst;
    e.kennzeichen = kennzeichen;
    e.details = {"Meier", "Bau GmbH", "Kies", "Fahrt 7"};
    e.stempel = kStempel;
    e.daten = daten;
    e.waage = 'A';
    // The yard programs' text is CP1252, where \xE4 is the letter ä. The escape ends before the g
    // because g is no hex digit.
    e.erstwaegung_zeile = "Erstw\xE4gung:";
    return e;
}

// Both modes run through one table. The second weighing takes its first weight from the yard list,
// so the net is 12340 - 4300 = 8040 kg, while a first weighing has no net.
TEST(Waegevorgang, RecordingWritesTicketRegisterAndYardList)
{
    const struct {
        const char* fall;
        bool erst;
        const char* kennzeichen;
        const char* hofliste;   // after the weighing
        std::vector<std::string> schein;
        const char* netto;
    } faelle[] = {
        {"first weighing", true, "AB-C 1",
         "XY-Z 9\r\n 14.12.2026 08:10     12340 kg (A00011)\r\nAB-C 1\r\n 14.12.2026 13:05      4300 kg (A00017)\r\n",
         {"AB-C 1", "Meier", "Bau GmbH", "Kies", "Fahrt 7", "14.12.2026 13:05      4300 kg (A00017)"}, ""},
        {"second weighing", false, "XY-Z 9", "",
         {"XY-Z 9", "Meier", "Bau GmbH", "Kies", "Fahrt 7", kErste.c_str(), "14.12.2026 13:05      4300 kg (A00017)"},
         "  8040 kg E"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Arbeitsordner o;
        const Waegeergebnis r = Waegung_festhalten(o.dir.pfad(), eingabe(f.erst, f.kennzeichen, "   4300 kg00017"));
        EXPECT_EQ(r.zeile, "14.12.2026 13:05      4300 kg (A00017)");
        EXPECT_EQ(r.netto, f.netto);
        // The second weighing removes the only plate in the list. The file must then be empty, not
        // gone, since lesen would return "-" for a missing one.
        EXPECT_EQ(o.lesen(pfad::Hofliste), f.hofliste);
        EXPECT_EQ(r.schein.filename().string(), Wiegeschein_Name(kStempel, f.erst ? '1' : '2', f.kennzeichen));
        EXPECT_EQ(zeilen_lesen(r.schein), f.schein);
        // The sixth ticket line is the first weighing in both modes: the line just made in the
        // first case, the one from the yard list in the second.
        EXPECT_EQ(r.erstwaegung, f.schein[5]);
        const auto register_werte = Register_nachschlagen(o.dir.pfad(), f.kennzeichen);
        // Stops here on an empty result, because the next line dereferences it.
        ASSERT_TRUE(register_werte);
        EXPECT_EQ(*register_werte, (Registerwerte{"Meier", "Bau GmbH", "Kies", "Fahrt 7"}));
        // The intent names the ticket until the weighing is journalled.
        const auto offen = Offene_Waegung_lesen(zeilen_lesen(o.dir / pfad::Waegung_offen));
        ASSERT_TRUE(offen);
        EXPECT_EQ(offen->schein, r.schein.filename().string());
        EXPECT_EQ(offen->erstwaegung, f.erst);
        Waegung_abschliessen(o.dir.pfad());
        EXPECT_FALSE(datei_existiert(o.dir / pfad::Waegung_offen));
    }
}

// Recording touches several files, so the faults hit it at different points: the ticket, the
// register and the yard list. Whatever was written before the fault must be taken back.
TEST(Waegevorgang, AFailedWriteLeavesEveryFileAsItWas)
{
    const struct {
        const char* fall;
        // Prepares the folder before the state is noted; nullptr means nothing to prepare.
        std::function<void(Arbeitsordner&)> vorher;
        Dateieingriff eingriff;
        const char* meldung; // part of the error
    } faelle[] = {
        {"ticket folder missing", [](Arbeitsordner& o) { std::filesystem::remove_all(o.dir / pfad::Wiegescheine); },
         {}, "Wiegescheine"},
        {"register disk full", nullptr, volle_platte("Kennzeichen_alt.txt", 0), "Kennzeichen"},
        {"yard list disk full", nullptr, volle_platte("Hofliste.txt", 3), "Hofliste"},
        {"yard list flush fails", nullptr, sichern_scheitert("Hofliste.txt"), "Hofliste"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Arbeitsordner o;
        // The register gets a record of its own, so that an emptied or half-written file would
        // differ from the noted text.
        zeilen_schreiben(o.dir / pfad::Kennzeichen, {"XY-Z 9", " Alt", " ?", " ?", " ?", " -"});
        if (f.vorher)
            f.vorher(o);
        // Read after the preparation and before the fault, so the comparison shows just what the
        // failed recording did.
        const std::string hof = o.lesen(pfad::Hofliste), reg = o.lesen(pfad::Kennzeichen);
        {
            // The fault lives as long as this block. The files are read back after it, without the
            // fault in the way.
            Eingriff e(f.eingriff);
            try {
                Waegung_festhalten(o.dir.pfad(), eingabe(true, "AB-C 1", "   4300 kg00017"));
                ADD_FAILURE() << "no error";
            } catch (const std::exception& ex) {
                EXPECT_NE(std::string(ex.what()).find(f.meldung), std::string::npos) << ex.what();
            }
        }
        EXPECT_EQ(o.lesen(pfad::Hofliste), hof);
        EXPECT_EQ(o.lesen(pfad::Kennzeichen), reg);
        EXPECT_FALSE(datei_existiert(o.dir / pfad::Waegung_offen)) << "nothing left for the next start";
        // The first case removed the folder, and listing it would throw.
        if (std::filesystem::exists(o.dir / pfad::Wiegescheine)) {
            EXPECT_TRUE(o.scheine().empty());
        }
    }
}

// A missing register is not an error: the lookup returns no value, the ticket is still written,
// and the recording does not create the register file.
TEST(Waegevorgang, WithoutARegisterTheWeighingIsRecordedWithoutOne)
{
    Arbeitsordner o;
    std::filesystem::remove(o.dir / pfad::Kennzeichen);
    EXPECT_FALSE(Register_nachschlagen(o.dir.pfad(), "AB-C 1"));
    Waegung_festhalten(o.dir.pfad(), eingabe(true, "AB-C 1", "   4300 kg00017"));
    EXPECT_EQ(o.scheine().size(), 1u);
    EXPECT_FALSE(datei_existiert(o.dir / pfad::Kennzeichen));
}

TEST(Waegevorgang, PlateCheckFillsUnknownDetails)
{
    Arbeitsordner o;
    // An existing register without the plate gives placeholder texts, unlike a missing register,
    // which gives no value at all.
    EXPECT_EQ(Register_nachschlagen(o.dir.pfad(), "AB-C 1"),
              (Registerwerte{"- unbekannt -", "- unbekannt -", "- unbekannt -", "Fahrt von  nach "}));
    EXPECT_EQ(Erstwaegung_in_Hofliste(o.dir.pfad(), "XY-Z 9"), kErste);
    EXPECT_FALSE(Erstwaegung_in_Hofliste(o.dir.pfad(), "AB-C 1"));
}

// A first weighing needs at least three characters: "AB1" passes, "AB" does not. It accepts a
// plate already in the yard, whereas a second weighing needs the plate in the list.
TEST(Waegevorgang, WhichPlateMayBeWeighedInWhichMode)
{
    const struct {
        bool erst;
        const char* kennzeichen;
        Waegehindernis erwartet;
    } faelle[] = {
        {true, "AB1", Waegehindernis::keins},
        {true, "AB", Waegehindernis::Kennzeichen_zu_kurz},
        {true, "", Waegehindernis::Kennzeichen_zu_kurz},
        {true, "XY-Z 9", Waegehindernis::keins},
        {false, "XY-Z 9", Waegehindernis::keins},
        {false, "AB-C 1", Waegehindernis::nicht_in_Hofliste},
        {false, "", Waegehindernis::nicht_in_Hofliste},
    };
    Arbeitsordner o;
    for (const auto& f : faelle)
        EXPECT_EQ(Waegemodus_pruefen(o.dir.pfad(), f.erst, f.kennzeichen), f.erwartet) << f.erst << f.kennzeichen;
    // A missing yard list counts as one without the plate, not as a failure.
    std::filesystem::remove(o.dir / pfad::Hofliste);
    EXPECT_EQ(Waegemodus_pruefen(o.dir.pfad(), false, "XY-Z 9"), Waegehindernis::nicht_in_Hofliste);
    EXPECT_TRUE(Scheinname_passt(std::string(60, 'A')));
    EXPECT_TRUE(Scheinname_passt(std::string(60, '\x80'))) << "three bytes each in the name";
    // At three bytes each, 100 characters make 300 bytes, beyond the 255 that common file systems
    // allow for a name; the 60 above make 180.
    EXPECT_FALSE(Scheinname_passt(std::string(100, '\x80')));
}

// The command remembers plate, stamp and screen state. The reply passes only if the screen still
// matches, and it uses up the command whether it passed or not.
TEST(Waegevorgang, StoreReplyRecordsOnlyForItsOwnCommandAndOnce)
{
    const struct {
        const char* fall;
        std::function<void(Waegevorgang&)> danach; // between "wiegen" and the reply
        const char* schirm;                        // plate on the screen at the reply
        bool passt;
        const char* kennzeichen;                   // named in the notice
    } faelle[] = {
        {"the same screen", nullptr, "AB-C 1", true, ""},
        {"another plate", nullptr, "XY-Z 9", false, "AB-C 1"},
        {"the other mode", [](Waegevorgang& v) { v.Erstwaegung_waehlen(), v.Zweitwaegung_waehlen(); }, "AB-C 1",
         false, "AB-C 1"},
        {"print question already up", [](Waegevorgang& v) { v.Druckfrage = true; }, "AB-C 1", false, "AB-C 1"},
        {"back to the idle screen", [](Waegevorgang& v) { v.Grundstellung(true, false); }, "AB-C 1", false,
         "AB-C 1"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Waegevorgang v;
        v.Grundstellung(true, false);
        v.Auftrag_erteilen("AB-C 1", kStempel);
        if (f.danach)
            f.danach(v);
        const auto z = v.Speicherantwort_zuordnen(f.schirm);
        EXPECT_EQ(z.passt, f.passt);
        // The stamp comes from the command, not from the moment of the reply; a refused reply
        // carries none.
        EXPECT_EQ(z.stempel, f.passt ? kStempel : "");
        EXPECT_EQ(z.kennzeichen, f.kennzeichen);
        // A repeated reply finds no command any more.
        const auto wieder = v.Speicherantwort_zuordnen(f.schirm);
        EXPECT_FALSE(wieder.passt);
        // The plate of the used command is still known for the notice, even after a reply that
        // passed.
        EXPECT_EQ(wieder.kennzeichen, "AB-C 1");
    }
    Waegevorgang nie;
    const auto z = nie.Speicherantwort_zuordnen("XY-Z 9");
    EXPECT_FALSE(z.passt);
    EXPECT_EQ(z.kennzeichen, "XY-Z 9") << "nothing asked yet: the plate on the screen";
}

// Walks one object through both modes, so each step starts from the state the step before left
// behind.
TEST(Waegevorgang, TheScreenStatesTheRulesRead)
{
    Waegevorgang v;
    v.Grundstellung(true, true);
    EXPECT_FALSE(v.Erstwaegung_aktiv()) << "both modes offered";
    v.Erstwaegung_waehlen();
    EXPECT_TRUE(v.Erstwaegung_aktiv());
    v.Wiegen_angeboten = true;
    Waegeergebnis r;
    r.erstwaegung = kErste;
    // Saving raises the print question and withdraws the offer to weigh, which keeps the same load
    // from being recorded twice.
    v.Gespeichert(r);
    EXPECT_TRUE(v.Druckfrage);
    EXPECT_FALSE(v.Wiegen_angeboten);
    EXPECT_FALSE(v.Zweitwaegung_gezeigt);
    EXPECT_EQ(v.Erstwaegung_Zeile, kErste);
    v.Kennzeichen_neu();
    EXPECT_FALSE(v.Druckfrage);
    v.Grundstellung(true, true);
    v.Zweitwaegung_waehlen();
    EXPECT_FALSE(v.Erstwaegung_aktiv());
    // The result still holds the first weighing from above; a second weighing adds its own line
    // and the net.
    r.zeile = "14.12.2026 13:05      4300 kg (A00017)";
    r.netto = "  8040 kg E";
    v.Gespeichert(r);
    EXPECT_TRUE(v.Zweitwaegung_gezeigt);
    EXPECT_EQ(v.Zweitwaegung_Zeile, r.zeile);
    EXPECT_EQ(v.Netto, r.netto);
    v.Wiegen_wieder_anbieten();
    EXPECT_TRUE(v.Wiegen_angeboten);
    EXPECT_FALSE(v.Druckfrage);
    EXPECT_FALSE(v.Zweitwaegung_gezeigt);
}

} // namespace
