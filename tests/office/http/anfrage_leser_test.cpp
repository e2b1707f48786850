// The request reader without sockets: what it takes, what it turns away with
// which answer, and that neither depends on how the bytes were split.
#include "office/http/anfrage_leser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Stand = Anfrageleser::Stand;
using namespace std::string_literals;

// Flattens a request into one string, so that two readings can be compared with a single ==.
// Whatever is left out here cannot be seen by the split checks, so a new part of Gelesene_Anfrage
// has to be added to the string as well.
std::string beschreiben(const Gelesene_Anfrage& a)
{
    std::string r = "[" + a.methode + " " + a.ziel + " " + a.version + " pfad=" + a.pfad + " abfrage=" + a.abfrage
                    + (a.offen_halten ? " offen" : " schliessen");
    for (const auto& [name, wert] : a.koepfe)
        r += " {" + name + ": " + wert + "}";
    // The body's size stands before its text, so the end of a body that itself contains brackets
    // or line ends can still be told.
    return r + " koerper(" + std::to_string(a.koerper.size()) + ")=" + a.koerper + "]";
}

// Everything a reader makes of the pieces fed in order: each request taken
// as soon as it is whole, then how it stands at the end.
std::string lesen(const std::vector<std::string_view>& stuecke)
{
    // One reader for the whole sequence of pieces: what a piece leaves unfinished has to be
    // carried over to the next.
    Anfrageleser leser;
    std::string r;
    for (const auto stueck : stuecke) {
        Stand s = leser.fuettern(stueck);
        // A piece may hold several requests. fuettern() reports the first, and pruefen() then
        // looks at what is still buffered without new bytes. Without this loop, two requests in
        // one piece would come out differently from the same two fed byte by byte.
        for (; s == Stand::Fertig; s = leser.pruefen())
            r += beschreiben(leser.anfrage());
        // Stops at the first refusal and leaves the remaining pieces unfed. The reader would go on
        // answering Fehler, and repeating that for each later piece would make the result depend
        // on the number of pieces.
        if (s == Stand::Fehler) {
            const Ablehnung& f = leser.fehler();
            return r + std::to_string(f.status) + " " + f.titel + ": " + f.text;
        }
    }
    // The buffered count is part of the result, so a split that loses or keeps a byte too many
    // shows up even when no request was completed.
    return r + "mehr, gepuffert " + std::to_string(leser.gepuffert())
           + (leser.wartet_auf_fortsetzung() ? ", wartet auf 100" : "");
}

// Fed whole, split in two at every byte boundary, and byte by byte: one
// result, which is returned.
std::string ueberall_gleich(const std::string& text)
{
    // The reading in one piece is the yardstick. This function shows that the splits agree with
    // it, not that it is right; callers compare the returned string or check the outcome
    // separately.
    const std::string ganz = lesen({text});
    // Runs from 1 to size - 1, so neither half is empty. A text of n bytes gives n - 1 runs with a
    // fresh reader each, which makes the work grow with the square of n for long requests.
    for (std::size_t i = 1; i < text.size(); ++i) {
        const std::string geteilt = lesen({std::string_view(text).substr(0, i), std::string_view(text).substr(i)});
        // ADD_FAILURE records the mismatch and goes on, as the ASSERT macros cannot be used in a
        // function that returns a value. Leaving at the first bad split gives one report instead
        // of one for each boundary.
        if (geteilt != ganz) {
            ADD_FAILURE() << "split at " << i << " of " << text.substr(0, 80) << "\n  whole: " << ganz.substr(0, 300)
                          << "\n  split: " << geteilt.substr(0, 300);
            return ganz;
        }
    }
    // The views point into text, which outlives the call. For an empty text the list stays empty,
    // and lesen() gives the same "mehr, gepuffert 0" as for one empty piece.
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes.push_back(std::string_view(text).substr(i, 1));
    EXPECT_EQ(lesen(bytes), ganz) << "byte by byte: " << text.substr(0, 80);
    return ganz;
}

// The answer's status, 0 for a request taken whole with nothing left over,
// 1 for "more, please".
int ausgang(const std::string& text)
{
    Anfrageleser leser;
    // Feeds once and never calls pruefen(), so a second request behind the first counts as left
    // over.
    const Stand s = leser.fuettern(text);
    if (s == Stand::Fehler)
        return leser.fehler().status;
    // 1 covers two cases: the request is incomplete, or it was taken and bytes remain. With
    // Content-Length: 5 and the body "abcd" the reader says Mehr, which gives 1; with "abcde" it
    // gives 0.
    return s == Stand::Fertig && leser.gepuffert() == 0 ? 0 : 1;
}

struct Fall {
    // A std::string, so that a NUL inside the request counts as a byte. Such cases need the s
    // suffix on the literal, because a plain literal would be cut at the NUL.
    std::string anfrage;
    int status; // as ausgang() gives it
};

// Each case split everywhere, and its outcome.
void tabelle_pruefen(const std::vector<Fall>& faelle)
{
    // Failures are non-fatal, so one bad row does not hide those after it. The message shows 80
    // characters and the full size, as some rows run to many thousands of bytes.
    for (const auto& f : faelle) {
        ueberall_gleich(f.anfrage);
        EXPECT_EQ(ausgang(f.anfrage), f.status) << f.anfrage.substr(0, 80) << " (" << f.anfrage.size() << " bytes)";
    }
}

// For requests expected to be taken without a remainder. The result is returned by value, since
// the reader it comes from ends with this function.
Gelesene_Anfrage ganz_lesen(const std::string& text)
{
    Anfrageleser leser;
    EXPECT_EQ(leser.fuettern(text), Stand::Fertig) << text.substr(0, 80);
    EXPECT_EQ(leser.gepuffert(), 0u);
    return leser.anfrage();
}

TEST(Anfrageleser, GoodHeadsGiveTheirParts)
{
    // The path is percent-decoded while a plus stays a plus, so "/a%20b+c%2F" becomes "/a b+c/";
    // the query is kept as sent. HTTP/1.1 stays open unless Connection names close, even next to
    // keep-alive, and HTTP/1.0 closes unless it asks for keep-alive. Leading zeros and blanks
    // around a length are accepted: "000004" means the four bytes "\r\n\r\n" that follow the head.
    const struct {
        std::string anfrage;
        std::string methode, pfad, abfrage, koerper;
        bool offen_halten;
    } faelle[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/", "", "", true},
        {"GET / HTTP/1.1\r\n\r\n", "GET", "/", "", "", true},
        {"HEAD /stil.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HEAD", "/stil.css", "", "", false},
        {"GET /suche?von=1.2.2026&text=a%20b+c HTTP/1.1\r\n\r\n", "GET", "/suche", "von=1.2.2026&text=a%20b+c", "", true},
        {"GET /a%20b+c%2F?x HTTP/1.1\r\n\r\n", "GET", "/a b+c/", "x", "", true},
        {"GET /? HTTP/1.1\r\n\r\n", "GET", "/", "", "", true},
        {"POST /anmelden HTTP/1.1\r\nContent-Length: 9\r\n\r\nname=anna", "POST", "/anmelden", "", "name=anna", true},
        {"POST /a HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "POST", "/a", "", "", true},
        {"POST /a HTTP/1.1\r\ncontent-length:\t 000004 \t\r\n\r\n\r\n\r\n", "POST", "/a", "", "\r\n\r\n", true},
        {"GET / HTTP/1.0\r\n\r\n", "GET", "/", "", "", false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "GET", "/", "", "", true},
        {"GET / HTTP/1.1\r\nConnection: keep-alive, Close\r\n\r\n", "GET", "/", "", "", false},
        {"OPTIONS /x HTTP/1.1\r\n\r\n", "OPTIONS", "/x", "", "", true},
        {"X-Ganz.Eigen~1 / HTTP/1.1\r\n\r\n", "X-Ganz.Eigen~1", "/", "", "", true},
    };
    for (const auto& f : faelle) {
        // Agreement between the splits comes first, then the parts of the whole reading are
        // checked one by one.
        ueberall_gleich(f.anfrage);
        const Gelesene_Anfrage a = ganz_lesen(f.anfrage);
        EXPECT_EQ(a.methode, f.methode) << f.anfrage;
        EXPECT_EQ(a.pfad, f.pfad) << f.anfrage;
        EXPECT_EQ(a.abfrage, f.abfrage) << f.anfrage;
        EXPECT_EQ(a.koerper, f.koerper) << f.anfrage;
        EXPECT_EQ(a.offen_halten, f.offen_halten) << f.anfrage;
    }
}

TEST(Anfrageleser, HeaderFieldsAreFoundByAnyCaseAndRepeatsAreJoined)
{
    // Blanks and tabs around a value are dropped. Repeated cookies are joined with "; " and the
    // repeated Accept with ", ", because a cookie list has a separator of its own.
    const std::string text = "GET / HTTP/1.1\r\nHOST:\tbeispiel \r\nCookie: a=1\r\ncookie:b=2\r\n"
                             "Accept: text/html\r\nACCEPT: */*\r\nX-Leer:\r\nOrigin:  http://x  \r\n\r\n";
    ueberall_gleich(text);
    const Gelesene_Anfrage a = ganz_lesen(text);
    EXPECT_EQ(a.kopf("host"), "beispiel");
    EXPECT_EQ(a.kopf("cookie"), "a=1; b=2");
    EXPECT_EQ(a.kopf("accept"), "text/html, */*");
    EXPECT_EQ(a.kopf("origin"), "http://x");
    // kopf() gives an empty string for a field that is absent, as for referer below, so a field
    // that was sent empty can only be told apart in koepfe.
    EXPECT_TRUE(a.koepfe.count("x-leer"));
    EXPECT_EQ(a.kopf("referer"), "");
    EXPECT_EQ(a.version, "HTTP/1.1");
}

// The status, title and text the server answers each refusal with.
TEST(Anfrageleser, EachRefusalCarriesTheServersGermanWords)
{
    // Compares the whole Ablehnung, wording included, where the tables elsewhere look at the
    // status alone. The 413 row sends no body: the announced length is enough for the refusal.
    const struct {
        std::string anfrage;
        Ablehnung fehler;
    } faelle[] = {
        {"KAPUTT\r\n\r\n", {400, "Ungültige Anfrage", "Die Anfrage ist beschädigt und wurde nicht angenommen."}},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n",
         {414, "Adresse zu lang", "Die angefragte Adresse ist zu lang."}},
        {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n",
         {431, "Anfrage zu groß", "Die Kopfzeilen der Anfrage sind zu groß."}},
        {"POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", {413, "Anfrage zu groß", "Die gesendeten Daten sind zu groß."}},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         {501, "Nicht unterstützt", "Anfragen in Teilstücken nimmt der Server nicht an; bitte mit Längenangabe senden."}},
        {"GET / HTTP/2.0\r\n\r\n", {505, "HTTP-Version nicht unterstützt", "Der Server spricht HTTP/1.0 und HTTP/1.1."}},
    };
    for (const auto& f : faelle) {
        // A new reader for each row, because a refusal sticks to the reader that gave it.
        Anfrageleser leser;
        // ASSERT, since fehler() is worth comparing only once the reader has refused.
        ASSERT_EQ(leser.fuettern(f.anfrage), Stand::Fehler) << f.anfrage.substr(0, 60);
        EXPECT_EQ(leser.fehler(), f.fehler) << f.anfrage.substr(0, 60);
    }
}

TEST(Anfrageleser, BrokenHeadsAreTurnedAway)
{
    // What follows the target decides between 400 and 505: if it starts with "HTTP/" but is
    // neither 1.0 nor 1.1, a trailing tab included, the answer is 505; "http/1.1" and "HTXP/1.1"
    // give 400. A length may have twelve digits: thirteen are malformed even when the value is 1,
    // while twelve nines are well formed and merely too large, hence 413.
    tabelle_pruefen({
        {"KAPUTT\r\n\r\n", 400},
        {"\r\n\r\n", 400},
        {"\r\nGET / HTTP/1.1\r\n\r\n", 400},
        {"GET /\r\n\r\n", 400},
        {"GET  / HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1 \r\n\r\n", 400},
        {"GET / HTTP/1.1\t\r\n\r\n", 505},
        {" / HTTP/1.1\r\n\r\n", 400},
        {"G(T / HTTP/1.1\r\n\r\n", 400},
        {"GET x HTTP/1.1\r\n\r\n", 400},
        {"GET * HTTP/1.1\r\n\r\n", 400},
        {"GET http://x/ HTTP/1.1\r\n\r\n", 400},
        {"GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET /%2 HTTP/1.1\r\n\r\n", 400},
        {"GET /?%zz HTTP/1.1\r\n\r\n", 0}, // the query is the page's to judge
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET / HTTP/1.2\r\n\r\n", 505},
        {"GET / HTTP/1\r\n\r\n", 505},
        {"GET / http/1.1\r\n\r\n", 400},
        {"GET / HTXP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nKein Doppelpunkt\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n: leer\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHo(st: x\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\nx", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 0x10\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 1 2\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: \r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 0000000000001\r\n\r\nx", 400}, // thirteen digits
        {"POST / HTTP/1.1\r\nContent-Length: 000000000001\r\n\r\nx", 0},
        {"POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", 413},
        {"POST / HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n", 413},
        {"GET / HTTP/1.1\r\nHost: x\r\n", 1},
        {"GET / HTTP/1.1\r\nHost: x\r\n\r", 1},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcd", 1},
        {"", 1},
    });
}

// Shapes that let a front end and this server disagree on where a request
// ends; a guess here is how a second request gets smuggled in.
TEST(Anfrageleser, SmugglingShapesAreRefused)
{
    // Two equal lengths are refused like two different ones. Transfer-Encoding gives 501 whether
    // it stands before or after Content-Length and whatever its value, even an empty one. A
    // malformed line outranks that: chunked followed by a folded line gives 400.
    tabelle_pruefen({
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\nabcde", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\ncontent-length: 6\r\n\r\nabcdef", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\nabcde", 400},
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nTRANSFER-ENCODING: identity\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nTransfer-Encoding:\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nTransfer-Encoding : chunked\r\n\r\n", 400},
        // obs-fold: a line that starts with a blank continues nothing here
        {"GET / HTTP/1.1\r\nX-A: a\r\n b\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nX-A: a\r\n\tb: c\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n Content-Length: 5\r\n\r\nabcde", 400},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n Content-Length: 5\r\n\r\n", 400},
        // bare LF and lone CR inside a head that ends in CRLF
        {"GET / HTTP/1.1\r\nHost: x\nContent-Length: 5\r\n\r\nabcde", 400},
        {"GET / HTTP/1.1\r\nX\n: y\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nHost: x\rContent-Length: 5\r\n\r\nabcde", 400},
        {"GET / HTTP/1.1\nContent-Length: 5\r\n\r\nabcde", 400},
        {"GET / HTTP/1.1\nHost:x\r\n\r\n", 505}, // an odd version, turned away all the same
        // control characters in the target
        {"GET /a\nContent-Length:5 HTTP/1.1\r\n\r\nabcde", 400},
        {"GET /a\rb HTTP/1.1\r\n\r\n", 400},
        {"GET /a\tb HTTP/1.1\r\n\r\n", 400},
        {"GET /a\x7f HTTP/1.1\r\n\r\n", 400},
        {"GET /%0A%00 HTTP/1.1\r\n\r\n", 0}, // encoded, they are the page's to judge
        // a NUL anywhere in the head
        {"GET / HTTP/1.1\r\nHost: a\0b\r\n\r\n"s, 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\0\r\n\r\nabcde"s, 400},
        {"POST / HTTP/1.1\r\nContent-Length\0: 5\r\n\r\nabcde"s, 400},
        {"GE\0T / HTTP/1.1\r\n\r\n"s, 400},
        {"GET /a\0b HTTP/1.1\r\n\r\n"s, 400},
        {"GET / HTTP/1.1\0\r\n\r\n"s, 505},
    });
}

// Lines ended by LF alone never make a head: the reader takes nothing and
// waits for the deadline or, as it is all one line, the line's limit.
TEST(Anfrageleser, AHeadOfBareLineFeedsIsNeverTaken)
{
    // 24 bytes, all of which stay in the buffer, as no CRLF ever ends the first line.
    const std::string lf = "GET / HTTP/1.1\nHost: x\n\n";
    EXPECT_EQ(ueberall_gleich(lf), "mehr, gepuffert " + std::to_string(lf.size()));
    std::string lang = lf;
    // Grows the text just past the request line's limit, which is kZielHoechstens + 20. Since the
    // reader sees a single line, the answer is 414 and not the 431 of an oversized head.
    while (lang.size() <= Anfrageleser::kZielHoechstens + 20)
        lang += "X-Mehr: y\n";
    EXPECT_EQ(ausgang(lang), 414);
}

TEST(Anfrageleser, LimitsHoldAtTheirEdge)
{
    // n is the length of the target with its slash, hence n - 1 letters.
    const auto mit_ziel = [](std::size_t n) { return "GET /" + std::string(n - 1, 'a') + " HTTP/1.1\r\n\r\n"; };
    // n is the size of the whole head including the four closing bytes. The beginning has 19, so n
    // - 23 letters fill it up; an n below 23 would wrap around.
    const auto mit_kopf = [](std::size_t n) {
        const std::string anfang = "GET / HTTP/1.1\r\nX: ";
        return anfang + std::string(n - anfang.size() - 4, 'a') + "\r\n\r\n";
    };
    // A request line too long for any target: refused as it comes, before its end.
    const auto mit_zeile = [](std::size_t n) {
        // n is the length of the line without its CRLF. The x's hang on to the version, so a line
        // within the limit is judged as an odd version and gives 505.
        const std::string anfang = "GET / HTTP/1.1";
        return anfang + std::string(n - anfang.size(), 'x') + "\r\n\r\n";
    };
    const auto mit_koerper = [](std::size_t n) {
        return "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(n) + "\r\n\r\n" + std::string(n, 'k');
    };
    // Each limit is tried at its last allowed value and one above. The "G(T" row and the one with
    // an oversized head as well show the order of the checks: the line's length is judged before
    // its method and before the size of the head, so the answer is 414 in every split.
    tabelle_pruefen({
        {mit_ziel(Anfrageleser::kZielHoechstens), 0},
        {mit_ziel(Anfrageleser::kZielHoechstens + 1), 414},
        {mit_kopf(Anfrageleser::kKopfHoechstens), 0},
        {mit_kopf(Anfrageleser::kKopfHoechstens + 1), 431},
        {mit_zeile(Anfrageleser::kZielHoechstens + 20), 505},
        {mit_zeile(Anfrageleser::kZielHoechstens + 21), 414},
        {"G(T /" + std::string(Anfrageleser::kZielHoechstens + 20, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"GET /" + std::string(Anfrageleser::kZielHoechstens + 20, 'a') + " HTTP/1.1\r\nX: "
             + std::string(Anfrageleser::kKopfHoechstens, 'b') + "\r\n\r\n",
         414},
        {mit_koerper(Anfrageleser::kKoerperHoechstens), 0},
        {"POST / HTTP/1.1\r\nContent-Length: " + std::to_string(Anfrageleser::kKoerperHoechstens + 1) + "\r\n\r\n", 413},
    });
}

TEST(Anfrageleser, PipelinedRequestsAreTakenOneAfterTheOther)
{
    // The first request ends at its blank line, and the second, with another method and version,
    // is read from the same buffer with no trace of the first one's Host.
    const std::string zwei = "GET /a HTTP/1.1\r\nHost: x\r\n\r\nHEAD /b?c HTTP/1.0\r\n\r\n";
    EXPECT_EQ(ueberall_gleich(zwei), "[GET /a HTTP/1.1 pfad=/a abfrage= offen {host: x} koerper(0)=]"
                                     "[HEAD /b?c HTTP/1.0 pfad=/b abfrage=c schliessen koerper(0)=]mehr, gepuffert 0");

    // The length says where the body ends; what follows is the next request.
    const std::string mit_koerper = "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nGET /GET /b HTTP/1.1\r\n\r\n";
    EXPECT_EQ(ueberall_gleich(mit_koerper),
              "[POST /a HTTP/1.1 pfad=/a abfrage= offen {content-length: 5} koerper(5)=GET /]"
              "[GET /b HTTP/1.1 pfad=/b abfrage= offen koerper(0)=]mehr, gepuffert 0");

    // The fault lies in the second request. The first must still be delivered, and the refusal
    // comes after it.
    const std::string dann_kaputt = "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nX-A: a\r\n b\r\n\r\n";
    const std::string r = ueberall_gleich(dann_kaputt);
    EXPECT_EQ(r.rfind("[GET /a ", 0), 0u) << r;
    EXPECT_NE(r.find("]400 Ungültige Anfrage"), std::string::npos) << r;

    // The second request stays buffered from its first byte until its body is whole: 18 bytes of
    // request line, 19 of length field, 2 for the blank line and 1 of the body make 40.
    const std::string halb = "GET /a HTTP/1.1\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 3\r\n\r\nx";
    EXPECT_EQ(ueberall_gleich(halb), "[GET /a HTTP/1.1 pfad=/a abfrage= offen koerper(0)=]mehr, gepuffert 40");
}

TEST(Anfrageleser, ASenderWaitingForContinueIsToldOnceTheHeadIsWhole)
{
    const std::string kopf = "POST /anmelden HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\n";
    Anfrageleser leser;
    // Everything but the last line feed: the Expect field is already there, but the head is not
    // whole, so nothing may be asked for yet.
    EXPECT_EQ(leser.fuettern(kopf.substr(0, kopf.size() - 1)), Stand::Mehr);
    EXPECT_FALSE(leser.wartet_auf_fortsetzung());
    EXPECT_EQ(leser.fuettern(kopf.substr(kopf.size() - 1)), Stand::Mehr);
    EXPECT_TRUE(leser.wartet_auf_fortsetzung());
    // The flag stays set while part of the body is still missing. It describes a state and is not
    // a one-time signal, so a caller has to remember for itself whether it has already answered.
    EXPECT_EQ(leser.fuettern("ab"), Stand::Mehr);
    EXPECT_TRUE(leser.wartet_auf_fortsetzung());
    ASSERT_EQ(leser.fuettern("cd"), Stand::Fertig);
    EXPECT_EQ(leser.anfrage().koerper, "abcd");
    EXPECT_FALSE(leser.wartet_auf_fortsetzung()) << "the next request has not asked";

    // The counterpart: the same missing body without an Expect field leaves the flag unset.
    Anfrageleser ohne;
    EXPECT_EQ(ohne.fuettern("POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\n"), Stand::Mehr);
    EXPECT_FALSE(ohne.wartet_auf_fortsetzung());
}

TEST(Anfrageleser, ARefusalIsFinal)
{
    Anfrageleser leser;
    // dazu() followed by pruefen() does in two steps what fuettern() does in one.
    leser.dazu("GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n");
    ASSERT_EQ(leser.pruefen(), Stand::Fehler);
    EXPECT_EQ(leser.gepuffert(), 0u);
    // A faultless request changes nothing any more. Its bytes are dropped, so a refused connection
    // cannot fill the buffer, and the first refusal's status remains.
    EXPECT_EQ(leser.fuettern("GET / HTTP/1.1\r\n\r\n"), Stand::Fehler);
    EXPECT_EQ(leser.gepuffert(), 0u);
    EXPECT_EQ(leser.fehler().status, 400);
}

} // namespace
