#pragma once
// The office's CSV of tickets is the folder export's with two columns after
// each line, the order and its site: the folder's text with those columns
// empty, as for tickets without an order.
#include <string>

inline std::string mit_leeren_auftragsspalten(const std::string& csv)
{
    std::string r;
    std::size_t anfang = 0;
    bool kopf = true;
    while (anfang < csv.size()) {
        const auto ende = csv.find("\r\n", anfang);
        if (ende == std::string::npos) {
            r += csv.substr(anfang);
            break;
        }
        r += csv.substr(anfang, ende - anfang) + (kopf ? ";Auftrag;Baustelle" : ";;") + "\r\n";
        kopf = false;
        anfang = ende + 2;
    }
    return r;
}
