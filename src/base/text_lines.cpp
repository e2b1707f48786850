/*
 * Cleans and splits single lines, and builds the key by which texts are sorted. The functions work
 * byte by byte, return new strings and leave their input alone.
 */
#include "base/text_lines.h"

// Stops before the last byte, so a text of blanks only shrinks to one blank, not to nothing;
// Trim_rechts does the same.
std::string Trim_links(const std::string& text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i + 1 < n && text[i] == ' ')
        ++i;
    return text.substr(i);
}

std::string Trim_rechts(const std::string& text)
{
    std::size_t j = text.size();
    while (j >= 2 && text[j - 1] == ' ')
        --j;
    return text.substr(0, j);
}

std::string Trim_beide(const std::string& text)
{
    std::string r = Trim_rechts(Trim_links(text));
    // Both trims leave one blank of an all-blank text, which is removed here.
    return r == " " ? std::string() : r;
}

// Umlauts are spelled out and bytes without a rule are dropped: "Müller-Bau" gives "MUELLERBAU".
// Different texts can therefore share a key.
std::string Sortierschluessel(const std::string& text)
{
    std::string key;
    key.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            key += static_cast<char>(c);
        else if (c >= 'a' && c <= 'z')
            key += static_cast<char>(c - 'a' + 'A');
        else if (c == 196 || c == 228)
            key += "AE";
        else if (c == 214 || c == 246)
            key += "OE";
        else if (c == 220 || c == 252)
            key += "UE";
        else if (c == 223)
            key += "SS";
    }
    return key;
}

bool ist_Kennzeichenzeile(const std::string& line)
{
    return !line.empty() && static_cast<unsigned char>(line[0]) > 32;
}

std::string ohne_Steuerzeichen(const std::string& text)
{
    std::string r = text;
    for (char& c : r) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127)
            c = ' ';
    }
    return r;
}

std::vector<std::string> Tabfelder(const std::string& zeile)
{
    std::vector<std::string> f;
    std::size_t anfang = 0;
    for (std::size_t tab; (tab = zeile.find('\t', anfang)) != std::string::npos; anfang = tab + 1)
        f.push_back(zeile.substr(anfang, tab - anfang));
    // The rest after the last tab is a field too, so "a\t" gives "a" and an empty one.
    f.push_back(zeile.substr(anfang));
    return f;
}
