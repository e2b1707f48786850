#!/usr/bin/env bash
# Two gates against one PostgreSQL, weighing in at one and out at either, each
# killed with kill -9 at random moments (inside claims, tickets, deliveries).
# Then both start once more and catch up: every visit must be closed at most
# once, no vehicle may stand in a yard list that has left (nor one inside be
# missing), every journal line and ticket must be in the store once, and both
# journals' chains must hold.
#   tore_kill9.sh DRIVER FAHRZEUGWAAGE [KILLS]
# Needs WAAGE_TEST_PG (a schema of its own); without it the test is skipped (77).
set -u
fahrer="$1"
waage="$2"
runden="${3:-30}"
if [ -z "${WAAGE_TEST_PG:-}" ]; then
    echo "übersprungen: WAAGE_TEST_PG ist nicht gesetzt"
    exit 77
fi
arbeit="$(mktemp -d "${TMPDIR:-/tmp}/waage-tore-XXXXXX")"
schema="tore_kill9_$$"
pids=()
aufraeumen() {
    for p in "${pids[@]}"; do
        kill -9 "$p" 2>/dev/null
    done
    "$(dirname "$fahrer")/zentrale_driver" schema entfernen "$schema" >/dev/null 2>&1
    rm -rf "$arbeit"
}
trap aufraeumen EXIT
"$(dirname "$fahrer")/zentrale_driver" schema anlegen "$schema" || exit 1
export WAAGE_ZENTRALE="$WAAGE_TEST_PG?options=-c%20search_path%3D$schema"
mkdir -p "$arbeit/nord" "$arbeit/sued"
namen=(Nord Sued)
ordner=("$arbeit/nord" "$arbeit/sued")

# Set up both folders before the first kill.
for i in 0 1; do
    "$fahrer" ruhe "${ordner[$i]}" "${namen[$i]}" 0 2>>"$arbeit/fehler" || exit 1
done
for i in 0 1; do
    "$fahrer" laufen "${ordner[$i]}" "${namen[$i]}" 2>>"$arbeit/fehler" &
    pids[$i]=$!
done
for ((r = 1; r <= runden; r++)); do
    sleep "$((RANDOM % 2)).$(printf '%03d' $((RANDOM % 1000)))"
    i=$((RANDOM % 2))
    kill -9 "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
    "$fahrer" laufen "${ordner[$i]}" "${namen[$i]}" 2>>"$arbeit/fehler" &
    pids[$i]=$!
done
sleep 1
for i in 0 1; do
    kill -9 "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
done
pids=()

# Both start again side by side: what a kill cut off is completed, delivered and learnt.
"$fahrer" ruhe "${ordner[0]}" Nord 12 2>>"$arbeit/fehler" &
a=$!
"$fahrer" ruhe "${ordner[1]}" Sued 12 2>>"$arbeit/fehler" &
b=$!
wait "$a" "$b"

for i in 0 1; do
    if ! "$waage" --journal-pruefen --arbeitsordner "${ordner[$i]}" >/dev/null; then
        echo "FAIL: Journal von ${namen[$i]} nach $runden Abbrüchen gebrochen"
        exit 1
    fi
done
if ! "$fahrer" pruefen "${ordner[0]}" Nord "${ordner[1]}" Sued; then
    echo "FAIL: Zentrale, Hoflisten und Arbeitsordner stimmen nach $runden Abbrüchen nicht überein"
    grep -v '^Hinweis' "$arbeit/fehler" | tail -20
    exit 1
fi
echo "OK: $runden Abbrüche mit kill -9 an zwei Toren, jeder Besuch einmal abgeschlossen, nichts verloren"
