/*
 * Scrambles single lines of text reversibly and computes the seal line that closes a file. A
 * scrambled line is a check character, two characters per text byte, and a random letter at the
 * end that sets the shift. Zeile_dekodieren undoes this and reports through the global
 * Zeile_gueltig whether the check character fits. The seal is folded over the scrambled lines in
 * order, so Siegel_pruefen needs both: valid lines and a matching last line.
 */
#include "operators/scrambler.h"

#include "base/random.h"
#include "files/text_file.h"

#include <array>

// Outcome of the last decoding; read it straight after the call, since the next one overwrites it.
bool Zeile_gueltig = false;

namespace {

// Random character 'A'..'Z'.
constexpr int kZufallBasis = 65;
constexpr int kZufallSpanne = 26;
constexpr int kVerschiebungModul = 16;
// With shift < 16, nibble <= 15 and position <= kMaxZeilentext, the first pair
// character lies in 34..223 and the second in 60..249: never CR or LF.
constexpr int kPaarVersatz1 = 33;
constexpr int kPaarVersatz2 = 250;
// Check character in 33..96.
constexpr int kPruefTeiler = 4;
constexpr int kPruefVersatz = 33;
constexpr char kStartText[] = "WaegeSiegelGrundtext";
constexpr std::size_t kSiegelBreite = 20;
static_assert(sizeof kStartText - 1 == kSiegelBreite);
// Seal characters in 35..123 and 40..122: printable.
constexpr int kFalte1Modul = 89;
constexpr int kFalte1Versatz = 35;
constexpr int kFalte2Modul = 83;
constexpr int kFalte2Versatz = 40;

static_assert(kPaarVersatz1 + 1 > 13);
// These bounds keep the sums within one byte, so decoding can subtract the same terms and get the
// half bytes back.
static_assert(kPaarVersatz1 + 15 + (kVerschiebungModul - 1) + static_cast<int>(kMaxZeilentext) < 256);
static_assert(kPaarVersatz2 - 15 - (kVerschiebungModul - 1) - static_cast<int>(kMaxZeilentext) > 13);
static_assert(kPaarVersatz2 - 1 < 256);

unsigned char byte(int v)
{
    return static_cast<unsigned char>(v & 0xFF);
}

unsigned char pruefzeichen(unsigned summe)
{
    // A sum of 0 gives 33 and 255 gives 96. Four neighbouring sums share a character.
    return byte(static_cast<int>(summe & 0xFF) / kPruefTeiler + kPruefVersatz);
}

// Two rows of running values, both starting from the start text. `a` multiplies by the line number
// and `b` adds it, so the result depends on the order of the lines.
struct Siegel {
    std::array<unsigned char, kSiegelBreite> a{};
    std::array<unsigned char, kSiegelBreite> b{};
    long long j = 0;

    Siegel()
    {
        for (std::size_t p = 0; p < kSiegelBreite; ++p)
            a[p] = b[p] = static_cast<unsigned char>(kStartText[p]);
    }

    void falten(const std::string& x)
    {
        ++j;
        // Short lines are filled up from the start text: "AB" gives "ABWaegeSiegelGrundte" in
        // front and "egeSiegelGrundtextAB" behind.
        const std::string vorn = (x + kStartText).substr(0, kSiegelBreite);
        const std::string hinten_quelle = std::string(kStartText) + x;
        const std::string hinten = hinten_quelle.substr(hinten_quelle.size() - kSiegelBreite);
        for (std::size_t p = 0; p < kSiegelBreite; ++p) {
            const long long xp = static_cast<unsigned char>(vorn[p]);
            const long long yp = static_cast<unsigned char>(hinten[p]);
            a[p] = static_cast<unsigned char>((a[p] + j * xp) % kFalte1Modul + kFalte1Versatz);
            b[p] = static_cast<unsigned char>((b[p] + yp + j + static_cast<long long>(p + 1)) % kFalte2Modul
                                              + kFalte2Versatz);
        }
    }

    std::string zeile() const
    {
        return std::string(a.begin(), a.end()) + std::string(b.begin(), b.end());
    }
};

} // namespace

// `text` must not exceed kMaxZeilentext; this is not tested here. Example: "A" (65) with the
// random letter 'A' has shift 1 and half bytes 4 and 1. The pair is 4+1+1+33 = 39 and 250-1-1-1 =
// 247, the sum 130 gives check character 65, and the line is 65, 39, 247, 65.
std::string Zeile_kodieren(const std::string& text, Zufall& zufall)
{
    const int l = kZufallBasis + static_cast<int>(zufall.ziehen() * kZufallSpanne);
    const int s = l % kVerschiebungModul;
    unsigned summe = static_cast<unsigned>(l);
    const std::size_t n = text.size();
    // Pairs stand in reverse text order: the pair of the last byte comes first.
    std::string koerper(2 * n + 1, '\0');
    koerper[2 * n] = static_cast<char>(l);
    for (std::size_t i = 1; i <= n; ++i) {
        const int b = static_cast<unsigned char>(text[i - 1]);
        summe = (summe + b) & 0xFF;
        const int h = b / 16;
        const int lo = b % 16;
        const std::size_t platz = 2 * (n - i);
        koerper[platz] = static_cast<char>(byte(h + s + static_cast<int>(i) + kPaarVersatz1));
        koerper[platz + 1] = static_cast<char>(byte(kPaarVersatz2 - s - lo - static_cast<int>(i)));
    }
    return std::string(1, static_cast<char>(pruefzeichen(summe))) + koerper;
}

void Zeile_dekodieren(const std::string& zeile, std::string& text)
{
    const std::size_t m = zeile.size();
    // Too short for check character and letter: `text` and Zeile_gueltig keep their old values.
    if (m < 2)
        return;
    const int l = static_cast<unsigned char>(zeile[m - 1]);
    const int s = l % kVerschiebungModul;
    const std::size_t n = (m - 2) / 2;
    unsigned summe = static_cast<unsigned>(l);
    std::string ergebnis;
    ergebnis.reserve(n);
    // Walks the pairs from the back, which yields the text from its first byte on; `i` is the same
    // position as in the encoding.
    for (std::size_t k = n; k >= 1; --k) {
        const int i = static_cast<int>(n - k + 1);
        const int c1 = static_cast<unsigned char>(zeile[2 * k - 1]);
        const int c2 = static_cast<unsigned char>(zeile[2 * k]);
        const int h = byte(c1 - s - i - kPaarVersatz1);
        const int lo = byte(kPaarVersatz2 - c2 - s - i);
        const unsigned char b = byte(h * 16 + lo);
        ergebnis += static_cast<char>(b);
        summe = (summe + b) & 0xFF;
    }
    // The text is handed over even when the check character disagrees; only the flag tells.
    text = ergebnis;
    Zeile_gueltig = pruefzeichen(summe) == static_cast<unsigned char>(zeile[0]);
}

// With no lines the seal is the start text twice, 40 characters.
std::string Siegel_berechnen(const std::string* zeilen, std::size_t anzahl)
{
    Siegel siegel;
    for (std::size_t i = 0; i < anzahl; ++i)
        siegel.falten(zeilen[i]);
    return siegel.zeile();
}

void Datei_versiegeln(const std::filesystem::path& datei)
{
    // The file must hold the body alone: a seal already there would be counted as one more body
    // line.
    const Zeilen zeilen = zeilen_lesen(datei);
    zeilen_anhaengen(datei, {Siegel_berechnen(zeilen.data(), zeilen.size())});
}

bool Siegel_pruefen(const std::filesystem::path& datei)
{
    Zeilen zeilen = zeilen_lesen(datei);
    if (zeilen.empty())
        zeilen.emplace_back(); // an empty file yields one empty line
    const std::size_t koerper = zeilen.size() - 1;
    bool alle_gueltig = true;
    std::string unbenutzt;
    for (std::size_t i = 0; i < koerper; ++i) {
        Zeile_dekodieren(zeilen[i], unbenutzt);
        alle_gueltig = alle_gueltig && Zeile_gueltig;
    }
    // For an empty file this compares an empty line with the seal of no lines, so the result is
    // false.
    return alle_gueltig && zeilen.back() == Siegel_berechnen(zeilen.data(), koerper);
}
