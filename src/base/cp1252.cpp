/*
 * Converts between Windows-1252 bytes, Unicode code points and UTF-8, with every path going
 * through one code point at a time. Only the bytes 0x80 to 0x9F need the table; the others have
 * the same number in Unicode. The way back searches the same table, so each of the 256 bytes
 * survives a round trip. What does not fit, or is not well-formed UTF-8, turns into "?" and the
 * conversion goes on, so no function here reports an error.
 */
#include "base/cp1252.h"

#include <array>

namespace {

// 0x80..0x9F; the five undefined positions keep their C1 code point.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The first byte tells the length and each further byte carries six bits. The euro sign 0x20AC
// takes the three-byte branch and gives E2 82 AC.
void utf8_anhaengen(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

char32_t cp1252_zu_unicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

char unicode_zu_cp1252(char32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    // A code from 0x80 to 0x9F is found only where the table keeps it unchanged: 0x81 gives byte
    // 0x81, but 0x80 gives "?", because that position holds the euro sign.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == code)
            return static_cast<char>(0x80 + i);
    return '?';
}

std::u32string cp1252_nach_u32(const std::string& text)
{
    std::u32string r;
    r.reserve(text.size());
    for (unsigned char c : text)
        r += cp1252_zu_unicode(c);
    return r;
}

std::string u32_nach_cp1252(const std::u32string& text)
{
    std::string r;
    r.reserve(text.size());
    for (char32_t c : text)
        r += unicode_zu_cp1252(c);
    return r;
}

std::string cp1252_nach_utf8(const std::string& text)
{
    std::string r;
    r.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text)
        utf8_anhaengen(r, cp1252_zu_unicode(c));
    return r;
}

std::string utf8_nach_cp1252(const std::string& utf8)
{
    std::string r;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Number of continuation bytes, read from the top bits of the first byte: 110 means one,
        // 1110 two, 11110 three. A stray continuation byte or one from 0xF8 up gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0) {
            r += '?';
            ++i;
            continue;
        }
        // The mask drops the length bits: 0x1F, 0x0F or 0x07 for one, two or three further bytes.
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size()) { ok = false; break; }
            const auto f = static_cast<unsigned char>(utf8[i + k]);
            if ((f & 0xC0) != 0x80) { ok = false; break; }
            code = (code << 6) | (f & 0x3F);
        }
        if (!ok) {
            r += '?';
            // Only the first byte is given up and the next one is read afresh, so C3 41 becomes
            // "?A" and the letter is kept.
            ++i;
            continue;
        }
        r += unicode_zu_cp1252(code);
        i += extra + 1;
    }
    return r;
}

std::size_t fremdes_zeichen(const std::u32string& text)
{
    // A real "?" has to be passed over, since its conversion looks just like the replacement for a
    // foreign character.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != U'?' && unicode_zu_cp1252(text[i]) == '?')
            return i;
    return std::u32string::npos;
}
