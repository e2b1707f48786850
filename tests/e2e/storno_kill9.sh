#!/usr/bin/env bash
# Kills the void driver with kill -9 at random moments while it voids and
# replaces tickets, and lets the next start take back a void cut short and
# check that none is half done.
#   storno_kill9.sh DRIVER [KILLS]
set -u
fahrer="$1"
runden="${2:-30}"
arbeit="$(mktemp -d "${TMPDIR:-/tmp}/waage-storno-XXXXXX")"
trap 'rm -rf "$arbeit"' EXIT
mkdir -p "$arbeit/ordner"
mitten=0
for ((i = 1; i <= runden; i++)); do
    "$fahrer" "$arbeit/ordner" >"$arbeit/log" 2>&1 &
    pid=$!
    sleep "0.$((RANDOM % 4))$((RANDOM % 10))$((RANDOM % 10))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -e "$arbeit/ordner/Daten/Storno_laufend.txt" ] && mitten=$((mitten + 1))
    if ! "$fahrer" "$arbeit/ordner" --pruefen >"$arbeit/pruefung" 2>&1; then
        echo "FAIL after kill $i:"
        cat "$arbeit/pruefung"
        exit 1
    fi
done
stornos=$(wc -l <"$arbeit/ordner/Daten/Storno.txt" 2>/dev/null || echo 0)
echo "ok: $runden kills, $stornos voids, $mitten kills in the middle of a void, nothing half done"
[ "$stornos" -gt 0 ]
