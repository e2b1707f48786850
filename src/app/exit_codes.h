#pragma once
// The exit codes of the three programs, as their --help and the installer's guide tell
// them.
namespace rueckgabe {

// fahrzeugwaage
inline constexpr int ok = 0;
inline constexpr int uebersprungen = 1;          // table written, some tickets skipped
inline constexpr int journal_gebrochen = 1;      // --journal-pruefen found a broken line
inline constexpr int pdf_nicht_geschrieben = 1;  // --pdf could not write its file
inline constexpr int aufruf = 2;                 // wrong command line
inline constexpr int datei = 3;                  // folder or output file not usable
inline constexpr int laeuft_schon = 4;           // the program already runs in this folder
inline constexpr int zentrale_fehlt = 5;         // --abgleich: the store out of reach
inline constexpr int zentrale_fehler = 6;        // --abgleich: the store refused or failed a statement
inline constexpr int einstellung = 7;            // a minimum load in Daten/Einstellungen.ini not usable
inline constexpr int sicherung_fehlt = 9;        // --sicherung could not write a complete archive
inline constexpr int archiv_unbrauchbar = 10;    // --sicherung-pruefen, --wiederherstellen: archive damaged,
                                                 // incomplete, not matching its list, or another station's
inline constexpr int journal_weicht_ab = 11;     // --abgleich --zurueckholen: folder and store disagree
inline constexpr int eichpruefung_abweichung = 12; // --eichpruefung: not every ticket agrees with the alibi memory
inline constexpr int terminal_fehlt = 13;        // --eichpruefung: the terminal's port not usable or no answer

namespace buero {
inline constexpr int ok = 0;
inline constexpr int aufruf = 2;    // wrong command line
inline constexpr int speicher = 3;  // the central store not usable
inline constexpr int netz = 4;      // address or port not usable, TLS files not readable
inline constexpr int sicherung = 5; // --sicherung could not write the copy of the store
} // namespace buero

namespace terminal {
inline constexpr int ok = 0;
inline constexpr int geraet = 1;  // no pseudo-terminal, or --link not possible
inline constexpr int aufruf = 2;  // wrong command line
} // namespace terminal

namespace einaus {
inline constexpr int ok = 0;
inline constexpr int netz = 1;    // address or port not usable
inline constexpr int aufruf = 2;  // wrong command line
} // namespace einaus

} // namespace rueckgabe
