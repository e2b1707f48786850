#pragma once
// The journal's events of the legal side: limits, the verification's lapse,
// the program's identification and the alibi check. The office reads them
// back from the store by these names (Windows-1252).
namespace ereignis {
inline constexpr const char* Ueberlast = "\xDC" "berlast";
inline constexpr const char* Eichfrist = "Eichfrist";
// At every start: version and SHA-256 of the program's files.
inline constexpr const char* Programmkennung = "Programmkennung";
inline constexpr const char* Programm_geaendert = "Programm ge\xE4" "ndert";
// One ticket compared with the terminal's alibi memory: "Wiegeschein "<name>": <result> (<numbers>)".
inline constexpr const char* Eichpruefung = "Eichpr\xFC" "fung";
} // namespace ereignis

// The same names as the store and the office hold them (UTF-8).
namespace ereignis_utf8 {
inline constexpr const char* Eichpruefung = "Eichpr\xC3\xBC" "fung";
inline constexpr const char* Programmkennung = "Programmkennung";
} // namespace ereignis_utf8
