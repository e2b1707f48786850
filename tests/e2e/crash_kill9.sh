#!/usr/bin/env bash
# Kills the weighing driver (real windows, real file layer) with kill -9 at
# random moments, restarts it, and lets each start check what the killed run
# left: every file old or new, no empty or torn ticket, a sealed password
# file; and, once the program has started, that a weighing cut off was
# completed or dropped: every ticket has its journal line, the yard list and
# the plate register agree with the tickets. After each kill
# `fahrzeugwaage --journal-pruefen` must pass. Every tenth round starts from
# an empty folder, so kills also land in the first-start set-up; before a
# folder goes, the driver waits for the program's own delivery and checks
# that the store holds each ticket once (no --abgleich).
#   crash_kill9.sh DRIVER [KILLS [FAHRZEUGWAAGE]]
set -u
fahrer="$1"
runden="${2:-30}"
waage="${3:-$(dirname "$fahrer")/fahrzeugwaage}"
arbeit="$(mktemp -d "${TMPDIR:-/tmp}/waage-crash-XXXXXX")"
trap 'rm -rf "$arbeit"' EXIT
mkdir -p "$arbeit/ordner"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$arbeit/laufzeit"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

declare -A stufe=()
unterbrochen=0
reste=0
scheine=0
nachgetragen=0
verworfen=0
hinweise=0
temp_reste() { # temporary files a kill left behind
    find "$arbeit/ordner" -name '.*.tmp' | wc -l
}
scheine_zaehlen() {
    find "$arbeit/ordner" -path '*/Wiegescheine/*.txt' | wc -l
}
zufall() { # milliseconds in [$1, $2)
    echo $(($1 + RANDOM % ($2 - $1)))
}
pruefe_ausgabe() { # exit code, log
    if [ "$1" -ne 0 ]; then
        echo "FAIL after kill $i (exit $1):"
        cat "$arbeit/log" "$arbeit/fehler"
        exit 1
    fi
}

# The program's own delivery has brought every ticket into the store; then
# the figures of the folder's journal are counted.
abschliessen() {
    [ -d "$arbeit/ordner/Daten" ] || return 0
    "$fahrer" "$arbeit/ordner" --abwarten >"$arbeit/log" 2>"$arbeit/fehler"
    pruefe_ausgabe $? "$arbeit/log"
    hinweise=$((hinweise + $(grep -c '^hinweis Die Wägung' "$arbeit/log")))
    if [ -f "$arbeit/ordner/Daten/Journal.txt" ]; then
        nachgetragen=$((nachgetragen + $(grep -c -a $'\tnachgetragen\t' "$arbeit/ordner/Daten/Journal.txt")))
        verworfen=$((verworfen + $(grep -c -a $'\tverworfen\t' "$arbeit/ordner/Daten/Journal.txt")))
    fi
}

schlafen() { # milliseconds
    sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"
}

# Most kills land while vehicles are weighed: the driver is given time to log
# in first. Every fifth kill comes at any moment after the start instead.
for ((i = 1; i <= runden; i++)); do
    if ((i % 10 == 1)); then
        abschliessen
        reste=$((reste + $(temp_reste)))
        scheine=$((scheine + $(scheine_zaehlen)))
        rm -rf "$arbeit/ordner"/*
    fi
    "$fahrer" "$arbeit/ordner" >"$arbeit/log" 2>"$arbeit/fehler" &
    pid=$!
    if ((i % 10 == 1)); then
        schlafen "$(zufall 0 800)" # mostly inside the first-start set-up
    elif ((i % 10 == 6)); then
        schlafen "$(zufall 0 1500)"
    else
        for ((t = 0; t < 600; t++)); do
            grep -q '^angemeldet' "$arbeit/log" && break
            kill -0 "$pid" 2>/dev/null || break
            schlafen 50
        done
        schlafen "$(zufall 0 1200)"
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        pruefe_ausgabe $? "$arbeit/log"
    fi
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    # The first lines come from the check this start made of the last kill.
    grep -q '^FEHLER' "$arbeit/fehler" && pruefe_ausgabe 1 "$arbeit/log"
    hinweise=$((hinweise + $(grep -c '^hinweis Die Wägung' "$arbeit/log")))
    unterbrochen=$((unterbrochen + $(grep -c '^unterbrochen' "$arbeit/log")))
    grep '^unterbrochen' "$arbeit/log" | cut -d' ' -f2- >>"$arbeit/unterbrochen"
    letzte=$(grep -E '^(start|einrichtung|eingerichtet|angemeldet|waegung)' "$arbeit/log" | tail -n 1 | cut -d' ' -f1)
    stufe[${letzte:-vor_start}]=$((${stufe[${letzte:-vor_start}]:-0} + 1))
    if [ -d "$arbeit/ordner/Daten" ]; then
        "$waage" --journal-pruefen --arbeitsordner "$arbeit/ordner" >"$arbeit/log" 2>"$arbeit/fehler"
        pruefe_ausgabe $? "$arbeit/log"
    fi
done
"$fahrer" "$arbeit/ordner" --pruefen >"$arbeit/log" 2>"$arbeit/fehler"
pruefe_ausgabe $? "$arbeit/log"
abschliessen
reste=$((reste + $(temp_reste)))
scheine=$((scheine + $(scheine_zaehlen)))
echo "kills: $runden; killed during:$(for s in "${!stufe[@]}"; do printf ' %s=%d' "$s" "${stufe[$s]}"; done)"
echo "writes cut by a kill: $unterbrochen; tickets written: $scheine; temporary files left by kills: $reste"
echo "weighings completed at a start: $nachgetragen; dropped (cut before the ticket): $verworfen; notices of them: $hinweise"
if [ -s "$arbeit/unterbrochen" ]; then
    echo "cut per file: $(sort "$arbeit/unterbrochen" | uniq -c | awk '{c=$1; $1=""; printf "%s%s=%d", (n++ ? "," : ""), $0, c}')"
fi
echo "inconsistencies: 0"
echo "ok: every file old or new, no empty or torn ticket, password file sealed;"
echo "    every ticket journalled, yard list and register agree, journal chain holds, store holds each ticket once"
