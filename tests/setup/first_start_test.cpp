/*
 * Sets up a station folder from nothing, from parts and after a failed attempt, and checks the
 * files on disk. The tests are built around one pair: Einrichtung_noetig tells whether a start has
 * to set up, Daten_anlegen does it. The password file gets the closest look: it is sealed, holds a
 * hashed password, and its absence alone calls for a new set-up.
 */
#include "setup/first_start.h"

#include "base/random.h"
#include "files/text_file.h"
#include "base/text_lines.h"
#include "operators/password_hash.h"
#include "operators/scrambler.h"
#include "../files/fault_injection.h"
#include "../temp_dir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string lesen(const fs::path& p)
{
    return datei_lesen(p);
}

// Decodes every line, the seal line too, and trims it, so entries can be compared by content.
Zeilen dekodiert(const fs::path& p)
{
    Zeilen aus;
    for (const auto& z : zeilen_lesen(p)) {
        std::string t;
        Zeile_dekodieren(z, t);
        aus.push_back(Trim_beide(t));
    }
    return aus;
}

class Einrichtungstest : public ::testing::Test {
protected:
    TempDir dir;
    StandardZufall zufall;
    // Not const: tests change it to see whether a set-up uses the operator it is given.
    Erstbediener erst{"Admin", std::string("Start-123")};
};

TEST_F(Einrichtungstest, EmptyFolderGetsExactlyTwoFoldersAndSixFiles)
{
    ASSERT_TRUE(Einrichtung_noetig(dir.pfad()));
    const Einrichtung e = Daten_anlegen(dir.pfad(), erst, zufall);
    EXPECT_TRUE(e.passwortdatei_angelegt);
    EXPECT_TRUE(e.erzeugtes_passwort.empty());

    std::vector<std::string> eintraege;
    for (const auto& x : fs::recursive_directory_iterator(dir.pfad()))
        eintraege.push_back(fs::relative(x.path(), dir.pfad()).generic_string());
    // The directory iterator gives no fixed order. The full list is compared so that a leftover
    // file would fail the test.
    std::sort(eintraege.begin(), eintraege.end());
    EXPECT_EQ(eintraege, (std::vector<std::string>{"Daten", "Daten/Halter.txt", "Daten/Hofliste.txt",
                                                   "Daten/Kennzeichen.txt", "Daten/Kunden.txt",
                                                   "Daten/Materialien.txt", "Daten/Passworte.BDX",
                                                   "Wiegescheine"}));
    EXPECT_EQ(lesen(dir / "Daten/Halter.txt"), "LKW-Besitzer\r\n");
    for (const char* leer : {"Hofliste", "Kennzeichen", "Kunden", "Materialien"})
        EXPECT_EQ(lesen(dir / (std::string("Daten/") + leer + ".txt")), "") << leer;
    EXPECT_FALSE(Einrichtung_noetig(dir.pfad()));
}

TEST_F(Einrichtungstest, PasswordFileHoldsOneSealedRecordWithHashedPassword)
{
    Daten_anlegen(dir.pfad(), erst, zufall);
    const fs::path p = dir / "Daten/Passworte.BDX";
    EXPECT_TRUE(Siegel_pruefen(p));
    const std::string roh = lesen(p);
    EXPECT_EQ(roh.substr(roh.size() - 2), "\r\n");
    const Zeilen z = dekodiert(p);
    // Three lines for the operator, name, hash and third field, and one for the seal.
    ASSERT_EQ(z.size(), 4u);
    EXPECT_EQ(z[0], "Admin");
    EXPECT_EQ(z[2], "11111111");
    // rfind from position 0 can match at the start alone, so this tests the prefix.
    EXPECT_EQ(z[1].rfind("$argon2id$", 0), 0u) << z[1];
    EXPECT_EQ(roh.find("Start-123"), std::string::npos);
    EXPECT_TRUE(Passwort_pruefen(z[1], "Start-123"));
    EXPECT_FALSE(Passwort_pruefen(z[1], "start-123"));
    EXPECT_FALSE(Passwort_pruefen(z[1], "Start-123 "));
}

TEST_F(Einrichtungstest, WithoutPasswordOneIsGeneratedAndWorks)
{
    erst.passwort.reset();
    const Einrichtung e = Daten_anlegen(dir.pfad(), erst, zufall);
    // With no password given, the caller gets the generated one back as plain text; the file has
    // just its hash.
    ASSERT_GE(e.erzeugtes_passwort.size(), 10u);
    const Zeilen z = dekodiert(dir / "Daten/Passworte.BDX");
    EXPECT_TRUE(Passwort_pruefen(z[1], e.erzeugtes_passwort));
}

TEST_F(Einrichtungstest, DatenPresentWiegescheineMissingKeepsExistingFiles)
{
    fs::create_directory(dir / "Daten");
    zeilen_schreiben(dir / "Daten/Halter.txt", {"Spedition Meier"});
    // The leading blank is part of the line and has to survive the set-up.
    zeilen_schreiben(dir / "Daten/Hofliste.txt", {"AB-C 1", " 14.12.2026 13:05      980 kg (A)"});
    ASSERT_TRUE(Einrichtung_noetig(dir.pfad()));
    Daten_anlegen(dir.pfad(), erst, zufall);
    EXPECT_EQ(lesen(dir / "Daten/Halter.txt"), "Spedition Meier\r\n");
    EXPECT_EQ(lesen(dir / "Daten/Hofliste.txt"), "AB-C 1\r\n 14.12.2026 13:05      980 kg (A)\r\n");
    EXPECT_TRUE(fs::is_regular_file(dir / "Daten/Kunden.txt"));
    EXPECT_TRUE(fs::is_regular_file(dir / "Daten/Passworte.BDX"));
    EXPECT_TRUE(fs::is_directory(dir / "Wiegescheine"));
}

TEST_F(Einrichtungstest, BothFoldersAndPasswordFilePresentMeansNoSetUp)
{
    Daten_anlegen(dir.pfad(), erst, zufall);
    // A missing register file does not count as a missing set-up.
    fs::remove(dir / "Daten/Kunden.txt");
    EXPECT_FALSE(Einrichtung_noetig(dir.pfad()));
}

TEST_F(Einrichtungstest, MissingPasswordFileAloneIsWrittenAgain)
{
    Daten_anlegen(dir.pfad(), erst, zufall);
    zeilen_schreiben(dir / "Daten/Halter.txt", {"Spedition Meier"});
    fs::remove(dir / "Daten/Passworte.BDX");
    fs::remove(dir / "Daten/Kunden.txt");
    ASSERT_TRUE(Einrichtung_noetig(dir.pfad()));

    // Another operator than before shows that the new file comes from this call, not from the old
    // data.
    erst = {"Notfall", std::string("Neu-456")};
    const Einrichtung e = Daten_anlegen(dir.pfad(), erst, zufall);
    EXPECT_TRUE(e.passwortdatei_angelegt);
    EXPECT_TRUE(Siegel_pruefen(dir / "Daten/Passworte.BDX"));
    const Zeilen z = dekodiert(dir / "Daten/Passworte.BDX");
    ASSERT_EQ(z.size(), 4u);
    EXPECT_EQ(z[0], "Notfall");
    EXPECT_TRUE(Passwort_pruefen(z[1], "Neu-456"));
    EXPECT_EQ(z[2], "11111111");
    EXPECT_EQ(lesen(dir / "Daten/Halter.txt"), "Spedition Meier\r\n");
    EXPECT_FALSE(fs::exists(dir / "Daten/Kunden.txt")) << "other files are left alone";
    EXPECT_FALSE(Einrichtung_noetig(dir.pfad()));
}

TEST_F(Einrichtungstest, UnwritableFolderThrowsTheFileError)
{
    fs::create_directory(dir / "Daten");
    // A folder in place of the password file makes its creation fail for root too.
    fs::create_directory(dir / "Daten/Passworte.BDX");
    EXPECT_THROW(Daten_anlegen(dir.pfad(), erst, zufall), DateiFehler);
    // No register was written before the failure: the password file comes ahead of them.
    EXPECT_FALSE(fs::exists(dir / "Daten/Halter.txt"));
}

TEST_F(Einrichtungstest, InterruptedBeforeTheSealTheFileIsMissingAndTheNextStartMakesItWhole)
{
    // The disk fills up after the operator record, before the seal line.
    bool record_geschrieben = false;
    Dateieingriff e;
    // Gets each write in place of the system call. The first write of the password file is cut
    // short after three lines, the second fails with a full disk, so the writer has to carry on
    // after a short write to reach the error.
    e.schreiben = [&](const fs::path& ziel, int fd, const char* d, std::size_t n) -> ssize_t {
        if (ziel.filename() != "Passworte.BDX")
            return ::write(fd, d, n);
        if (record_geschrieben) {
            errno = ENOSPC;
            return -1;
        }
        const std::string text(d, n);
        std::size_t bis = 0;
        // Each round moves past one CRLF, so bis ends just behind the third line.
        for (int i = 0; i < 3; ++i)
            bis = text.find("\r\n", bis) + 2;
        record_geschrieben = true;
        return ::write(fd, d, bis);
    };
    {
        // The fault lasts for this block; the set-up further down writes normally again.
        const Eingriff eingriff(e);
        EXPECT_THROW(Daten_anlegen(dir.pfad(), erst, zufall), DateiFehler);
    }
    // Guards against a run in which the fault never struck.
    ASSERT_TRUE(record_geschrieben);
    EXPECT_FALSE(fs::exists(dir / "Daten/Passworte.BDX")) << "never there unsealed";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Daten"), {}), 0) << "no temporary file stays";
    ASSERT_TRUE(Einrichtung_noetig(dir.pfad()));

    const Einrichtung nochmal = Daten_anlegen(dir.pfad(), erst, zufall);
    EXPECT_TRUE(nochmal.passwortdatei_angelegt);
    EXPECT_TRUE(Siegel_pruefen(dir / "Daten/Passworte.BDX"));
    EXPECT_EQ(dekodiert(dir / "Daten/Passworte.BDX")[0], "Admin");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "Daten"), {}), 6);
}

} // namespace
