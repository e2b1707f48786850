#include "export/command_line.h"
#include "export/csv.h"
#include "export/export.h"
#include "weighing/recording.h"

#include "../temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

namespace fs = std::filesystem;

TEST(Csv, FieldsQuotedAndGuarded)
{
    EXPECT_EQ(Csv_Feld("Kies 0/32"), "Kies 0/32");
    EXPECT_EQ(Csv_Feld("Müller; Söhne"), "\"Müller; Söhne\"");
    EXPECT_EQ(Csv_Feld("24\" Rohre"), "\"24\"\" Rohre\"");
    EXPECT_EQ(Csv_Zeile({"a", "", "b;c"}), "a;;\"b;c\"\r\n");
    // Windows-1252 in, UTF-8 out, blanks at the ends dropped.
    EXPECT_EQ(Csv_Text("  M\xFCller \x80 "), "Müller €");
    for (const char* formel : {"=1+1", "+49 171", "- unbekannt -", "@SUMME(A1)"})
        EXPECT_EQ(Csv_Text(formel), std::string("'") + formel);
    EXPECT_EQ(Csv_Zahl(980), "980");
    EXPECT_EQ(Csv_Zahl(-20), "-20");
    EXPECT_EQ(Csv_Zahl(12.5), "12,5");
}

// A folder of tickets as the recording writes them.
class ExportOrdner : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(ordner()); }
    fs::path ordner() const { return tmp_ / "Wiegescheine"; }

    void schein(const std::string& kennzeichen, const std::string& kunde, const std::string& material,
                const std::string& erst, const std::string& erst_kg, const std::string& zweit = {},
                const std::string& zweit_kg = {}, const std::string& zusatz = {})
    {
        Zeilen z = {kennzeichen, "Spedition Nord", kunde, material, zusatz, Waegezeile(erst, erst_kg, 'A')};
        if (!zweit.empty())
            z.push_back(Waegezeile(zweit, zweit_kg, 'B'));
        const std::string name = Wiegeschein_Name(zweit.empty() ? erst : zweit, zweit.empty() ? '1' : '2', kennzeichen);
        zeilen_schreiben(ordner() / name, z);
    }
    void datei(const std::string& name, const Zeilen& z) { zeilen_schreiben(ordner() / name, z); }

    TempDir tmp_;
};

TEST_F(ExportOrdner, RowsOfTheRangeWithBrokenTicketsWarned)
{
    schein("HH-A 1", "Kunde", "Sand", "31.12.2026 23:59", "    100 kg");             // after BIS
    schein("HH-A 2", "Kunde", "Sand", "13.12.2026 00:00", "    100 kg");             // before VON
    schein("HH-B 1", "Bau \"S\xFC" "d\"; Werk 2", "Kies", "14.12.2026 00:00", "    980 kg");  // first day, first minute
    schein("HH-B 1", "Bau \"S\xFC" "d\"; Werk 2", "Kies", "14.12.2026 00:00", "    980 kg", "15.12.2026 23:59",
           "    460 kg", "=HYPERLINK(\"x\")");
    // A completed weighing whose first weighing lies before the range counts by its second.
    schein("M-X 9", "M\xFCller", "Schotter", "10.12.2026 08:00", "  15000 kg", "14.12.2026 10:00", "   7000 kg00042");
    datei("2026.12.15 11-00 (1) KAPUTT.txt", {"KAPUTT", "a", "b", "c"});
    datei("2026.12.15 11-01 (2) KEINGEWICHT.txt",
          {"K", "a", "b", "c", "", Waegezeile("15.12.2026 11:00", "  ????? kg", 'A')});
    datei("2026.12.20 11-00 (1) KAPUTT AUSSERHALB.txt", {"x"});  // outside the range: not even opened
    datei("notiz.txt", {"Hallo"});                                 // no ticket name: read and warned
    datei("liesmich.doc", {"kein Wiegeschein"});                    // not a ticket file at all

    const Sammlung s = Wiegescheine_sammeln(ordner(), 20261214, 20261215);
    ASSERT_EQ(s.warnungen.size(), 3u);
    EXPECT_EQ(s.warnungen[0],
              "Wiegeschein \"Wiegescheine/2026.12.15 11-00 (1) KAPUTT.txt\" übersprungen: nur 4 Zeilen, ein "
              "Wiegeschein hat 6 oder 7.");
    EXPECT_EQ(s.warnungen[1], "Wiegeschein \"Wiegescheine/2026.12.15 11-01 (2) KEINGEWICHT.txt\" übersprungen: "
                              "Zeile 6 ist keine Wägezeile mit Datum, Zeit und Gewicht.");
    EXPECT_NE(s.warnungen[2].find("notiz.txt"), std::string::npos);

    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(Export_CSV(s.scheine),
              bom +
                  "Art;Datum Erstwägung;Zeit Erstwägung;Datum Zweitwägung;Zeit Zweitwägung;Waage Erstwägung;"
                  "Nummer Erstwägung;Waage Zweitwägung;Nummer Zweitwägung;Kennzeichen;Spedition/Halter;Kunde;"
                  "Material;Zusatz;Erstgewicht kg;Zweitgewicht kg;Netto kg\r\n"
                  "Erstwägung;14.12.2026;00:00;;;A;;;;HH-B 1;Spedition Nord;\"Bau \"\"Süd\"\"; Werk 2\";Kies;;980;;\r\n"
                  "Zweitwägung;10.12.2026;08:00;14.12.2026;10:00;A;;B;00042;M-X 9;Spedition Nord;Müller;Schotter;;"
                  "15000;7000;8000\r\n"
                  "Zweitwägung;14.12.2026;00:00;15.12.2026;23:59;A;;B;;HH-B 1;Spedition Nord;"
                  "\"Bau \"\"Süd\"\"; Werk 2\";Kies;\"'=HYPERLINK(\"\"x\"\")\";980;460;520\r\n");
}

TEST_F(ExportOrdner, DailyTotalsPerCustomerAndMaterial)
{
    schein("A 1", "Kunde B", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    schein("A 2", "Kunde B ", "Sand", "14.12.2026 07:30", "   9000 kg", "14.12.2026 08:30", "  20000 kg");
    schein("A 3", "Kunde A", "Sand", "14.12.2026 07:40", "  10000 kg", "14.12.2026 09:00", "   9000 kg");
    schein("A 4", "Kunde B", "Kies", "13.12.2026 07:40", "  10000 kg", "15.12.2026 09:00", "   4000 kg");
    schein("A 5", "Kunde B", "Sand", "15.12.2026 10:00", "  30000 kg");  // still in the yard: no total
    const Sammlung s = Wiegescheine_sammeln(ordner(), 20261201, 20261231);
    EXPECT_TRUE(s.warnungen.empty());
    EXPECT_EQ(Tagessummen_CSV(s.scheine), "\xEF\xBB\xBF"
                                          "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
                                          "14.12.2026;Kunde A;Sand;1;1000\r\n"
                                          "14.12.2026;Kunde B;Sand;2;23000\r\n"
                                          "15.12.2026;Kunde B;Kies;1;6000\r\n");
    EXPECT_EQ(Tagessummen_CSV({}), "\xEF\xBB\xBF"
                                   "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n");
}

// The command-line entry: exit codes and what goes to stderr.
TEST_F(ExportOrdner, CommandLineExitCodes)
{
    schein("A 1", "Kunde", "Sand", "14.12.2026 07:00", "  20000 kg", "14.12.2026 08:00", "   8000 kg");
    const std::string arbeit = tmp_.pfad().string();
    const std::string ausgabe = (tmp_ / "aus.csv").string();
    const struct {
        std::vector<std::string> argumente;
        int code;
        const char* fehlertext;
    } faelle[] = {
        {{"--export", "14.12.2026", "2026-12-14", "--arbeitsordner", arbeit}, 0, ""},
        {{"--tagessummen", "1.12.2026", "31.12.2026", "--arbeitsordner=" + arbeit, "--ausgabe", ausgabe}, 0, ""},
        {{"--export", "15.12.2026", "14.12.2026", "--arbeitsordner", arbeit}, 2, "liegt nach BIS"},
        {{"--export", "14.12.2026"}, 2, "braucht zwei Daten"},
        {{"--export", "heute", "morgen"}, 2, "\"heute\" ist kein Datum"},
        {{"--export", "14.12.2026", "14.12.2026", "--tagessummen", "1.1.2026", "2.1.2026"}, 2, "nur einzeln"},
        {{"--export", "14.12.2026", "14.12.2026", "--erstbediener", "x"}, 2, "passt nicht"},
        {{"--export", "14.12.2026", "14.12.2026", "--ausgabe"}, 2, "braucht einen Wert"},
        {{"--export", "14.12.2026", "14.12.2026", "--arbeitsordner", arbeit + "/gibtsnicht"}, 3,
         "Wiegescheine\" nicht gefunden"},
        {{"--export", "14.12.2026", "14.12.2026", "--arbeitsordner", arbeit, "--ausgabe", arbeit + "/nein/x.csv"}, 3,
         "kann nicht zum Schreiben geöffnet werden"},
    };
    for (const auto& f : faelle) {
        std::vector<std::string> a = {"fahrzeugwaage"};
        a.insert(a.end(), f.argumente.begin(), f.argumente.end());
        std::vector<char*> argv;
        for (auto& s : a)
            argv.push_back(s.data());
        std::FILE* aus = std::tmpfile();
        std::FILE* fehler = std::tmpfile();
        const auto code = Export_Aufruf(static_cast<int>(argv.size()), argv.data(), aus, fehler);
        std::string text(4096, '\0');
        std::rewind(fehler);
        text.resize(std::fread(text.data(), 1, text.size(), fehler));
        std::fclose(aus);
        std::fclose(fehler);
        ASSERT_TRUE(code) << a[1];
        EXPECT_EQ(*code, f.code) << text;
        if (*f.fehlertext)
            EXPECT_NE(text.find(f.fehlertext), std::string::npos) << text;
        else
            EXPECT_EQ(text, "");
    }
    EXPECT_EQ(datei_lesen(ausgabe), "\xEF\xBB\xBF"
                                    "Datum;Kunde;Material;Anzahl Wägungen;Netto kg\r\n"
                                    "14.12.2026;Kunde;Sand;1;12000\r\n");

    // Not an export: the normal start takes the command line.
    char prog[] = "fahrzeugwaage", hilfe[] = "--help", exp[] = "--export";
    char* nur_start[] = {prog};
    char* mit_hilfe[] = {prog, exp, hilfe};
    EXPECT_FALSE(Export_Aufruf(1, nur_start));
    EXPECT_FALSE(Export_Aufruf(3, mit_hilfe));
}

TEST(Arbeitsordner, TildeMeansHome)
{
    const fs::path heim = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(Ordner_aus_Argument("~/Fahrzeugwaage"), heim / "Fahrzeugwaage");
    EXPECT_EQ(Ordner_aus_Argument("daten/~x"), fs::path("daten/~x"));
    EXPECT_EQ(Ordner_aus_Argument("~other"), fs::path("~other"));
}

} // namespace
