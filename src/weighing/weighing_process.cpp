#include "weighing/weighing_process.h"

#include "base/cp1252.h"
#include "base/data_paths.h"
#include "weighing/open_recording.h"
#include "weighing/yard_list.h"

#include <system_error>

#include <utility>

namespace {

// The plate goes into the ticket file's name: "yyyy.mm.dd hh-mm (k) " (21
// bytes), the plate and ".txt". A file name holds 255 bytes of UTF-8; a
// Windows-1252 character takes at most 3 of them.
constexpr std::size_t kMaxDateiname = 255;
constexpr std::size_t kNamensreserve = 16;

} // namespace

std::optional<std::string> Erstwaegung_in_Hofliste(const std::filesystem::path& basis, const std::string& kennzeichen)
{
    const auto hofliste = basis / pfad::Hofliste;
    if (!datei_existiert(hofliste))
        return std::nullopt;
    return Hofliste_Erstwaegung(zeilen_lesen(hofliste), kennzeichen);
}

std::optional<Registerwerte> Register_nachschlagen(const std::filesystem::path& basis, const std::string& kennzeichen)
{
    const auto register_datei = basis / pfad::Kennzeichen;
    if (!datei_existiert(register_datei))
        return std::nullopt;
    if (const auto werte = Register_suchen(zeilen_lesen(register_datei), kennzeichen))
        return werte;
    return Registerwerte{kUnbekannt, kUnbekannt, kUnbekannt, kFahrt};
}

Waegehindernis Waegemodus_pruefen(const std::filesystem::path& basis, bool erstwaegung, const std::string& kennzeichen)
{
    if (erstwaegung)
        return kennzeichen.size() < kMinKennzeichen ? Waegehindernis::Kennzeichen_zu_kurz : Waegehindernis::keins;
    // Only a vehicle inside can leave: its first weighing gives the net weight.
    const bool drin = !kennzeichen.empty() && Erstwaegung_in_Hofliste(basis, kennzeichen).has_value();
    return drin ? Waegehindernis::keins : Waegehindernis::nicht_in_Hofliste;
}

bool Scheinname_passt(const std::string& kennzeichen)
{
    const std::string name = Wiegeschein_Name("00.00.0000 00:00", '1', kennzeichen);
    return cp1252_nach_utf8(name).size() + kNamensreserve <= kMaxDateiname;
}

void Kennzeichen_eintragen(Aufzeichnung& a, const std::filesystem::path& basis, const std::string& kennzeichen,
                           const Registerwerte& werte)
{
    // "wiegen" has offered to create a missing register; without it the
    // weighing goes on without a register update.
    const auto datei = basis / pfad::Kennzeichen;
    if (!datei_existiert(datei))
        return;
    a.kennzeichen = datei;
    a.kennzeichen_alt = zeilen_lesen(datei);
    a.kennzeichen_neu = Register_eintragen(a.kennzeichen_alt, kennzeichen, werte);
}

Waegeergebnis Waegung_festhalten(const std::filesystem::path& basis, const Waegeeingabe& e)
{
    const auto hofliste = basis / pfad::Hofliste;
    Waegeergebnis r;
    r.zeile = Waegezeile(e.stempel, e.daten, e.waage);
    r.erstwaegung = e.erstwaegung_zeile;
    Aufzeichnung a;
    Zeilen hof = zeilen_lesen(hofliste);
    a.hofliste = hofliste;
    const bool fremd = !e.erstwaegung && !e.fremd_station.empty();
    if (fremd) {
        // Another station's visit: this yard list never held it.
        a.hofliste.clear();
        hof.clear();
    } else if (e.erstwaegung) {
        a.hofliste_anhaengen = Hofliste_Eintrag(e.kennzeichen, r.zeile);
        hof.insert(hof.end(), a.hofliste_anhaengen.begin(), a.hofliste_anhaengen.end());
    } else {
        // The vehicle leaves the yard list: every record of its plate goes.
        a.hofliste_neu = Hofliste_ohne(hof, e.kennzeichen);
    }
    if (const auto erste = Hofliste_Erstwaegung(hof, e.kennzeichen))
        r.erstwaegung = *erste;
    if (!e.erstwaegung)
        r.netto = Netto_Text(r.erstwaegung, r.zeile);
    a.schein_zeilen = {e.kennzeichen, e.details[0], e.details[1], e.details[2], e.details[3], r.erstwaegung};
    if (!e.erstwaegung)
        a.schein_zeilen.push_back(r.zeile);
    // Chosen now (or before a claim in the store), so the intent names the file.
    a.schein = e.schein.empty() ? Scheinpfad_waehlen(basis, e.stempel, e.erstwaegung, e.kennzeichen) : e.schein;
    Kennzeichen_eintragen(a, basis, e.kennzeichen, e.details);

    Absicht_eintragen(a, basis, e);
    r.schein = Waegung_aufzeichnen(a);
    return r;
}

std::filesystem::path Scheinpfad_waehlen(const std::filesystem::path& basis, const std::string& stempel,
                                         bool erstwaegung, const std::string& kennzeichen)
{
    const std::string name = Wiegeschein_Name(stempel, erstwaegung ? '1' : '2', kennzeichen);
    return freier_name(basis / pfad::Wiegescheine / std::filesystem::u8path(cp1252_nach_utf8(name)));
}

void Absicht_eintragen(Aufzeichnung& a, const std::filesystem::path& basis, const Waegeeingabe& e, bool einmal)
{
    Offene_Waegung w;
    const std::u8string gewaehlt = a.schein.filename().u8string();
    w.schein = utf8_nach_cp1252(std::string(gewaehlt.begin(), gewaehlt.end()));
    w.erstwaegung = e.erstwaegung && !einmal;
    w.einmal = einmal;
    w.kennzeichen = e.kennzeichen;
    w.stempel = e.stempel;
    w.daten = e.daten;
    w.waage = e.waage;
    w.live = e.live;
    w.bediener = e.bediener;
    if (!e.erstwaegung && !einmal) {
        w.fremd_station = e.fremd_station;
        w.fremd_schein = e.fremd_schein;
    }
    std::error_code ec;
    const auto vorher = std::filesystem::file_size(basis / pfad::Hofliste, ec);
    w.hofliste_vorher = ec ? 0 : vorher;
    a.offen = basis / pfad::Waegung_offen;
    a.offen_zeilen = Offene_Waegung_Zeilen(w);
}

void Waegung_abschliessen(const std::filesystem::path& basis)
{
    datei_entfernen(basis / pfad::Waegung_offen);
}

void Waegevorgang::Grundstellung(bool erstwaegung_erlaubt, bool zweitwaegung_erlaubt)
{
    Auftrag.reset();
    Erstw_gezeigt = erstwaegung_erlaubt;
    Zweitw_gezeigt = zweitwaegung_erlaubt;
    Wiegen_angeboten = false;
    Druckfrage = false;
    Druck_wiederholen = false;
    Zweitwaegung_gezeigt = false;
}

void Waegevorgang::Kennzeichen_neu()
{
    Wiegen_angeboten = false;
    Druckfrage = false;
    Druck_wiederholen = false;
    Zweitwaegung_gezeigt = false;
}

void Waegevorgang::Wiegen_wieder_anbieten()
{
    Druckfrage = false;
    Druck_wiederholen = false;
    Zweitwaegung_gezeigt = false;
    Wiegen_angeboten = true;
}

void Waegevorgang::Auftrag_erteilen(const std::string& kennzeichen, const std::string& stempel, bool tara)
{
    Auftrag = Speicherauftrag{kennzeichen, Erstwaegung_aktiv(), stempel, tara};
    Auftrag_zuletzt = kennzeichen;
}

void Waegevorgang::Gespeichert(const Waegeergebnis& r)
{
    Wiegen_angeboten = false;
    Druckfrage = true;
    Schein = r.schein;
    Erstwaegung_Zeile = r.erstwaegung;
    if (!Erstwaegung_aktiv() || r.einmal) {
        Zweitwaegung_gezeigt = true;
        Zweitwaegung_Zeile = r.zeile;
        Netto = r.netto;
    }
}

Waegevorgang::Zuordnung Waegevorgang::Speicherantwort_zuordnen(const std::string& kennzeichen_auf_schirm)
{
    // One reply per store command, and only while the screen still shows the
    // vehicle it was sent for; anything else would record the wrong truck.
    const std::optional<Speicherauftrag> auftrag = std::exchange(Auftrag, std::nullopt);
    Zuordnung z;
    z.passt = auftrag && kennzeichen_auf_schirm == auftrag->kennzeichen
              && Erstwaegung_aktiv() == auftrag->erstwaegung && !Druckfrage;
    if (z.passt) {
        z.stempel = auftrag->stempel;
        z.tara = auftrag->tara;
        return z;
    }
    // The one asked for last, else (nothing asked yet) the one on the screen.
    z.kennzeichen = auftrag ? auftrag->kennzeichen : Auftrag_zuletzt;
    if (z.kennzeichen.empty())
        z.kennzeichen = kennzeichen_auf_schirm;
    return z;
}
