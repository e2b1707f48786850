/*
 * Turns untrusted bytes into text fit for a page, and takes query strings, form bodies and Cookie
 * headers apart. Escaping walks the text one UTF-8 sequence at a time, so broken bytes are
 * replaced without losing the valid text around them. The request helpers split on the raw
 * separators first and percent-decode afterwards, except for cookie values, which are returned as
 * they came. Nothing here keeps state between calls.
 */
#include "office/html.h"

#include <cstdint>

namespace {

// Length of the valid UTF-8 sequence at `i`, 0 when there is none.
std::size_t utf8_laenge(std::string_view s, std::size_t i)
{
    // char may be signed; without the cast, bytes from 0x80 up would turn negative and the range
    // tests below would go wrong.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    std::uint32_t min;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::uint32_t code = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(i + k) & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the end of Unicode. C0 BC, for instance,
    // decodes to 0x3C, a "<" in two bytes, and fails because it is below 0x80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}


} // namespace

std::string html(std::string_view text)
{
    std::string r;
    r.reserve(text.size() + 16);
    // The loop header does not advance i; each branch must do so itself. The continue statements
    // in the switch go on with this loop.
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
        case '&': r += "&amp;"; ++i; continue;
        case '<': r += "&lt;"; ++i; continue;
        case '>': r += "&gt;"; ++i; continue;
        case '"': r += "&quot;"; ++i; continue;
        case '\'': r += "&#39;"; ++i; continue;
        default: break;
        }
        const std::size_t n = utf8_laenge(text, i);
        // Only one byte is skipped, so what follows is judged afresh: C3 41 gives U+FFFD and then
        // "A".
        if (n == 0) {
            r += "\xEF\xBF\xBD";
            ++i;
        } else if (n == 1 && static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
            r += ' '; // control characters have no business in a page
            ++i;
        } else {
            r.append(text.substr(i, n));
            i += n;
        }
    }
    return r;
}

std::string url_kodieren(std::string_view text)
{
    static const char* ziffern = "0123456789ABCDEF";
    std::string r;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Spelled-out ranges do not depend on the locale, as isalnum would. A blank becomes %20,
        // and "ü" becomes %C3%BC, byte by byte.
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~') {
            r += c;
        } else {
            r += '%';
            r += ziffern[b >> 4];
            r += ziffern[b & 15];
        }
    }
    return r;
}

std::optional<std::map<std::string, std::string>> felder_lesen(std::string_view text)
{
    std::map<std::string, std::string> r;
    std::size_t anfang = 0;
    // When the last piece has been read, anfang becomes size + 1 and ends the loop; empty pieces,
    // as in "a=1&&b=2", are skipped.
    while (anfang <= text.size()) {
        std::size_t ende = text.find('&', anfang);
        if (ende == std::string_view::npos)
            ende = text.size();
        const std::string_view teil = text.substr(anfang, ende - anfang);
        if (!teil.empty()) {
            // The first "=" divides, so "a=b=c" gives a the value "b=c"; a piece without one is a
            // name with an empty value. An encoded %26 or %3D cannot split anything, as decoding
            // comes after.
            const std::size_t gleich = teil.find('=');
            const auto name = url_dekodieren(teil.substr(0, gleich));
            const auto wert = url_dekodieren(gleich == std::string_view::npos ? std::string_view() : teil.substr(gleich + 1));
            if (!name || !wert)
                return std::nullopt;
            r.emplace(*name, *wert);
        }
        anfang = ende + 1;
    }
    return r;
}

std::string cookie_wert(std::string_view kopf, std::string_view name)
{
    std::size_t i = 0;
    while (i < kopf.size()) {
        std::size_t ende = kopf.find(';', i);
        if (ende == std::string_view::npos)
            ende = kopf.size();
        std::string_view teil = kopf.substr(i, ende - i);
        while (!teil.empty() && teil.front() == ' ')
            teil.remove_prefix(1);
        const std::size_t gleich = teil.find('=');
        // The name must match exactly, including case, and the first match wins. A cookie with an
        // empty value looks the same to the caller as a missing one.
        if (gleich != std::string_view::npos && teil.substr(0, gleich) == name)
            return std::string(teil.substr(gleich + 1));
        i = ende + 1;
    }
    return {};
}

std::string tausender(long long zahl)
{
    const bool negativ = zahl < 0;
    // -(zahl + 1) + 1 stays in range for the smallest value too.
    const std::string ziffern = std::to_string(negativ ? static_cast<unsigned long long>(-(zahl + 1)) + 1ULL
                                                       : static_cast<unsigned long long>(zahl));
    std::string r;
    for (std::size_t i = 0; i < ziffern.size(); ++i) {
        // A dot goes in wherever the digits still to come are a multiple of three: for 1234567
        // before the digits at index 1 and 4. The test i > 0 keeps 123456 from starting with a
        // dot.
        if (i > 0 && (ziffern.size() - i) % 3 == 0)
            r += '.';
        r += ziffern[i];
    }
    return negativ ? "-" + r : r;
}
