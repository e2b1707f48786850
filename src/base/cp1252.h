#pragma once
// Windows-1252 <-> Unicode by our own table (no codec for it is portable).
// A character that Windows-1252 cannot hold becomes "?".
#include <string>

char32_t cp1252_zu_unicode(unsigned char byte);
char unicode_zu_cp1252(char32_t code);

// Position of the first character that Windows-1252 cannot hold, or npos.
std::size_t fremdes_zeichen(const std::u32string& text);

std::u32string cp1252_nach_u32(const std::string& text);
std::string u32_nach_cp1252(const std::u32string& text);

// For file names and messages, which the operating system wants as UTF-8.
std::string cp1252_nach_utf8(const std::string& text);
std::string utf8_nach_cp1252(const std::string& utf8);
