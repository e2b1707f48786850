// Who is logged in and what each position of the rights string allows.
#include "operators/login_state.h"

#include <gtest/gtest.h>

// Checks that each right depends on its own position in an eight-character rights string, and that
// login state hands out rights only between login and logout. The first test tries every pairing
// of position and right, then odd strings; the second follows one object through its whole life.
TEST(Anmeldestand, EachPositionGrantsItsRight)
{
    // Order matters: index i here must be the right granted by character i of the string.
    const Berechtigung alle[] = {Berechtigung::Bediener_anlegen, Berechtigung::Erstwaegung,
                                 Berechtigung::Zweitwaegung,     Berechtigung::Hofliste,
                                 Berechtigung::Halterliste,      Berechtigung::Kundenliste,
                                 Berechtigung::Materialliste,    Berechtigung::Wiegescheine};
    for (std::size_t i = 0; i < std::size(alle); ++i) {
        std::string rechte = "00000000";
        rechte[i] = '1';
        for (std::size_t j = 0; j < std::size(alle); ++j)
            EXPECT_EQ(erlaubt(rechte, alle[j]), i == j) << rechte << " right " << j + 1;
    }
    const struct {
        // "0" and "" end before the second character, so the right must be refused, not read past
        // the end.
        const char* rechte;
        bool erstwaegung;
    } faelle[] = {{"01000000", true}, {"0", false}, {"", false}, {"0x000000", false}, {"11111111", true}};
    for (const auto& f : faelle)
        EXPECT_EQ(erlaubt(f.rechte, Berechtigung::Erstwaegung), f.erstwaegung) << f.rechte;
}

TEST(Anmeldestand, LoginAndLogout)
{
    Anmeldestand a;
    EXPECT_FALSE(a.angemeldet());
    EXPECT_EQ(a.Rechte, "00000000");
    EXPECT_EQ(a.Bediener, "?");
    EXPECT_EQ(a.Journalname(), "");
    // The hex escape stops after FC because l is not a hex digit.
    a.anmelden("M\xFCller", "01110001");
    EXPECT_TRUE(a.angemeldet());
    EXPECT_TRUE(a.darf(Berechtigung::Zweitwaegung));
    EXPECT_FALSE(a.darf(Berechtigung::Bediener_anlegen));
    EXPECT_EQ(a.Journalname(), "M\xFCller");
    a.abmelden();
    EXPECT_EQ(a.Rechte, "00000000");
    EXPECT_FALSE(a.darf(Berechtigung::Zweitwaegung));
    EXPECT_EQ(a.Journalname(), "") << "nobody is named after logout";
    EXPECT_EQ(a.Bediener, "M\xFCller") << "the ticket still names the last operator";
}
