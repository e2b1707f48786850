#!/usr/bin/env bash
# One program per working folder: a second start is refused, the read-only
# functions still run, and a killed program does not block the next start.
set -u
prog="$1"
tmp=$(mktemp -d)
pids=()
aufraeumen() {
    for p in "${pids[@]}"; do { kill -9 "$p" && wait "$p"; } 2>/dev/null; done
    rm -rf "$tmp"
}
trap aufraeumen EXIT
mkdir -m 700 "$tmp/laufzeit"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$tmp/laufzeit" WAAGE_ERSTPASSWORT="Tor-7 offen"
arbeit="$tmp/arbeit"
fehler=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; fehler=1; }

starten() { # folder; sets $pid
    "$prog" --arbeitsordner "$1" >"$tmp/start.log" 2>&1 &
    pid=$!
    pids+=("$pid")
}
# The program is up once the first-start set-up has written the password file.
warten_bis_bereit() { # folder
    for _ in $(seq 1 200); do
        [ -s "$1/Daten/Passworte.BDX" ] && return 0
        sleep 0.1
    done
    return 1
}
laeuft_noch() { sleep 1; kill -0 "$1" 2>/dev/null; }

starten "$arbeit"
erster=$pid
warten_bis_bereit "$arbeit" && laeuft_noch "$erster" && ok "erster Start legt den Ordner an und läuft" || fail "erster Start"

out=$(timeout 20 "$prog" --arbeitsordner "$arbeit" 2>&1); rc=$?
if [ $rc -eq 4 ] && grep -q "läuft in diesem Arbeitsordner schon" <<<"$out"; then ok "zweiter Start abgelehnt"
else fail "zweiter Start: exit $rc, $out"; fi

out=$(cd "$arbeit" && timeout 20 "$prog" 2>&1); rc=$?
[ $rc -eq 4 ] && ok "zweiter Start im Ordner selbst abgelehnt" || fail "zweiter Start im Ordner: exit $rc, $out"

for a in "--help" "--version" "--export 01.01.2026 31.12.2026 --arbeitsordner $arbeit" \
    "--tagessummen 2026-01-01 2026-12-31 --arbeitsordner $arbeit"; do
    # shellcheck disable=SC2086
    out=$(cd "$arbeit" && timeout 20 "$prog" $a 2>&1); rc=$?
    [ $rc -eq 0 ] && ok "${a%% *} läuft neben dem Programm" || fail "$a: exit $rc, $out"
done

# Nothing was added to the working folder for the lock.
ls -A "$arbeit" | sort | tr '\n' ' ' | grep -qx "Daten Wiegescheine " && ok "keine Sperrdatei" \
    || fail "Arbeitsordner enthält: $(ls -A "$arbeit")"

starten "$tmp/anderer"
warten_bis_bereit "$tmp/anderer" && laeuft_noch "$pid" && ok "anderer Ordner startet daneben" || fail "anderer Ordner"
{ kill -9 "$pid" && wait "$pid"; } 2>/dev/null

{ kill -9 "$erster" && wait "$erster"; } 2>/dev/null
starten "$arbeit"
if laeuft_noch "$pid" && ! grep -q "schon" "$tmp/start.log"; then ok "Start nach abgestürztem Programm"
else fail "Start nach Absturz: $(cat "$tmp/start.log")"; fi

# A shutdown's SIGTERM ends the program in order: its end is journalled and
# the folder is free for the next start.
kill -TERM "$pid"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -9 "$pid" 2>/dev/null  # still there after 10 s: a failure, but no hang
wait "$pid"; rc=$?
letzte=$(tail -n 1 "$arbeit/Daten/Journal.txt" | tr -d '\r')
if [ $rc -eq 0 ] && [ "$(cut -f5 <<<"$letzte")" = "Programmende" ]; then ok "SIGTERM beendet geordnet"
else fail "SIGTERM: exit $rc, letzte Journalzeile: $letzte"; fi
out=$(timeout 20 "$prog" --journal-pruefen --arbeitsordner "$arbeit" 2>&1) && ok "Journal danach in Ordnung" \
    || fail "Journal nach SIGTERM: $out"

touch "$tmp/datei"
out=$(timeout 20 "$prog" --arbeitsordner "$tmp/datei/x" 2>&1); rc=$?
[ $rc -eq 3 ] && grep -q "kann nicht angelegt oder geöffnet werden" <<<"$out" && ok "unbrauchbarer Arbeitsordner" \
    || fail "unbrauchbarer Arbeitsordner: exit $rc, $out"

exit $fehler
