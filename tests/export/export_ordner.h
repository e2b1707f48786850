/*
 * Gives each test an empty ticket folder under its own TempDir and fills it: one helper builds a
 * regular ticket with its name, the other writes any lines under a name the test picks, for broken
 * or renamed tickets.
 */
#pragma once
// A folder of tickets as the recording writes them, for the export's tests
// and those of its command line.
#include "tickets/ticket_file.h"

#include "../temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

class ExportOrdner : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(ordner()); }
    std::filesystem::path ordner() const { return tmp_ / "Wiegescheine"; }

    void schein(const std::string& kennzeichen, const std::string& kunde, const std::string& material,
                const std::string& erst, const std::string& erst_kg, const std::string& zweit = {},
                const std::string& zweit_kg = {}, const std::string& zusatz = {})
    {
        Zeilen z = {kennzeichen, "Spedition Nord", kunde, material, zusatz, Waegezeile(erst, erst_kg, 'A')};
        if (!zweit.empty())
            z.push_back(Waegezeile(zweit, zweit_kg, 'B'));
        // The name takes the stamp of the last weighing and the digit 1 or 2, so both tickets of
        // one visit can lie side by side.
        const std::string name = Wiegeschein_Name(zweit.empty() ? erst : zweit, zweit.empty() ? '1' : '2', kennzeichen);
        zeilen_schreiben(ordner() / name, z);
    }
    void datei(const std::string& name, const Zeilen& z) { zeilen_schreiben(ordner() / name, z); }

    TempDir tmp_;
};
