#include "store/schein_felder.h"

#include <gtest/gtest.h>

TEST(ScheinFelder, ErstUndZweitwiegungMitZeitAlsZeitstempel)
{
    const Zeilen erst = {"AB-CD 123", "Spedition", "Kunde", "Kies", "", "14.12.2026 07:10   12.50 t  (A00012)"};
    Zeilen zweit = erst;
    zweit.push_back("14.12.2026 09:45       460 kg (B)");
    const auto e = Scheinfelder_lesen(erst);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->erst.zeit, "2026-12-14 07:10:00");
    EXPECT_EQ(e->erst.gewicht_kg, 12500);
    EXPECT_FALSE(e->zweit);
    const auto z = Scheinfelder_lesen(zweit);
    ASSERT_TRUE(z && z->zweit);
    EXPECT_EQ(z->zweit->zeit, "2026-12-14 09:45:00");
    EXPECT_EQ(z->zweit->waage, "B");
    EXPECT_EQ(z->netto_kg, 12040);
    EXPECT_FALSE(Scheinfelder_lesen({"nur", "drei", "Zeilen"}));
}
