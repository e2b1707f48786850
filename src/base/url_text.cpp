/*
 * Decodes percent-encoded text in one pass, byte by byte, and gives up at the first malformed
 * escape instead of passing it through. The result is raw bytes; their character encoding is left
 * to the caller.
 */
#include "base/url_text.h"

namespace {

int hexwert(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::string> url_dekodieren(std::string_view text, bool plus_als_leer)
{
    std::string r;
    r.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes, "%4" does not.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hoch = hexwert(text[i + 1]);
            const int tief = hexwert(text[i + 2]);
            if (hoch < 0 || tief < 0)
                return std::nullopt;
            r += static_cast<char>(hoch * 16 + tief);
            i += 2;
        } else if (c == '+' && plus_als_leer) {
            r += ' ';
        } else {
            r += c;
        }
    }
    return r;
}
