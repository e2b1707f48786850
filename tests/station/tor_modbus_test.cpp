// Lights and barrier as the module sees them: the station drives the real
// Modbus adapter against the pymodbus module, two vehicles arrive, are
// weighed and leave, and every state the module's coils went through is
// read back. None may be less safe than both states it lies between.
#include "station_fixture.h"

#include "../platform/modulserver.h"
#include "platform/modbus_einaus.h"

#include <QCoreApplication>
#include <QTest>
#include <fstream>
#include <sstream>

namespace {

// Entry red, entry green, exit red, exit green, barrier: coil addresses.
struct Lage {
    const char* name;
    int spule[5];
};

class TorModbus : public Stationstest, public ::testing::WithParamInterface<Lage> {
protected:
    static void SetUpTestSuite() { Kernanwendung_sichern(); }

    // The coils of a whole state, as the module shows them ("0110…").
    std::string zustand(const Torausgaenge& a) const
    {
        std::string s(16, '0');
        const bool wert[5] = {!a.einfahrt_gruen, a.einfahrt_gruen, !a.ausfahrt_gruen, a.ausfahrt_gruen, a.schranke_offen};
        for (int i = 0; i < 5; ++i)
            s[GetParam().spule[i]] = wert[i] ? '1' : '0';
        return s;
    }
    // At least as safe as `ende`, coil by coil.
    bool so_sicher(const std::string& x, const std::string& ende) const
    {
        const char sicher[5] = {'1', '0', '1', '0', '0'};
        for (int i = 0; i < 5; ++i) {
            const int a = GetParam().spule[i];
            if (x[a] != sicher[i] && x[a] != ende[a])
                return false;
        }
        return true;
    }
    void last(double kg)
    {
        st->waagen().Stand.SimZiel = st->waagen().Stand.SimGewichtA = kg;
        tick(3);
    }
    bool steht(Modulserver& m, const Torausgaenge& a)
    {
        return QTest::qWaitFor([&] { return m.spulen() == "co " + zustand(a); }, 10000);
    }
};

TEST_P(TorModbus, KeinGemischterZustandBeiAuffahrtUndAbfahrt)
{
    if (!pymodbus_da())
        GTEST_SKIP() << "python3-pymodbus fehlt: kein Modbus-Server für diesen Test";
    const Lage& l = GetParam();
    const quint16 port = freier_port();
    Modulserver modul(port);

    Daten_anlegen(basis, {"Admin", "Start-123"}, zufall);
    std::filesystem::create_directories(basis / "Daten");
    std::ofstream(basis / pfad::Einstellungen)
        << "[EinAus]\r\nAdresse=127.0.0.1\r\nPort=" << port << "\r\nEinfahrt_Rot=" << l.spule[0]
        << "\r\nEinfahrt_Gruen=" << l.spule[1] << "\r\nAusfahrt_Rot=" << l.spule[2]
        << "\r\nAusfahrt_Gruen=" << l.spule[3] << "\r\nSchranke=" << l.spule[4]
        << "\r\nA_Vorne_Frei=0\r\nA_Hinten_Frei=1\r\nBelegt_ab=500\r\n";
    Stationsumgebung u = umgebung();
    u.einaus_bauen = [](const EinAus_Ort& o) {
        Modbus_Zeiten z;
        z.abfrage = std::chrono::milliseconds(20);
        return Modbus_EinAus(o, z);
    };
    st = std::make_unique<Station>(u);
    st->starten();
    st->waagen().aktivieren('A');
    st->anmelden("Admin", "11111111");
    ASSERT_TRUE(QTest::qWaitFor([&] { return st->tor()->Statustext().endsWith(QStringLiteral("bereit")); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return st->tor()->freigabe().art == Wiegefreigabe::frei; }, 10000));

    const Torausgaenge rot{}, einfahrt{true, false, false}, ausfahrt{false, true, true};
    std::vector<Torausgaenge> ziele{rot};
    auto fahren = [&](const Torausgaenge& a) {
        ziele.push_back(a);
        return steht(modul, a);
    };
    for (const char* kennzeichen : {"AB-CD 1", "EF-GH 2"}) {
        last(0);
        ASSERT_TRUE(fahren(einfahrt)) << "empty scale: entry green";
        last(18000);
        ASSERT_TRUE(fahren(rot)) << "vehicle on: all red";
        st->verwiegung().Grundstellung();
        st->verwiegung().Erstwaegung_waehlen();
        tick(3);
        ASSERT_EQ(wiegen(kennzeichen), Waegeausgang::gespeichert);
        ASSERT_TRUE(fahren(ausfahrt)) << "stored: exit green, barrier open";
    }
    last(0);
    ASSERT_TRUE(fahren(einfahrt)) << "driven off: entry green, exit red, barrier closed";

    // Every state the coils went through, from the safe state on (before it
    // is the module's own state after power-on).
    std::istringstream verlauf(modul.befehl("verlauf"));
    std::string wort;
    verlauf >> wort;
    ASSERT_EQ(wort, "verlauf");
    std::vector<std::string> staende;
    for (std::string s; verlauf >> s;)
        staende.push_back(s);
    const auto anfang = std::find(staende.begin(), staende.end(), zustand(rot));
    ASSERT_NE(anfang, staende.end()) << "safe state first";
    std::size_t k = 0; // the whole state last reached
    for (auto it = anfang + 1; it != staende.end(); ++it) {
        const std::string& x = *it;
        ASSERT_LT(k + 1, ziele.size()) << "a state after the last: " << x;
        const std::string von = zustand(ziele[k]), nach = zustand(ziele[k + 1]);
        EXPECT_TRUE(so_sicher(x, von) || so_sicher(x, nach)) << x << " between " << von << " and " << nach;
        EXPECT_FALSE(x[l.spule[1]] == '1' && (x[l.spule[3]] == '1' || x[l.spule[4]] == '1'))
            << "entry green while the exit is green or the barrier open: " << x;
        EXPECT_TRUE(x[l.spule[0]] == '1' || x[l.spule[1]] == '1') << "entry dark: " << x;
        EXPECT_TRUE(x[l.spule[2]] == '1' || x[l.spule[3]] == '1') << "exit dark: " << x;
        if (x == nach)
            ++k;
    }
    EXPECT_EQ(k + 1, ziele.size()) << "every state reached";
    if (std::string(l.name) == "beisammen") {
        // One request per change: the module saw nothing but whole states.
        std::vector<std::string> ganz;
        for (const Torausgaenge& a : ziele)
            ganz.push_back(zustand(a));
        EXPECT_EQ(std::vector<std::string>(anfang, staende.end()), ganz);
    }
}

INSTANTIATE_TEST_SUITE_P(Spulen, TorModbus,
                         ::testing::Values(Lage{"beisammen", {0, 1, 2, 3, 4}}, Lage{"verstreut", {6, 2, 0, 8, 4}},
                                           Lage{"je_Ampel", {0, 1, 6, 7, 12}}),
                         [](const ::testing::TestParamInfo<Lage>& i) { return std::string(i.param.name); });

} // namespace
