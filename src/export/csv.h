#pragma once
// CSV as a German spreadsheet program opens it on a double click: UTF-8 with
// a byte-order mark, fields separated by ";", rows ended by CR LF.
#include <string>
#include <vector>

inline constexpr const char* kCsvBom = "\xEF\xBB\xBF";

// Quotes a field that holds ";", a quote, CR or LF; quotes inside are doubled.
std::string Csv_Feld(const std::string& utf8);

// A text from the tickets (Windows-1252): converted to UTF-8 and blanks at
// both ends dropped. A text that a spreadsheet would take as a formula
// ("=", "+", "-", "@" first, also after blanks, tabs or line ends) gets a
// leading apostrophe, so an entry typed at the gate can never run in the office.
std::string Csv_Text(const std::string& cp1252);

// A weight in kg, with a decimal comma when it has decimals.
std::string Csv_Zahl(double wert);

// The fields joined by ";" and ended by CR LF.
std::string Csv_Zeile(const std::vector<std::string>& felder);
