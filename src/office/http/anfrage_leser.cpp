#include "office/http/anfrage_leser.h"

#include "base/url_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr auto npos = std::string::npos;

std::string klein(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmen(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// strchr finds the terminating NUL too: without the check a NUL would pass,
// and "Content-Length\0" would be a field of its own here while a front end
// that stops at the NUL reads a length.
bool token_zeichen(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool steuerzeichen(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

} // namespace

std::string Gelesene_Anfrage::kopf(const std::string& name) const
{
    const auto it = koepfe.find(name);
    return it == koepfe.end() ? std::string() : it->second;
}

void Anfrageleser::dazu(std::string_view bytes)
{
    if (!gescheitert_)
        puffer_.append(bytes);
}

Anfrageleser::Stand Anfrageleser::ablehnen(int status, const char* titel, const char* text)
{
    fehler_ = {status, titel, text};
    gescheitert_ = true;
    std::string().swap(puffer_);
    return Stand::Fehler;
}

Anfrageleser::Stand Anfrageleser::kaputt()
{
    return ablehnen(400, "Ungültige Anfrage", "Die Anfrage ist beschädigt und wurde nicht angenommen.");
}

Anfrageleser::Stand Anfrageleser::pruefen()
{
    if (gescheitert_)
        return Stand::Fehler;
    if (!kopf_da_) {
        if (zeilenende_ == npos) {
            zeilenende_ = puffer_.find("\r\n", zeile_gesucht_ > 0 ? zeile_gesucht_ - 1 : 0);
            zeile_gesucht_ = puffer_.size();
        }
        // The request line as far as it came; a CR at the end may begin its
        // CRLF. Judged before the head is whole, so the answer is the same
        // whether the line came at once or in pieces.
        const std::size_t zeile = zeilenende_ != npos ? zeilenende_
                                                      : puffer_.size() - (!puffer_.empty() && puffer_.back() == '\r');
        if (zeile > kZielHoechstens + 20)
            return ablehnen(414, "Adresse zu lang", "Die angefragte Adresse ist zu lang.");
        const std::size_t kopf_ende = puffer_.find("\r\n\r\n", kopf_gesucht_ >= 3 ? kopf_gesucht_ - 3 : 0);
        kopf_gesucht_ = puffer_.size();
        if (kopf_ende == npos ? puffer_.size() > kKopfHoechstens : kopf_ende + 4 > kKopfHoechstens)
            return ablehnen(431, "Anfrage zu groß", "Die Kopfzeilen der Anfrage sind zu groß.");
        if (kopf_ende == npos)
            return Stand::Mehr;
        if (kopf_zerlegen(std::string_view(puffer_).substr(0, kopf_ende)) == Stand::Fehler)
            return Stand::Fehler;
        kopf_da_ = true;
        kopf_laenge_ = kopf_ende + 4;
    }
    if (puffer_.size() < kopf_laenge_ + koerper_laenge_)
        return Stand::Mehr;
    const std::size_t frage = anfrage_.ziel.find('?');
    const auto pfad = url_dekodieren(std::string_view(anfrage_.ziel).substr(0, frage), false);
    if (!pfad)
        return kaputt();
    anfrage_.pfad = *pfad;
    if (frage != npos)
        anfrage_.abfrage = anfrage_.ziel.substr(frage + 1);
    anfrage_.koerper = puffer_.substr(kopf_laenge_, koerper_laenge_);
    puffer_.erase(0, kopf_laenge_ + koerper_laenge_);
    zeile_gesucht_ = 0;
    zeilenende_ = npos;
    kopf_gesucht_ = 0;
    kopf_da_ = false;
    kopf_laenge_ = 0;
    koerper_laenge_ = 0;
    fortsetzung_erbeten_ = false;
    return Stand::Fertig;
}

// The head without its closing empty line; Mehr when it is good and the body is awaited.
Anfrageleser::Stand Anfrageleser::kopf_zerlegen(std::string_view kopf)
{
    anfrage_ = {};
    Gelesene_Anfrage& a = anfrage_;
    std::size_t zeile_ende = kopf.find("\r\n");
    const std::string_view erste = kopf.substr(0, zeile_ende);
    const std::size_t l1 = erste.find(' ');
    const std::size_t l2 = l1 == npos ? l1 : erste.find(' ', l1 + 1);
    if (l2 == npos || erste.find(' ', l2 + 1) != npos)
        return kaputt();
    a.methode = erste.substr(0, l1);
    a.ziel = erste.substr(l1 + 1, l2 - l1 - 1);
    a.version = erste.substr(l2 + 1);
    if (a.methode.empty() || !std::all_of(a.methode.begin(), a.methode.end(), token_zeichen))
        return kaputt();
    if (a.ziel.size() > kZielHoechstens)
        return ablehnen(414, "Adresse zu lang", "Die angefragte Adresse ist zu lang.");
    // A control character in the target (a NUL, a bare LF or CR) is a line
    // some other reader would end or cut there.
    if (a.ziel.empty() || a.ziel.front() != '/' || std::any_of(a.ziel.begin(), a.ziel.end(), steuerzeichen))
        return kaputt();
    if (a.version != "HTTP/1.1" && a.version != "HTTP/1.0") {
        if (a.version.rfind("HTTP/", 0) != 0)
            return kaputt();
        return ablehnen(505, "HTTP-Version nicht unterstützt", "Der Server spricht HTTP/1.0 und HTTP/1.1.");
    }
    while (zeile_ende != npos) {
        const std::size_t anfang = zeile_ende + 2;
        zeile_ende = kopf.find("\r\n", anfang);
        const std::string_view zeile = kopf.substr(anfang, zeile_ende == npos ? npos : zeile_ende - anfang);
        // A folded line starts with a blank: it has no name, or one with a blank in it.
        const std::size_t doppelpunkt = zeile.find(':');
        if (doppelpunkt == 0 || doppelpunkt == npos)
            return kaputt();
        const std::string name = klein(std::string(zeile.substr(0, doppelpunkt)));
        if (!std::all_of(name.begin(), name.end(), token_zeichen))
            return kaputt();
        const std::string wert = trimmen(zeile.substr(doppelpunkt + 1));
        if (wert.find_first_of(std::string_view("\0\r\n", 3)) != npos)
            return kaputt();
        const auto [it, neu] = a.koepfe.emplace(name, wert);
        if (!neu) {
            if (name == "content-length" || name == "host")
                return kaputt(); // two lengths or hosts: a smuggling attempt
            it->second += (name == "cookie" ? "; " : ", ") + wert;
        }
    }
    // A body in chunks is not taken at all, with or without a length beside it.
    if (a.koepfe.count("transfer-encoding"))
        return ablehnen(501, "Nicht unterstützt",
                        "Anfragen in Teilstücken nimmt der Server nicht an; bitte mit Längenangabe senden.");
    koerper_laenge_ = 0;
    if (const auto it = a.koepfe.find("content-length"); it != a.koepfe.end()) {
        const std::string& t = it->second;
        if (t.empty() || t.size() > 12 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return kaputt();
        koerper_laenge_ = std::stoull(t);
        if (koerper_laenge_ > kKoerperHoechstens)
            return ablehnen(413, "Anfrage zu groß", "Die gesendeten Daten sind zu groß.");
    }
    fortsetzung_erbeten_ = klein(a.kopf("expect")) == "100-continue";
    const std::string verbindung = klein(a.kopf("connection"));
    a.offen_halten = a.version == "HTTP/1.1" ? verbindung.find("close") == npos
                                             : verbindung.find("keep-alive") != npos;
    return Stand::Mehr;
}
