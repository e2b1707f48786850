/*
 * Checks a web office for weighing tickets at three levels: text and time helpers, the session
 * table and login brake driven by made-up instants, and whole requests handed to a Buero without a
 * socket. The Server fixture joins a Buero to a clock moved by hand and to an in-memory store; a
 * test fills the store, logs in for a cookie, sends requests and searches the answer's text. Tests
 * that change the settings build a new Buero afterwards. The rest call page builders directly,
 * follow the journal's hash chain through deliberate breaks, and compare CSV downloads with what
 * Export_Text makes from a folder of the same tickets.
 */
#include "base/cp1252.h"
#include "export/export.h"
#include "office/buero.h"
#include "office/html.h"
#include "office/kette.h"
#include "office/seiten.h"
#include "office/speicherwache.h"
#include "operators/password_hash.h"
#include "journal/journal.h"
#include "weighing/recording.h"

#include "../auftragsspalten.h"
#include "../temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------- text helpers

TEST(Html, EscapesEveryCharacterThatCouldOpenMarkup)
{
    // Each row pairs raw input with the expected text. Invalid UTF-8 gives one U+FFFD (EF BF BD)
    // per bad byte, not per sequence: the two bytes of a cut euro sign give two, the three of a
    // surrogate give three. The literal with \x01 is split because a hex escape takes every hex
    // digit after it; joined with the b it would be the single character 0x1B.
    const struct {
        std::string ein, aus;
    } faelle[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
        {"' onmouseover='x", "&#39; onmouseover=&#39;x"},
        {"M&M", "M&amp;M"},
        {"Müller €", "Müller €"},
        {"a\x01" "b", "a b"},                   // control character
        {"x\xFC" "y", "x\xEF\xBF\xBDy"},       // a Windows-1252 byte is no UTF-8
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // cut sequence
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
    };
    for (const auto& f : faelle)
        EXPECT_EQ(html(f.ein), f.aus) << f.ein;
}

TEST(Html, QueryFieldsDecodedAndBrokenEscapesRefused)
{
    // The query is split at & before escapes are decoded, so the %26 inside suche stays part of
    // the value. A plus means a blank, and %C3%BC is the two UTF-8 bytes of ü.
    const auto felder = felder_lesen("von=01.12.2026&suche=M%C3%BCller+%26+S%C3%B6hne&leer=&von=02.12.2026");
    ASSERT_TRUE(felder);
    EXPECT_EQ(felder->at("von"), "01.12.2026"); // the first of two wins
    EXPECT_EQ(felder->at("suche"), "Müller & Söhne");
    EXPECT_EQ(felder->at("leer"), "");
    // One broken escape refuses the whole query, not just its field. Covered are a percent sign at
    // the end, one with a single digit, one with a letter that is no hex digit, and a broken
    // escape in a field's name.
    for (const char* kaputt : {"a=%", "a=%4", "a=%G1", "%zz=1"})
        EXPECT_FALSE(felder_lesen(kaputt)) << kaputt;
    // Encoding writes a blank as %20 although reading also takes a plus. The slash is encoded too,
    // and ü gives one escape for each of its two bytes.
    EXPECT_EQ(url_kodieren("a b/ü&"), "a%20b%2F%C3%BC%26");
    EXPECT_EQ(url_dekodieren(url_kodieren("<x y=\"1\">&#;")), "<x y=\"1\">&#;");
}

TEST(Html, CookieValueFoundAmongOthers)
{
    EXPECT_EQ(cookie_wert("a=1; sitzung=abc; b=2", "sitzung"), "abc");
    // The name has to match as a whole. A plain search for "sitzung=" would find it inside
    // xsitzung and return abc.
    EXPECT_EQ(cookie_wert("xsitzung=abc", "sitzung"), "");
    EXPECT_EQ(cookie_wert("", "sitzung"), "");
}

TEST(Html, ThousandsSeparator)
{
    // The smallest long long has no positive counterpart in its type, so turning the number
    // positive before grouping the digits would overflow. That is why it stands here beside the
    // ordinary cases.
    const std::pair<long long, const char*> faelle[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {-1234567, "-1.234.567"},
        {std::numeric_limits<long long>::min(), "-9.223.372.036.854.775.808"}};
    for (const auto& [z, text] : faelle)
        EXPECT_EQ(tausender(z), text);
}

TEST(Zeiten, StoreTimesReadInEitherSpelling)
{
    // Seconds and fractions are dropped for display, and the letter T between date and time is
    // taken like a blank.
    EXPECT_EQ(Zeit_anzeigen("2026-12-14 07:05:00"), "14.12.2026 07:05");
    EXPECT_EQ(Zeit_anzeigen("2026-12-14T07:05:00.000"), "14.12.2026 07:05");
    // Minutes_lesen counts across days, so differences hold over midnight: ten minutes up to it
    // and ten after make 20.
    EXPECT_EQ(*Minuten_lesen("2026-12-15 00:10") - *Minuten_lesen("2026-12-14 23:50"), 20);
    // The calendar is checked as well as the form: 30 February and hour 24 are refused. The German
    // spelling that Zeit_anzeigen writes cannot be read back here.
    for (const char* falsch : {"", "2026-02-30 10:00", "2026-12-14 24:00", "14.12.2026 10:00"})
        EXPECT_FALSE(Minuten_lesen(falsch)) << falsch;
    EXPECT_EQ(Dauer_text(45), "45 min");
    // 185 minutes are 3 times 60 plus 5. The minutes after an hour are padded to two digits.
    EXPECT_EQ(Dauer_text(185), "3 h 05 min");
    // From 1440 minutes on, the text goes over to days and hours. 1440 + 120 gives one day and two
    // hours, with the singular Tag.
    EXPECT_EQ(Dauer_text(1440 + 120), "1 Tag 2 h");
    // Zero hours are still written after whole days, and more than one day takes the plural.
    EXPECT_EQ(Dauer_text(3 * 1440), "3 Tage 0 h");
}

// ---------------------------------------------------------------- sessions and the login brake

TEST(Sitzungen, TokenIsRandomAndEndsAfterIdleTime)
{
    // The 30 minutes are the idle time, counted from a token's last successful check and not from
    // its creation.
    Sitzungen s(30min);
    const Zeitpunkt t0{};
    const std::string a = s.anlegen("anna", t0);
    const std::string b = s.anlegen("anna", t0);
    // 64 lower-case hex digits hold 32 bytes. Both tokens were made for the same name at the same
    // instant and still differ, so neither can be worked out from those two.
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Use keeps it alive; idle time ends it.
    EXPECT_EQ(s.pruefen(a, t0 + 29min), "anna");
    // This is 58 minutes after creation but only 29 after the previous check, which renewed the
    // session.
    EXPECT_EQ(s.pruefen(a, t0 + 58min), "anna");
    // 88 is 58 plus exactly 30: reaching the idle time already ends the session, it need not be
    // exceeded.
    EXPECT_FALSE(s.pruefen(a, t0 + 88min));
    // The failed check a minute earlier must not have counted as use, or the token would be alive
    // again now.
    EXPECT_FALSE(s.pruefen(a, t0 + 89min)) << "an expired token stays dead";
    // This token was never checked, so its idle time still runs from its creation.
    EXPECT_FALSE(s.pruefen(b, t0 + 30min));
    // Unknown, tampered and ended tokens.
    const std::string c = s.anlegen("bert", t0);
    std::string verfaelscht = c;
    // The first digit is swapped for another valid hex digit, so the token keeps its length and
    // form and differs in one place only. The condition covers a token that already begins with a.
    verfaelscht[0] = verfaelscht[0] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(s.pruefen(verfaelscht, t0));
    EXPECT_FALSE(s.pruefen("", t0));
    s.beenden(c);
    EXPECT_FALSE(s.pruefen(c, t0));
}

TEST(Sitzungen, FullTableDropsTheLongestUnused)
{
    // The second argument limits the table to two sessions at once.
    Sitzungen s(30min, 2);
    const Zeitpunkt t0{};
    const std::string alt = s.anlegen("a", t0);
    const std::string mittel = s.anlegen("b", t0 + 1s);
    // This check is what decides the test: it moves the last use of alt to second 2, while mittel
    // stays at second 1. Without it alt would be the one to go when the third session is made.
    ASSERT_TRUE(s.pruefen(alt, t0 + 2s)); // now "mittel" is the longest unused
    const std::string neu = s.anlegen("c", t0 + 3s);
    // The new session took a place instead of adding one. The checks below come after the count
    // because each successful one renews a session.
    EXPECT_EQ(s.anzahl(), 2u);
    EXPECT_TRUE(s.pruefen(alt, t0 + 4s));
    EXPECT_FALSE(s.pruefen(mittel, t0 + 4s));
    EXPECT_TRUE(s.pruefen(neu, t0 + 4s));
}

TEST(Anmeldebremse, WaitsGrowAfterFiveFailuresPerName)
{
    Anmeldebremse b;
    const Zeitpunkt t0{};
    const std::string ip = "10.0.0.1";
    // The first four failures for a name from one address cost no wait.
    for (int i = 0; i < 4; ++i) {
        b.fehlschlag("anna", ip, t0);
        EXPECT_EQ(b.wartezeit("anna", ip, t0), 0) << "failure " << i + 1;
    }
    // Each pair holds the failures so far and the wait in seconds. The wait starts at 1 with the
    // fifth failure and doubles with each further one, so the eighth gives 8. The twentieth would
    // give 2 to the power of 15, or 32768, but the cap holds it at 300.
    const std::pair<int, long long> stufen[] = {{5, 1}, {6, 2}, {7, 4}, {8, 8}, {20, 300}, {40, 300}};
    int fehler = 4;
    Zeitpunkt t = t0;
    for (const auto& [nach, warten] : stufen) {
        // Failures are added at one instant until the step's count is reached. They count even
        // while a wait is running, which lets the step from 8 to 20 need no time at all.
        while (fehler < nach) {
            b.fehlschlag("anna", ip, t);
            ++fehler;
        }
        EXPECT_EQ(b.wartezeit("anna", ip, t), warten) << "after " << nach;
        // Names are brought to one form before counting. Otherwise each spelling of a name would
        // come with its own free tries.
        EXPECT_EQ(b.wartezeit(" ANNA", ip, t), warten) << "case and blanks make no new name";
        EXPECT_EQ(b.wartezeit("anna", "10.0.0.2", t), 0) << "an address that never failed is no guesser";
        // The wait is over at the very second it names. The count survives it, so the next step
        // goes on from there and does not start again at one.
        t += Sekunden(warten);
        EXPECT_EQ(b.wartezeit("anna", ip, t), 0);
    }
    // A success clears the count for this name and address. The failure after it is therefore the
    // first again and free, not the forty-first with a wait of 300 seconds.
    b.erfolg("anna", ip);
    b.fehlschlag("anna", ip, t);
    EXPECT_EQ(b.wartezeit("anna", ip, t), 0);
}

TEST(Anmeldebremse, AnAddressTryingManyNamesWaitsToo)
{
    // Here each name fails once, so no name gets near its own limit. What is measured is a second
    // count, kept per address over all names, with its own number of free tries.
    Anmeldebremse b;
    const Zeitpunkt t{};
    for (int i = 0; i < Anmeldebremse::kFreiversucheAdresse - 1; ++i)
        b.fehlschlag("name" + std::to_string(i), "10.0.0.9", t);
    EXPECT_EQ(b.wartezeit("neu", "10.0.0.9", t), 0);
    b.fehlschlag("name-last", "10.0.0.9", t);
    // The name neu has never failed. It waits because the address has just used up its last free
    // try, and this count also begins with one second.
    EXPECT_EQ(b.wartezeit("neu", "10.0.0.9", t), 1) << "every name waits for this address";
    for (int i = 0; i < 30; ++i)
        b.fehlschlag("x" + std::to_string(i), "10.0.0.9", t);
    // Thirty more failures push the address to the same cap of 300 seconds that applies to a name.
    EXPECT_EQ(b.wartezeit("neu", "10.0.0.9", t), 300);
    EXPECT_EQ(b.wartezeit("neu", "10.0.0.10", t), 0) << "other clients are not braked";
}

TEST(Anmeldebremse, TheRealUserLogsInWhileTheGuesserStaysBraked)
{
    Anmeldebremse b;
    Zeitpunkt t{};
    // 25 failures at one instant put the name at its cap for this address before the rounds begin.
    for (int i = 0; i < 25; ++i)
        b.fehlschlag("anna", "192.0.2.66", t);
    // One wrong try every five minutes keeps the name at its cap.
    for (int runde = 0; runde < 7; ++runde) {
        // Going on by exactly the longest wait means the braked address is free for a moment and
        // fails again at once. That is the slowest pace that would keep a lock on the name alone
        // closed for good.
        t += Anmeldebremse::kLaengsteWartezeit;
        ASSERT_EQ(b.wartezeit("anna", "192.0.2.66", t), 0);
        b.fehlschlag("anna", "192.0.2.66", t);
        EXPECT_EQ(b.wartezeit("anna", "10.1.1.1", t), 0) << "the victim's address may try, round " << runde;
        EXPECT_GT(b.wartezeit("anna", "192.0.2.66", t), 0);
    }
    // Success is credited to the pair of name and address. If it cleared the name for everybody,
    // each login of the real user would hand the other address a fresh set of free tries.
    b.erfolg("anna", "10.1.1.1");
    EXPECT_EQ(b.wartezeit("anna", "192.0.2.66", t), 300) << "the victim's success frees not the guesser";
    // The victim who mistypes once is not braked for what the guesser does.
    b.fehlschlag("anna", "10.1.1.1", t);
    EXPECT_EQ(b.wartezeit("anna", "10.1.1.1", t), 0);
    // The other address now fails every second without keeping its waits. The user's own single
    // failure stays the only one counted for the user's address.
    for (int runde = 0; runde < 5; ++runde) {
        t += 1s;
        b.fehlschlag("anna", "192.0.2.66", t);
        EXPECT_EQ(b.wartezeit("anna", "10.1.1.1", t), 0) << "still not, round " << runde;
    }
}

TEST(Anmeldebremse, ACleanAddressThatFailsAFewTimesIsBrakedForItselfWithinSecondsToMinutes)
{
    Anmeldebremse b;
    Zeitpunkt t{};
    // A hundred failures for one name are spread over 50 addresses, two for each, so the name is
    // failing heavily while no single address stands out.
    for (int i = 0; i < 100; ++i)
        b.fehlschlag("anna", "192.0.2." + std::to_string(i % 50), t);
    // mit_vorrang tells whether an address may use the login places kept for quiet addresses. One
    // that has not failed may, however many failures the name has collected elsewhere.
    EXPECT_TRUE(b.mit_vorrang("10.1.1.1", t));
    b.fehlschlag("anna", "10.1.1.1", t);
    EXPECT_TRUE(b.mit_vorrang("10.1.1.1", t)) << "one typo keeps the quiet addresses' places";
    // The loop starts at 1 because one failure is already counted. Together they make exactly
    // kFreiversuche, the number at which the first wait of one second is due.
    for (int i = 1; i < Anmeldebremse::kFreiversuche; ++i)
        b.fehlschlag("anna", "10.1.1.1", t);
    EXPECT_FALSE(b.mit_vorrang("10.1.1.1", t));
    EXPECT_EQ(b.wartezeit("anna", "10.1.1.1", t), 1) << "its own count, not the flood's";
    // Same name, another address: without failures of its own it neither waits nor shares the
    // neighbour's count.
    EXPECT_EQ(b.wartezeit("anna", "10.1.1.2", t), 0);
    t += 1s;
    EXPECT_EQ(b.wartezeit("anna", "10.1.1.1", t), 0);
    b.erfolg("anna", "10.1.1.1");
    // Success gives back the place among the quiet addresses and not only the end of the wait.
    EXPECT_TRUE(b.mit_vorrang("10.1.1.1", t));
}

TEST(Anmeldebremse, AnAddressRefusedManyTimesLosesTheQuietPlaces)
{
    // A flood's address rarely gets to fail: most of its tries are refused
    // at the full queue. Those refusals count.
    Anmeldebremse b;
    Zeitpunkt t{};
    // Exactly kVorrangAbweisungen refusals are still tolerated; the one after the loop is the one
    // too many.
    for (int i = 0; i < Anmeldebremse::kVorrangAbweisungen; ++i)
        b.abgewiesen("192.0.2.7", t);
    EXPECT_TRUE(b.mit_vorrang("192.0.2.7", t)) << "a user refused a few times in a flood";
    b.abgewiesen("192.0.2.7", t);
    // Asked a second later to show that the loss lasts within the window and does not belong to
    // one instant.
    EXPECT_FALSE(b.mit_vorrang("192.0.2.7", t + 1s));
    EXPECT_TRUE(b.mit_vorrang("10.1.1.1", t)) << "another address";
    // The refusals count per window. They all happened at t, so at t plus the window's length they
    // no longer matter.
    EXPECT_TRUE(b.mit_vorrang("192.0.2.7", t + Anmeldebremse::kVorrangFenster)) << "a new window";
}

// ---------------------------------------------------------------- the server's rules

Anfrage anfrage(std::string methode, std::string pfad, std::string abfrage = {}, std::string koerper = {},
                std::string cookie = {})
{
    // Host, origin, referer, fetch_site and address keep their defaults. A request without the
    // browser's headers passes the check for forms from other sites, so tests that need such a
    // header set it on the result.
    Anfrage a;
    a.methode = std::move(methode);
    a.pfad = std::move(pfad);
    a.abfrage = std::move(abfrage);
    a.koerper = std::move(koerper);
    a.cookie = std::move(cookie);
    return a;
}

// Two times that move independently: t drives idle times and login waits, wand gives the date and
// time of day. Moving t by 30 minutes ends a session but leaves today at 14 December 2026, 15:30.
class FesteUhr : public Uhr {
public:
    Zeitpunkt monoton() const override { return t; }
    std::string lokal() const override { return wand; }
    Zeitpunkt t{};
    std::string wand = "2026-12-14 15:30:00";
};

// A store held in memory. Each call runs pruefen first, or right after the hook in benutzer_hash,
// so setting gestoert makes all of them fail with ZentraleFehler. Filters are not applied:
// searches and exports return every ticket put in, whatever period or text was asked for.
class Testquelle : public Datenquelle {
public:
    std::map<std::string, std::string> benutzer;
    std::vector<Hofeintrag> hof;
    std::vector<Konflikteintrag> konflikte;
    std::vector<Schein> scheine;
    bool gestoert = false;
    // Tests look for this text in the log and make sure it does not reach a page.
    std::string fehlertext = "Verbindung abgelehnt";
    Suche letzte_suche;
    bool weitere = false;
    std::function<void()> vor_hash; // runs in benutzer_hash, to hold logins in the queue

    void pruefen() const
    {
        if (gestoert)
            throw ZentraleFehler(fehlertext);
    }
    std::optional<std::string> benutzer_hash(const std::string& name) override
    {
        // The hook runs before the outage check and on the thread of the request. A hook that
        // blocks therefore keeps its login in progress for as long as the test wants.
        if (vor_hash)
            vor_hash();
        pruefen();
        const auto it = benutzer.find(name);
        return it == benutzer.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<std::string> stationen() override
    {
        pruefen();
        // The second name carries markup, so a page that lists the stations unescaped fails the
        // search for raw tags.
        return {"Tor 1", "<b>Tor 2</b>"};
    }
    std::vector<Hofeintrag> hofliste() override
    {
        pruefen();
        return hof;
    }
    std::vector<Konflikteintrag> abschlusskonflikte() override
    {
        pruefen();
        return konflikte;
    }
    Suchergebnis suchen(const Suche& s) override
    {
        pruefen();
        // Recorded only after the outage check and replaced by each search. A test can set it to a
        // known value first and see afterwards whether a request came this far.
        letzte_suche = s;
        Suchergebnis r;
        for (const auto& sc : scheine) {
            r.scheine.push_back(sc.kopf);
            // A ticket without a net weight adds nothing to the sum.
            r.netto += sc.kopf.netto.value_or(0);
        }
        r.anzahl = static_cast<long long>(r.scheine.size());
        r.weitere = weitere;
        // Any key, forward or backward, counts as having a page before this one, which makes the
        // page offer its way back.
        r.vorige = s.schluessel.has_value();
        return r;
    }
    std::optional<Schein> schein(long long id) override
    {
        pruefen();
        for (const auto& s : scheine)
            if (s.kopf.id == id)
                return s;
        return std::nullopt;
    }
    // Both days are ignored and the tickets come in the order they were added, so keeping to the
    // period is left to the caller. The object given to je is a temporary that ends with the call;
    // whoever wants it longer must copy it.
    void scheine_fuer_ausfuhr(Tag, Tag, const std::function<void(const Gespeicherter_Schein&)>& je) override
    {
        pruefen();
        for (const auto& s : scheine)
            je({s.kopf.station, s.kopf.datei, s.inhalt, s.kopf.storno.has_value()});
    }
    // Kept apart from the picture numbers listed in a ticket, so a ticket can name a picture for
    // which no bytes exist.
    std::map<long long, std::string> bilder;
    std::optional<std::string> bild(long long id) override
    {
        pruefen();
        const auto it = bilder.find(id);
        return it == bilder.end() ? std::nullopt : std::optional(it->second);
    }
    Journalauszug journal(Tag, Tag, const std::string& station, long long) override
    {
        pruefen();
        Journalauszug j;
        // The fixed event carries markup in the user's name, and the chain entry below a finding,
        // so the journal page has both to show.
        j.ereignisse.push_back({"Tor 1", 1, "2026-12-14 07:00:00", "<i>Otto</i>", "Anmeldung", "ok", "x"});
        j.ketten.push_back({"Tor 1", false, 1, "Prüfwert von Nr. 2 passt nicht"});
        (void)station;
        return j;
    }
};

// A ticket's text as the store keeps it: UTF-8 with CR LF.
std::string inhalt(const Zeilen& zeilen)
{
    // The last line gets its CR LF too, so the text ends with a line break.
    std::string r;
    for (const auto& z : zeilen)
        r += cp1252_nach_utf8(z) + "\r\n";
    return r;
}

// Builds a ticket from CP1252 texts. Without a second weighing it is a first ticket, with one a
// closed visit. The header gets UTF-8 copies, but its net weight, void entry and picture list stay
// empty until a test sets them.
Schein schein(long long id, const std::string& kennzeichen, const std::string& kunde, const std::string& material,
              const std::string& erst, const std::string& erst_kg, const std::string& zweit = {},
              const std::string& zweit_kg = {})
{
    // Four text lines and an empty one come first, so weighings start at the sixth line. The
    // letter tells first from second weighing: A here, B below.
    Zeilen z = {kennzeichen, "Spedition Nord", kunde, material, "", Waegezeile(erst, erst_kg, 'A')};
    if (!zweit.empty())
        z.push_back(Waegezeile(zweit, zweit_kg, 'B'));
    Schein s;
    s.kopf.id = id;
    s.kopf.station = "Tor 1";
    // The name takes the time of the latest weighing and the kind of ticket. A visit closed on
    // 14.12.2026 at 08:00 with the plate HH-A 1 gives "2026.12.14 08-00 (2) HH-A 1.txt".
    s.kopf.datei = Wiegeschein_Name(zweit.empty() ? erst : zweit, zweit.empty() ? '1' : '2', kennzeichen);
    s.kopf.kennzeichen = cp1252_nach_utf8(kennzeichen);
    s.kopf.kunde = cp1252_nach_utf8(kunde);
    s.kopf.material = cp1252_nach_utf8(material);
    // The same for every ticket whatever erst says. Only the lines in inhalt carry the real times,
    // so a test about header times has to set them itself.
    s.kopf.erst_zeit = "2026-12-14 07:00:00";
    s.inhalt = inhalt(z);
    return s;
}

class Server : public ::testing::Test {
protected:
    static const std::string& hash()
    {
        // The static inside the function is set on first use and kept for the whole run, so the
        // password is hashed once and not once per test.
        static const std::string h = Passwort_hashen("geheim123");
        return h;
    }
    void SetUp() override
    {
        quelle.benutzer["anna"] = hash();
        // The log callback has to be in the settings before Buero is built from them. Each entry
        // gets a line break, which lets tests tell one entry from two.
        einstellungen.protokoll = [this](const std::string& t) { protokoll += t + "\n"; };
        // The PDF maker returns a short text with the file name. It is enough to check type and
        // status without making a real PDF.
        buero = std::make_unique<Buero>(quelle, uhr, [this](const Schein& s, const Mindestlasten&) { return "%PDF-" + s.kopf.datei; }, einstellungen);
    }
    // A streamed body is collected as the server would send it.
    Antwort get(const std::string& pfad, const std::string& cookie = {})
    {
        // Without a question mark find gives npos, and substr(0, npos) is the whole path, so one
        // expression serves both cases.
        const auto frage = pfad.find('?');
        Antwort a = buero->bearbeiten(anfrage("GET", pfad.substr(0, frage), frage == std::string::npos ? "" : pfad.substr(frage + 1),
                                  "", cookie));
        if (a.strom) {
            // The stream writes its pieces into the body, so callers can search a download like
            // any page. Afterwards it is dropped, because it has been used up and the answer now
            // holds all of its content.
            a.strom([&a](std::string_view teil) { a.koerper += teil; });
            a.strom = nullptr;
        }
        return a;
    }
    Antwort post(const std::string& pfad, const std::string& koerper, const std::string& cookie = {})
    {
        return buero->bearbeiten(anfrage("POST", pfad, "", koerper, cookie));
    }
    std::string anmelden()
    {
        // The cookie is cut at the first semicolon. What remains is the name and value a browser
        // sends back, without attributes such as HttpOnly.
        const Antwort a = post("/anmelden", "name=anna&passwort=geheim123");
        EXPECT_EQ(a.status, 303);
        const std::string c = a.kopf("Set-Cookie");
        return c.substr(0, c.find(';'));
    }

    // Clock, store and settings stand before buero because members are destroyed in reverse order:
    // they are still alive while it is taken down.
    FesteUhr uhr;
    Testquelle quelle;
    Bueroeinstellungen einstellungen;
    std::unique_ptr<Buero> buero;
    std::string protokoll;
};

TEST_F(Server, EveryPageWithoutSessionLeadsToLogin)
{
    // Real pages, downloads, an unknown path and one climbing out of the root all get the same
    // answer, so nobody learns without a login which addresses exist.
    for (const char* pfad : {"/", "/wiegescheine", "/wiegeschein/1", "/wiegeschein/1.pdf", "/tagessummen",
                             "/export.csv", "/tagessummen.csv", "/journal", "/gibtsnicht", "/../../etc/passwd"}) {
        // No cookie, a cookie with an empty value, and a token of the right length that was never
        // issued.
        for (const std::string& cookie : std::vector<std::string>{"", "sitzung=", "sitzung=" + std::string(64, 'a')}) {
            const Antwort a = get(pfad, cookie);
            EXPECT_EQ(a.status, 303) << pfad;
            EXPECT_EQ(a.kopf("Location"), "/anmelden") << pfad;
        }
    }
    EXPECT_EQ(get("/anmelden").status, 200);
    EXPECT_NE(get("/anmelden").koerper.find("name=\"passwort\""), std::string::npos);
}

TEST_F(Server, LoginRefusedThenAcceptedWithASafeCookie)
{
    // The capital ANNA is unknown to the store, whose names are case-sensitive, although the brake
    // counts it as anna. At most three failures gather for that name here, below the five that
    // start a wait, so the correct login after the loop is not held up.
    for (const char* falsch : {"name=anna&passwort=falsch", "name=niemand&passwort=geheim123",
                               "name=anna&passwort=", "name=ANNA&passwort=geheim123"}) {
        const Antwort a = post("/anmelden", falsch);
        EXPECT_TRUE(a.status == 401 || a.status == 400) << falsch;
        EXPECT_EQ(a.kopf("Set-Cookie"), "") << falsch;
        EXPECT_NE(a.koerper.find("class=\"fehler\""), std::string::npos) << falsch;
    }
    const Antwort a = post("/anmelden", "name=anna&passwort=geheim123");
    ASSERT_EQ(a.status, 303);
    EXPECT_EQ(a.kopf("Location"), "/");
    const std::string c = a.kopf("Set-Cookie");
    EXPECT_NE(c.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(c.find("; SameSite=Strict"), std::string::npos);
    // Browsers do not send a Secure cookie back over plain HTTP. Setting it here would make a
    // login appear to work and then be forgotten on the next page.
    EXPECT_EQ(c.find("Secure"), std::string::npos) << "no Secure without TLS";
    const std::string cookie = c.substr(0, c.find(';'));
    EXPECT_EQ(get("/", cookie).status, 200);
    EXPECT_EQ(get("/anmelden", cookie).status, 303) << "logged in: the login page leads on";
}

TEST_F(Server, CookieIsSecureWithTls)
{
    // The flag has to be set before the new Buero is built. It adds Secure to the cookie and the
    // header that tells browsers to stay with HTTPS.
    einstellungen.tls = true;
    buero = std::make_unique<Buero>(quelle, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); }, einstellungen);
    const Antwort a = post("/anmelden", "name=anna&passwort=geheim123");
    EXPECT_NE(a.kopf("Set-Cookie").find("; Secure"), std::string::npos);
    EXPECT_NE(a.kopf("Strict-Transport-Security"), "");
}

TEST_F(Server, SessionEndsAfterIdleTimeAndOnLogout)
{
    const std::string cookie = anmelden();
    // The request at 29 minutes renews the session, so the next step of 30 minutes is measured
    // from here and not from the login.
    uhr.t += 29min;
    EXPECT_EQ(get("/", cookie).status, 200);
    uhr.t += 30min;
    EXPECT_EQ(get("/", cookie).status, 303);

    const std::string zweiter = anmelden();
    // Following a link or loading a page ahead must not change anything, so only a POST ends the
    // session.
    EXPECT_EQ(get("/abmelden", zweiter).status, 200) << "GET only offers the button";
    EXPECT_EQ(get("/", zweiter).status, 200);
    const Antwort ab = post("/abmelden", "", zweiter);
    EXPECT_EQ(ab.status, 303);
    // Max-Age=0 tells the browser to delete its cookie. The server forgets the token as well,
    // which the next check shows by sending the old cookie once more.
    EXPECT_NE(ab.kopf("Set-Cookie").find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(get("/", zweiter).status, 303);
}

TEST_F(Server, FailedLoginsMakeTheNameWaitEvenForTheRightPassword)
{
    // The fifth failure is still answered with 401, since the wait of one second begins only after
    // it.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(post("/anmelden", "name=anna&passwort=falsch").status, 401);
    const Antwort gebremst = post("/anmelden", "name=anna&passwort=geheim123");
    // During the wait even the right password is refused, so the answer does not give away that it
    // was right.
    EXPECT_EQ(gebremst.status, 429);
    EXPECT_NE(gebremst.koerper.find("Bitte in 1 Sekunden"), std::string::npos);
    EXPECT_EQ(gebremst.kopf("Set-Cookie"), "");
    uhr.t += 1s;
    EXPECT_EQ(post("/anmelden", "name=anna&passwort=geheim123").status, 303);
    EXPECT_NE(protokoll.find("Anmeldung abgelehnt: anna"), std::string::npos);
    EXPECT_EQ(protokoll.find("falsch"), std::string::npos) << "no password in the log";
    // %0A is a line break. Written as it is, the name would put a second, made-up entry into the
    // log; replaced by a question mark it stays in one line.
    post("/anmelden", "name=x%0Awaage-buero%3A+Anmeldung+ok&passwort=y");
    EXPECT_NE(protokoll.find("Anmeldung abgelehnt: x?waage-buero: Anmeldung ok\n"), std::string::npos) << protokoll;
}

TEST_F(Server, FormsFromOtherSitesAreRefused)
{
    const std::string cookie = anmelden();
    // Origin must equal scheme and host of the request, letter case aside; the Referer is used
    // only when Origin is absent, and a request with neither is taken as no browser form. The
    // refused rows would pass a looser test: the own host as the start of a longer name or inside
    // a path, the word null, another scheme, or no Host to compare with.
    const struct {
        const char *host, *origin, *referer;
        int status_anmelden;
    } faelle[] = {
        {"buero:8080", "http://buero:8080", "", 303},
        {"buero:8080", "HTTP://Buero:8080", "", 303},
        {"buero:8080", "", "http://buero:8080/anmelden", 303},
        {"buero:8080", "", "", 303}, // no browser form
        {"buero:8080", "http://boese.example", "", 403},
        {"buero:8080", "http://buero:8080.boese.example", "", 403},
        {"buero:8080", "null", "", 403},
        {"buero:8080", "https://buero:8080", "", 403}, // no TLS here
        {"buero:8080", "", "http://boese.example/buero:8080/", 403},
        {"buero:8080", "", "http://buero:8080.boese.example/", 403},
        {"", "http://buero:8080", "", 403},
    };
    for (const auto& f : faelle) {
        Anfrage a = anfrage("POST", "/anmelden", "", "name=anna&passwort=geheim123", "");
        a.host = f.host;
        a.origin = f.origin;
        a.referer = f.referer;
        const Antwort r = buero->bearbeiten(a);
        EXPECT_EQ(r.status, f.status_anmelden) << f.host << " " << f.origin << " " << f.referer;
        if (r.status == 403) {
            EXPECT_NE(r.koerper.find("nicht von einer Seite dieses Servers"), std::string::npos);
            EXPECT_EQ(r.kopf("Set-Cookie"), "");
            EXPECT_EQ(r.kopf("X-Frame-Options"), "DENY");
        }
        // Logging out from another site leaves the session alone.
        a.pfad = "/abmelden";
        a.koerper.clear();
        a.cookie = cookie;
        // Logging out is tried only for the refused rows. In an accepted row it would succeed and
        // end the session that the later rows still rely on.
        if (f.status_anmelden == 403) {
            EXPECT_EQ(buero->bearbeiten(a).status, 403);
            EXPECT_EQ(get("/", cookie).status, 200);
        }
    }
    EXPECT_EQ(get("/", cookie).status, 200);
}

TEST_F(Server, NulBytesAreRefusedBeforeTheStoreAndTheLog)
{
    const std::string cookie = anmelden();
    // A marker that the next search would overwrite. If it is still there after the loop, none of
    // the requests got as far as the store.
    quelle.letzte_suche.text = "unberührt";
    // The zero byte stands in a search text, in two station names and in the name of a field, so
    // names are checked as well as values.
    for (const char* pfad : {"/wiegescheine?suche=a%00b", "/wiegescheine?station=Tor%001", "/journal?station=%00",
                             "/wiegescheine?a%00=1"}) {
        const Antwort a = get(pfad, cookie);
        EXPECT_EQ(a.status, 400) << pfad;
        EXPECT_NE(a.koerper.find("Nullzeichen"), std::string::npos) << pfad;
    }
    EXPECT_EQ(quelle.letzte_suche.text, "unberührt") << "no NUL reached the store";
    // The name also holds a line break and a made-up success message. Refusing the request before
    // anything is logged keeps even the harmless-looking part out.
    const Antwort anmeldung = post("/anmelden", "name=admin%00%0Awaage-buero:+Anmeldung+erfolgreich&passwort=x");
    EXPECT_EQ(anmeldung.status, 400);
    EXPECT_EQ(protokoll.find("erfolgreich"), std::string::npos);

    // A store's error text quoting the input stays on one line of the log.
    quelle.gestoert = true;
    quelle.fehlertext = "FEHLER: x" + std::string(1, '\n') + "waage-buero: Anmeldung erfolgreich: admin";
    // Cleared so that the whole log can be compared below. The store's text has a line break in
    // the middle, and exactly one line must come out.
    protokoll.clear();
    EXPECT_EQ(get("/", cookie).status, 503);
    EXPECT_EQ(protokoll, "FEHLER: x?waage-buero: Anmeldung erfolgreich: admin\n");
}

TEST_F(Server, TheRealUserLogsInFromAnotherAddressWhileTheGuesserWaits)
{
    // Unlike post, this sets the address, because failures are counted for each pair of name and
    // address.
    const auto anmeldung = [this](const std::string& adresse, const std::string& passwort) {
        Anfrage a = anfrage("POST", "/anmelden", "", "name=anna&passwort=" + passwort, "");
        a.adresse = adresse;
        return buero->bearbeiten(a);
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(anmeldung("192.0.2.66", "falsch").status, 401);
    EXPECT_EQ(anmeldung("192.0.2.66", "falsch").status, 429);
    EXPECT_EQ(anmeldung("10.1.1.1", "geheim123").status, 303);
    const Antwort guesser = anmeldung("192.0.2.66", "geheim123");
    EXPECT_EQ(guesser.status, 429) << "the guesser stays braked even with the right password";
    // Still one second: a try refused with 429 is not counted as a failure. If it were, the sixth
    // one above would have raised the wait to two seconds.
    EXPECT_NE(guesser.koerper.find("Bitte in 1 Sekunden"), std::string::npos);
}

TEST_F(Server, LoginsBeyondAShortQueueAreRefusedAtOnce)
{
    std::mutex m;
    std::condition_variable cv;
    int drin = 0;
    bool los = false;
    // Each login that reaches the store reports itself and then sleeps until los is set. Waiting
    // releases the mutex, so the next login can come in while the earlier ones are held.
    quelle.vor_hash = [&] {
        std::unique_lock lock(m);
        ++drin;
        cv.notify_all();
        cv.wait(lock, [&] { return los; });
    };
    std::vector<std::thread> wartende;
    // Sized beforehand so that each thread writes only its own element, which needs no lock.
    std::vector<int> status(kAnmeldungenHoechstens);
    // The index is captured by value because the loop changes it while the threads run. None of
    // these logins has failed before, so they may also fill the places kept for quiet addresses.
    for (int i = 0; i < kAnmeldungenHoechstens; ++i)
        wartende.emplace_back([&, i] { status[i] = post("/anmelden", "name=anna&passwort=geheim123").status; });
    {
        std::unique_lock lock(m);
        // Going on only when all are held inside the store makes sure the next login meets a full
        // queue and not one still filling.
        cv.wait(lock, [&] { return drin == kAnmeldungenHoechstens; });
    }
    // Refused before its name is looked up: a login that reached the store would sleep in the hook
    // like the others and give no answer here.
    const Antwort zuviel = post("/anmelden", "name=bert&passwort=irgendwas");
    EXPECT_EQ(zuviel.status, 429);
    EXPECT_NE(zuviel.koerper.find("zu viele Anmeldungen"), std::string::npos);
    EXPECT_EQ(zuviel.kopf("Retry-After"), "5");
    EXPECT_EQ(get("/stil.css").status, 200) << "pages need no turn in the queue";
    {
        // Changed under the mutex so that a thread between testing los and falling asleep cannot
        // miss the notification.
        std::lock_guard lock(m);
        los = true;
    }
    cv.notify_all();
    for (auto& t : wartende)
        t.join();
    for (const int s : status)
        EXPECT_EQ(s, 303);
    // Taken away only after all threads have ended, since they call it without a lock.
    quelle.vor_hash = nullptr;
    EXPECT_EQ(post("/anmelden", "name=anna&passwort=geheim123").status, 303) << "the queue empties again";
}

TEST_F(Server, AnAddressWithoutFailuresKeepsPlacesInTheQueueDuringAFlood)
{
    std::mutex m;
    std::condition_variable cv;
    int drin = 0;
    bool los = false;
    quelle.vor_hash = [&] {
        std::unique_lock lock(m);
        ++drin;
        cv.notify_all();
        cv.wait(lock, [&] { return los; });
    };
    const auto versuch = [&](const std::string& adresse, const std::string& koerper) {
        Anfrage a = anfrage("POST", "/anmelden", "", koerper);
        a.adresse = adresse;
        return buero->bearbeiten(a);
    };
    // The flood's addresses have failed before.
    {
        // The hook is put aside while the failures are prepared; otherwise the first of these
        // logins would sleep with nobody to wake it.
        const auto alt = quelle.vor_hash;
        quelle.vor_hash = nullptr;
        // Each address fails often enough to lose the quiet places, but not so often that it has
        // to wait: all of them still get 401. The failures for anna do not add up over the
        // addresses.
        for (int i = 0; i < kAnmeldungenHoechstens; ++i)
            for (int n = 0; n < Anmeldebremse::kVorrangFehler; ++n)
                EXPECT_EQ(versuch("192.0.2." + std::to_string(i), "name=anna&passwort=falsch").status, 401);
        quelle.vor_hash = alt;
    }
    std::vector<std::thread> flut;
    std::vector<int> status(kAnmeldungenHoechstens, 0);
    // These threads fill exactly the places open to everyone and leave those kept for quiet
    // addresses empty.
    for (int i = 0; i < kAnmeldungenHoechstens - kAnmeldungenVorrang; ++i)
        flut.emplace_back([&, i] { status[i] = versuch("192.0.2." + std::to_string(i), "name=anna&passwort=falsch").status; });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return drin == kAnmeldungenHoechstens - kAnmeldungenVorrang; });
    }
    // Places are still free at this moment, but not for an address that has failed before.
    EXPECT_EQ(versuch("192.0.2.1", "name=anna&passwort=falsch").status, 429) << "the flood's share is full";
    // If the real login were refused it would never reach the hook, and drin would not rise. This
    // flag wakes the test in that case too, so it fails with a wrong status and does not wait
    // forever.
    bool echt_fertig = false; // refused at once: no place to wait in
    std::thread echt([&] {
        // The last element is left alone by the flood's threads as long as at least one place is
        // kept for quiet addresses.
        status.back() = versuch("10.1.1.1", "name=anna&passwort=geheim123").status;
        // Locked only after the login has returned, because the hook inside it takes the same
        // mutex and a std::mutex cannot be locked twice by one thread.
        std::lock_guard lock(m);
        echt_fertig = true;
        cv.notify_all();
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return drin == kAnmeldungenHoechstens - kAnmeldungenVorrang + 1 || echt_fertig; });
        los = true;
    }
    cv.notify_all();
    echt.join();
    for (auto& t : flut)
        t.join();
    EXPECT_EQ(status.back(), 303) << "the real user got a place of the clean addresses";
    quelle.vor_hash = nullptr;
}

TEST_F(Server, OnlyTheServersOwnHostNamesAreServed)
{
    // Names are listed bare, while requests may bring a port, brackets around an IPv6 address or
    // other letter case. The test of foreign forms leaves the list at its default and is served
    // under the name buero.
    einstellungen.hostnamen = {"127.0.0.1", "localhost", "::1", "waage.werk.local"};
    buero = std::make_unique<Buero>(quelle, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); },
                                    einstellungen);
    // In the first 421 row Host and Origin agree, so comparing the two would let it pass; only the
    // list of own names stops it. The 403 rows have the right host and no Origin, and there
    // fetch_site alone tells that the form came from elsewhere.
    const struct {
        const char *host, *origin, *fetch_site;
        int status;
    } faelle[] = {
        {"localhost:8080", "http://localhost:8080", "same-origin", 303},
        {"127.0.0.1:8080", "", "", 303},           // a script: no browser headers
        {"[::1]:8080", "http://[::1]:8080", "", 303},
        {"WAAGE.werk.local", "http://waage.werk.local", "", 303},
        {"boese:8080", "http://boese:8080", "same-origin", 421}, // a name pointed here by another site
        {"boese", "", "", 421},
        {"127.0.0.1:8080", "", "cross-site", 403}, // a browser's form without Origin from elsewhere
        {"127.0.0.1:8080", "", "same-site", 403},
        {"127.0.0.1:8080", "", "same-origin", 303},
    };
    for (const auto& f : faelle) {
        Anfrage a = anfrage("POST", "/anmelden", "", "name=anna&passwort=geheim123");
        a.host = f.host;
        a.origin = f.origin;
        a.fetch_site = f.fetch_site;
        const Antwort r = buero->bearbeiten(a);
        EXPECT_EQ(r.status, f.status) << f.host << " " << f.origin << " " << f.fetch_site;
        if (r.status == 421)
            EXPECT_NE(r.koerper.find("gehört nicht zu diesem Server"), std::string::npos);
        // A GET for the stylesheet needs no login. It shows that the host is checked for every
        // request, while the check of a form's origin leaves plain reading alone: the rows with
        // 403 get 200 here.
        Anfrage g = anfrage("GET", "/stil.css");
        g.host = f.host;
        EXPECT_EQ(buero->bearbeiten(g).status, f.status == 421 ? 421 : 200) << "every request: " << f.host;
    }
}

TEST_F(Server, LongDownloadsAreBoundedPerUserAndInAll)
{
    // Two at once for each user and three in all, so the fourth place is refused although the
    // second user has only one running.
    einstellungen.ausfuhren_je_benutzer = 2;
    einstellungen.ausfuhren_gesamt = 3;
    buero = std::make_unique<Buero>(quelle, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); },
                                    einstellungen);
    quelle.benutzer["bert"] = hash();
    const std::string anna = anmelden();
    const Antwort b = post("/anmelden", "name=bert&passwort=geheim123");
    const std::string bert = b.kopf("Set-Cookie").substr(0, b.kopf("Set-Cookie").find(';'));
    // Calls bearbeiten directly because get would read the stream to its end, and the download
    // would be over before the next one starts. The period covers a hundred years.
    const auto csv = [&](const std::string& c) {
        return buero->bearbeiten(anfrage("GET", "/export.csv", "von=01.01.1927&bis=31.12.2026", "", c));
    };
    // A place stays taken as long as its answer with the unread stream is kept here.
    std::vector<Antwort> laufend;
    laufend.push_back(csv(anna));
    laufend.push_back(csv(anna));
    const Antwort dritte = csv(anna);
    EXPECT_EQ(dritte.status, 503);
    EXPECT_NE(dritte.koerper.find("später erneut versuchen"), std::string::npos);
    EXPECT_EQ(dritte.kopf("Retry-After"), "30");
    laufend.push_back(csv(bert));
    EXPECT_TRUE(laufend.back().strom) << "another user has places of its own";
    // The second user holds one of two own places, but with the two of the first user all three
    // are taken.
    const Antwort vierte = csv(bert);
    EXPECT_EQ(vierte.status, 503) << "and all together are bounded";
    EXPECT_NE(vierte.koerper.find("später erneut versuchen"), std::string::npos);
    // A download done (its body sent or dropped) gives its place back.
    laufend.front().strom([](std::string_view) {});
    laufend.erase(laufend.begin());
    // This answer is a temporary that goes away at the end of the statement and gives its place
    // back at once.
    EXPECT_TRUE(csv(anna).strom);
    // One download of each user is still running, two of three in all, so this one fits both
    // limits.
    EXPECT_EQ(get("/export.csv?von=14.12.2026&bis=14.12.2026", bert).status, 200);
}

TEST_F(Server, AStoreTooSlowForItsDeadlineIsOverloadedNotOutOfReach)
{
    std::mutex m;
    std::condition_variable cv;
    bool los = false;
    // Only suchen is held back. The login goes through benutzer_hash and stays quick, so the
    // session exists before the slow call begins.
    struct Langsam : Testquelle {
        std::function<void()> halten;
        Suchergebnis suchen(const Suche& s) override
        {
            halten();
            return Testquelle::suchen(s);
        }
    } langsam;
    langsam.benutzer["anna"] = hash();
    langsam.halten = [&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return los; });
    };
    // Declared after the store, the mutex and the condition it depends on, so it is destroyed
    // before them. The Buero below talks only to this guard and not to the store itself.
    Speicherwache wache(langsam, Wachfristen{5000ms, 100ms, 1});
    Buero b(wache, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); }, einstellungen);
    const Antwort an = b.bearbeiten(anfrage("POST", "/anmelden", "", "name=anna&passwort=geheim123"));
    const std::string c = an.kopf("Set-Cookie").substr(0, an.kopf("Set-Cookie").find(';'));
    // Comes back although the search behind it is still asleep: the guard gave up waiting. Nothing
    // has released los yet.
    const Antwort r = b.bearbeiten(anfrage("GET", "/wiegescheine", "", "", c));
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.koerper.find("überlastet"), std::string::npos) << protokoll;
    EXPECT_EQ(r.koerper.find("nicht erreichbar"), std::string::npos);
    {
        std::lock_guard lock(m);
        // The outage is set before the sleeper is released and under its mutex, so the held search
        // also ends in an error once it wakes.
        langsam.gestoert = true;
        los = true;
    }
    cv.notify_all();
    const Antwort weg = b.bearbeiten(anfrage("GET", "/wiegescheine", "", "", c));
    EXPECT_NE(weg.koerper.find("nicht erreichbar"), std::string::npos) << "a refused connection stays out of reach";
}

TEST_F(Server, ListPagesGoOnByKeyAndAPageNumberAloneOnlySoFar)
{
    const std::string c = anmelden();
    for (int i = 0; i < 3; ++i) {
        // Numbers 10 to 12 at 07:00, 07:01 and 07:02. The header's zeitpunkt is set by hand
        // because schein() leaves it empty, and the links of the page are built from it.
        quelle.scheine.push_back(schein(10 + i, "HH-A " + std::to_string(i), "Bau", "Kies", "14.12.2026 07:0" + std::to_string(i), "30000"));
        quelle.scheine.back().kopf.zeitpunkt = "2026-12-14 07:0" + std::to_string(i) + ":00";
    }
    // schluessel says whether a key must reach the store, rueckwaerts whether it reads toward
    // earlier pages. Both are looked at only for status 200.
    struct Fall {
        std::string abfrage;
        int status;
        bool schluessel, rueckwaerts;
    };
    // nach_ goes forward from a row and vor_ back from one. A bare page number works up to
    // kSeitenOhneSchluessel. A key needs a readable time and a numeric id, and one half of it
    // without the other is refused.
    const Fall faelle[] = {
        {"von=14.12.2026&seite=2&nach_zeit=2026-12-14+07%3A00%3A00&nach_id=10", 200, true, false},
        {"von=14.12.2026&seite=1&vor_zeit=2026-12-14+07%3A00%3A00&vor_id=10", 200, true, true},
        {"von=14.12.2026&seite=" + std::to_string(kSeitenOhneSchluessel), 200, false, false},
        {"von=14.12.2026&seite=9999", 400, false, false},
        {"von=14.12.2026&nach_zeit=x%27+OR+1%3D1&nach_id=10", 400, false, false},
        {"von=14.12.2026&nach_zeit=2026-12-14&nach_id=abc", 400, false, false},
        {"von=14.12.2026&nach_id=10", 400, false, false},
    };
    for (const auto& f : faelle) {
        quelle.letzte_suche = {};
        const Antwort r = get("/wiegescheine?" + f.abfrage, c);
        EXPECT_EQ(r.status, f.status) << f.abfrage;
        if (f.status != 200)
            continue;
        // An assertion that stops the test, because the lines below read the key without asking
        // again whether it is there.
        ASSERT_EQ(quelle.letzte_suche.schluessel.has_value(), f.schluessel) << f.abfrage;
        if (f.schluessel) {
            EXPECT_EQ(quelle.letzte_suche.schluessel->zeit, "2026-12-14 07:00:00");
            EXPECT_EQ(quelle.letzte_suche.schluessel->id, 10);
            EXPECT_EQ(quelle.letzte_suche.schluessel->rueckwaerts, f.rueckwaerts);
        }
    }
    EXPECT_NE(get("/wiegescheine?von=14.12.2026&seite=9999", c).koerper.find("weiter"), std::string::npos)
        << "the page says how to get there";
    // The links carry the key of the first and the last row.
    quelle.weitere = true;
    // The store returns the same three rows whatever the key, so the way on carries the last row,
    // 07:02 and 12, with page 3, and the way back the first, 07:00 and 10, with page 1. In the
    // links a blank is %20, a colon %3A and each & is written as &amp;.
    const std::string seite = get("/wiegescheine?von=14.12.2026&seite=2&nach_zeit=2026-12-14+08%3A00%3A00&nach_id=99", c).koerper;
    EXPECT_NE(seite.find("seite=3&amp;nach_zeit=2026-12-14%2007%3A02%3A00&amp;nach_id=12\">weiter"), std::string::npos) << seite;
    EXPECT_NE(seite.find("seite=1&amp;vor_zeit=2026-12-14%2007%3A00%3A00&amp;vor_id=10\">« zurück"), std::string::npos) << seite;
}

TEST_F(Server, WhatNeedsNoStoreIsAnsweredAtOnce)
{
    const std::string cookie = anmelden();
    // From here on any call to the store would throw, so a page that still arrives with its normal
    // status did without it.
    quelle.gestoert = true;
    for (const char* pfad : {"/stil.css", "/anmelden", "/abmelden"}) {
        Anfrage a = anfrage("GET", pfad, "", "", "");
        // An empty result means the request has to go to a worker, where waiting for the store or
        // a password check holds nobody else up.
        const auto r = buero->sofort(a);
        ASSERT_TRUE(r) << pfad;
        EXPECT_EQ(r->status, pfad == std::string("/abmelden") ? 303 : 200) << pfad;
    }
    EXPECT_EQ(buero->sofort(anfrage("GET", "/", "", "", ""))->kopf("Location"), "/anmelden");
    EXPECT_FALSE(buero->sofort(anfrage("GET", "/", "", "", cookie))) << "a page of the store goes to a worker";
    EXPECT_FALSE(buero->sofort(anfrage("POST", "/anmelden", "", "name=anna&passwort=x", ""))) << "a password check too";
    // An empty password can be refused without the store or a hash, so it is answered at once,
    // unlike the login above.
    EXPECT_EQ(buero->sofort(anfrage("POST", "/anmelden", "", "name=anna&passwort=", ""))->status, 400);
    // Makes a complete page for a request that never gets to bearbeiten, such as one too large,
    // with the same language and headers as other answers.
    const Antwort f = buero->fehlerantwort(413, "Zu groß", "Die Anfrage ist zu groß.");
    EXPECT_EQ(f.status, 413);
    EXPECT_NE(f.koerper.find("lang=\"de\""), std::string::npos);
    EXPECT_EQ(f.kopf("X-Content-Type-Options"), "nosniff");
}

TEST_F(Server, BadIdsDatesAndParametersGetGermanPagesNeverA500)
{
    const std::string cookie = anmelden();
    quelle.scheine.push_back(schein(7, "HH-AB 1", "Kunde", "Sand", "14.12.2026 07:00", "   1000 kg"));
    // The header comes from a proper ticket, only the text is cut to two lines. The ticket is
    // found, so the complaint is that it is incomplete and not that it is absent.
    Schein kurz = schein(9, "HH-AB 2", "Kunde", "Sand", "14.12.2026 08:00", "   1000 kg");
    kurz.inhalt = "HH-AB 2\r\nnur zwei Zeilen\r\n";
    quelle.scheine.push_back(kurz);
    // Ids must be whole positive numbers that fit their type; a sign, a second ending or 23 digits
    // lead to the same page as an unknown id. A bad date is quoted back escaped, and 1e3 is no
    // page number although some number readers would take it.
    const struct {
        const char* pfad;
        int status;
        const char* text;
    } faelle[] = {
        {"/wiegeschein/abc", 404, "Wiegeschein nicht gefunden"},
        {"/wiegeschein/8", 404, "Wiegeschein nicht gefunden"},
        {"/wiegeschein/-7", 404, "Wiegeschein nicht gefunden"},
        {"/wiegeschein/7.pdf.pdf", 404, "Wiegeschein nicht gefunden"},
        {"/wiegeschein/9.pdf", 404, "unvollständig"},
        {"/wiegeschein/99999999999999999999999", 404, "Wiegeschein nicht gefunden"},
        {"/wiegeschein/", 404, "Wiegeschein nicht gefunden"},
        {"/wiegescheine?von=31.02.2026", 400, "kein gültiges Datum"},
        {"/wiegescheine?von=<script>", 400, "&quot;&lt;script&gt;&quot; ist kein gültiges Datum"},
        {"/wiegescheine?von=15.12.2026&bis=14.12.2026", 400, "Ende des Zeitraums liegt vor"},
        {"/wiegescheine?seite=0", 400, "Seitenzahl"},
        {"/wiegescheine?seite=1e3", 400, "Seitenzahl"},
        {"/wiegescheine?suche=%ZZ", 400, "beschädigte Angabe"},
        {"/tagessummen?bis=1.1.1", 400, "kein gültiges Datum"},
        {"/export.csv?von=2026-13-01", 400, "kein gültiges Datum"},
        {"/journal?von=heute", 400, "kein gültiges Datum"},
        {"/gibtsnicht", 404, "Seite nicht gefunden"},
        {"/etc/passwd", 404, "Seite nicht gefunden"},
    };
    for (const auto& f : faelle) {
        const Antwort a = get(f.pfad, cookie);
        EXPECT_EQ(a.status, f.status) << f.pfad;
        EXPECT_NE(a.koerper.find(f.text), std::string::npos) << f.pfad << "\n" << a.koerper;
        EXPECT_NE(a.koerper.find("lang=\"de\""), std::string::npos) << f.pfad;
    }
    EXPECT_EQ(get("/wiegeschein/7", cookie).status, 200);
    EXPECT_EQ(get("/wiegeschein/7.pdf", cookie).typ, "application/pdf");
    // A known path with the wrong method gives 405, not the 404 of an unknown path.
    EXPECT_EQ(buero->bearbeiten(anfrage("POST", "/wiegescheine", "", "", cookie)).status, 405);
    EXPECT_EQ(buero->bearbeiten(anfrage("DELETE", "/wiegeschein/7", "", "", cookie)).status, 405);
}

TEST_F(Server, DatesDefaultToTodayAndReachTheStoreChecked)
{
    const std::string cookie = anmelden();
    ASSERT_EQ(get("/wiegescheine", cookie).status, 200);
    // Without dates both ends are today, taken from the clock's local time. A day is held as one
    // number: year, month and day give 20261214.
    EXPECT_EQ(quelle.letzte_suche.von, 20261214);
    EXPECT_EQ(quelle.letzte_suche.bis, 20261214);
    // Start and end use different spellings on purpose, and the day may have one digit. Page 3
    // comes without a key, which is allowed this early in the list.
    ASSERT_EQ(get("/wiegescheine?von=1.12.2026&bis=2026-12-05&suche=Kies&station=Tor+1&seite=3", cookie).status, 200);
    EXPECT_EQ(quelle.letzte_suche.von, 20261201);
    EXPECT_EQ(quelle.letzte_suche.bis, 20261205);
    EXPECT_EQ(quelle.letzte_suche.text, "Kies");
    EXPECT_EQ(quelle.letzte_suche.station, "Tor 1");
    EXPECT_EQ(quelle.letzte_suche.seite, 3);
}

TEST_F(Server, TheTicketPageShowsItsPicturesBehindTheLogin)
{
    quelle.scheine.push_back(schein(1, "AB-C 1", "Bau", "Sand", "14.12.2026 07:00", "   1000 kg"));
    quelle.scheine.push_back(schein(2, "AB-C 2", "Bau", "Sand", "14.12.2026 07:10", "   2000 kg"));
    // The ticket names two pictures but bytes exist only for 7, so 9 appears on the page and gives
    // 404 when asked for.
    quelle.scheine[0].bilder = {7, 9};
    quelle.bilder[7] = "\xFF\xD8jpeg7";
    // One picture exists and the other does not, and both lead to the login, so the answer does
    // not tell them apart.
    for (const char* pfad : {"/bild/7.jpg", "/bild/1.jpg"}) {
        const Antwort a = get(pfad);
        EXPECT_EQ(a.status, 303) << pfad;
        EXPECT_EQ(a.koerper.find("jpeg7"), std::string::npos);
    }
    const std::string cookie = anmelden();
    const std::string seite = get("/wiegeschein/1", cookie).koerper;
    EXPECT_NE(seite.find("<img class=\"bild\" id=\"bild_7\" src=\"/bild/7.jpg\""), std::string::npos);
    EXPECT_NE(seite.find("id=\"bild_9\""), std::string::npos);
    EXPECT_EQ(get("/wiegeschein/2", cookie).koerper.find("class=\"bild\""), std::string::npos) << "none: no heading";
    const Antwort bild = get("/bild/7.jpg", cookie);
    EXPECT_EQ(bild.status, 200);
    EXPECT_EQ(bild.typ, "image/jpeg");
    EXPECT_EQ(bild.koerper, "\xFF\xD8jpeg7");
    // A known number without bytes, a wrong or absent ending, no number, a negative one and a path
    // climbing upward all end at the same message.
    for (const char* pfad : {"/bild/9.jpg", "/bild/7", "/bild/x.jpg", "/bild/-7.jpg", "/bild/../7.jpg"}) {
        const Antwort a = get(pfad, cookie);
        EXPECT_EQ(a.status, 404) << pfad;
        EXPECT_NE(a.koerper.find("Bild nicht gefunden"), std::string::npos) << pfad;
    }
}

TEST_F(Server, HostileTextsFromTheStoreShowAsText)
{
    const std::string cookie = anmelden();
    const std::string boese = "<script>alert(1)</script>";
    // The plate tries to open an element, the customer to close an attribute first, which needs
    // the quotation mark escaped as well.
    quelle.scheine.push_back(schein(1, boese, "\"><img src=x>", "Sand", "14.12.2026 07:00", "   1000 kg",
                                    "14.12.2026 08:00", "    400 kg"));
    quelle.scheine[0].kopf.netto = 600;
    // In the yard since 13:00 while the clock stands at 15:30, which gives the 2 h 30 min looked
    // for below.
    quelle.hof.push_back({"<b>Tor 2</b>", boese, "", "", "", "2026-12-14 13:00:00", 12000});
    for (const char* pfad : {"/", "/wiegescheine", "/wiegeschein/1", "/tagessummen", "/journal"}) {
        const Antwort a = get(pfad, cookie);
        ASSERT_EQ(a.status, 200) << pfad;
        // These searches cover the whole page, the server's own markup included. A page that used
        // b, i or img for its own purposes would fail here; the ticket has no pictures, so no img
        // is due.
        EXPECT_EQ(a.koerper.find("<script"), std::string::npos) << pfad;
        EXPECT_EQ(a.koerper.find("<img"), std::string::npos) << pfad;
        EXPECT_EQ(a.koerper.find("<b>"), std::string::npos) << pfad;
        EXPECT_EQ(a.koerper.find("<i>"), std::string::npos) << pfad;
    }
    const std::string uebersicht = get("/", cookie).koerper;
    EXPECT_NE(uebersicht.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(uebersicht.find("2 h 30 min"), std::string::npos) << "time since the first weighing";
    EXPECT_NE(get("/wiegeschein/1", cookie).koerper.find("&lt;script&gt;"), std::string::npos)
        << "the printed page shows the plate too";
}

// Several gates: where a visit came in and left, and a close made offline
// that found its visit closed elsewhere, escaped like every text.
TEST_F(Server, VisitsAcrossStationsAndCloseConflictsAreShown)
{
    const std::string cookie = anmelden();
    quelle.scheine.push_back(schein(1, "AB-C 1", "Spedition", "Kies", "14.12.2026 07:00", "   1000 kg",
                                    "14.12.2026 08:00", "    400 kg"));
    // station is where the visit was closed, eingang where it came in. The page names both because
    // they differ.
    quelle.scheine[0].kopf.station = "Tor Süd";
    quelle.scheine[0].kopf.eingang = "Tor <Nord>";
    EXPECT_EQ(get("/", cookie).koerper.find("Abschlusskonflikte"), std::string::npos) << "none: no section";
    quelle.konflikte.push_back({"Tor <Nord>", "2026.12.14 08-00 (2) AB-C 1.txt", "Tor <Nord>",
                                "2026.12.14 07-00 (1) AB-C 1.txt", "Tor Süd", "2026.12.14 08-00 (2) AB-C 1.txt",
                                "2026-12-14 09:10:00"});
    const std::string uebersicht = get("/", cookie).koerper;
    EXPECT_NE(uebersicht.find("Abschlusskonflikte (1)"), std::string::npos);
    EXPECT_NE(uebersicht.find("<td>Tor &lt;Nord&gt;</td><td>2026.12.14 08-00 (2) AB-C 1.txt</td>"), std::string::npos);
    EXPECT_NE(uebersicht.find("Tor &lt;Nord&gt; → Tor Süd"), std::string::npos) << "in and out of today's ticket";
    EXPECT_NE(get("/wiegeschein/1", cookie).koerper.find("Station Tor Süd · Eingang an Station Tor &lt;Nord&gt;"),
              std::string::npos);
}

TEST_F(Server, AVoidedTicketIsStruckThroughWithItsReasonAndLeavesTheTotals)
{
    const std::string cookie = anmelden();
    quelle.scheine.push_back(schein(1, "HH-A 1", "Bau", "Sand", "14.12.2026 07:00", "   1000 kg", "14.12.2026 08:00",
                                    "    400 kg"));
    // The void entry names its replacement only by file name, which becomes the text of the link;
    // ersatz_id supplies the number the link points to. In the other direction the new ticket
    // knows the old one by file name.
    quelle.scheine[0].kopf.storno = Stornoeintrag{"Tor 1", quelle.scheine[0].kopf.datei, "2026-12-14 09:00:00", "Meier",
                                                  "<b>falsch</b>", "neu.txt"};
    quelle.scheine[0].kopf.ersatz_id = 2;
    quelle.scheine.push_back(schein(2, "HH-A 1", "Kies AG", "Sand", "14.12.2026 07:00", "   1000 kg",
                                    "14.12.2026 08:00", "    400 kg"));
    quelle.scheine[1].kopf.ersatz_fuer = quelle.scheine[0].kopf.datei;

    const std::string liste = get("/wiegescheine", cookie).koerper;
    EXPECT_NE(liste.find("<tr class=\"storniert\"><td><del>Tor 1</del>"), std::string::npos) << liste;
    EXPECT_NE(liste.find("storniert: &lt;b&gt;falsch&lt;/b&gt;</span> <a class=\"ersatz\" href=\"/wiegeschein/2\">"),
              std::string::npos);
    EXPECT_NE(liste.find("id=\"export_stornierte\""), std::string::npos);

    const std::string alt = get("/wiegeschein/1", cookie).koerper;
    EXPECT_NE(alt.find("Storniert am 14.12.2026 09:00 von Meier: &lt;b&gt;falsch&lt;/b&gt;"), std::string::npos) << alt;
    EXPECT_NE(alt.find("href=\"/wiegeschein/2\">Ersatz: neu.txt</a>"), std::string::npos);
    EXPECT_NE(alt.find(">STORNIERT</text>"), std::string::npos) << "the page shows the stamp";
    EXPECT_NE(get("/wiegeschein/2", cookie).koerper.find("Ersatz für Wiegeschein 2026.12.14 08-00 (2) HH-A 1.txt"),
              std::string::npos);

    // Only the replacement counts; the void is counted on its own.
    const std::string summen = get("/tagessummen?von=2026-12-14&bis=2026-12-14", cookie).koerper;
    // 1000 less 400 gives the 600. The header's net weight was never set, so the sum comes from
    // the weighing lines in the ticket's text.
    EXPECT_NE(summen.find("<td>Kies AG</td><td>Sand</td><td class=\"zahl\">1</td><td class=\"zahl\">600</td>"),
              std::string::npos) << summen;
    EXPECT_EQ(summen.find("<td>Bau</td>"), std::string::npos);
    EXPECT_NE(summen.find("<strong id=\"stornos\">1</strong>"), std::string::npos);
    EXPECT_NE(summen.find("<td>14.12.2026</td><td class=\"zahl\">1</td>"), std::string::npos);
    // Voided tickets are left out unless stornierte=1 asks for them, so the plain file adds up to
    // the same totals as the page.
    const std::string csv = get("/export.csv?von=2026-12-14&bis=2026-12-14", cookie).koerper;
    EXPECT_EQ(csv.find(";Bau;"), std::string::npos);
    const std::string mit = get("/export.csv?von=2026-12-14&bis=2026-12-14&stornierte=1", cookie).koerper;
    EXPECT_NE(mit.find(";Bau;"), std::string::npos);
    EXPECT_NE(mit.find(";Storniert;Auftrag;Baustelle\r\n"), std::string::npos);
}

TEST_F(Server, StoreOutageGivesAGermanPageAndANote)
{
    const std::string cookie = anmelden();
    quelle.gestoert = true;
    // The export belongs here because its body is streamed: the outage has to show before the
    // first piece, as a status already sent cannot be changed.
    for (const char* pfad : {"/", "/wiegescheine", "/wiegeschein/1", "/export.csv", "/journal"}) {
        const Antwort a = get(pfad, cookie);
        EXPECT_EQ(a.status, 503) << pfad;
        EXPECT_NE(a.koerper.find("Datenbank antwortet gerade nicht"), std::string::npos);
        EXPECT_EQ(a.koerper.find("Verbindung abgelehnt"), std::string::npos) << "details stay in the log";
    }
    EXPECT_NE(protokoll.find("Verbindung abgelehnt"), std::string::npos);
    // An unreachable store is not reported as a wrong password, since nobody could check it.
    EXPECT_EQ(post("/anmelden", "name=anna&passwort=geheim123").status, 503);
}

TEST_F(Server, SecurityHeadersOnEveryAnswer)
{
    const std::string cookie = anmelden();
    // One answer of each kind: open page, redirect, page behind the login, unknown path, refused
    // input and stylesheet.
    for (const auto& a : {get("/anmelden"), get("/"), get("/", cookie), get("/gibtsnicht", cookie),
                          get("/wiegescheine?von=x", cookie), get("/stil.css")}) {
        EXPECT_NE(a.kopf("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
        // Without unsafe-inline browsers ignore inline scripts and style attributes, so the pages
        // have to take their looks from the stylesheet.
        EXPECT_EQ(a.kopf("Content-Security-Policy").find("unsafe-inline"), std::string::npos);
        EXPECT_EQ(a.kopf("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(a.kopf("X-Frame-Options"), "DENY");
    }
}

// The office's CSV files are the command line's for the same tickets.
TEST_F(Server, CsvDownloadsEqualTheCommandLineFiles)
{
    TempDir tmp;
    const auto ordner = tmp / "Wiegescheine";
    std::filesystem::create_directory(ordner);
    // The texts try the CSV quoting: quotation marks, a semicolon, an umlaut and a leading equals
    // sign. The first literal is split because the d after \xFC is itself a hex digit. Ticket 3
    // came in on the 13th but was closed on the 14th and counts for the 14th.
    const Schein faelle[] = {
        schein(1, "HH-A 1", "Bau \"S\xFC" "d\"; Werk 2", "Kies", "14.12.2026 06:00", "    980 kg", "14.12.2026 07:10",
               "  12980 kg"),
        schein(2, "HH-A 2", "Kunde", "Sand", "14.12.2026 09:00", "  11000 kg"),
        schein(3, "HH-A 3", "=1+1", "Sand", "13.12.2026 23:00", "  11000 kg", "14.12.2026 00:05", "   3000 kg"),
        schein(4, "HH-A 4", "Kunde", "Kies", "01.12.2026 10:00", "  11000 kg"), // outside the period
        schein(5, "HH-A 5", "Kunde", "Sand", "15.12.2026 08:00", "  21000 kg", "15.12.2026 09:00", "   1000 kg"),
        // A visit of the period weighed out after it: its first ticket gives no row.
        schein(7, "HH-A 7", "Kunde", "Kies", "15.12.2026 22:00", "  15000 kg"),
        schein(8, "HH-A 7", "Kunde", "Kies", "15.12.2026 22:00", "  15000 kg", "16.12.2026 01:00", "   5000 kg"),
        // The same plate again later, still inside: its first ticket gives a row.
        schein(9, "HH-A 5", "Kunde", "Sand", "15.12.2026 10:00", "  21000 kg"),
    };
    for (const auto& s : faelle) {
        quelle.scheine.push_back(s);
        // The folder holds CP1252 while the store holds UTF-8, so name and text are converted back
        // before writing.
        zeilen_schreiben(ordner / utf8_nach_cp1252(s.kopf.datei), zeilen_trennen(utf8_nach_cp1252(s.inhalt)));
    }
    // A broken ticket is skipped by both.
    Schein kaputt = schein(6, "HH-X 9", "K", "M", "14.12.2026 10:00", "    100 kg");
    kaputt.inhalt = "HH-X 9\r\nnur zwei Zeilen\r\n";
    quelle.scheine.push_back(kaputt);
    zeilen_schreiben(ordner / kaputt.kopf.datei, {"HH-X 9", "nur zwei Zeilen"});

    const std::string ordner_export = mit_leeren_auftragsspalten(Export_Text(ordner, 20261214, 20261215, Exportart::Export));
    // These two make sure the comparison below is about something: the open visit of ticket 9 has
    // its row, and ticket 7 has none because ticket 8 closes it on the 16th, outside the period.
    ASSERT_NE(ordner_export.find("nur Erstwägung;15.12.2026;10:00"), std::string::npos);
    ASSERT_EQ(ordner_export.find("15.12.2026;22:00"), std::string::npos);
    const std::string cookie = anmelden();
    const Antwort export_csv = get("/export.csv?von=14.12.2026&bis=15.12.2026", cookie);
    ASSERT_EQ(export_csv.status, 200);
    EXPECT_EQ(export_csv.typ, "text/csv; charset=utf-8");
    EXPECT_EQ(export_csv.koerper, ordner_export);
    EXPECT_NE(export_csv.kopf("Content-Disposition").find("attachment"), std::string::npos);
    const Antwort summen = get("/tagessummen.csv?von=14.12.2026&bis=15.12.2026", cookie);
    EXPECT_EQ(summen.koerper, Export_Text(ordner, 20261214, 20261215, Exportart::Tagessummen));

    // A visit belongs to its gate: the same lines weighed out at another
    // station close nothing here.
    Schein anderswo = schein(10, "HH-A 2", "Kunde", "Sand", "14.12.2026 09:00", "  11000 kg", "14.12.2026 11:00",
                             "   1000 kg");
    // First and second ticket are matched within a station. The visit at Tor 1 therefore stays
    // open, and the one closed at Tor 2 gets a row of its own.
    anderswo.kopf.station = "Tor 2";
    quelle.scheine.push_back(anderswo);
    const std::string mit_tor2 = get("/export.csv?von=14.12.2026&bis=15.12.2026", cookie).koerper;
    EXPECT_NE(mit_tor2.find("nur Erstwägung;14.12.2026;09:00"), std::string::npos);
    EXPECT_NE(mit_tor2.find("Zweitwägung;14.12.2026;09:00;14.12.2026;11:00"), std::string::npos);
    // Removed again so that its 10000 kg do not enter the sums checked next.
    quelle.scheine.pop_back();

    // The page shows the same sums and a bar per material.
    const std::string seite = get("/tagessummen?von=14.12.2026&bis=15.12.2026", cookie).koerper;
    EXPECT_NE(seite.find("<svg class=\"diagramm\""), std::string::npos);
    // Kies is 12980 less 980. Sand is 8000 from ticket 3 and 20000 from ticket 5. Visits with only
    // a first weighing add nothing, and ticket 8 was closed after the period.
    EXPECT_NE(seite.find("Kies: 12.000 kg"), std::string::npos);
    EXPECT_NE(seite.find("Sand: 28.000 kg"), std::string::npos);
    EXPECT_NE(seite.find("übersprungen"), std::string::npos) << "the broken ticket is named";
}

TEST(Tagessummenseite, ChartAndTableAreBoundedWithTheRestAsUebrige)
{
    std::vector<Tagessumme> summen;
    // 1200 rows over 50 materials, 24 rows for each. Net weights rise with the row number, so a
    // sum over the wrong rows would give another figure.
    for (int i = 0; i < 1200; ++i)
        summen.push_back({20261214, "14.12.2026", "Kunde", "Material " + std::to_string(i % 50), 1, 100 + i});
    std::vector<std::string> warnungen;
    for (int i = 0; i < 25; ++i)
        warnungen.push_back("Wiegeschein " + std::to_string(i) + " übersprungen.");
    const std::string seite = Tagessummenseite(20261214, 20261214, summen, warnungen, "anna");
    // The first 20 of 25 warnings are named, numbers 0 to 19, and the other 5 only counted.
    EXPECT_NE(seite.find("Wiegeschein 19 übersprungen"), std::string::npos);
    EXPECT_EQ(seite.find("Wiegeschein 20 übersprungen"), std::string::npos);
    EXPECT_NE(seite.find("und 5 weitere übersprungene"), std::string::npos);
    std::size_t balken = 0;
    // Each search starts one character after the last hit, so the same bar is not counted twice.
    for (auto p = seite.find("<rect"); p != std::string::npos; p = seite.find("<rect", p + 1))
        ++balken;
    EXPECT_EQ(balken, kDiagrammBalken);
    // With 31 of the 50 materials lumped together, 19 are left to be shown by name.
    EXPECT_NE(seite.find("übrige (31 Materialien)"), std::string::npos);
    std::size_t zeilen = 0;
    for (auto p = seite.find("<td>14.12.2026</td>"); p != std::string::npos; p = seite.find("<td>14.12.2026</td>", p + 1))
        ++zeilen;
    EXPECT_EQ(zeilen, kTagessummenZeilen);
    // 200 of 1200 rows are lumped, so the table shows the first 1000 in the order given.
    EXPECT_NE(seite.find("übrige (200 Zeilen"), std::string::npos);
    // The rows from 1000 to 1199 weigh 1100 to 1299 kg, 239900 kg together, which the page writes
    // as 239.900.
    long long rest = 0;
    for (std::size_t i = kTagessummenZeilen; i < summen.size(); ++i)
        rest += summen[i].netto;
    EXPECT_NE(seite.find(tausender(rest) + "</td></tr>"), std::string::npos) << "the rest is summed";
    EXPECT_NE(seite.find("id=\"anzahl\">1.200<"), std::string::npos) << "the total counts every row";
}

TEST(Scheinlistenseite, ABoundedCountSaysSo)
{
    Suchergebnis e;
    e.anzahl = kZaehlgrenze;
    // The count stopped at the limit, so anzahl is a lower bound. The page has to say "mehr als"
    // and leave out the net sum, which would cover only the part that was counted.
    e.begrenzt = true;
    e.scheine.resize(kSeitengroesse);
    e.weitere = true; // the store read one row beyond the page
    const std::string seite = Scheinlistenseite({20260101, 20261231, "kies", {}, 1}, e, {}, "anna");
    EXPECT_NE(seite.find("mehr als 10.000"), std::string::npos);
    EXPECT_EQ(seite.find("id=\"netto\""), std::string::npos) << "no sum of a part";
    EXPECT_NE(seite.find("rel=\"next\""), std::string::npos);
}

TEST(Diagramm, BarsScaleToTheLargestAndNegativeCountsAsZero)
{
    const std::string svg = Balkendiagramm({{"Kies", 400}, {"Sand", 100}, {"<Erde>", -5}});
    // The largest value, 400, takes the full 420. 100 is a quarter of it and gets 105, and the
    // negative value becomes 0 because SVG allows no negative width.
    EXPECT_NE(svg.find("width=\"420\" height=\"20\" fill"), std::string::npos) << "largest fills the width";
    EXPECT_NE(svg.find("width=\"105\" height=\"20\" fill"), std::string::npos);
    EXPECT_NE(svg.find("width=\"0\" height=\"20\" fill"), std::string::npos);
    EXPECT_NE(svg.find("&lt;Erde&gt;"), std::string::npos);
    EXPECT_EQ(svg.find("<Erde>"), std::string::npos);
    // With no bars there is no largest value to scale by; a complete, empty drawing is still
    // expected.
    EXPECT_NE(Balkendiagramm({}).find("</svg>"), std::string::npos);
}

} // namespace

namespace {

// A station's journal as the gate chains it, with the texts as the store keeps them.
std::vector<Ereignis> kette_der_station()
{
    std::vector<Ereignis> r;
    // The first entry has no predecessor, so the chain starts from an agreed constant that the
    // check must use as well.
    std::string vorheriger = kErsterVorgaenger;
    const char* arten[] = {"Anmeldung", "Leitung zur\xFC" "ck", "Erstwiegung"};
    for (long long nr = 1; nr <= 3; ++nr) {
        Journalzeile z{nr, "2026-12-14 07:0" + std::to_string(nr) + ":00", "Tor 1", "M\xFCller", arten[nr - 1], "x", ""};
        // Each value covers the one before it and the entry without its own value. Changing an
        // entry therefore breaks its own value, and removing one breaks the link to the next.
        z.pruefwert = Pruefwert_bilden(vorheriger, Journalzeile_ohne_pruefwert(z));
        vorheriger = z.pruefwert;
        // The values were formed over the CP1252 texts but the entries are returned in UTF-8, so a
        // check has to convert back before it computes. The text x is plain ASCII and the same in
        // both.
        r.push_back({cp1252_nach_utf8(z.station), nr, z.zeit, cp1252_nach_utf8(z.bediener), cp1252_nach_utf8(z.art),
                     z.text, z.pruefwert});
    }
    return r;
}

TEST(Journalkette, IntactChainPassesAndEveryBreakIsNamed)
{
    const auto gut = Journalkette_pruefen("Tor 1", kette_der_station());
    EXPECT_TRUE(gut.in_ordnung) << gut.befund;
    EXPECT_EQ(gut.geprueft, 3);

    auto geaendert = kette_der_station();
    // Only the text is changed and the stored value kept, which is what an entry edited afterwards
    // looks like.
    geaendert[1].text = "y";
    auto ohne_zweite = kette_der_station();
    // The value of number 3 no longer fits its new neighbour either, but the finding has to name
    // the gap in the numbers, which is the actual cause.
    ohne_zweite.erase(ohne_zweite.begin() + 1);
    auto ohne_erste = kette_der_station();
    // The numbers have to start at 1, otherwise cutting off the beginning would go unnoticed.
    ohne_erste.erase(ohne_erste.begin());
    auto doppelt = kette_der_station();
    // The inserted element comes from the same vector; insert allows that even if it has to move
    // its elements.
    doppelt.insert(doppelt.begin() + 1, doppelt[0]);
    const std::pair<std::vector<Ereignis>, const char*> faelle[] = {
        {geaendert, "Prüfwert von Nr. 2 passt nicht"},
        {ohne_zweite, "Eintrag Nr. 2 fehlt"},
        {ohne_erste, "Eintrag Nr. 1 fehlt"},
        {doppelt, "Nr. 1 steht doppelt"},
    };
    for (const auto& [ereignisse, befund] : faelle) {
        const auto k = Journalkette_pruefen("Tor 1", ereignisse);
        EXPECT_FALSE(k.in_ordnung) << befund;
        EXPECT_NE(k.befund.find(befund), std::string::npos) << k.befund;
    }
}

TEST(Journalkette, GoingOnFromAPartEqualsTheWholeCheck)
{
    const auto alle = kette_der_station();
    const Kettenstand ganz = Journalkette_pruefen("Tor 1", alle);
    Kettenstand teil = Journalkette_pruefen("Tor 1", {alle.begin(), alle.begin() + 1});
    // The state after the first entry carries what the next one needs: how far the check came and
    // the last value. Only new entries have to be read, not the whole journal.
    teil = Journalkette_fortsetzen(teil, {alle.begin() + 1, alle.end()});
    EXPECT_TRUE(teil.in_ordnung) << teil.befund;
    EXPECT_EQ(teil.geprueft, ganz.geprueft);
    EXPECT_EQ(teil.pruefwert, alle.back().pruefwert);
    auto falsch = alle;
    falsch[2].text = "geändert";
    // The first two entries pass and the third is broken, so the finding has to come from the
    // continued part and still name the right number.
    const Kettenstand gebrochen = Journalkette_fortsetzen(Journalkette_pruefen("Tor 1", {alle.begin(), alle.begin() + 2}),
                                                          {falsch.begin() + 2, falsch.end()});
    EXPECT_FALSE(gebrochen.in_ordnung);
    EXPECT_NE(gebrochen.befund.find("Nr. 3"), std::string::npos);
}

} // namespace

namespace {

// One-pass visits and visits below the minimum load, as the office shows them.
TEST_F(Server, OnePassAndBelowMinimumLoadShownApartAndLikeTheCommandLine)
{
    TempDir tmp;
    const auto ordner = tmp / "Wiegescheine";
    std::filesystem::create_directory(ordner);
    Schein einmal = schein(1, "HH-E 1", "Kunde", "Sand", "14.12.2026 06:00", "  14980 kg", "14.12.2026 07:10",
                           "  38460 kg");
    // schein() cannot make this kind of visit, so only the text is replaced and the header kept.
    // The first weighing line becomes a stored tare taken on 1 December, the second the only
    // weighing of the day.
    einmal.inhalt = inhalt({"HH-E 1", "Spedition Nord", "Kunde", "Sand", "",
                            Tarazeile(Waegezeile("01.12.2026 07:10", "  14980 kg00012", 'A')),
                            Waegezeile("14.12.2026 07:10", "  38460 kg00042", 'A')});
    // The net weights are 38460 less 14980, or 23480 kg, then 300 kg and 10000 kg. Only the middle
    // one lies below the 400 kg set below.
    const Schein faelle[] = {
        einmal,
        schein(2, "HH-A 2", "Kunde", "Sand", "14.12.2026 08:00", "   8300 kg", "14.12.2026 09:00", "   8000 kg"),
        schein(3, "HH-A 3", "Kunde", "Kies", "15.12.2026 08:00", "  18000 kg", "15.12.2026 09:00", "   8000 kg"),
    };
    for (const auto& s : faelle) {
        quelle.scheine.push_back(s);
        zeilen_schreiben(ordner / utf8_nach_cp1252(s.kopf.datei), zeilen_trennen(utf8_nach_cp1252(s.inhalt)));
    }
    einstellungen.mindestlast = {400, 400};
    buero = std::make_unique<Buero>(quelle, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); },
                                    einstellungen);
    const std::string cookie = anmelden();

    const std::string csv = get("/export.csv?von=14.12.2026&bis=15.12.2026", cookie).koerper;
    // The same minimum loads go to both sides, since the row's kind depends on them.
    EXPECT_EQ(csv, mit_leeren_auftragsspalten(
                       Export_Text(ordner, 20261214, 20261215, Exportart::Export, nullptr, einstellungen.mindestlast)));
    // The tare keeps its own date, which lies before the period; the visit is in the file because
    // its weighing on the 14th counts. PT marks the stored tare, and each weighing keeps its
    // memory number, 00012 and 00042.
    EXPECT_NE(csv.find("Einmalwägung;01.12.2026;07:10;14.12.2026;07:10;PT A00012;A00042"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Zweitwägung (unter Mindestlast);14.12.2026;08:00"), std::string::npos) << csv;
    EXPECT_EQ(get("/tagessummen.csv?von=14.12.2026&bis=15.12.2026", cookie).koerper,
              Export_Text(ordner, 20261214, 20261215, Exportart::Tagessummen, nullptr, einstellungen.mindestlast));

    const std::string seite = get("/tagessummen?von=14.12.2026&bis=15.12.2026", cookie).koerper;
    // 23480 and 10000 make 33480. The 300 kg below the minimum load are shown in a sum of their
    // own and not added in.
    EXPECT_NE(seite.find("<strong id=\"netto\">33.480 kg</strong>"), std::string::npos) << "300 kg left out";
    EXPECT_NE(seite.find("<strong id=\"netto-unter\">300 kg</strong>"), std::string::npos);

    const std::string ticket = get("/wiegeschein/1", cookie).koerper;
    EXPECT_NE(ticket.find("id=\"einmal\""), std::string::npos);
    EXPECT_NE(ticket.find("(A00012) PT"), std::string::npos);
    // The stored tare alone must not bring the warning: 23480 kg is far above the minimum load.
    EXPECT_EQ(ticket.find("unter Mindestlast"), std::string::npos);
    EXPECT_NE(get("/wiegeschein/2", cookie).koerper.find("unter Mindestlast"), std::string::npos);
}

} // namespace
