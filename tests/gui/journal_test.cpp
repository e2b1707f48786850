// The journal the windows write: who did what, chained, and never in the way
// of a weighing.
#include "weighing_fixture.h"

#include "base/cp1252.h"
#include "journal/journal.h"

#include <QLineEdit>

namespace {

class Journaltest : public Waegetest {
protected:
    // Reads the file anew on each call, so entries written since the last one are included. A line
    // that cannot be parsed fails the test but is left out of the result; the rest keep their
    // order in the file.
    std::vector<Journalzeile> journal()
    {
        std::vector<Journalzeile> z;
        for (const auto& roh : zeilen_lesen(dir / kJournalDatei)) {
            auto j = Journalzeile_lesen(roh);
            EXPECT_TRUE(j) << roh;
            if (j)
                z.push_back(*j);
        }
        return z;
    }
    // Searches from the end, so the newest entry of this kind wins; null when there is none.
    const Journalzeile* letzte(const char* art)
    {
        // One static record backs the returned pointer, and the next successful call overwrites
        // it. Finish with one result before asking for another, as the tests below do, or copy it.
        static Journalzeile gefunden;
        const auto alle = journal();
        for (auto it = alle.rbegin(); it != alle.rend(); ++it)
            if (it->art == art) {
                gefunden = *it;
                return &gefunden;
            }
        return nullptr;
    }
};

} // namespace

TEST_F(Journaltest, WaegungenStehenMitDateiKennzeichenWaageGewichtUndBediener)
{
    erstwaegung(QStringLiteral("AB-C 1"), 12340);
    zweitwaegung(QStringLiteral("AB-C 1"), 4300);

    const auto* start = letzte(ereignis::Programmstart);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->text, "simuliert");
    const auto* an = letzte(ereignis::Anmeldung);
    ASSERT_TRUE(an);
    EXPECT_EQ(an->bediener, "Admin");
    for (const char* art : {ereignis::Erstwiegung, ereignis::Zweitwiegung}) {
        const auto* w = letzte(art);
        ASSERT_TRUE(w) << art;
        EXPECT_EQ(w->bediener, "Admin");
        const auto datei = Scheindatei_aus_Ereignis(w->text);
        ASSERT_TRUE(datei) << w->text;
        // The journal text is in code page 1252, so the ticket's name is converted to UTF-8 before
        // it becomes a path.
        EXPECT_TRUE(datei_existiert(dir / "Wiegescheine" / std::filesystem::u8path(cp1252_nach_utf8(*datei)))) << *datei;
        EXPECT_NE(w->text.find("Kennzeichen \"AB-C 1\", Waage A"), std::string::npos) << w->text;
        EXPECT_EQ(Betriebsart_aus_Ereignis(w->text), "simuliert");
    }
    // Dereferenced without a check: the loop above has already ended the test if either entry is
    // missing.
    EXPECT_NE(letzte(ereignis::Erstwiegung)->text.find("Gewicht 12340 kg"), std::string::npos);
    EXPECT_NE(letzte(ereignis::Zweitwiegung)->text.find("Gewicht 4300 kg"), std::string::npos);
    EXPECT_TRUE(Journal_pruefen(zeilen_lesen(dir / kJournalDatei)).in_ordnung);

    klick("Button_abmelden");
    const auto* ab = letzte(ereignis::Abmeldung);
    ASSERT_TRUE(ab);
    EXPECT_EQ(ab->bediener, "Admin");  // who logged out
}

TEST_F(Journaltest, FehlgeschlageneAnmeldungNenntNurDenNamen)
{
    klick("Button_abmelden");
    klick("Button_Anmelden");
    in<QLineEdit>(&bediener(), "Edit_Name")->setText(QStringLiteral("Admin"));
    klick(&bediener(), "Button_PrName");
    in<QLineEdit>(&bediener(), "Edit_Passw")->setText(QStringLiteral("Geheim-42"));
    klick(&bediener(), "Button_PrPassw");
    // An unknown name ends at the name check.
    bediener().close();
    klick("Button_Anmelden");
    in<QLineEdit>(&bediener(), "Edit_Name")->setText(QStringLiteral("Niemand"));
    klick(&bediener(), "Button_PrName");
    // Searches the raw file, not the parsed entries, so a password would be found in whatever line
    // or field it stood.
    const std::string inhalt = datei_lesen(dir / kJournalDatei);
    EXPECT_EQ(inhalt.find("Geheim-42"), std::string::npos);
    EXPECT_EQ(inhalt.find(kErstPasswort), std::string::npos);
    std::vector<std::string> fehlversuche;
    for (const auto& z : journal())
        if (z.art == ereignis::Anmeldung_fehlgeschlagen)
            fehlversuche.push_back(z.text);
    // Comparing the whole vector checks number, order and wording at once: one entry per failed
    // attempt, with nothing beyond the reason and the name.
    EXPECT_EQ(fehlversuche, (std::vector<std::string>{"falsches Passwort: Admin", "unbekannter Name: Niemand"}));
}

TEST_F(Journaltest, UnbeschreibbaresJournalLaesstDieWaegungStehen)
{
    // A folder where the journal should be: every append fails.
    const auto vorher = zeilen_lesen(dir / kJournalDatei).size();
    // The file has to move away first, as a folder cannot be created under a name already taken.
    std::filesystem::rename(dir / kJournalDatei, dir / "Daten/Journal_weg.txt");
    std::filesystem::create_directory(dir / kJournalDatei);
    erstwaegung(QStringLiteral("AB-C 1"), 12340);

    bool ticket = false;
    for (const auto& e : std::filesystem::directory_iterator(dir / "Wiegescheine"))
        ticket |= e.path().filename().string().find("(1) AB-C 1") != std::string::npos;
    EXPECT_TRUE(ticket);
    EXPECT_TRUE(zu_sehen("Button_Ja"));  // the weighing goes on to its print question
    // Must stop the test when there are no boxes, because back() on an empty vector is undefined.
    ASSERT_FALSE(dialogs.boxen.empty());
    EXPECT_EQ(dialogs.boxen.back().art, "fehler");
    EXPECT_TRUE(dialogs.boxen.back().text.contains(QStringLiteral("Journal.txt"))) << dialogs.boxen.back().text.toStdString();
    // Entries existed before the swap, so the journal was being written until the folder took its
    // place.
    EXPECT_GT(vorher, 0u);
}
