#pragma once
// The weighing of a filled-in form: the mode, the plate check, the checks
// before anything is stored (shared with the stored tare), the store command
// and its reply in live operation, the recording of ticket, register and yard
// list, the one-pass visit of a stored tare, the claim of a close when several
// gates share the yard, and the print question.
#include "store/abschluesse.h"
#include "weighing/tara.h"
#include "weighing/weighing_process.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct Stationskontext;
class Tor;
class Auftragsbuch;
class Torverbund;
class Waagen;

// The fields of the main screen the rules read.
struct Formular {
    Formular(QString kennzeichen = {}, QString halter = {}, QString kunde = {}, QString material = {},
             QString zusatz = {})
        : kennzeichen(std::move(kennzeichen)), halter(std::move(halter)), kunde(std::move(kunde)),
          material(std::move(material)), zusatz(std::move(zusatz))
    {
    }
    QString kennzeichen, halter, kunde, material, zusatz;
};

// What the plate check found for the trimmed plate.
struct Kennzeichenpruefung {
    std::string kennzeichen;
    // The register's details; nothing (after a box) when the register is missing.
    std::optional<Registerwerte> werte;
    // The yard list's first weighing of the plate, now shown.
    std::optional<std::string> erstwaegung;
};

// What "wiegen" came to.
enum class Waegeausgang {
    abgelehnt,           // not weighed (a notice said why)
    gespeichert,         // stored; the print question is shown
    nicht_gespeichert,   // weighed but not stored; "wiegen" is offered again
    wartet_auf_waage,    // live: the store command is out
    wartet_auf_zentrale, // the store decides who closes the visit
};

class Verwiegung : public QObject {
    Q_OBJECT
public:
    enum Feld { Kennzeichen, Halter, Kunde, Material, Zusatz };

    Verwiegung(const Stationskontext& k, Waagen& waagen, const std::unique_ptr<Tor>& tor, Torverbund& tore,
               Auftragsbuch& auftraege);
    ~Verwiegung() override;

    // Waegestempel, Auftrag, the print question.
    const Waegevorgang& Vorgang() const { return vorgang_; }
    Waegevorgang& Vorgang() { return vorgang_; }

    // The fields' texts as typed; the main window hands every change over.
    void Feld_setzen(Feld f, const QString& text);

    void Grundstellung();
    void Erstwaegung_waehlen();
    void Zweitwaegung_waehlen();
    // A new plate is being typed: the details and any weighing leave the screen.
    void Kennzeichen_neu();
    // The plate check of the plate field: nothing (after a notice) when it
    // holds a character the files cannot hold. "wiegen" is offered then.
    std::optional<Kennzeichenpruefung> Kennzeichen_pruefen();
    // The plate may be weighed in the current mode; otherwise a notice says why.
    bool Waegung_zulaessig();
    // Before "wiegen": false (after a notice) while a beam is broken; while
    // the beams are unknown the operator confirms the vehicle's position.
    bool Stellung_pruefen();
    // The gate's devices and the link lock "wiegen" too.
    bool wiegen_frei() const;

    // "wiegen" with the form on the screen: the checks, the stamp, the offer
    // to create a missing register or yard list, the one-pass question; then
    // the simulation records at once and live operation sends the store command.
    Waegeausgang wiegen();
    // A whole weighing without a window: mode, form (as given: nothing is
    // taken from the register), plate check and "wiegen". `fremd`: another
    // station's visit chosen for a second weighing.
    Waegeausgang durchfuehren(bool erstwaegung, const Formular& f,
                              std::optional<Offener_Besuch> fremd = std::nullopt);

    // The terminal stored a weighing ("AS") or refused to ("AU").
    void Speicherantwort(const std::string& daten);
    // At start: a live store command the last run left unanswered is journalled
    // with its vehicle, and an answer that still comes names it.
    void Unterbrochenen_Auftrag_melden();
    // After the plate check of a first weighing: why its stored tare is not
    // offered (it has lapsed); empty otherwise.
    const QString& Tarahinweis() const { return tarahinweis_; }
    void abgelehnt();
    // Records the weighing data of "wiegen" (the terminal's or the simulation's).
    void speichern(const std::string& daten);

    // The checks before a weighing or a stored tare is recorded, in one
    // order; false (after a notice beginning with `was`) when it must not be.
    bool Vor_dem_Speichern(const std::string& daten, const QString& was);
    // Stamps and sends the weighing of the screen's vehicle; a stored tare's too.
    void ausloesen(bool tara);
    // Back to the details with "wiegen": nothing of a weighing is on the screen.
    void Wiegen_wieder_anbieten();
    // The trimmed plate of the screen, as it may go into a file.
    std::string Kennzeichen_text() const;

    // Before the print dialog: the question turns to "print again" (or goes,
    // for a ticket of the archive).
    void Druckfrage_stellen(bool wiederholen);

    // "Zweitwägung" of another station's visit: chosen from the other
    // stations' visits after the plate was set; nothing: none.
    void Fremden_Besuch_waehlen(std::optional<Offener_Besuch> besuch);
    // The weighing waits for the store's answer to its claim.
    bool Wartet_auf_Zentrale() const { return wartet_ != 0; }

    // A stored tare is recorded by its own part.
    std::function<void(const std::string& daten)> tara_festhalten;

signals:
    // The weighing's state on the screen changed (mode buttons, "wiegen", the print question, lines).
    void geaendert();
    // "wiegen" was accepted: the details are locked while it runs.
    void begonnen();
    // The weighing was not stored: back to the details with "wiegen".
    void wieder_angeboten();
    // The weighing is stored; the screen shows it and asks for the print.
    void gespeichert(bool erstwaegung);
    void Hofliste_geaendert();

private:
    // The live store command is answered or refused: its note goes.
    void Auftrag_erledigt();
    // Whether the plate has a stored tare that has lapsed (said over the plate).
    void Tarahinweis_bestimmen();
    // What a second weighing closes beyond the yard list.
    struct Abschlussangaben {
        std::string fremd_station, fremd_schein; // another station's visit
        std::filesystem::path schein;             // chosen before the claim
    };
    void Formular_setzen(const Formular& f);
    void vorbereiten();
    void Auftrag_verwerfen();
    std::string feldtext(Feld f) const;
    // Claims the close in the store before the ticket is written: true when
    // it has taken the weighing over (it writes it on the answer, or refuses).
    bool Abschluss_klaeren(const std::string& daten);
    void schreiben(const std::string& daten, const Abschlussangaben& abschluss);
    // The order of the screen may take this weighing (asked when it goes over
    // its quantity); false after a notice.
    bool Auftrag_zulassen();
    // The order line of the stored ticket, before its journal line.
    void Auftrag_buchen(const Waegeergebnis& r, bool buchung, const std::string& kennzeichen);

    const Stationskontext& k_;
    Waagen& waagen_;
    const std::unique_ptr<Tor>& tor_;
    Torverbund& tore_;
    Auftragsbuch& auftraege_;
    long long auftrag_ueber_kg_ = 0; // confirmed at "wiegen"
    Waegevorgang vorgang_;
    std::array<QString, 5> felder_;
    // The stored tare this first weighing completes its visit with, chosen at "wiegen".
    std::optional<Tara> einmal_tara_;
    QString tarahinweis_;
    std::optional<Offener_Besuch> fremd_;
    unsigned wartet_ = 0;      // the claim being waited for; 0: none
    unsigned anspruch_nr_ = 0;
};
