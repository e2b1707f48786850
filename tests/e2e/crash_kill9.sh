#!/usr/bin/env bash
# Kills the weighing driver (real windows, real file layer) with kill -9 at
# random moments, restarts it, and lets each start check what the killed run
# left: every file old or new, no empty or torn ticket, a sealed password
# file. Every tenth round starts from an empty folder, so kills also land in
# the first-start set-up.
#   crash_kill9.sh DRIVER [KILLS]
set -u
fahrer="$1"
runden="${2:-30}"
arbeit="$(mktemp -d "${TMPDIR:-/tmp}/waage-crash-XXXXXX")"
trap 'rm -rf "$arbeit"' EXIT
mkdir -p "$arbeit/ordner"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$arbeit/laufzeit"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

declare -A stufe=()
unterbrochen=0
reste=0
temp_reste() { # temporary files a kill left behind
    find "$arbeit/ordner" -name '.*.tmp' | wc -l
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

for ((i = 1; i <= runden; i++)); do
    if ((i % 10 == 1)); then
        reste=$((reste + $(temp_reste)))
        rm -rf "$arbeit/ordner"/*
        warte=$(zufall 0 700)
    else
        warte=$(zufall 100 1500)
    fi
    "$fahrer" "$arbeit/ordner" >"$arbeit/log" 2>"$arbeit/fehler" &
    pid=$!
    sleep "$(printf '%d.%03d' $((warte / 1000)) $((warte % 1000)))"
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        pruefe_ausgabe $? "$arbeit/log"
    fi
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    # The first lines come from the check this start made of the last kill.
    grep -q '^FEHLER' "$arbeit/fehler" && pruefe_ausgabe 1 "$arbeit/log"
    unterbrochen=$((unterbrochen + $(grep -c '^unterbrochen' "$arbeit/log")))
    letzte=$(grep -E '^(start|eingerichtet|angemeldet|waegung)' "$arbeit/log" | tail -n 1 | cut -d' ' -f1)
    stufe[${letzte:-vor_start}]=$((${stufe[${letzte:-vor_start}]:-0} + 1))
done
"$fahrer" "$arbeit/ordner" --pruefen >"$arbeit/log" 2>"$arbeit/fehler"
pruefe_ausgabe $? "$arbeit/log"
reste=$((reste + $(temp_reste)))
scheine=$(grep '^scheine' "$arbeit/log" | cut -d' ' -f2)
echo "kills: $runden; killed during:$(for s in "${!stufe[@]}"; do printf ' %s=%d' "$s" "${stufe[$s]}"; done)"
echo "writes cut by a kill: $unterbrochen; tickets: ${scheine:-0}; temporary files left by kills: $reste"
echo "ok: every file old or new, no empty or torn ticket, password file sealed"
