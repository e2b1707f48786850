/*
 * Checks looking up a plate's record in a list of lines and entering a new record at its top. A
 * record is six lines: the plate, four details and a closing dash, all but the plate behind one
 * blank. The tests build such lists in memory, pass them through Register_suchen or
 * Register_eintragen and compare the result; no file is read or written.
 */
#include "weighing/plate_register.h"

#include <gtest/gtest.h>

namespace {

Zeilen satz(const std::string& k, const std::string& h, const std::string& kunde = "K", const std::string& m = "M",
            const std::string& z = "Z")
{
    return {k, " " + h, " " + kunde, " " + m, " " + z, " -"};
}

Zeilen verbinden(std::initializer_list<Zeilen> teile)
{
    Zeilen r;
    for (const auto& t : teile)
        r.insert(r.end(), t.begin(), t.end());
    return r;
}

TEST(PlateRegister, LookupFindsTheFirstEqualPlateExactly)
{
    // Two records share the plate "AB 1" and one differs only in case, so the result shows that
    // the upper record wins and that case counts.
    const Zeilen d = verbinden({satz("AB 1", "Meier"), satz("ab 1", "klein"), satz("AB 1", "alt")});
    EXPECT_EQ(Register_suchen(d, "AB 1"), (Registerwerte{"Meier", "K", "M", "Z"}));
    EXPECT_EQ(Register_suchen(d, "ab 1"), (Registerwerte{"klein", "K", "M", "Z"}));
    EXPECT_EQ(Register_suchen(d, "AB"), std::nullopt);
    EXPECT_EQ(Register_suchen({"", "  ", "AB 1   ", " ?"}, "AB 1"), (Registerwerte{"?", "", "", ""}))
        << "a record cut short reads empty lines; \"?\" comes back as \"?\"";
}

TEST(PlateRegister, NewRecordOnTopOldOneDroppedEmptyAsQuestionMark)
{
    // The single empty line between two records belongs to neither; the expected result no longer
    // has it.
    const Zeilen alt = verbinden({satz("X 1", "Alpha"), satz("AB 1", "Meier"), {""}, satz("Y 2", "Beta")});
    const Zeilen neu = Register_eintragen(alt, "AB 1", {"  Schulz  ", "", "Kies", " "});
    EXPECT_EQ(neu, verbinden({{"AB 1", " Schulz", " ?", " Kies", " ?", " -"}, satz("X 1", "Alpha"),
                              satz("Y 2", "Beta")}));
    EXPECT_EQ(Register_eintragen({}, "N 1", {"a", "b", "c", "d"}), (Zeilen{"N 1", " a", " b", " c", " d", " -"}));
}

TEST(PlateRegister, RetentionKeepsWholeRecords)
{
    Zeilen alt;
    for (int i = 0; i < 5; ++i) {
        const Zeilen s = satz("P" + std::to_string(i), "H" + std::to_string(i));
        alt.insert(alt.end(), s.begin(), s.end());
    }
    // The limit of 3 counts the new record too: NEU, P0 and P1 stay, P2 to P4 drop off the end.
    const Zeilen neu = Register_eintragen(alt, "NEU", {"h", "k", "m", "z"}, 3);
    EXPECT_EQ(neu, verbinden({{"NEU", " h", " k", " m", " z", " -"}, satz("P0", "H0"), satz("P1", "H1")}));

    // The dropped same-plate record does not count against the limit.
    const Zeilen wieder = Register_eintragen(alt, "P0", {"h", "k", "m", "z"}, 3);
    EXPECT_EQ(wieder, verbinden({{"P0", " h", " k", " m", " z", " -"}, satz("P1", "H1"), satz("P2", "H2")}));
}

TEST(PlateRegister, FullRegisterStaysAtItsSize)
{
    Zeilen d;
    // Ten plates more than fit are entered, K0 first. K0 to K9 fall out, so the last record begins
    // with K10, six lines before the end.
    for (std::size_t i = 0; i < kRegisterSaetze + 10; ++i)
        d = Register_eintragen(d, "K" + std::to_string(i), {"h", "k", "m", "z"});
    EXPECT_EQ(d.size(), kRegisterSaetze * 6);
    EXPECT_EQ(d.front(), "K" + std::to_string(kRegisterSaetze + 9));
    EXPECT_EQ(d[d.size() - 6], "K10");
}

} // namespace
