// The office's alibi view from the journal: a ticket's last check decides,
// per station; never checked and not agreeing are listed, agreeing ones not.
#include "office/eichseiten.h"

#include <gtest/gtest.h>

namespace {

// The five line breaks put zeile6 on the sixth line of the ticket, the one with date, weight and
// number.
Gespeicherter_Schein schein(const std::string& station, const std::string& datei, const std::string& zeile6)
{
    return {station, datei, "HH-X 1\r\n\r\n\r\n\r\n\r\n" + zeile6 + "\r\n"};
}

// Builds the journal entry of one check. The file name stands in quotes and the result follows the
// colon; together with the station, this name ties the check to its ticket.
Ereignis pruefung(const std::string& station, long long nr, const std::string& datei, const std::string& ergebnis)
{
    return {station, nr, "2026-12-18 10:00:00", "Admin", "Eichpr\xC3\xBC" "fung",
            "Wiegeschein \"" + datei + "\": " + ergebnis, ""};
}

TEST(Eichseiten, TheLastCheckOfEachStationsTicketDecidesWhatIsListed)
{
    const std::string live = "18.12.2026 09:00     12340 kg (A00017)";
    const std::vector<Gespeicherter_Schein> scheine = {
        schein("Tor 1", "a.txt", live),                                  // agreed, then differed
        schein("Tor 1", "b.txt", live),                                  // differed, then agreed
        schein("Tor 1", "c.txt", live),                                  // never checked
        schein("Tor 2", "b.txt", live),                                  // the other station's b: never checked
        schein("Tor 1", "d.txt", "18.12.2026 09:00     12340 kg (A)"), // simulated
        schein("Tor 1", "e.txt", "01.12.2026 09:00     12340 kg (A00001)"), // outside the period
    };
    const std::vector<Ereignis> pruefungen = {
        pruefung("Tor 1", 1, "a.txt", "stimmt \xC3\xBC" "berein (A00017)"),
        pruefung("Tor 1", 2, "b.txt", "Erstw\xC3\xA4gung: weicht ab: Gewicht 12360 kg statt 12340 kg (A00017)"),
        pruefung("Tor 1", 3, "a.txt", "Erstw\xC3\xA4gung: weicht ab: Nummer 00017 ist nicht (mehr) im Alibispeicher (A00017)"),
        pruefung("Tor 1", 4, "b.txt", "stimmt \xC3\xBC" "berein (A00017)"),
        pruefung("Tor 1", 5, "d.txt", "Erstw\xC3\xA4gung: ohne Alibinummer \xE2\x80\x93 nicht pr\xC3\xBC" "fbar"),
    };
    // Both ends of the period count: the same day is given twice and its tickets are taken, while
    // e.txt of 01.12. is left out.
    Eichuebersicht uebersicht(20261218, 20261218, pruefungen);
    for (const Gespeicherter_Schein& g : scheine)
        uebersicht.nehmen(g);
    const auto& offen = uebersicht.offen();
    // Of the six tickets one lies outside the period and b.txt of Tor 1 agreed last, so four
    // remain.
    EXPECT_EQ(uebersicht.anzahl(), 4);
    std::vector<std::string> namen;
    for (const Eichstand& s : offen)
        namen.push_back(s.station + "/" + s.datei);
    // Sorted by station and then file, not in the order taken: Tor 2/b.txt came in before Tor
    // 1/d.txt. The agreement at Tor 1 does nothing for the file of the same name at Tor 2.
    EXPECT_EQ(namen, (std::vector<std::string>{"Tor 1/a.txt", "Tor 1/c.txt", "Tor 1/d.txt", "Tor 2/b.txt"}));
    EXPECT_NE(offen[0].letzte.find("weicht ab: Nummer 00017"), std::string::npos) << offen[0].letzte;
    EXPECT_TRUE(offen[1].letzte.empty()) << "never checked";
    EXPECT_NE(offen[2].letzte.find("ohne Alibinummer"), std::string::npos) << offen[2].letzte;
    EXPECT_EQ(offen[0].nummern, "A00017");
    EXPECT_EQ(offen[2].nummern, "") << "a simulated weighing has no number";

    Schein s;
    s.kopf.station = "Tor 1";
    s.kopf.datei = "b.txt";
    s.inhalt = scheine[1].inhalt;
    // Both checks concern b.txt of Tor 1. The later one agrees, so the earlier difference must not
    // mark the note as an error.
    const std::string seite = Eichvermerk_html(s, {pruefungen[1], pruefungen[3]});
    EXPECT_NE(seite.find("A00017"), std::string::npos);
    EXPECT_NE(seite.find("stimmt \xC3\xBC" "berein"), std::string::npos) << seite;
    EXPECT_EQ(seite.find("class=\"fehler\""), std::string::npos) << seite;
    EXPECT_NE(Eichvermerk_html(s, {}).find("Noch nie"), std::string::npos);
}

} // namespace
