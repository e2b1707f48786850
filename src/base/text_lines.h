#pragma once
// Line cleaning shared by every reader of the data files. Texts are
// Windows-1252 bytes; a blank is byte 32 only.
#include <string>
#include <vector>

std::string Trim_links(const std::string& text);
std::string Trim_rechts(const std::string& text);
std::string Trim_beide(const std::string& text);
std::string Sortierschluessel(const std::string& text);

// True for a line that names a plate in the yard list or the plate register:
// its first byte is above blank.
bool ist_Kennzeichenzeile(const std::string& line);

// Replaces CR, LF and every other control character by a blank, so a field
// text can never split a record of a line file.
std::string ohne_Steuerzeichen(const std::string& text);

// The fields of a tab-separated line; a line without a tab is one field.
std::vector<std::string> Tabfelder(const std::string& zeile);
