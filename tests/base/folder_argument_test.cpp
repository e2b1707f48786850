/*
 * Checks that Ordner_aus_Argument replaces a leading "~/" by the home folder and leaves "daten/~x"
 * and "~other" as they are.
 */
#include "base/folder_argument.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(Arbeitsordner, TildeMeansHome)
{
    // Without HOME the expected path is the relative "Fahrzeugwaage".
    const fs::path heim = std::getenv("HOME") ? std::getenv("HOME") : "";
    EXPECT_EQ(Ordner_aus_Argument("~/Fahrzeugwaage"), heim / "Fahrzeugwaage");
    EXPECT_EQ(Ordner_aus_Argument("daten/~x"), fs::path("daten/~x"));
    EXPECT_EQ(Ordner_aus_Argument("~other"), fs::path("~other"));
}

} // namespace
