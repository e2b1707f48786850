/*
 * Works out the whole effect of voiding or replacing a ticket in memory first, then writes it
 * under the protection of a note on disk. Planning runs the refusals and collects old and new file
 * contents, so a refused request leaves the files as they were. Execution clears up an earlier
 * unfinished void, plans, writes the note, changes the files and last appends the void line, which
 * is the commit point. Recovery rests on that order: with the void line present the change stands,
 * without it the old contents in the note are written back.
 */
#include "weighing/voiding.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "base/text_lines.h"
#include "tickets/ticket_file.h"
#include "tickets/ticket_page.h"
#include "weighing/yard_list.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path scheinpfad(const fs::path& basis, const std::string& name_cp1252)
{
    // Names are Windows-1252 inside the program; going through UTF-8 and u8path keeps umlauts
    // right whatever narrow encoding the platform uses for paths.
    return basis / pfad::Wiegescheine / fs::u8path(cp1252_nach_utf8(name_cp1252));
}

std::string utf8(const std::string& cp1252)
{
    return cp1252_nach_utf8(cp1252);
}

// A ticket as the archive lists it, for the messages.
std::string anzeige(const std::string& name_cp1252)
{
    return "\"" + utf8(Scheinname_anzeige(name_cp1252)) + "\"";
}

// The yard list's record of this first weighing: plate line equal to the
// plate and the next line, trimmed, equal to the weighing line. Every
// record of that kind goes; others of the same plate stay.
Zeilen Hofliste_ohne_Besuch(const Zeilen& datei, const std::string& kennzeichen, const std::string& erstwaegung,
                            bool& gefunden)
{
    // With the lines "AB 1", "w1", "AB 1", "w2" and the weighing line "w2", the result is "AB 1",
    // "w1" and gefunden is true. Kept lines come back without trailing blanks.
    Zeilen r;
    gefunden = false;
    for (std::size_t i = 0; i < datei.size(); ++i) {
        const std::string z = Trim_rechts(datei[i]);
        // The bound check comes before datei[i + 1] is read; a plate on the very last line has no
        // weighing line and is kept.
        if (z == kennzeichen && i + 1 < datei.size() && Trim_beide(datei[i + 1]) == erstwaegung) {
            gefunden = true;
            // Skips the weighing line as well, since a record is a pair of lines.
            ++i;
        } else {
            r.push_back(z);
        }
    }
    return r;
}

// The first name of "<name>", "<stem>_2.txt", ... that no file holds.
std::string freier_name(const fs::path& basis, const std::string& name)
{
    if (!datei_existiert(scheinpfad(basis, name)))
        return name;
    // Cuts the four characters of ".txt", so the name passed in must end with it: "x.txt" gives
    // "x_2.txt", then "x_3.txt".
    const std::string stamm = name.substr(0, name.size() - 4);
    for (int n = 2;; ++n) {
        const std::string versuch = stamm + "_" + std::to_string(n) + ".txt";
        if (!datei_existiert(scheinpfad(basis, versuch)))
            return versuch;
    }
}

// What a void changes, worked out before anything is written.
struct Plan {
    // Old and new contents of a file are set together; when both are empty the void leaves that
    // file alone. The old contents feed the note and the taking back.
    Stornoergebnis ergebnis;
    Zeilen ersatz_zeilen;
    std::optional<Zeilen> register_alt, register_neu;
    std::optional<Zeilen> hof_alt, hof_neu;
};

// A second-weighing ticket of the same plate that carries this first
// weighing and still counts.
std::optional<std::string> zweitwaegung_des_besuchs(const fs::path& basis, const Wiegeschein& erst,
                                                    const Stornoliste& stornos)
{
    // Plate and first-weighing line together identify the visit: the plate alone would also match
    // the vehicle's other visits.
    const std::string kennzeichen = Trim_beide(erst.kennzeichen());
    const std::string erste = Trim_beide(erst.zeile(kZeileErstwaegung));
    for (const std::string& eintrag : Wiegescheine_auflisten(basis / pfad::Wiegescheine)) {
        const auto n = Wiegescheinname_lesen(eintrag);
        if (!n || n->art != '2')
            continue;
        const std::string name = utf8_nach_cp1252(eintrag + ".txt");
        if (stornos.storniert(name))
            continue;
        Wiegeschein s;
        try {
            s = Wiegeschein_lesen(scheinpfad(basis, name));
        } catch (const DateiFehler&) {
            // A ticket that cannot be read is passed over, so one damaged file does not stop the
            // voiding of others.
            continue;
        }
        if (s.abgeschlossen() && Trim_beide(s.kennzeichen()) == kennzeichen &&
            Trim_beide(s.zeile(kZeileErstwaegung)) == erste)
            return name;
    }
    return std::nullopt;
}

// Shared by the two checks and the real void, so all of them refuse by the same rules. It only
// reads; each refusal leaves as a Stornofehler.
Plan planen(const fs::path& basis, const Stornoauftrag& a, bool grund_pruefen = true)
{
    Plan p;
    Stornoergebnis& e = p.ergebnis;
    // Cleaned before it is measured, so blanks around the reason do not count towards the minimum
    // length.
    const std::string grund = Stornogrund(a.grund);
    if (grund_pruefen && grund.size() < kGrundMindestens)
        throw Stornofehler("Bitte einen Grund f\xC3\xBCr das Stornieren eingeben (mindestens " +
                           std::to_string(kGrundMindestens) + " Zeichen).");
    if (!Stornozeit_gueltig(a.zeit))
        throw Stornofehler("Die Uhrzeit \"" + utf8(a.zeit) + "\" ist keine g\xC3\xBCltige Zeit.");
    // Only a name inside "Wiegescheine": never a path that leads elsewhere.
    const fs::path pfad = scheinpfad(basis, a.schein);
    // The length test comes first because compare would throw for a start position beyond the end;
    // it also refuses a bare ".txt".
    if (a.schein.size() <= 4 || a.schein.compare(a.schein.size() - 4, 4, ".txt") != 0 ||
        a.schein.find_first_of("/\\") != std::string::npos || !datei_existiert(pfad))
        throw Stornofehler("Wiegeschein " + anzeige(a.schein) + " ist nicht vorhanden.");

    const Stornoliste stornos = Stornos_lesen(basis);
    e.warnungen = stornos.warnungen();
    if (const Storno* s = stornos.storno(a.schein))
        throw Stornofehler("Wiegeschein " + anzeige(a.schein) + " ist bereits storniert (" +
                           utf8(Stornozeit_anzeige(s->zeit)) + ", " +
                           utf8(s->bediener) + ": " + utf8(s->grund) + ").");

    const Wiegeschein schein = Wiegeschein_lesen(pfad);
    if (!schein.gueltig())
        throw Stornofehler("Wiegeschein " + anzeige(a.schein) + " kann nicht storniert werden: " + schein.fehler + ".");
    e.kennzeichen = schein.kennzeichen();
    e.zweitwaegung = schein.abgeschlossen();
    const std::string erste = Trim_beide(schein.zeile(kZeileErstwaegung));

    // Only a first-weighing ticket can have a vehicle still inside, so the yard list and the
    // register are looked at here alone.
    if (!e.zweitwaegung) {
        if (const auto zweit = zweitwaegung_des_besuchs(basis, schein, stornos))
            throw Stornofehler(
                std::string("Das Fahrzeug ist schon ausgewogen: Der Wiegeschein seiner Erstw\xC3\xA4gung kann nicht ") +
                (a.ersatz ? "ersetzt" : "storniert") + " werden.\nBitte stattdessen den Wiegeschein der Zweitw\xC3\xA4gung " +
                anzeige(*zweit) +
                (a.ersatz ? " ersetzen." : " stornieren; damit z\xC3\xA4hlt die ganze Fahrt nicht mehr."));
        const fs::path hof = basis / pfad::Hofliste;
        if (datei_existiert(hof)) {
            Zeilen alt = zeilen_lesen(hof);
            bool drin = false;
            Zeilen neu = Hofliste_ohne_Besuch(alt, Trim_beide(e.kennzeichen), erste, drin);
            // A replacement keeps its yard list record: the weighing line is unchanged and the
            // second weighing still needs it.
            if (drin && !a.ersatz) {
                p.hof_alt = std::move(alt);
                p.hof_neu = std::move(neu);
                e.hofliste = true;
            }
            // A replacement of a vehicle still inside: its second weighing
            // starts from the corrected details, which the plate check reads
            // from the register.
            const fs::path reg = basis / pfad::Kennzeichen;
            if (drin && a.ersatz && datei_existiert(reg)) {
                p.register_alt = zeilen_lesen(reg);
                Registerwerte werte;
                for (std::size_t i = 0; i < werte.size(); ++i)
                    werte[i] = Stornofeld((*a.ersatz)[i]);
                p.register_neu = Register_eintragen(*p.register_alt, Trim_beide(e.kennzeichen), werte);
            }
        }
    }

    e.storno = {a.schein, a.zeit, Stornofeld(a.bediener), grund, {}};
    if (a.ersatz) {
        p.ersatz_zeilen = schein.zeilen;
        // Line numbers of a ticket count from 1, so the number of the last weighing line is also
        // the count of lines to keep; whatever follows it is dropped.
        p.ersatz_zeilen.resize(e.zweitwaegung ? kZeileZweitwaegung : kZeileErstwaegung);
        for (std::size_t i = 0; i < a.ersatz->size(); ++i) {
            // The minus 1 turns the ticket's line number into a vector index; the four details
            // follow one another from there.
            std::string& zeile = p.ersatz_zeilen[kZeileHalter - 1 + i];
            const std::string neu = Stornofeld((*a.ersatz)[i]);
            // Blanks around a detail are no correction worth naming.
            if (Trim_beide(neu) != Trim_beide(zeile))
                e.aenderungen.push_back({i, Trim_beide(zeile), Trim_beide(neu)});
            zeile = neu;
        }
        // The first 16 characters are the stamp "dd.mm.yyyy hh:mm". The replacement keeps the time
        // of the real weighing, and as the voided file stays in place, a name already taken gets
        // "_2".
        const std::string& stempel_zeile = schein.zeile(e.zweitwaegung ? kZeileZweitwaegung : kZeileErstwaegung);
        const std::string name =
            Wiegeschein_Name(stempel_zeile.substr(0, 16), e.zweitwaegung ? '2' : '1', Trim_beide(e.kennzeichen));
        e.storno.ersatz = freier_name(basis, name);
    }
    return p;
}

// The note of a running void: its line, the replacement's name and what the
// register and the yard list held before ("-" when it does not change them).
Zeilen notiz(const Plan& p)
{
    // Recovery reads this layout by position: three fixed lines, then register and yard list in
    // this order, each as a heading with its line count followed by that many lines, then "Ende".
    // Change both sides together.
    Zeilen z{"Storno", Stornozeile(p.ergebnis.storno), p.ergebnis.storno.ersatz};
    for (const auto& [kopf, alt] : {std::pair{"Kennzeichen", &p.register_alt}, std::pair{"Hofliste", &p.hof_alt}}) {
        if (!*alt) {
            z.push_back(std::string(kopf) + " -");
            continue;
        }
        z.push_back(std::string(kopf) + " " + std::to_string((*alt)->size()));
        z.insert(z.end(), (*alt)->begin(), (*alt)->end());
    }
    z.push_back("Ende");
    return z;
}

void entfernen(const fs::path& p)
{
    // A file that is already gone is no error: remove then returns false with ec clear. Recovery
    // needs this when the crash came before the replacement was created.
    std::error_code ec;
    if (!fs::remove(p, ec) && ec)
        throw DateiFehler(p, "kann nicht entfernt werden", ec.value());
}

} // namespace

std::string Stornogrund(const std::string& grund)
{
    return Trim_beide(Stornofeld(grund));
}

Stornoergebnis Storno_pruefen(const fs::path& basis, const Stornoauftrag& a)
{
    return planen(basis, a).ergebnis;
}

Stornoergebnis Storno_vorpruefen(const fs::path& basis, const Stornoauftrag& a)
{
    return planen(basis, a, false).ergebnis;
}

Stornoergebnis Schein_stornieren(const fs::path& basis, const Stornoauftrag& a)
{
    // Must come before the new note is written, which would otherwise overwrite the one needed to
    // take back an earlier void.
    Storno_aufraeumen(basis);
    const Plan p = planen(basis, a);
    const fs::path laufend = basis / kStornoLaufend;
    // On disk before the first change, so a crash at any later step finds the old contents here.
    zeilen_schreiben(laufend, notiz(p));

    // Taken back in the reverse order when a later write fails.
    bool ersatz = false, reg = false, hof = false;
    const fs::path ersatzpfad = p.ergebnis.storno.ersatz.empty() ? fs::path() : scheinpfad(basis, p.ergebnis.storno.ersatz);
    try {
        if (!ersatzpfad.empty()) {
            if (!zeilen_neu_anlegen(ersatzpfad, p.ersatz_zeilen))
                throw DateiFehler(ersatzpfad, "kann nicht angelegt werden", EEXIST);
            // Set only after the file was created here, so taking back does not delete a ticket
            // that already held the name.
            ersatz = true;
        }
        if (p.register_neu) {
            sicher_neu_schreiben(basis / pfad::Kennzeichen, *p.register_neu);
            reg = true;
        }
        if (p.hof_neu) {
            sicher_neu_schreiben(basis / pfad::Hofliste, *p.hof_neu);
            hof = true;
        }
        // The commit: recovery looks for exactly this line, so it has to stay the last of the
        // writes.
        zeilen_anhaengen(basis / kStornoDatei, {Stornozeile(p.ergebnis.storno)});
    } catch (const std::exception& ursache) {
        std::string nachtrag;
        // Runs one step of taking back and keeps the first error text, so a failed step does not
        // prevent the remaining ones.
        const auto versuchen = [&](const std::function<void()>& f) {
            try {
                f();
            } catch (const std::exception& e) {
                if (nachtrag.empty())
                    nachtrag = e.what();
            }
        };
        if (hof)
            versuchen([&] { zeilen_schreiben(basis / pfad::Hofliste, *p.hof_alt); });
        if (reg)
            versuchen([&] { zeilen_schreiben(basis / pfad::Kennzeichen, *p.register_alt); });
        if (ersatz)
            versuchen([&] { entfernen(ersatzpfad); });
        if (!nachtrag.empty())
            // The note stays: the next start takes the rest back.
            throw std::runtime_error(std::string(ursache.what()) + "\nZur\xC3\xBC" "cknehmen gescheitert: " + nachtrag);
        versuchen([&] { entfernen(laufend); });
        // Rethrows the original failure with its own type; the handlers inside versuchen have
        // ended by now.
        throw;
    }
    try {
        entfernen(laufend);
    } catch (const DateiFehler&) {
        // The void is complete; a note left behind is let stand at the next start.
    }
    return p.ergebnis;
}

bool Storno_aufraeumen(const fs::path& basis)
{
    const fs::path laufend = basis / kStornoLaufend;
    if (!datei_existiert(laufend))
        return false;
    const Zeilen z = zeilen_lesen(laufend);
    // A note cut short was written before anything else of its void.
    if (z.size() < 6 || z[0] != "Storno" || z.back() != "Ende") {
        entfernen(laufend);
        return true;
    }
    const std::string zeile = z[1];
    bool fertig = false;
    // Compares whole lines, so the void counts as finished only when its exact text arrived.
    if (datei_existiert(basis / kStornoDatei))
        for (const std::string& l : zeilen_lesen(basis / kStornoDatei))
            fertig = fertig || l == zeile;
    if (!fertig) {
        // Starts behind the three fixed lines. With "Kennzeichen 10" at index 3, n is 10, indices
        // 4 to 13 are written back, and i stands at 14 on the yard list heading.
        std::size_t i = 3;
        for (const char* datei : {pfad::Kennzeichen, pfad::Hofliste}) {
            const std::string& kopf = z.at(i++);
            const auto blank = kopf.find(' ');
            const std::string anzahl = blank == std::string::npos ? "-" : kopf.substr(blank + 1);
            // The void did not change this file, so it is left as it is now.
            if (anzahl == "-")
                continue;
            const std::size_t n = std::stoul(anzahl);
            if (i + n > z.size())
                throw DateiFehler(laufend, "ist besch\xC3\xA4" "digt", "unvollst\xC3\xA4ndig");
            zeilen_schreiben(basis / datei, Zeilen(z.begin() + static_cast<std::ptrdiff_t>(i),
                                                    z.begin() + static_cast<std::ptrdiff_t>(i + n)));
            i += n;
        }
        // The name is empty for a void without replacement.
        if (!z[2].empty())
            entfernen(scheinpfad(basis, z[2]));
    }
    // Removed last, so a crash during recovery leaves the note and the next run repeats the same
    // steps.
    entfernen(laufend);
    return true;
}
