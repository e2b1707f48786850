/*
 * Runs the functions that delete, add or change an operator record on files built in memory and
 * compares the decoded result with the expected texts. A file is a list of scrambled lines, three
 * per record (name, password hash, rights), closed by a seal over the lines before it. The table
 * scrambles its input with a draw of 0.0 and hands the rewrite a draw of 0.5, so a line copied
 * without being scrambled again shows by its last character. The other tests cover real hashes,
 * counting records by name and the lock-out check.
 */
#include "operators/password_file.h"

#include "base/random.h"
#include "operators/password_hash.h"
#include "operators/scrambler.h"
#include "../temp_dir.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Always the same draw, so every line of a file carries the same random character.
class FesterZufall : public Zufall {
public:
    explicit FesterZufall(double wert) : wert_(wert) {}
    double ziehen() override { return wert_; }

private:
    double wert_;
};

using Texte = std::vector<std::string>;

// A sealed file whose lines all end in random character 'A'.
Zeilen alte_datei(const Texte& texte)
{
    FesterZufall a(0.0);
    Zeilen z;
    for (const auto& t : texte)
        z.push_back(Zeile_kodieren(t, a));
    // The seal is computed before it is appended, so it covers the text lines only. With no texts
    // the file is just the seal of zero lines.
    z.push_back(Siegel_berechnen(z.data(), z.size()));
    return z;
}

// Decodes the lines before the seal. The bound is written i + 1 < size() because size() - 1 would
// wrap to a huge number for an empty list.
Texte klartexte(const Zeilen& datei)
{
    Texte r;
    for (std::size_t i = 0; i + 1 < datei.size(); ++i) {
        // A new string per line: decoding leaves its output alone when a line has fewer than two
        // characters, so a shared string would repeat the text before.
        std::string t;
        Zeile_dekodieren(datei[i], t);
        r.push_back(t);
    }
    return r;
}

// The seal check takes a path, so the lines have to pass through a real file first.
bool verifiziert(const Zeilen& inhalt)
{
    TempDir dir;
    zeilen_schreiben(dir / "p.BDX", inhalt);
    return Siegel_pruefen(dir / "p.BDX");
}

using Umschreiben = std::function<Zeilen(const Zeilen&, Zufall&)>;

struct Fall {
    const char* was;
    Texte alt;
    Umschreiben umschreiben;
    Texte neu;
};

Umschreiben loeschen(std::string name)
{
    // The name is captured by value, because the returned function runs after this parameter is
    // gone.
    return [name](const Zeilen& d, Zufall& z) { return Datei_ohne_Bediener(d, name, z); };
}
Umschreiben neues_passwort(std::string name, std::string pw, std::string rechte)
{
    return [=](const Zeilen& d, Zufall& z) { return Datei_mit_neuem_Passwort(d, name, pw, rechte, z); };
}
Umschreiben neuer_bediener(std::string name, std::string pw, std::string rechte)
{
    return [=](const Zeilen& d, Zufall& z) { return Datei_mit_neuem_Bediener(d, {name, pw, rechte}, z); };
}

TEST(PasswordRewrite, Table)
{
    const Texte drei = {"Admin", "h0", "11111111", "Anna", "h1", "01000001", "Bert", "h2", "00000010"};
    // Names are looked for in the first line of a record only. In {"Admin", "Anna", "Anna",
    // "Anna", "h1", "1"} texts 1 and 2 are hash and rights that read like a name; deleting "Anna"
    // takes texts 3 to 5 and keeps the first three. Case counts too: "anna" deletes nothing.
    const Fall faelle[] = {
        {"deleting the only operator leaves just a seal", {"Admin", "h0", "11111111"}, loeschen("Admin"), {}},
        {"delete keeps the others in order", drei, loeschen("Anna"),
         {"Admin", "h0", "11111111", "Bert", "h2", "00000010"}},
        {"delete of an unknown name copies all", drei, loeschen("anna"), drei},
        {"copied lines are trimmed", {" Admin ", " h0", "11111111  ", "Anna", "h1", "0"}, loeschen("Anna"),
         {"Admin", "h0", "11111111"}},
        {"delete drops every record of the name", {"Anna", "h1", "1", "Bert", "h2", "2", "Anna", "h3", "3"},
         loeschen("Anna"), {"Bert", "h2", "2"}},
        {"delete compares only name lines", {"Admin", "Anna", "Anna", "Anna", "h1", "1"}, loeschen("Anna"),
         {"Admin", "Anna", "Anna"}},
        {"new password keeps the place", drei, neues_passwort("Anna", "neu", "01000001"),
         {"Admin", "h0", "11111111", "Anna", "neu", "01000001", "Bert", "h2", "00000010"}},
        {"new password compares only name lines", {"Bert", "Anna", "Anna", "Anna", "h1", "1"},
         neues_passwort("Anna", "neu", "1"), {"Bert", "Anna", "Anna", "Anna", "neu", "1"}},
        {"new operator comes first", drei, neuer_bediener("Carl", "hc", "01100000"),
         {"Carl", "hc", "01100000", "Admin", "h0", "11111111", "Anna", "h1", "01000001", "Bert", "h2", "00000010"}},
        {"overwrite moves the record to the front", drei, neuer_bediener("Bert", "hb", "11000000"),
         {"Bert", "hb", "11000000", "Admin", "h0", "11111111", "Anna", "h1", "01000001"}},
        {"overwrite compares only name lines", {"Admin", "Bert", "Bert"}, neuer_bediener("Bert", "hb", "1"),
         {"Bert", "hb", "1", "Admin", "Bert", "Bert"}},
        {"new operator into a file without records", {}, neuer_bediener("Carl", "hc", "1"), {"Carl", "hc", "1"}},
    };
    for (const auto& f : faelle) {
        const Zeilen alt = alte_datei(f.alt);
        // With 26 letters from 'A', 0.5 * 26 = 13 gives 'N', which differs from the 'A' at the end
        // of the input lines.
        FesterZufall n(0.5); // random character 'N'
        const Zeilen neu = f.umschreiben(alt, n);
        EXPECT_EQ(klartexte(neu), f.neu) << f.was;
        EXPECT_TRUE(verifiziert(neu)) << f.was;
        // back() needs at least one line, so an empty result must end the test here.
        ASSERT_FALSE(neu.empty()) << f.was;
        EXPECT_EQ(neu.back(), Siegel_berechnen(neu.data(), neu.size() - 1)) << f.was;
        for (std::size_t i = 0; i + 1 < neu.size(); ++i)
            EXPECT_EQ(neu[i].back(), 'N') << f.was << ": line " << i + 1 << " is not scrambled anew";
    }
}

TEST(PasswordRewrite, NewPasswordReplacesTheOldOne)
{
    StandardZufall z;
    Zeilen d;
    for (const std::string& t : {std::string("Anna"), Passwort_hashen("alt-pw"), std::string("01000001")})
        d.push_back(Zeile_kodieren(t, z));
    d.push_back(Siegel_berechnen(d.data(), d.size()));
    const Zeilen neu = Datei_mit_neuem_Passwort(d, "Anna", Passwort_hashen("neu-pw"), "01000001", z);
    const auto satz = Bediener_suchen(neu, "Anna");
    // satz is dereferenced below, so a record that was not found has to stop the test.
    ASSERT_TRUE(satz);
    EXPECT_TRUE(Passwort_pruefen(satz->passwort, "neu-pw"));
    EXPECT_FALSE(Passwort_pruefen(satz->passwort, "alt-pw"));
    EXPECT_EQ(satz->rechte, "01000001");
}

TEST(PasswordRewrite, CountOfRecordsByName)
{
    // "Bert" stands at index 1 as a password text and at index 3 as a name, hence one record.
    // "Anna" is a name at 0 and 6.
    const Zeilen d = alte_datei({"Anna", "Bert", "1", "Bert", "h", "2", "Anna", "h", "3"});
    EXPECT_EQ(Bediener_anzahl(d, "Anna"), 2u);
    EXPECT_EQ(Bediener_anzahl(d, "Bert"), 1u) << "only name lines count";
    EXPECT_EQ(Bediener_anzahl(d, "Carl"), 0u);
    EXPECT_EQ(Bediener_anzahl({}, "Carl"), 0u);
}

} // namespace

namespace {

// A deletion locks out when it takes the right from its last holder. Right 1 is the first
// character of the rights text, and only '1' grants it, so "x0000000" does not count. If nobody
// held it before, the deletion changes nothing and the answer is false.
TEST(PasswordRewrite, DeletingTheLastOperatorWhoMayCreateOperatorsLocksOut)
{
    const struct {
        const char* fall;
        Texte datei;
        const char* name;
        bool sperrt;
    } faelle[] = {
        {"last holder of right 1", {"Admin", "h", "11111111", "Anna", "h", "01000001"}, "Admin", true},
        {"another holder stays", {"Admin", "h", "11111111", "Chef", "h", "10000000"}, "Admin", false},
        {"the deleted one lacks right 1", {"Admin", "h", "11111111", "Anna", "h", "01000001"}, "Anna", false},
        {"two records of the same name go together", {"Admin", "h", "10000000", "Admin", "h", "10000000"}, "Admin", true},
        {"only operator", {"Admin", "h", "11111111"}, "Admin", true},
        {"nobody holds it now", {"Anna", "h", "01000001"}, "Anna", false},
        {"right 1 is only a \"1\"", {"Admin", "h", "11111111", "Bert", "h", "x0000000"}, "Admin", true},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Loeschen_sperrt_aus(alte_datei(f.datei), f.name), f.sperrt) << f.fall;
}

} // namespace
