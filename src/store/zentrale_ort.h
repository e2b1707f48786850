#pragma once
// Where the central store lives: the embedded SQLite file of the working
// folder, or a PostgreSQL server named by a libpq connection URI.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct Zentrale_Ort {
    bool postgres = false;
    std::string url;
    std::filesystem::path sqlite_datei;
};

// `angabe`: the --zentrale value, else the env WAAGE_ZENTRALE, else empty.
// Empty: SQLite file <arbeitsordner>/Daten/Zentrale.sqlite. "postgresql://" or
// "postgres://": PostgreSQL. Anything else throws std::invalid_argument (German text).
Zentrale_Ort Zentrale_Ort_bestimmen(const std::string& angabe, const std::filesystem::path& arbeitsordner);

// The URL with any password replaced by "***", for messages and status texts.
std::string Url_ohne_Passwort(const std::string& url);

// The parts of a PostgreSQL connection URI,
// postgresql://[benutzer[:passwort]@][host][:port][/datenbank][?name=wert&...],
// percent-decoded. Throws std::invalid_argument (German, without the password).
struct Pg_Verbindung {
    std::string host, port, datenbank, benutzer, passwort;
    std::vector<std::pair<std::string, std::string>> parameter;
};
Pg_Verbindung Pg_Url_zerlegen(const std::string& url);

// The gate's name: `angabe` (--station), else WAAGE_STATION, else the host name.
std::string Station_bestimmen(const std::string& angabe);
