#pragma once
// Cuts HTTP/1.0 and 1.1 requests out of the bytes a connection receives:
// request line, header fields and a body framed by Content-Length. No
// sockets here: the server feeds it what it read and acts on what it says.
// Whatever could let a front end and this server see different requests
// (two lengths, a length beside Transfer-Encoding, folded or broken lines)
// is refused, never guessed at.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

struct Gelesene_Anfrage {
    std::string methode; // as sent: "GET", "HEAD", "POST", ...
    std::string ziel;    // the request target as sent
    std::string pfad;    // its path, percent-decoded
    std::string abfrage; // the raw text after '?'
    std::string version; // "HTTP/1.1" or "HTTP/1.0"
    // Names in lower case, values trimmed; a repeated field holds its values
    // joined with ", " (Cookie: "; ").
    std::map<std::string, std::string> koepfe;
    std::string koerper;
    bool offen_halten = true; // the client wants the connection kept open

    // The value of the field named in lower case, empty when it is missing.
    std::string kopf(const std::string& name) const;
};

// The answer the server gives instead: status, German title and text.
struct Ablehnung {
    int status = 0;
    std::string titel;
    std::string text;
    bool operator==(const Ablehnung&) const = default;
};

class Anfrageleser {
public:
    static constexpr std::size_t kKopfHoechstens = 16 * 1024;
    static constexpr std::size_t kZielHoechstens = 8 * 1024;
    static constexpr std::size_t kKoerperHoechstens = 64 * 1024;
    // A whole request fits in this; a connection need not buffer more.
    static constexpr std::size_t kPufferHoechstens = kKopfHoechstens + kKoerperHoechstens + 4;

    enum class Stand { Mehr, Fertig, Fehler };

    // Appends received bytes without looking at them.
    void dazu(std::string_view bytes);
    // What the buffered bytes amount to. The answer does not depend on how
    // the bytes were split between calls.
    // Fertig: anfrage() holds the request and its bytes have left the
    // buffer; bytes behind it (a pipelined request) wait for the next call.
    // Fehler: fehler() says what to answer; it stays so, the connection is done.
    Stand pruefen();
    Stand fuettern(std::string_view bytes)
    {
        dazu(bytes);
        return pruefen();
    }

    // After Fertig, until the next pruefen(); the caller may move from it.
    Gelesene_Anfrage& anfrage() { return anfrage_; }
    const Ablehnung& fehler() const { return fehler_; }
    // Mehr with a whole head whose sender waits for "100 Continue" before its body.
    bool wartet_auf_fortsetzung() const { return kopf_da_ && fortsetzung_erbeten_; }
    // Bytes received and not yet handed out as a request.
    std::size_t gepuffert() const { return puffer_.size(); }

private:
    Stand ablehnen(int status, const char* titel, const char* text);
    Stand kaputt();
    Stand kopf_zerlegen(std::string_view kopf);

    std::string puffer_;
    // Up to where the buffer was searched for the first line's end and the
    // head's end, so a head arriving byte by byte is not scanned again and again.
    std::size_t zeile_gesucht_ = 0;
    std::size_t zeilenende_ = std::string::npos;
    std::size_t kopf_gesucht_ = 0;
    // The head was whole and good; the body is awaited.
    bool kopf_da_ = false;
    std::size_t kopf_laenge_ = 0;
    std::size_t koerper_laenge_ = 0;
    bool fortsetzung_erbeten_ = false;
    Gelesene_Anfrage anfrage_;
    Ablehnung fehler_;
    bool gescheitert_ = false;
};
