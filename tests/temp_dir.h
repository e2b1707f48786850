/*
 * Ties a uniquely named folder to the life of an object, so paths taken from it hold only while
 * that object lives.
 */
#pragma once
// A fresh folder per test, removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class TempDir {
public:
    TempDir()
    {
        std::string muster = (std::filesystem::temp_directory_path() / "waage-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the XXXXXX in place.
        if (!::mkdtemp(muster.data()))
            std::abort();
        pfad_ = muster;
    }
    ~TempDir()
    {
        std::error_code ec;
        // A test may have taken rights away; without them the folder could not be emptied. Errors
        // go to ec, as a destructor must not throw.
        std::filesystem::permissions(pfad_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(pfad_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& pfad() const { return pfad_; }
    std::filesystem::path operator/(const std::string& rel) const { return pfad_ / rel; }

private:
    std::filesystem::path pfad_;
};
