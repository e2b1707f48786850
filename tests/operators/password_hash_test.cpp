/*
 * Checks that hashing the same password twice gives different hashes, and that only the exact
 * password matches, while an empty or malformed hash fails the check.
 */
#include "operators/password_hash.h"

#include <gtest/gtest.h>

TEST(PasswordHash, VerifiesOnlyTheExactPassword)
{
    const std::string hash = Passwort_hashen("Gate-7 ok");
    EXPECT_LT(hash.size(), 128u);
    EXPECT_TRUE(Passwort_pruefen(hash, "Gate-7 ok"));
    EXPECT_FALSE(Passwort_pruefen(hash, "gate-7 ok"));
    EXPECT_FALSE(Passwort_pruefen(hash, " Gate-7 ok"));
    EXPECT_FALSE(Passwort_pruefen("", "Gate-7 ok"));
    EXPECT_FALSE(Passwort_pruefen("kein hash", "Gate-7 ok"));
    EXPECT_NE(Passwort_hashen("Gate-7 ok"), hash) << "salted";
}
