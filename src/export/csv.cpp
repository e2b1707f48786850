/*
 * Builds CSV text in two steps: Csv_Text and Csv_Zahl turn a value into cell text, Csv_Zeile
 * quotes the cells and joins them. Quoting happens only in the second step, so cell text must not
 * be passed through Csv_Feld beforehand.
 */
#include "export/csv.h"

#include "base/cp1252.h"
#include "base/text_lines.h"

#include <cmath>
#include <cstdio>

// A quote inside is doubled: a;"b" becomes "a;""b""".
std::string Csv_Feld(const std::string& utf8)
{
    if (utf8.find_first_of(";\"\r\n") == std::string::npos)
        return utf8;
    std::string r = "\"";
    for (char c : utf8) {
        if (c == '"')
            r += '"';
        r += c;
    }
    return r + '"';
}

std::string Csv_Text(const std::string& cp1252)
{
    std::string text = cp1252_nach_utf8(Trim_beide(cp1252));
    // A spreadsheet skips blanks, tabs and line ends before a formula sign,
    // so they do not hide one.
    const std::size_t erstes = text.find_first_not_of(" \t\r\n");
    if (!text.empty() && (text[0] == '\t' || (erstes != std::string::npos
                                                && std::string_view("=+-@").find(text[erstes]) != std::string_view::npos)))
        text.insert(0, 1, '\'');
    return text;
}

std::string Csv_Zahl(double wert)
{
    char puffer[64];
    if (wert == std::floor(wert) && std::fabs(wert) < 1e15) {
        std::snprintf(puffer, sizeof puffer, "%.0f", wert + 0.0);  // no "-0"
        return puffer;
    }
    std::snprintf(puffer, sizeof puffer, "%.3f", wert);
    std::string r = puffer;
    while (r.back() == '0')
        r.pop_back();
    if (r.back() == '.')
        r.pop_back();
    for (char& c : r)
        if (c == '.')
            c = ',';
    return r;
}

std::string Csv_Zeile(const std::vector<std::string>& felder)
{
    std::string r;
    for (std::size_t i = 0; i < felder.size(); ++i) {
        if (i > 0)
            r += ';';
        r += Csv_Feld(felder[i]);
    }
    return r + "\r\n";
}
