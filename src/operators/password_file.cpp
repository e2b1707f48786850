#include "operators/password_file.h"

#include "app/text_lines.h"
#include "operators/scrambler.h"

namespace {

std::string klartext(const Zeilen& koerper, std::size_t i)
{
    std::string text;
    if (i < koerper.size())
        Zeile_dekodieren(koerper[i], text);
    return Trim_beide(text);
}

} // namespace

std::optional<Bedienersatz> Bediener_suchen(const Zeilen& datei, const std::string& name)
{
    const std::size_t koerper = datei.empty() ? 0 : datei.size() - 1;
    const Zeilen zeilen(datei.begin(), datei.begin() + static_cast<std::ptrdiff_t>(koerper));
    for (std::size_t i = 0; i < koerper; i += 3) {
        if (klartext(zeilen, i) == name)
            return Bedienersatz{name, klartext(zeilen, i + 1), klartext(zeilen, i + 2)};
    }
    return std::nullopt;
}

bool Recht(const std::string& rechte, int position)
{
    return position >= 1 && static_cast<std::size_t>(position) <= rechte.size() && rechte[position - 1] == '1';
}
