#!/usr/bin/env bash
# Kills a gate with kill -9 at random moments while it weighs and delivers to
# the store, then lets --abgleich bring the rest: the journal's chain must
# hold, and the store must have every journal line and every ticket once.
#   zentrale_kill9.sh DRIVER FAHRZEUGWAAGE [KILLS]
# The store is WAAGE_TEST_PG when set (a schema of its own), else SQLite.
set -u
fahrer="$1"
waage="$2"
runden="${3:-30}"
arbeit="$(mktemp -d "${TMPDIR:-/tmp}/waage-zkill-XXXXXX")"
export WAAGE_STATION="kill9-$$-$RANDOM"
schema=""
aufraeumen() {
    if [ -n "$schema" ]; then
        "$fahrer" schema entfernen "$schema" >/dev/null 2>&1
    fi
    rm -rf "$arbeit"
}
trap aufraeumen EXIT
if [ -n "${WAAGE_TEST_PG:-}" ]; then
    schema="kill9_$$"
    "$fahrer" schema anlegen "$schema" || exit 1
    export WAAGE_ZENTRALE="$WAAGE_TEST_PG?options=-c%20search_path%3D$schema"
    echo "Zentrale: PostgreSQL"
else
    unset WAAGE_ZENTRALE
    echo "Zentrale: SQLite"
fi
ordner="$arbeit/tor"
mkdir -p "$ordner"

for ((i = 1; i <= runden; i++)); do
    "$fahrer" laufen "$ordner" 2>>"$arbeit/fehler" &
    pid=$!
    # from a few milliseconds (inside the first delivery) to half a second
    sleep "0.$(printf '%03d' $((RANDOM % 500 + 5)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done

if ! "$waage" --journal-pruefen --arbeitsordner "$ordner"; then
    echo "FAIL: Journal nach $runden Abbrüchen gebrochen"
    exit 1
fi
if ! "$waage" --abgleich --arbeitsordner "$ordner"; then
    echo "FAIL: --abgleich"
    cat "$arbeit/fehler"
    exit 1
fi
if ! "$fahrer" zaehlen "$ordner"; then
    echo "FAIL: Zentrale und Arbeitsordner stimmen nach $runden Abbrüchen nicht überein"
    exit 1
fi
echo "OK: $runden Abbrüche mit kill -9, nichts verloren, nichts doppelt"
