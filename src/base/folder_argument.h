#pragma once
// A folder named on the command line.
#include <filesystem>
#include <string>

// "~" and "~/..." mean the home folder, since a desktop entry's command gets
// no shell that would expand them.
std::filesystem::path Ordner_aus_Argument(const std::string& argument);
