// Two gates against one PostgreSQL: two station cores, each with its own
// working folder, delivering to the same store.
#include "station_fixture.h"

#include "../store/pg_test_ort.h"
#include "base/cp1252.h"
#include "export/export.h"
#include "office/ausfuhr.h"
#include "office/kette.h"
#include "station/tore.h"
#include "store/buero_speicher.h"
#include "tickets/storno.h"
#include "store/zentrale_lieferung.h"
#include "tickets/ticket_file.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace {

// One gate: a station core on its own folder and its delivery.
struct Gate {
    // The folder outlives each station built on it. bauen replaces st but keeps dir, so tickets,
    // journal and yard list carry over a restart.
    TempDir dir;
    Boxen boxen;
    Uhr uhr;
    StandardZufall zufall;
    FakeSerialLine leitung;
    // Declared after dir, boxen, uhr, zufall and leitung because the station is handed pointers to
    // four of them and works in the folder of the fifth. Members are destroyed in reverse order,
    // so the station goes first of these.
    std::unique_ptr<Station> st;
    std::string name;

    // The data folder is laid out once, here. Later calls to bauen find it in place and only
    // restart the station on it.
    Gate(std::string station, const Zentrale_Ort& ort) : name(std::move(station))
    {
        Daten_anlegen(dir.pfad(), {"Admin", "Start-123"}, zufall);
        bauen(ort);
    }
    // A test calls this again to restart a gate: with a dead address to cut it off from the store,
    // with the real one to bring it back. Only ort differs between calls; the clock runs on from
    // where it stood.
    void bauen(const Zentrale_Ort& ort)
    {
        Stationsumgebung u;
        u.basis = dir.pfad();
        u.dialogs = &boxen;
        u.uhr = &uhr;
        u.zufall = &zufall;
        u.leitung = &leitung;
        u.station = name;
        // make_unique runs before the assignment drops the old station, so without this reset two
        // stations would exist for a moment on the same folder.
        st.reset();
        st = std::make_unique<Station>(u);
        st->starten();
        st->waagen().aktivieren('A');
        st->anmelden("Admin", "11111111");
        st->torverbund().starten(ort);
    }
    void gewicht(double kg)
    {
        // Target and present weight get the same value, so the simulated scale has no distance
        // left to travel. The two ticks below then put this gate's clock on by 400 ms per call.
        st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = kg;
        for (int i = 0; i < 2; ++i) {
            uhr.zeit = uhr.zeit.addMSecs(200);
            st->takt();
        }
    }
    void erstwiegen(const char* kennzeichen, double kg)
    {
        gewicht(kg);
        // An ASSERT in a void helper leaves only the helper: after a failure here the calling test
        // still runs on and may report follow-up failures.
        ASSERT_EQ(st->verwiegung().durchfuehren(true, {QString::fromLatin1(kennzeichen)}), Waegeausgang::gespeichert);
        ASSERT_TRUE(st->verwiegung().Vorgang().Druckfrage);
    }
    // "Zweitwägung" up to "wiegen", which the test presses; `fremd`: the other station's visit from the list.
    void zweit_bis_wiegen(const std::string& kennzeichen, double kg, const std::optional<Offener_Besuch>& fremd)
    {
        gewicht(kg);
        // The steps keep the operator's order: clear the screen, choose the second weighing, enter
        // the plate, pick the visit, then check. The visit has to be picked before
        // Kennzeichen_pruefen, since for a foreign visit the first weighing is not in this gate's
        // own yard list.
        st->verwiegung().Grundstellung();
        st->verwiegung().Zweitwaegung_waehlen();
        st->verwiegung().Feld_setzen(Verwiegung::Kennzeichen, QString::fromStdString(kennzeichen));
        st->verwiegung().Kennzeichen_neu();
        // nullopt means a visit of the gate's own, found by its plate. A value comes from
        // besuch_bei and carries the other station's name and ticket file.
        st->verwiegung().Fremden_Besuch_waehlen(fremd);
        st->verwiegung().Kennzeichen_pruefen();
        ASSERT_TRUE(st->verwiegung().Waegung_zulaessig());
    }
    void liefern(const Zentrale_Ort& ort)
    {
        // The tests call this by hand to decide when tickets and journal lines reach the store.
        // That gap matters: a visit can be claimed in the store while the ticket closing it still
        // lies in the gate's folder.
        Zentrale_Lieferung l(ort, dir.pfad(), name, QString::fromStdString("lief_" + name));
        l.journal_liefern();
    }
    std::vector<Journalzeile> journal(const char* art)
    {
        std::vector<Journalzeile> r;
        // The file is read anew on each call, so a caller inside warten_bis sees lines the station
        // has just added. Lines that do not parse are skipped, not reported.
        for (const auto& roh : zeilen_lesen(dir.pfad() / kJournalDatei))
            if (const auto z = Journalzeile_lesen(roh); z && z->art == art)
                r.push_back(*z);
        return r;
    }
    std::vector<std::filesystem::path> scheine(char art) const
    {
        std::vector<std::filesystem::path> r;
        // The kind of ticket is read from the file name: "2026.12.14 13-05 (1) AB-C 1.txt" matches
        // '1' for a first weighing, a name with " (2) " matches '2' for a second one. The spaces
        // around the brackets are part of the match.
        for (const auto& e : std::filesystem::directory_iterator(dir.pfad() / pfad::Wiegescheine))
            if (e.path().filename().string().find(std::string(" (") + art + ") ") != std::string::npos)
                r.push_back(e.path());
        return r;
    }
    std::string hofliste() const { return datei_lesen(dir.pfad() / pfad::Hofliste); }
};

template <class P>
bool warten_bis(P bedingung, int ms = 15000)
{
    // Real time, not the gate's uhr, which moves only when a test sets it and would never reach a
    // deadline.
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tried before any event is handled, so one that already holds returns at
    // once. On timeout the result is false, and the caller has to assert it.
    while (!bedingung()) {
        if (std::chrono::steady_clock::now() > ende)
            return false;
        // The stations live in this thread, so answers queued for them arrive only while its event
        // loop runs. A plain sleep would wait for a change that cannot happen.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class Tore_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Kernanwendung_sichern(); }
    void SetUp() override
    {
        const auto url = test_pg_url();
        // A skip leaves SetUp before the gates are built, so nord and sued stay null. TearDown may
        // still run, as reset on an empty pointer does nothing.
        if (!url)
            GTEST_SKIP() << "WAAGE_TEST_PG ist nicht gesetzt (tools/test.sh startet PostgreSQL als root)";
        ort.postgres = true;
        ort.url = test_pg_schema(*url, "tore");
        nord = std::make_unique<Gate>("Tor Nord", ort);
        // Station names are held in cp1252, which is why expectations with an umlaut are converted
        // too. "Tor Nord" is plain ASCII and reads the same in both encodings.
        sued = std::make_unique<Gate>(utf8_nach_cp1252("Tor Süd"), ort);
    }
    void TearDown() override
    {
        nord.reset();
        sued.reset();
    }
    // The visit of `kennzeichen` as the other station lists it.
    std::optional<Offener_Besuch> besuch_bei(Gate& g, const std::string& kennzeichen)
    {
        std::optional<Offener_Besuch> r;
        warten_bis([&] {
            for (const auto& b : g.st->torverbund().besuche())
                if (b.kennzeichen == kennzeichen)
                    r = b;
            return r.has_value();
        });
        return r;
    }

    Zentrale_Ort ort;
    std::unique_ptr<Gate> nord, sued;
};

} // namespace

// The whole path of one visit across two gates: weigh in and deliver at nord, claim and weigh out
// at sued, deliver there, and then nord drops the vehicle from its yard list.
TEST_F(Tore_test, EingewogenAnEinerStationAusgewogenAnDerAnderen)
{
    nord->erstwiegen("AB-C 1", 12340);
    nord->liefern(ort);
    const auto b = besuch_bei(*sued, "AB-C 1");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->station, "Tor Nord");

    sued->zweit_bis_wiegen("AB-C 1", 30000, b);
    // This line can only come from the store, since the weighing was done in the other gate's
    // folder.
    EXPECT_EQ(sued->st->verwiegung().Vorgang().Erstwaegung_Zeile, "14.12.2026 13:05     12340 kg (A)");
    sued->st->verwiegung().wiegen();
    EXPECT_TRUE(sued->st->verwiegung().Wartet_auf_Zentrale()) << "the claim comes first";
    // Checked before the event loop runs again: wiegen has asked for the claim, and no ticket may
    // be written until the answer is handled.
    EXPECT_TRUE(sued->scheine('2').empty());
    ASSERT_TRUE(warten_bis([&] { return !sued->st->verwiegung().Wartet_auf_Zentrale(); }));
    ASSERT_EQ(sued->scheine('2').size(), 1u) << testing::PrintToString(sued->boxen.texte);
    const Wiegeschein s = Wiegeschein_lesen(sued->scheine('2')[0]);
    EXPECT_EQ(s.zeile(1), "AB-C 1");
    EXPECT_EQ(s.zeile(6), "14.12.2026 13:05     12340 kg (A)");
    // 30000 kg out less 12340 kg in gives 17660 kg.
    EXPECT_EQ(sued->st->verwiegung().Vorgang().Netto, " 17660 kg E");
    EXPECT_EQ(sued->hofliste(), "") << "its own yard list never held it";
    const auto z = sued->journal(ereignis::Zweitwiegung);
    ASSERT_EQ(z.size(), 1u);
    EXPECT_NE(z[0].text.find(utf8_nach_cp1252(", Erstwägung an Station \"Tor Nord\", Wiegeschein \"2026.12.14 13-05 (1) AB-C 1.txt\", simuliert")),
              std::string::npos)
        << z[0].text;

    // The first station learns once the ticket is delivered.
    EXPECT_NE(nord->hofliste().find("AB-C 1"), std::string::npos);
    // Connected after the first weighing, so the count covers only the change that removes the
    // vehicle. Exactly one signal is expected for it.
    int hofliste_gemeldet = 0;
    QObject::connect(nord->st.get(), &Station::Hofliste_geaendert, [&] { ++hofliste_gemeldet; });
    sued->liefern(ort);
    ASSERT_TRUE(warten_bis([&] { return nord->hofliste().find("AB-C 1") == std::string::npos; }));
    EXPECT_EQ(hofliste_gemeldet, 1);
    // The gate that weighed the vehicle in records its leaving, although the second weighing took
    // place elsewhere.
    const auto abgang = nord->journal(ereignis::Abgang);
    ASSERT_EQ(abgang.size(), 1u);
    EXPECT_NE(abgang[0].text.find(utf8_nach_cp1252("ausgewogen an Station \"Tor Süd\"")), std::string::npos)
        << abgang[0].text;
    EXPECT_TRUE(warten_bis([&] { return sued->st->torverbund().besuche().empty(); }));
}

TEST_F(Tore_test, BeideSchliessenDenselbenBesuchGleichzeitigGenauEinerGewinnt)
{
    nord->erstwiegen("AB-C 1", 12340);
    nord->liefern(ort);
    const auto b = besuch_bei(*sued, "AB-C 1");
    ASSERT_TRUE(b);
    // nord closes the visit as its own and sued as a foreign one, so the two ways of claiming meet
    // on the same visit.
    nord->zweit_bis_wiegen("AB-C 1", 31000, std::nullopt);
    sued->zweit_bis_wiegen("AB-C 1", 30000, b);
    // Earlier messages are dropped so that the single text counted below must come from the race.
    nord->boxen.texte.clear();
    sued->boxen.texte.clear();
    // Both gates ask before the test runs the event loop again, so neither has its answer handled
    // before the other has pressed. Either may win; the test therefore finds the winner by who
    // wrote a second ticket.
    sued->st->verwiegung().wiegen();
    nord->st->verwiegung().wiegen();
    ASSERT_TRUE(warten_bis([&] { return !sued->st->verwiegung().Wartet_auf_Zentrale() && !nord->st->verwiegung().Wartet_auf_Zentrale(); }));
    const std::size_t geschrieben = nord->scheine('2').size() + sued->scheine('2').size();
    EXPECT_EQ(geschrieben, 1u);
    Gate& verlierer = nord->scheine('2').empty() ? *nord : *sued;
    Gate& sieger = nord->scheine('2').empty() ? *sued : *nord;
    ASSERT_EQ(verlierer.boxen.texte.size(), 1u);
    // Message texts are UTF-8 while name is cp1252, hence the conversion back before comparing.
    EXPECT_NE(verlierer.boxen.texte[0].find("bereits an der Station \"" + cp1252_nach_utf8(sieger.name) + "\" ausgewogen"),
              std::string::npos)
        << verlierer.boxen.texte[0];
    EXPECT_TRUE(verlierer.journal(ereignis::Zweitwiegung).empty());
    EXPECT_EQ(sieger.journal(ereignis::Zweitwiegung).size(), 1u);
    // The store said no: the loser's screen is back at the start, "wiegen" not offered for that vehicle.
    const Waegevorgang& v = verlierer.st->verwiegung().Vorgang();
    EXPECT_FALSE(v.Wiegen_angeboten);
    EXPECT_TRUE(v.Erstw_gezeigt && v.Zweitw_gezeigt);
}

TEST_F(Tore_test, OhneZentraleNurEigeneFahrzeugeUndDerAbschlussWirdSpaeterBeansprucht)
{
    nord->erstwiegen("AB-C 1", 12340);
    nord->erstwiegen("XY-Z 9", 8000);
    nord->liefern(ort);
    // Waits until the store lists the later visit, so both are known there before nord is cut off.
    ASSERT_TRUE(besuch_bei(*sued, "XY-Z 9"));
    // Nord loses the store: a port nobody listens on.
    Zentrale_Ort weg = ort;
    weg.url = "postgresql://waage@127.0.0.1:1/waage";
    nord->bauen(weg);
    // The lost connection shows only after a while, so the test waits for it. From then on the
    // store's list must be empty rather than show old entries.
    ASSERT_TRUE(warten_bis([&] { return nord->st->torverbund().offline(); }));
    EXPECT_TRUE(nord->st->torverbund().besuche().empty());

    // Its own vehicle leaves offline; Süd meanwhile weighs out the other one.
    nord->zweit_bis_wiegen("AB-C 1", 31000, std::nullopt);
    // Its own vehicle needs no answer from the store: the ticket is written offline and the close
    // is entered there later.
    nord->st->verwiegung().wiegen();
    ASSERT_TRUE(warten_bis([&] { return !nord->st->verwiegung().Wartet_auf_Zentrale(); }));
    EXPECT_EQ(nord->scheine('2').size(), 1u) << testing::PrintToString(nord->boxen.texte);
    const auto b = besuch_bei(*sued, "XY-Z 9");
    ASSERT_TRUE(b);
    sued->zweit_bis_wiegen("XY-Z 9", 20000, b);
    sued->st->verwiegung().wiegen();
    ASSERT_TRUE(warten_bis([&] { return !sued->st->verwiegung().Wartet_auf_Zentrale(); }));
    ASSERT_EQ(sued->scheine('2').size(), 1u);
    sued->liefern(ort);
    EXPECT_NE(nord->hofliste().find("XY-Z 9"), std::string::npos) << "not learnt while away";

    // Back: the offline close is claimed, and the visit closed elsewhere leaves.
    nord->liefern(ort);
    // Delivery comes before the restart, so the store already holds the offline ticket when the
    // station connects again.
    nord->bauen(ort);
    ASSERT_TRUE(warten_bis([&] { return nord->hofliste().find("XY-Z 9") == std::string::npos; }));
    // A third station name is used because offene_besuche leaves out the asking station's own
    // visits. Opened as "Tor Nord" it would not list AB-C 1 in either case.
    Abschlussbuch blick(ort, "Blick", QStringLiteral("blick_tore"));
    EXPECT_TRUE(warten_bis([&] {
        for (const auto& o : blick.offene_besuche())
            if (o.kennzeichen == "AB-C 1")
                return false;
        return true;
    }));
}

TEST_F(Tore_test, EinFremderBesuchWirdOhneZentraleNichtGeschlossen)
{
    nord->erstwiegen("AB-C 1", 12340);
    nord->liefern(ort);
    const auto b = besuch_bei(*sued, "AB-C 1");
    ASSERT_TRUE(b);
    Zentrale_Ort weg = ort;
    weg.url = "postgresql://waage@127.0.0.1:1/waage";
    sued->bauen(weg);
    // The visit was fetched while the store could still be reached and is handed in from the
    // test's own copy, as if the operator had picked it just before the line broke.
    sued->zweit_bis_wiegen("AB-C 1", 30000, b);
    sued->boxen.texte.clear();
    sued->st->verwiegung().wiegen();
    ASSERT_TRUE(warten_bis([&] { return !sued->st->verwiegung().Wartet_auf_Zentrale(); }));
    EXPECT_TRUE(sued->scheine('2').empty());
    ASSERT_EQ(sued->boxen.texte.size(), 1u);
    EXPECT_NE(sued->boxen.texte[0].find("Zentrale nicht erreichbar"), std::string::npos) << sued->boxen.texte[0];
    // Unlike a lost race, an unreachable store leaves the visit undecided, so "wiegen" stays on
    // offer for another try.
    EXPECT_TRUE(sued->st->verwiegung().Vorgang().Wiegen_angeboten);
}

// A kill between the claim and the ticket: the claim is given back, and the
// visit is open again for every station.
TEST_F(Tore_test, EinAnspruchOhneSchein_WirdFreigegeben)
{
    nord->erstwiegen("AB-C 1", 12340);
    nord->liefern(ort);
    const auto b = besuch_bei(*sued, "AB-C 1");
    ASSERT_TRUE(b);
    {
        // The claim is entered under sued's name but past its station, so sued's folder has no
        // ticket for it. This is the state a kill at that point leaves behind.
        Abschlussbuch wie_sued(ort, sued->name, QStringLiteral("wie_sued"));
        ASSERT_EQ(wie_sued.beanspruchen("Tor Nord", b->datei, "2026.12.14 13-05 (2) AB-C 1.txt").ergebnis,
                  Anspruch::gewonnen);
    }
    // A claim hides the visit from every list, even that of the station holding it.
    ASSERT_TRUE(warten_bis([&] { return sued->st->torverbund().besuche().empty(); }));
    std::vector<std::string> frei;
    // Connected before the time limit drops to 0, so the release cannot slip by unseen. Comparing
    // the whole vector also catches a second release.
    QObject::connect(sued->st->torverbund().tore(), &Tore::freigegeben, [&](const std::string& d) { frei.push_back(d); });
    sued->st->torverbund().tore()->Verwaist_Frist_setzen(0);
    ASSERT_TRUE(warten_bis([&] { return besuch_bei(*sued, "AB-C 1").has_value(); }));
    EXPECT_EQ(frei, std::vector<std::string>{"2026.12.14 13-05 (2) AB-C 1.txt"});
    const auto j = sued->journal(ereignis::Abschluss_freigegeben);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_NE(j[0].text.find("2026.12.14 13-05 (2) AB-C 1.txt"), std::string::npos) << j[0].text;
    EXPECT_NE(nord->hofliste().find("AB-C 1"), std::string::npos);
}

// One visit closed twice: Süd closes it from the store's list while Nord, cut
// off, closes it from its own. The close claimed first in the store counts;
// Nord's is marked and billed nowhere, at the gate and in the office.
TEST_F(Tore_test, EinDoppelterAbschlussWirdVermerktUndNirgendsAbgerechnet)
{
    nord->erstwiegen("AB-C 1", 12340);
    nord->liefern(ort);
    const auto b = besuch_bei(*sued, "AB-C 1");
    ASSERT_TRUE(b);
    Zentrale_Ort weg = ort;
    weg.url = "postgresql://waage@127.0.0.1:1/waage";
    nord->bauen(weg);
    ASSERT_TRUE(warten_bis([&] { return nord->st->torverbund().offline(); }));

    sued->zweit_bis_wiegen("AB-C 1", 30000, b);
    sued->st->verwiegung().wiegen();
    ASSERT_TRUE(warten_bis([&] { return !sued->st->verwiegung().Wartet_auf_Zentrale(); }));
    ASSERT_EQ(sued->scheine('2').size(), 1u);
    sued->liefern(ort);
    // File names carry the minute, so two minutes on nord's second ticket is named differently
    // from the one sued wrote for the same plate.
    nord->uhr.zeit = nord->uhr.zeit.addSecs(120);
    nord->zweit_bis_wiegen("AB-C 1", 31000, std::nullopt);
    nord->st->verwiegung().wiegen();
    ASSERT_TRUE(warten_bis([&] { return !nord->st->verwiegung().Wartet_auf_Zentrale(); }));
    ASSERT_EQ(nord->scheine('2').size(), 1u);
    // The file name is kept because the mark for a lost close is looked up by it.
    const std::string verloren = nord->scheine('2')[0].filename().string();

    // Back: Nord learns that its close lost, with a notice, not only in the journal.
    nord->boxen.texte.clear();
    // The lost ticket has to be in the store before the restart, where the late claim is compared
    // with the one sued made.
    nord->liefern(ort);
    nord->bauen(ort);
    ASSERT_TRUE(warten_bis([&] { return !nord->journal(ereignis::Abschlusskonflikt).empty(); }));
    const Stornoliste marken = Stornos_lesen(nord->dir.pfad());
    ASSERT_NE(marken.doppelt(verloren), nullptr);
    EXPECT_EQ(marken.doppelt(verloren)->sieger_station, utf8_nach_cp1252("Tor Süd"));
    ASSERT_EQ(nord->boxen.texte.size(), 1u);
    EXPECT_NE(nord->boxen.texte[0].find("Doppelter Abschluss"), std::string::npos) << nord->boxen.texte[0];
    // Learnt again later (another start), the mark and the notice are not repeated.
    nord->liefern(ort);
    nord->bauen(ort);
    QCoreApplication::processEvents();
    // The file holds one line for each mark, so learning the same conflict again would show up
    // here as 2.
    EXPECT_EQ(zeilen_lesen(nord->dir.pfad() / kDoppelabschlussDatei).size(), 1u);

    // Every sum: each gate's own day totals, the office's list, CSV and day totals.
    const Tag tag = 20261214;
    const auto tagessummen = [&](Gate& g) {
        return Export_Text(g.dir.pfad() / pfad::Wiegescheine, tag, tag, Exportart::Tagessummen);
    };
    // nord's only second ticket is the lost one, 31000 - 12340 = 18660 kg. It leaves the day's sum
    // at 0 and stands on a line of its own.
    EXPECT_NE(tagessummen(*nord).find("14.12.2026;Summe des Tages;;0;0\r\n"), std::string::npos) << tagessummen(*nord);
    EXPECT_NE(tagessummen(*nord).find("Doppelter Abschluss – nicht zur Abrechnung;;1;18660"), std::string::npos)
        << tagessummen(*nord);
    EXPECT_NE(tagessummen(*sued).find("14.12.2026;Summe des Tages;;1;17660\r\n"), std::string::npos) << tagessummen(*sued);
    const std::string nord_csv = Export_Text(nord->dir.pfad() / pfad::Wiegescheine, tag, tag, Exportart::Export);
    EXPECT_NE(nord_csv.find("Zweitwägung (Doppelter Abschluss – nicht zur Abrechnung)"), std::string::npos) << nord_csv;

    Speicherquelle buero(ort, Journalkette_fortsetzen);
    Suche suche;
    suche.von = suche.bis = tag;
    const Suchergebnis r = buero.suchen(suche);
    // The store holds three tickets: one first weighing and two second ones. The marked one stays
    // in the list but not in the count or the net, which would otherwise be 17660 + 18660 = 36320.
    EXPECT_EQ(r.anzahl, 2) << "the first weighing and one close";
    EXPECT_EQ(r.netto, 17660);
    int markiert = 0;
    for (const auto& k : r.scheine)
        markiert += k.doppelt;
    EXPECT_EQ(markiert, 1);
    const Tagessummen t = Tagessummen_aus_Speicher(buero, tag, tag);
    ASSERT_EQ(t.summen.size(), 1u);
    EXPECT_EQ(t.summen[0].anzahl, 1);
    EXPECT_EQ(t.summen[0].netto, 17660);
    ASSERT_EQ(t.doppelt.size(), 1u);
    EXPECT_EQ(t.doppelt[0].netto, 18660);
    const std::string csv = Ausfuhr_aus_Speicher(buero, Exportart::Tagessummen, tag, tag).text;
    EXPECT_NE(csv.find("Gesamtsumme;;;1;17660"), std::string::npos) << csv;
}
