// The office's orders: the form's checks, German decimals, the users'
// rights, and the pages and forms through the server's rules.
#include "office/auftrag_formular.h"
#include "office/auftrag_seiten.h"
#include "office/buero.h"
#include "operators/password_hash.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A text is read into a whole number scaled by the decimal places allowed, so no floating point
// rounding comes in: 12,5 with three places is 12500. A dot is accepted only between groups of
// three digits, so 1.234 is 1234000 while 12.5 and 1.23 are refused. Surplus decimals are refused
// too, not rounded. The thirteen digit number is refused although its scaled value would still fit
// a long long.
TEST(Auftragsformular, GermanDecimalsReadAndWritten)
{
    const struct {
        const char* text;
        int stellen;
        // No value means refused, which keeps a refusal apart from a 0 that was really typed.
        std::optional<long long> wert;
    } faelle[] = {
        {"400", 3, 400000},     {"12,5", 3, 12500},     {"12,345", 3, 12345},  {" 7 ", 3, 7000},
        {"1.234", 3, 1234000},  {"1.234,5", 3, 1234500}, {"12,50", 2, 1250},   {"0", 2, 0},
        {"12,345", 2, std::nullopt}, {"1,2345", 3, std::nullopt}, {"-5", 3, std::nullopt}, {"12.5", 3, std::nullopt},
        {"1.23", 3, std::nullopt},   {"12,", 3, std::nullopt},    {",5", 3, std::nullopt}, {"", 3, std::nullopt},
        {"4OO", 3, std::nullopt},    {"1e3", 3, std::nullopt},    {"1234567890123", 3, std::nullopt},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Dezimal_lesen(f.text, f.stellen), f.wert) << f.text;
    // Quantities drop the zeros at the end of the decimals, and the comma with them if nothing is
    // left; prices keep both cent digits, so 1250 cents is 12,50.
    EXPECT_EQ(Menge_text(400000), "400 t");
    EXPECT_EQ(Menge_text(12340), "12,34 t");
    EXPECT_EQ(Menge_text(1234500), "1.234,5 t");
    // Writing handles a negative number although reading refuses one.
    EXPECT_EQ(Menge_text(-2340), "-2,34 t");
    EXPECT_EQ(Preis_text(1250), "12,50 €");
    EXPECT_EQ(Preis_text(5), "0,05 €");
    EXPECT_EQ(Dezimal_text(1234500, 3, false), "1234,5") << "a form's value has no dots";
}

// One row per way a form can be wrong, each with the German message it gets.
TEST(Auftragsformular, EachWrongFieldGetsItsMessage)
{
    // A form that holds, from which every row below departs in one field. The two dates are
    // written differently on purpose: the German and the ISO form must both be read.
    const std::map<std::string, std::string> gut{{"nummer", "A-1"},  {"kunde", "Bau"},     {"material", "Kies"},
                                                 {"menge", "400"},    {"preis", "12,50"},   {"mwst", "19"},
                                                 {"gueltig_von", "01.12.2026"}, {"gueltig_bis", "2026-12-31"},
                                                 {"richtung", "Ausgang"}};
    // The table stores only the pointer from c_str(), so this string has to live at least as long
    // as the table.
    static const std::string kLang(101, 'x');
    const struct {
        const char* feld;
        const char* wert;
        const char* meldung; // empty: the form holds
    } faelle[] = {
        {"nummer", "", "Bitte eine Auftragsnummer angeben."},
        {"nummer", "   ", "Bitte eine Auftragsnummer angeben."},
        {"nummer", "A\x01" "1", "keine Steuerzeichen"},
        {"nummer", "12345678901234567890123456789012345678901", "zu lang"},
        {"kunde", "", "Bitte den Kunden angeben."},
        {"material", " ", "Bitte das Material angeben."},
        {"menge", "vierhundert", "keine Tonnenzahl"},
        {"menge", "0", "größer 0"},
        {"menge", "12,3456", "höchstens drei"},
        {"menge", "", ""},
        {"preis", "12,505", "kein Eurobetrag"},
        {"preis", "", ""},
        {"mwst", "16", "0, 7 oder 19"},
        {"mwst", "7 %", ""},
        {"mwst", "", ""},
        {"gueltig_von", "31.02.2026", "kein gültiges Datum"},
        {"gueltig_bis", "30.11.2026", "liegt vor „gültig von“"},
        {"gueltig_bis", "", ""},
        {"richtung", "Seitwärts", "„Ausgang“"},
        {"richtung", "Eingang", ""},
        {"halter", kLang.c_str(), "zu lang"},
    };
    for (const auto& f : faelle) {
        // A fresh copy for each row keeps the change of one row out of the next. Since all other
        // fields are right, exactly one message may come back.
        auto felder = gut;
        // halter is not in the good form, so the assignment adds it there, while the other fields
        // are overwritten.
        felder[f.feld] = f.wert;
        const Formularpruefung p = Auftragsformular_pruefen(felder);
        if (std::string(f.meldung).empty()) {
            EXPECT_TRUE(p.fehler.empty()) << f.feld << "=" << f.wert << ": " << (p.fehler.empty() ? "" : p.fehler[0]);
        } else {
            // The message is indexed below, so the test has to stop here if the list is empty.
            ASSERT_EQ(p.fehler.size(), 1u) << f.feld << "=" << f.wert;
            EXPECT_NE(p.fehler[0].find(f.meldung), std::string::npos) << p.fehler[0];
        }
    }
    const Formularpruefung p = Auftragsformular_pruefen(gut);
    // Tonnes become kilograms, euros become cents, and both date forms end as a number of year,
    // month and day, which compares in calendar order.
    EXPECT_EQ(p.daten.menge_kg, 400000);
    EXPECT_EQ(p.daten.preis_cent, 1250);
    EXPECT_EQ(p.daten.mwst_prozent, 19);
    EXPECT_EQ(p.daten.gueltig_von, 20261201);
    EXPECT_EQ(p.daten.gueltig_bis, 20261231);
    // A change takes its number from the address, never from the form.
    auto anders = gut;
    anders["nummer"] = "B-2";
    EXPECT_EQ(Auftragsformular_pruefen(anders, std::string("A-1")).daten.nummer, "A-1");
    auto zeilenende = gut;
    // CR and LF each become one blank, hence the two blanks before GmbH. The control byte in a
    // number, in the table above, is refused instead.
    zeilenende["kunde"] = "Bau\r\nGmbH";
    EXPECT_EQ(Auftragsformular_pruefen(zeilenende).daten.kunde, "Bau  GmbH") << "no line of a gate's file is split";
}

// Rights come as a list parted by commas. Blanks around a name, lower case and the ae spelling all
// lead to the one known name, and a repeated right is kept once. One unknown name empties the
// whole result, even if a known right stands beside it.
TEST(Rechte, KnownRightsReadUnknownRefused)
{
    // Shared by all calls, so the check for an empty text has to come before the call that fails.
    std::string fehler;
    EXPECT_EQ(Rechte_lesen("Aufträge", fehler), std::vector<std::string>{"Aufträge"});
    EXPECT_EQ(Rechte_lesen(" auftraege , Aufträge", fehler), std::vector<std::string>{"Aufträge"});
    EXPECT_TRUE(Rechte_lesen("", fehler).empty());
    EXPECT_TRUE(fehler.empty());
    EXPECT_TRUE(Rechte_lesen("Aufträge,Rechnungen", fehler).empty());
    EXPECT_EQ(fehler, "unbekanntes Recht „Rechnungen“ (bekannt: „Aufträge“)");
}

// ---------------------------------------------------------------- through the server's rules

class Auftragsfake : public Auftragsquelle {
public:
    std::map<std::string, std::vector<std::string>> rechte_je_benutzer;
    // Kept by order number. The tests read and change the store directly, past the server, to
    // prepare a state or to see what a form really did.
    std::map<std::string, Auftragszeile> auftraege_;
    std::map<std::string, std::vector<Auftragsschein>> scheine_;
    std::vector<Auftragskonflikt> konflikte_;

    // A user without an entry gets an empty list, which means no rights.
    std::vector<std::string> rechte(const std::string& b) override { return rechte_je_benutzer[b]; }
    // Finds the search text anywhere in the customer or the number, with case counting; an empty
    // text lets every order through. Other search fields are not looked at. The map hands the
    // orders out sorted by number.
    Auftragsliste auftraege(const Auftragssuche& s) override
    {
        Auftragsliste r;
        for (const auto& [nr, a] : auftraege_)
            if (s.text.empty() || a.kunde.find(s.text) != std::string::npos || nr.find(s.text) != std::string::npos)
                r.zeilen.push_back(a);
        return r;
    }
    std::optional<Auftragszeile> auftrag(const std::string& nr) override
    {
        const auto it = auftraege_.find(nr);
        return it == auftraege_.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<Auftragsschein> scheine(const std::string& nr) override { return scheine_[nr]; }
    std::vector<Auftragsaenderung> aenderungen(const std::string&) override { return {}; }
    std::vector<Auftragskonflikt> konflikte() override { return konflikte_; }
    // A number that is taken throws before anything is stored, so the first order stays as it was.
    // The server turns this exception into a 409 page that carries its text.
    void anlegen(const Auftragsdaten& d, const std::string& b, const std::string& zeit) override
    {
        if (auftraege_.count(d.nummer))
            throw Auftragsfehler("Die Auftragsnummer „" + d.nummer + "“ ist schon vergeben.");
        Auftragszeile z;
        // The cast to a reference assigns only the part shared with the form's data. Without the
        // reference the assignment would go to a temporary copy and be lost.
        static_cast<Auftragsdaten&>(z) = d;
        z.angelegt = zeit;
        z.angelegt_von = b;
        auftraege_[d.nummer] = z;
    }
    // Only an open order may change. The number has to exist already, since at() throws for an
    // unknown one instead of adding it.
    void aendern(const Auftragsdaten& d, const std::string& b, const std::string&) override
    {
        Auftragszeile& z = auftraege_.at(d.nummer);
        if (z.status != "offen")
            throw Auftragsfehler("Auftrag „" + d.nummer + "“ ist geschlossen und kann nicht mehr geändert werden.");
        // Replaces the form's data only; what Auftragszeile adds to them, such as who made the
        // order, survives the change.
        static_cast<Auftragsdaten&>(z) = d;
        z.geaendert_von = b;
    }
    void schliessen(const std::string& nr, const std::string&, const std::string&) override
    {
        auftraege_.at(nr).status = "geschlossen";
    }
};

// Supplies the users for the login. The other queries answer with nothing, so the pages built on
// them have no weighing data of their own.
class Benutzerquelle : public Datenquelle {
public:
    std::map<std::string, std::string> benutzer;
    std::optional<std::string> benutzer_hash(const std::string& name) override
    {
        const auto it = benutzer.find(name);
        return it == benutzer.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<std::string> stationen() override { return {}; }
    std::vector<Hofeintrag> hofliste() override { return {}; }
    Suchergebnis suchen(const Suche&) override { return {}; }
    std::optional<Schein> schein(long long) override { return std::nullopt; }
    void scheine_fuer_ausfuhr(Tag, Tag, const std::function<void(const Gespeicherter_Schein&)>&) override {}
    Journalauszug journal(Tag, Tag, const std::string&, long long) override { return {}; }
};

// Time stands still here: the monotonic clock returns the same point at each call, and the local
// time is the text the tests expect as the time of making an order.
class Uhr14 : public Uhr {
public:
    Zeitpunkt monoton() const override { return {}; }
    std::string lokal() const override { return "2026-12-14 15:30:00"; }
};

// Each test gets a new fixture, so it starts with no orders and no sessions. The path under test
// runs from the request through Buero into the two sources, and the results are read from the
// answer and from the order store.
class Auftragsseiten : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the password is hashed once and the result serves all tests and both users.
        static const std::string hash = Passwort_hashen("geheim123");
        quelle.benutzer["anna"] = hash;
        quelle.benutzer["bert"] = hash;
        // Only anna gets the right. bert can log in with the same password but has none, which
        // lets the tests compare the two.
        auftraege.rechte_je_benutzer["anna"] = {kRechtAuftraege};
        buero = std::make_unique<Buero>(quelle, uhr, [](const Schein&, const Mindestlasten&) { return std::string(); });
        buero->auftraege_anbinden(auftraege);
    }
    Antwort senden(const std::string& methode, const std::string& pfad, const std::string& abfrage,
                   const std::string& koerper, const std::string& cookie)
    {
        Anfrage a;
        a.methode = methode;
        a.pfad = pfad;
        a.abfrage = abfrage;
        a.koerper = koerper;
        a.cookie = cookie;
        a.host = "127.0.0.1:8080";
        // A form sent by the office's own page names an origin that matches the host. Without
        // these two fields the server's check would refuse the POST before the form is looked at.
        if (methode == "POST") {
            a.origin = "http://127.0.0.1:8080";
            a.fetch_site = "same-origin";
        }
        return buero->bearbeiten(a);
    }
    // Logs in through the real form and returns the cookie for later requests. Only the part
    // before the first semicolon is kept, because a browser sends back name and value but not the
    // attributes.
    std::string anmelden(const std::string& name)
    {
        const Antwort a = senden("POST", "/anmelden", "", "name=" + name + "&passwort=geheim123", "");
        // EXPECT rather than ASSERT, since the fatal form returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_EQ(a.status, 303);
        const std::string c = a.kopf("Set-Cookie");
        return c.substr(0, c.find(';'));
    }
    // Builds the body of a good form. The number is inserted as it is, so a caller has to encode
    // special characters first: A%2F7+%26+x arrives as A/7 & x.
    static std::string neu(const std::string& nummer)
    {
        return "nummer=" + nummer + "&richtung=Ausgang&kunde=M%C3%BCller+Bau&material=Kies&baustelle=Hauptstra%C3%9Fe"
               "&menge=400&preis=12%2C50&mwst=19&gueltig_von=&gueltig_bis=";
    }

    // Members are destroyed in reverse order, so buero, declared last, goes before the clock and
    // the sources it was given.
    Uhr14 uhr;
    Benutzerquelle quelle;
    Auftragsfake auftraege;
    std::unique_ptr<Buero> buero;
};

// Follows one order through its whole life, with a number that needs escaping in the form, the
// path and the HTML.
TEST_F(Auftragsseiten, AUserWithTheRightMakesChangesAndClosesAnOrder)
{
    const std::string anna = anmelden("anna");
    const Antwort liste = senden("GET", "/auftraege", "", "", anna);
    ASSERT_EQ(liste.status, 200);
    EXPECT_NE(liste.koerper.find("Neuer Auftrag"), std::string::npos);

    const Antwort angelegt = senden("POST", "/auftraege", "", neu("A%2F7+%26+x"), anna);
    ASSERT_EQ(angelegt.status, 303) << angelegt.koerper;
    // In a path a blank has to be %20, because a plus sign there is a plain plus, unlike in a form
    // body.
    EXPECT_EQ(angelegt.kopf("Location"), "/auftraege/A%2F7%20%26%20x");
    // Asked through auftrag(), which adds nothing. The square brackets used below would create a
    // missing order and hide the failure.
    ASSERT_TRUE(auftraege.auftrag("A/7 & x"));
    EXPECT_EQ(auftraege.auftraege_["A/7 & x"].menge_kg, 400000);
    EXPECT_EQ(auftraege.auftraege_["A/7 & x"].angelegt_von, "anna");
    EXPECT_EQ(auftraege.auftraege_["A/7 & x"].angelegt, "2026-12-14 15:30:00");

    // The server decodes the path: the page of a number with "/" and "&".
    const Antwort seite = senden("GET", "/auftraege/A/7 & x", "", "", anna);
    ASSERT_EQ(seite.status, 200);
    EXPECT_NE(seite.koerper.find("Auftrag A/7 &amp; x"), std::string::npos);
    EXPECT_NE(seite.koerper.find("action=\"/auftraege/A%2F7%20%26%20x\""), std::string::npos);
    EXPECT_NE(seite.koerper.find("400 t"), std::string::npos);
    EXPECT_EQ(senden("GET", "/auftraege", "nr=A%2F7%20%26%20x", "", anna).status, 200);

    const Antwort geaendert = senden("POST", "/auftraege/A/7 & x", "",
                                     "aktion=aendern&nummer=ANDERS&kunde=Bau&material=Sand&menge=300", anna);
    ASSERT_EQ(geaendert.status, 303) << geaendert.koerper;
    EXPECT_EQ(auftraege.auftraege_["A/7 & x"].material, "Sand");
    EXPECT_FALSE(auftraege.auftrag("ANDERS")) << "the number never changes";

    ASSERT_EQ(senden("POST", "/auftraege/A/7 & x", "", "aktion=schliessen", anna).status, 303);
    EXPECT_EQ(auftraege.auftraege_["A/7 & x"].status, "geschlossen");
    // The form itself is fine but the order's state forbids it, hence 409 and not 400.
    const Antwort zu = senden("POST", "/auftraege/A/7 & x", "", "aktion=aendern&kunde=Bau&material=Kies", anna);
    EXPECT_EQ(zu.status, 409);
    EXPECT_NE(zu.koerper.find("ist geschlossen"), std::string::npos);
}

TEST_F(Auftragsseiten, AFormWithErrorsComesBackWithItsValuesAndReasons)
{
    const std::string anna = anmelden("anna");
    // Three fields are wrong at once, and the page has to name all three instead of stopping at
    // the first.
    const Antwort r = senden("POST", "/auftraege", "", "nummer=A-1&kunde=&material=Kies&menge=12%2C3456&mwst=16", anna);
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.koerper.find("Bitte den Kunden angeben."), std::string::npos);
    EXPECT_NE(r.koerper.find("höchstens drei"), std::string::npos);
    EXPECT_NE(r.koerper.find("0, 7 oder 19"), std::string::npos);
    EXPECT_NE(r.koerper.find("value=\"12,3456\""), std::string::npos) << "what was typed stays";
    EXPECT_TRUE(auftraege.auftraege_.empty());
    // The same form is sent twice: the first makes the order, the second meets the taken number.
    ASSERT_EQ(senden("POST", "/auftraege", "", neu("A-1"), anna).status, 303);
    const Antwort doppelt = senden("POST", "/auftraege", "", neu("A-1"), anna);
    EXPECT_EQ(doppelt.status, 409);
    EXPECT_NE(doppelt.koerper.find("ist schon vergeben"), std::string::npos);
}

TEST_F(Auftragsseiten, WithoutTheRightPagesAreReadOnlyAndFormsRefused)
{
    ASSERT_EQ(senden("POST", "/auftraege", "", neu("A-1"), anmelden("anna")).status, 303);
    const std::string bert = anmelden("bert");
    const Antwort liste = senden("GET", "/auftraege", "", "", bert);
    ASSERT_EQ(liste.status, 200);
    EXPECT_NE(liste.koerper.find("A-1"), std::string::npos);
    EXPECT_EQ(liste.koerper.find("Neuer Auftrag"), std::string::npos);
    EXPECT_NE(liste.koerper.find("Nur lesen"), std::string::npos);
    // The order's page itself stays open to him; only the form for closing is left out.
    EXPECT_EQ(senden("GET", "/auftraege/A-1", "", "", bert).koerper.find("id=\"schliessen\""), std::string::npos);
    const struct {
        const char *pfad, *koerper;
    } formulare[] = {{"/auftraege", "nummer=B-1&kunde=Bau&material=Kies"},
                     {"/auftraege/A-1", "aktion=aendern&kunde=X&material=Y"},
                     {"/auftraege/A-1", "aktion=schliessen"}};
    // Leaving the forms off the page is not enough, since a request can be sent without it, so
    // each action is posted directly and has to be refused by the server.
    for (const auto& f : formulare) {
        const Antwort r = senden("POST", f.pfad, "", f.koerper, bert);
        EXPECT_EQ(r.status, 403) << f.pfad << " " << f.koerper;
        EXPECT_NE(r.koerper.find("Recht „Aufträge“"), std::string::npos);
    }
    // The 403 alone would not show that nothing was written, so the store is compared with what
    // anna entered.
    EXPECT_EQ(auftraege.auftraege_.size(), 1u);
    EXPECT_EQ(auftraege.auftraege_["A-1"].status, "offen");
    EXPECT_EQ(auftraege.auftraege_["A-1"].kunde, "Müller Bau");
}

TEST_F(Auftragsseiten, ACrossSiteFormIsRefusedEvenWithTheRight)
{
    const std::string anna = anmelden("anna");
    // One foreign sign is enough: a strange origin with or without the fetch header, the header
    // alone, or the origin null that browsers send for an opaque origin.
    const struct {
        const char *origin, *fetch_site;
    } fremd[] = {{"http://boese.example", "cross-site"}, {"http://boese.example", ""}, {"", "cross-site"},
                 {"null", ""}};
    for (const auto& f : fremd) {
        // Built by hand, because senden() would fill in a matching origin for every POST.
        Anfrage a;
        a.methode = "POST";
        a.pfad = "/auftraege";
        a.koerper = neu("X-1");
        a.cookie = anna;
        a.host = "127.0.0.1:8080";
        a.origin = f.origin;
        a.fetch_site = f.fetch_site;
        const Antwort r = buero->bearbeiten(a);
        EXPECT_EQ(r.status, 403) << f.origin << " " << f.fetch_site;
        // A missing right also gives 403, so the text shows that the form's origin was the reason.
        EXPECT_NE(r.koerper.find("Formular abgelehnt"), std::string::npos);
    }
    EXPECT_TRUE(auftraege.auftraege_.empty());
}

TEST_F(Auftragsseiten, TheOverviewListsOrdersTakenOverTheirQuantity)
{
    // The angle brackets in the number test both escapings: percent codes in the link and entities
    // in the visible text. The 3200 kg appear as 3,2 t, and 17 leads to the ticket.
    auftraege.konflikte_.push_back({"A-<1>", "Tor 2", "2026.12.14 09.00.00 2 HH-A 1.txt", "2026-12-14 09:05:00", 3200, 17});
    const Antwort r = senden("GET", "/", "", "", anmelden("bert"));
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.koerper.find("Aufträge überschritten (1)"), std::string::npos);
    EXPECT_NE(r.koerper.find("href=\"/auftraege/A-%3C1%3E\">A-&lt;1&gt;</a>"), std::string::npos);
    EXPECT_NE(r.koerper.find("3,2 t"), std::string::npos);
    EXPECT_NE(r.koerper.find("href=\"/wiegeschein/17\""), std::string::npos);
}

TEST_F(Auftragsseiten, AnOrderPageShowsItsTicketsAndWhatCounts)
{
    ASSERT_EQ(senden("POST", "/auftraege", "", neu("A-1"), anmelden("anna")).status, 303);
    // The fake does not add up tickets, so the weighed quantity is set by hand. The page works out
    // the rest: 400 t less 12,34 t leaves 387,66 t.
    auftraege.auftraege_["A-1"].gewogen_kg = 12340;
    Auftragsschein gut{5, "Tor 1", "t1", "Buchung", "2026-12-14 09:00:00", "Otto", "HH-A 1", 12340};
    gut.zaehlt = true;
    Auftragsschein storniert{6, "Tor 1", "t2", "Buchung", "2026-12-14 10:00:00", "Otto", "HH-A 2", 5000};
    // A cancelled ticket stays visible but struck through, and it is left out of the count of
    // booked ones.
    storniert.storniert = true;
    auftraege.scheine_["A-1"] = {gut, storniert};
    const Antwort r = senden("GET", "/auftraege/A-1", "", "", anmelden("bert"));
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.koerper.find("<strong id=\"gewogen\">12,34 t</strong>"), std::string::npos);
    EXPECT_NE(r.koerper.find("<strong id=\"offen\">387,66 t</strong>"), std::string::npos);
    EXPECT_NE(r.koerper.find("href=\"/wiegeschein/5\""), std::string::npos);
    EXPECT_NE(r.koerper.find("<del>5.000</del>"), std::string::npos);
    EXPECT_NE(r.koerper.find("Wiegescheine (1 gebucht)"), std::string::npos);
    EXPECT_EQ(senden("GET", "/auftraege/gibtsnicht", "", "", anmelden("bert")).status, 404);
}

} // namespace
