/*
 * Two table-driven tests check the tonne text of a weight in kilograms and the reason why an order
 * is refused on a given day. The second copies one usable order per case, changes the copy and
 * reads the text that comes back: an empty text means the order may be used.
 */
#include "store/auftraege.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(Auftraege, TonnenAreGermanWithTwoDecimalsHalfUp)
{
    // 5 kg is 0.005 t and rounds up to 0,01; 4 kg rounds down. -4 kg rounds to zero and must lose
    // its minus sign.
    const std::pair<long long, const char*> faelle[] = {
        {123400, "123,40 t"}, {0, "0,00 t"}, {5, "0,01 t"}, {4, "0,00 t"}, {1234567, "1.234,57 t"},
        {-3200, "-3,20 t"}, {-4, "0,00 t"},
    };
    for (const auto& [kg, text] : faelle)
        EXPECT_EQ(Tonnen_text(kg).toStdString(), text) << kg;
}

TEST(Auftraege, WhyAnOrderIsRefused)
{
    // The day is fixed, so 13, 14 and 15 December are the day before, the day itself and the day
    // after.
    const QDate heute(2026, 12, 14);
    Auftrag basis;
    basis.nummer = QStringLiteral("A-17");
    basis.menge_kg = 400000;
    basis.gewogen_kg = 100000;
    struct Fall {
        const char* name;
        std::function<void(Auftrag&)> aendern;
        QString richtung;
        const char* grund; // part of the reason; nullptr: allowed
    };
    const Fall faelle[] = {
        {"offen", [](Auftrag&) {}, {}, nullptr},
        {"offen, richtige Richtung", [](Auftrag&) {}, auftrag::kAusgang, nullptr},
        {"offene Menge", [](Auftrag& a) { a.menge_kg.reset(); a.gewogen_kg = 9000000; }, {}, nullptr},
        {"geschlossen", [](Auftrag& a) { a.status = auftrag::kGeschlossen; }, {}, "ist geschlossen"},
        {"abgelaufen", [](Auftrag& a) { a.gueltig_bis = QDate(2026, 12, 13); }, {}, "ist abgelaufen (gültig bis 13.12.2026)"},
        {"letzter Tag", [](Auftrag& a) { a.gueltig_bis = QDate(2026, 12, 14); }, {}, nullptr},
        {"noch nicht", [](Auftrag& a) { a.gueltig_von = QDate(2026, 12, 15); }, {}, "gilt erst ab 15.12.2026"},
        {"aufgebraucht", [](Auftrag& a) { a.gewogen_kg = 400000; }, {}, "ist aufgebraucht (400,00 t von 400,00 t gewogen)"},
        {"andere Richtung", [](Auftrag&) {}, auftrag::kEingang, "ist eine Lieferung ab Werk"},
        {"Anlieferung beladen hinaus", [](Auftrag& a) { a.richtung = auftrag::kEingang; }, auftrag::kAusgang,
         "ist eine Anlieferung"},
    };
    for (const Fall& f : faelle) {
        // A fresh copy per case keeps one case's change out of the next.
        Auftrag a = basis;
        f.aendern(a);
        const QString grund = Auftrag_sperrgrund(a, heute, f.richtung);
        if (f.grund)
            EXPECT_TRUE(grund.contains(QString::fromUtf8(f.grund))) << f.name << ": " << grund.toStdString();
        else
            EXPECT_TRUE(grund.isEmpty()) << f.name << ": " << grund.toStdString();
    }
}

} // namespace
