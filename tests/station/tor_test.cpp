// Lights, barrier, beams and camera driven by the station: a fake module and
// a fake camera that the test answers, the simulated scales, the journal read
// back. Without the settings' sections nothing of it exists.
#include "station_fixture.h"

#include "station/tor.h"

#include <QCoreApplication>
#include <fstream>

namespace {

class FakeModul : public EinAusModul {
public:
    std::vector<Spulen> gesetzt;
    void setzen(const Spulenfolge& f) override { gesetzt.insert(gesetzt.end(), f.begin(), f.end()); }
    // What the coils stand at after everything set so far.
    bool spule(int adresse) const
    {
        bool wert = false;
        for (const Spulen& s : gesetzt)
            for (const auto& [a, w] : s)
                if (a == adresse)
                    wert = w;
        return wert;
    }
};

class FakeKamera : public Kamera {
public:
    std::vector<Kamera_Auftrag> auftraege;
    std::vector<std::function<void(const std::string&, const std::string&)>> offen;
    void holen(const Kamera_Auftrag& a, std::function<void(const std::string&, const std::string&)> f) override
    {
        auftraege.push_back(a);
        offen.push_back(std::move(f));
    }
};

const char* kMitModul = "[EinAus]\r\nAdresse=127.0.0.1\r\nPort=1502\r\nEinfahrt_Rot=0\r\nEinfahrt_Gruen=1\r\n"
                        "Ausfahrt_Rot=2\r\nAusfahrt_Gruen=3\r\nSchranke=4\r\nA_Vorne_Frei=0\r\nA_Hinten_Frei=1\r\n"
                        "Belegt_ab=500\r\n";

class Tortest : public Stationstest {
protected:
    FakeModul* modul = nullptr;
    FakeKamera* kamera = nullptr;
    EinAus_Ort ort;

    void einstellungen(const std::string& ini)
    {
        std::filesystem::create_directories(basis / "Daten");
        std::ofstream(basis / pfad::Einstellungen) << ini;
    }
    void mit_geraeten(const std::string& ini)
    {
        Daten_anlegen(basis, {"Admin", "Start-123"}, zufall);
        einstellungen(ini);
        Stationsumgebung u = umgebung();
        u.einaus_bauen = [this](const EinAus_Ort& o) {
            ort = o;
            auto m = std::make_unique<FakeModul>();
            modul = m.get();
            return m;
        };
        u.kamera_bauen = [this] {
            auto k = std::make_unique<FakeKamera>();
            kamera = k.get();
            return k;
        };
        st = std::make_unique<Station>(u);
        QObject::connect(st.get(), &Station::Tor_geaendert, [this] { ++tor_gemeldet; });
        st->starten();
        st->waagen().aktivieren('A');
        st->anmelden("Admin", "11111111");
    }
    void modul_da(bool vorne = true, bool hinten = true)
    {
        modul->bei_zustand(true, {});
        modul->bei_eingaengen({vorne, hinten});
    }
    void last(double kg)
    {
        st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = kg;
        tick(3);
    }
    // A first weighing in simulation, from "wiegen" to stored.
    void waegen(const char* kennzeichen)
    {
        st->verwiegung().Grundstellung();
        st->verwiegung().Erstwaegung_waehlen();
        last(18000);
        tick(3);
        wiegen(kennzeichen);
    }
    QString tor_text() const { return st->tor() ? st->tor()->Anzeigetext() : QString(); }
    std::vector<std::string> schaltungen()
    {
        std::vector<std::string> r;
        for (const auto& z : journal(ereignis::Tor_geschaltet))
            r.push_back(z.text);
        return r;
    }
};

TEST_F(Tortest, OhneAbschnitteBleibtAllesWieBisher)
{
    starten("");
    EXPECT_EQ(st->tor(), nullptr);
    EXPECT_TRUE(tor_text().isEmpty());
    EXPECT_TRUE(st->verwiegung().Stellung_pruefen());
    waegen("AB-CD 1");
    EXPECT_EQ(journal(ereignis::Erstwiegung).size(), 1u);
    EXPECT_TRUE(schaltungen().empty());
    EXPECT_TRUE(journal(ereignis::Bild).empty());
    EXPECT_EQ(tor_gemeldet, 0);
}

TEST_F(Tortest, EinstellungenNennenModulUndSichererZustand)
{
    mit_geraeten(kMitModul);
    ASSERT_NE(modul, nullptr);
    EXPECT_EQ(kamera, nullptr) << "no camera named";
    EXPECT_EQ(ort.adresse, "127.0.0.1");
    EXPECT_EQ(ort.port, 1502);
    EXPECT_EQ(ort.eingaenge, (std::vector<int>{0, 1}));
    EXPECT_EQ(ort.sicher, (Spulenfolge{{{0, true}, {1, false}, {2, true}, {3, false}, {4, false}}})) << "one request";
    EXPECT_TRUE(boxen.texte.empty());
}

TEST_F(Tortest, FahrzeugVonAufbisAb)
{
    mit_geraeten(kMitModul);
    modul_da();
    last(0);
    EXPECT_TRUE(modul->spule(1)) << "empty scale: entry green";
    EXPECT_FALSE(modul->spule(0));
    last(18000);
    EXPECT_TRUE(modul->spule(0)) << "vehicle on: entry red";
    EXPECT_FALSE(modul->spule(4));
    waegen("AB-CD 1");
    ASSERT_EQ(journal(ereignis::Erstwiegung).size(), 1u);
    EXPECT_TRUE(modul->spule(3)) << "stored: exit green";
    EXPECT_TRUE(modul->spule(4)) << "and the barrier open";
    EXPECT_FALSE(modul->spule(2));
    last(18000);
    EXPECT_TRUE(modul->spule(4)) << "stays open while the vehicle is on";
    last(0);
    EXPECT_FALSE(modul->spule(4)) << "closed once the scale is empty";
    EXPECT_FALSE(modul->spule(3));
    EXPECT_TRUE(modul->spule(1));
    EXPECT_EQ(schaltungen(), (std::vector<std::string>{"Einfahrt gr\xFCn, Ausfahrt rot, Schranke zu",
                                                       "Einfahrt rot, Ausfahrt rot, Schranke zu",
                                                       "Einfahrt rot, Ausfahrt gr\xFCn, Schranke offen",
                                                       "Einfahrt gr\xFCn, Ausfahrt rot, Schranke zu"}));
    EXPECT_EQ(journal(ereignis::EinAus_zurueck).size(), 1u);
}

TEST_F(Tortest, UnterbrocheneLichtschrankeSperrtWiegen)
{
    mit_geraeten(kMitModul);
    modul_da(false, true);
    last(18000);
    EXPECT_FALSE(st->verwiegung().wiegen_frei());
    EXPECT_NE(tor_text().indexOf(QStringLiteral("„wiegen“ gesperrt: Fahrzeug steht nicht ganz auf der Waage "
                                                    "(Lichtschranke vorne unterbrochen)")),
              -1)
        << tor_text().toStdString();
    EXPECT_GT(tor_gemeldet, 0);
    EXPECT_FALSE(st->verwiegung().Stellung_pruefen());
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("hinweis: Fahrzeug steht nicht ganz"), std::string::npos);
    modul->bei_eingaengen({true, true});
    EXPECT_TRUE(st->verwiegung().wiegen_frei());
    EXPECT_TRUE(st->verwiegung().Stellung_pruefen());
}

TEST_F(Tortest, LichtschrankeBrichtVorDemSpeichernAb)
{
    mit_geraeten(kMitModul);
    modul_da();
    st->verwiegung().Grundstellung();
    st->verwiegung().Erstwaegung_waehlen();
    last(18000);
    // "wiegen" pressed, then the vehicle rolls before the weight is stored.
    st->verwiegung().Feld_setzen(Verwiegung::Kennzeichen, QStringLiteral("AB-CD 2"));
    st->verwiegung().Kennzeichen_pruefen();
    QObject::connect(&st->verwiegung(), &Verwiegung::begonnen, [this] { modul->bei_eingaengen({true, false}); });
    st->verwiegung().wiegen();
    EXPECT_TRUE(journal(ereignis::Erstwiegung).empty());
    EXPECT_TRUE(st->verwiegung().Vorgang().Wiegen_angeboten) << "offered again";
    EXPECT_FALSE(modul->spule(4)) << "a refused weighing opens nothing";
    EXPECT_FALSE(modul->spule(3));
}

TEST_F(Tortest, GespeicherteTaraOeffnetDieAusfahrtOhneBild)
{
    mit_geraeten(std::string(kMitModul) + "[Kamera]\r\nA_Url=http://kamera/x\r\n");
    modul_da(true, false);
    st->verwiegung().Grundstellung();
    st->verwiegung().Erstwaegung_waehlen();
    last(14000);
    st->verwiegung().Feld_setzen(Verwiegung::Kennzeichen, QStringLiteral("AB-CD 5"));
    st->verwiegung().Kennzeichen_pruefen();
    st->tara().speichern();
    EXPECT_TRUE(journal(ereignis::Tara_gespeichert).empty()) << "a broken beam: no tare";
    modul->bei_eingaengen({true, true});
    st->tara().speichern();
    ASSERT_EQ(journal(ereignis::Tara_gespeichert).size(), 1u);
    EXPECT_TRUE(modul->spule(4)) << "the empty vehicle may leave";
    EXPECT_TRUE(kamera->auftraege.empty());
}

TEST_F(Tortest, ModulWegFragtNachDerStellung)
{
    mit_geraeten(kMitModul);
    modul->bei_zustand(false, "Verbindung abgelehnt");
    EXPECT_TRUE(tor_text().startsWith(QStringLiteral("Ein-/Ausgänge: nicht erreichbar (Verbindung abgelehnt)")))
        << tor_text().toStdString();
    EXPECT_TRUE(st->verwiegung().wiegen_frei()) << "the operator decides";
    EXPECT_TRUE(st->verwiegung().Stellung_pruefen());
    ASSERT_EQ(boxen.texte.size(), 1u);
    EXPECT_NE(boxen.texte[0].find("frage: Lichtschranken unbekannt"), std::string::npos) << boxen.texte[0];
    EXPECT_NE(boxen.texte[0].find("Steht das Fahrzeug ganz auf der Waage?"), std::string::npos);
    EXPECT_EQ(journal(ereignis::Stellung_bestaetigt).size(), 1u);
    EXPECT_EQ(journal(ereignis::EinAus_gestoert).size(), 1u);
    EXPECT_NE(journal(ereignis::EinAus_gestoert)[0].text.find("Verbindung abgelehnt"), std::string::npos);
    EXPECT_TRUE(modul->gesetzt.empty()) << "nothing is sent to a module that is gone";
}

TEST_F(Tortest, ModulZurueckBeginntSicher)
{
    mit_geraeten(kMitModul);
    modul_da();
    last(0);
    ASSERT_TRUE(modul->spule(1));
    modul->bei_zustand(false, "keine Antwort");
    const std::size_t vorher = modul->gesetzt.size();
    last(0);
    EXPECT_EQ(modul->gesetzt.size(), vorher);
    // Back: the adapter has written the safe state; the station then switches from there.
    modul->bei_zustand(true, {});
    last(0);
    ASSERT_GT(modul->gesetzt.size(), vorher);
    EXPECT_TRUE(modul->spule(1));
    EXPECT_EQ(journal(ereignis::EinAus_zurueck).size(), 2u);
}

TEST_F(Tortest, KameraBildNebenDemSchein)
{
    mit_geraeten(std::string(kMitModul) + "[Kamera]\r\nA_Url=http://kamera.local/snap.jpg\r\nBenutzer=cam\r\n"
                                          "Passwort=geheim\r\n");
    ASSERT_NE(kamera, nullptr);
    modul_da();
    waegen("AB-CD 3");
    // The weighing is stored and journalled before the camera has answered.
    const auto waegung = journal(ereignis::Erstwiegung);
    ASSERT_EQ(waegung.size(), 1u);
    ASSERT_EQ(kamera->auftraege.size(), 1u);
    EXPECT_EQ(kamera->auftraege[0].url, "http://kamera.local/snap.jpg");
    EXPECT_EQ(kamera->auftraege[0].benutzer, "cam");
    EXPECT_EQ(kamera->auftraege[0].passwort, "geheim");
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "bild" + std::string("\xFF\xD9", 2);
    kamera->offen[0](jpeg, {});
    std::filesystem::path schein;
    for (const auto& e : std::filesystem::directory_iterator(basis / pfad::Wiegescheine))
        if (e.path().extension() == ".txt")
            schein = e.path();
    const auto bild = Tor::Bilddatei(schein);
    ASSERT_TRUE(std::filesystem::exists(bild));
    EXPECT_EQ(datei_lesen(bild), jpeg);
    const auto b = journal(ereignis::Bild);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, bild.filename().string()
                             + ": SHA-256 4afdfba0d0d73aa937f2dfd2b405a07f7560f045593e43ea7f24a6dd3a1cad9f")
        << "hash of the bytes";
    // The pictures never count as tickets.
    EXPECT_EQ(Wiegescheine_namen(basis / pfad::Wiegescheine).size(), 1u);
    for (const auto& z : zeilen_lesen(basis / kJournalDatei))
        EXPECT_EQ(z.find("geheim"), std::string::npos) << z;
}

TEST_F(Tortest, KameraOhneBildWirdJournalisiert)
{
    mit_geraeten("[Kamera]\r\nA_Url=http://cam:pw@kamera.local/snap.jpg\r\n");
    EXPECT_EQ(modul, nullptr);
    waegen("AB-CD 4");
    ASSERT_EQ(kamera->auftraege.size(), 1u);
    EXPECT_EQ(kamera->auftraege[0].url, "http://kamera.local/snap.jpg") << "credentials out of the URL";
    EXPECT_EQ(kamera->auftraege[0].passwort, "pw");
    kamera->offen[0]({}, "keine Antwort in 4 s");
    const auto b = journal(ereignis::Bild);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0].text.find(": kein Bild (keine Antwort in 4 s)"), std::string::npos) << b[0].text;
    for (const auto& e : std::filesystem::directory_iterator(basis / pfad::Wiegescheine))
        EXPECT_NE(e.path().extension(), ".jpg");
    EXPECT_TRUE(st->verwiegung().wiegen_frei());
}

TEST_F(Tortest, FalscheEinstellungenWerdenGenannt)
{
    struct F {
        const char* ini;
        const char* meldung;
    };
    const F faelle[] = {
        {"[EinAus]\r\nPort=502\r\n", "\"EinAus/Adresse\""},
        {"[EinAus]\r\nAdresse=x\r\nEinfahrt_Rot=-3\r\n", "\"EinAus/Einfahrt_Rot\""},
        {"[Kamera]\r\nA_Url=ftp://x/y\r\n", "\"Kamera/A_Url\""},
        {"[Kamera]\r\nAufbewahrungTage=0\r\n", "\"Kamera/AufbewahrungTage\""},
    };
    for (const F& f : faelle) {
        einstellungen(f.ini);
        const auto l = Einstellungen_lesen(basis);
        ASSERT_EQ(l.fehler.size(), 1) << f.ini;
        EXPECT_TRUE(l.fehler[0].contains(QString::fromUtf8(f.meldung))) << l.fehler[0].toStdString();
    }
    einstellungen("[Kamera]\r\nA_Url=https://u:geheim@kamera/x\r\nB_Url=nix\r\n");
    const auto l = Einstellungen_lesen(basis);
    ASSERT_EQ(l.fehler.size(), 1);
    EXPECT_FALSE(l.fehler[0].contains(QStringLiteral("geheim")));
    EXPECT_EQ(l.werte.kamera.a_url, "https://u:geheim@kamera/x");
    EXPECT_TRUE(l.werte.kamera.b_url.empty());
    EXPECT_EQ(l.werte.kamera.aufbewahrung_tage, 90);
}

TEST_F(Tortest, AlteBilderWerdenGeloescht)
{
    mit_geraeten("[Kamera]\r\nA_Url=http://kamera/x\r\nAufbewahrungTage=30\r\n");
    const auto ordner = basis / pfad::Wiegescheine;
    const auto alt = ordner / "alt.jpg";
    const auto neu = ordner / "neu.jpg";
    const auto schein = ordner / "alt.txt";
    for (const auto& p : {alt, neu, schein})
        std::ofstream(p) << "x";
    const auto vor_40_tagen = std::chrono::file_clock::from_sys(
        std::chrono::system_clock::time_point(std::chrono::seconds(uhr.zeit.toSecsSinceEpoch()))
        - std::chrono::hours(24 * 40));
    std::filesystem::last_write_time(alt, vor_40_tagen);
    std::filesystem::last_write_time(schein, vor_40_tagen);
    tick();
    EXPECT_FALSE(std::filesystem::exists(alt));
    EXPECT_TRUE(std::filesystem::exists(neu));
    EXPECT_TRUE(std::filesystem::exists(schein)) << "tickets are never deleted";
    const auto g = journal(ereignis::Bilder_geloescht);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].text, "1 Bilder \xE4lter als 30 Tage");
    tick(5);
    EXPECT_EQ(journal(ereignis::Bilder_geloescht).size(), 1u) << "once a day";
}

} // namespace
