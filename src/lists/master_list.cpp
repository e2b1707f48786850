/*
 * Reads a list file within its bounds and works out new lines from old ones. The editing functions
 * leave their input alone and return a fresh list, so storing it is up to the caller. They trim
 * the file's lines but not the entry, which should therefore come from Listeneintrag to match.
 */
#include "lists/master_list.h"

#include "base/text_lines.h"

Zeilen Listendatei_lesen(const std::filesystem::path& datei)
{
    Zeilen zeilen = zeilen_lesen(datei, kListenGrenze);
    // Checked line by line, since the file limit alone would admit a single line of 4 MiB.
    for (std::size_t i = 0; i < zeilen.size(); ++i)
        if (zeilen[i].size() > kListenZeileGrenze)
            throw DateiFehler(datei, "wird nicht gelesen",
                              "Zeile " + std::to_string(i + 1) + " ist länger als "
                                  + std::to_string(kListenZeileGrenze) + " Zeichen");
    return zeilen;
}

Zeilen Liste_einlesen(const Zeilen& datei)
{
    Zeilen r;
    r.reserve(datei.size());
    for (const auto& zeile : datei)
        r.push_back(Trim_beide(zeile));
    return r;
}

Zeilen Liste_mit_Eintrag(const Zeilen& datei, const std::string& eintrag)
{
    const std::string schluessel = Sortierschluessel(eintrag);
    Zeilen r;
    r.reserve(datei.size() + 1);
    bool eingefuegt = false;
    for (const auto& roh : datei) {
        std::string zeile = Trim_beide(roh);
        if (zeile.empty())
            continue;
        // Only the first line at or above the new key is looked at; every
        // later one is copied as it is, so the key is not needed for it.
        if (eingefuegt || Sortierschluessel(zeile) < schluessel) {
            r.push_back(std::move(zeile));
            continue;
        }
        // An equal key with different text keeps both lines, the new entry first. The list is not
        // sorted here, so the place is only right if it already was.
        r.push_back(eintrag);
        if (zeile != eintrag)
            r.push_back(std::move(zeile));
        eingefuegt = true;
    }
    if (!eingefuegt)
        r.push_back(eintrag);
    return r;
}

Zeilen Liste_ohne_Eintrag(const Zeilen& datei, const std::string& eintrag)
{
    Zeilen r;
    r.reserve(datei.size());
    for (const auto& roh : datei) {
        std::string zeile = Trim_beide(roh);
        if (zeile != eintrag)
            r.push_back(std::move(zeile));
    }
    return r;
}

std::string Listeneintrag(const std::string& edit_text)
{
    return Trim_beide(ohne_Steuerzeichen(edit_text));
}

bool uebernehmbar(const std::string& edit_text)
{
    // std::string compares bytes as unsigned, so an entry beginning with an umlaut also passes.
    return Trim_beide(edit_text) > std::string(" ");
}
