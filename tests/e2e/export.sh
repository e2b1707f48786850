#!/usr/bin/env bash
# --export and --tagessummen over a folder of ticket files, without a display.
set -u
prog="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
arbeit="$tmp/arbeit"
mkdir -p "$arbeit/Wiegescheine" "$arbeit/Daten"
fehler=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; fehler=1; }

# Ticket files as the program writes them: Windows-1252, CR LF.
schein() { # name, then the lines
    local name="$1"
    shift
    printf '%s\r\n' "$@" >"$arbeit/Wiegescheine/$name"
}
schein "2026.12.14 07-05 (1) HH-AB 1.txt" "HH-AB 1" "Spedition Nord" $'M\xfcller; S\xf6hne' "Kies 0/32" \
    'Ladung "trocken"' "14.12.2026 07:05       980 kg (A)"
schein "2026.12.14 09-40 (2) HH-AB 1.txt" "HH-AB 1" "Spedition Nord" $'M\xfcller; S\xf6hne' "Kies 0/32" \
    'Ladung "trocken"' "14.12.2026 07:05       980 kg (A)" "14.12.2026 09:40       460 kg (B00017)"
schein "2026.12.13 23-59 (1) VORHER.txt" "VORHER" "-" "-" "-" "" "13.12.2026 23:59     10000 kg (A)"
schein "2026.12.15 00-00 (1) M-X 9.txt" "M-X 9" "-" "-" "-" "" "15.12.2026 00:00     12000 kg (A)"
schein "2026.12.14 10-00 (1) KAPUTT.txt" "KAPUTT" "nur drei Zeilen" "-"
vorher=$(cd "$arbeit" && find . -type f -exec md5sum {} + | sort)

out="$tmp/export.csv"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" --export 14.12.2026 2026-12-15 \
    --arbeitsordner "$arbeit" >"$out" 2>"$tmp/err"
rc=$?
[ $rc -eq 1 ] && ok "Exit 1: ein Schein übersprungen" || fail "export exit $rc: $(cat "$tmp/err")"
[ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q '"Wiegescheine/2026.12.14 10-00 (1) KAPUTT.txt" übersprungen' "$tmp/err" \
    && ok "eine Warnung je kaputtem Schein" || fail "Warnungen: $(cat "$tmp/err")"
[ "$(head -c 3 "$out" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] && ok "UTF-8 mit BOM" || fail "kein BOM"
[ "$(grep -c $'\r$' "$out")" -eq 3 ] && [ "$(wc -l <"$out")" -eq 3 ] && ok "Kopf und zwei Besuche mit CR LF" \
    || fail "Zeilen: $(cat -A "$out")"
grep -qF 'Zweitwägung;14.12.2026;07:05;14.12.2026;09:40;A;B00017;HH-AB 1;Spedition Nord;"Müller; Söhne";Kies 0/32;"Ladung ""trocken""";980;460;520' "$out" \
    && ok "abgeschlossene Wägung mit Netto, Umlauten und Anführungszeichen" || fail "Zeile: $(cat "$out")"
[ "$(grep -c 'HH-AB 1' "$out")" -eq 1 ] && ok "eine Zeile je Besuch" || fail "Besuch doppelt: $(cat "$out")"
grep -q '^nur Erstwägung;15.12.2026;00:00;;;A;;M-X 9;' "$out" && ! grep -q VORHER "$out" \
    && ok "Grenzen des Zeitraums" || fail "Zeitraum: $(cat "$out")"

env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" --tagessummen 2026-12-14 14.12.2026 \
    --arbeitsordner "$arbeit" --ausgabe "$tmp/summen.csv" 2>/dev/null
rc=$?
[ $rc -eq 1 ] && [ "$(tr -d '\r' <"$tmp/summen.csv" | tail -n 3)" = "14.12.2026;\"Müller; Söhne\";Kies 0/32;1;520
14.12.2026;Summe des Tages;;1;520
Gesamtsumme;;;1;520" ] \
    && ok "Tagessummen in eine Datei, mit Tages- und Gesamtsumme" || fail "Tagessummen exit $rc: $(cat "$tmp/summen.csv")"

nachher=$(cd "$arbeit" && find . -type f -exec md5sum {} + | sort)
[ "$vorher" = "$nachher" ] && ok "Arbeitsordner unverändert" || fail "Arbeitsordner verändert"

(cd "$arbeit" && "$prog" --export 1.1.2027 31.1.2027 >/dev/null 2>&1)
[ $? -eq 0 ] && ok "leerer Zeitraum im aktuellen Ordner" || fail "leerer Zeitraum"
"$prog" --export 1.1.2027 31.1.2027 --arbeitsordner "$tmp" >/dev/null 2>&1
[ $? -eq 3 ] && ok "Exit 3 ohne Ordner Wiegescheine" || fail "ohne Wiegescheine"
# Hostile entries named like tickets: a FIFO and a link to /dev/zero are
# skipped at once with a German warning each, never a hang or an abort.
mkfifo "$arbeit/Wiegescheine/2026.12.14 13-07 (2) X.txt"
ln -s /dev/zero "$arbeit/Wiegescheine/2026.12.14 13-08 (2) Y.txt"
for f in export tagessummen; do
    timeout 20 env -u DISPLAY "$prog" --$f 14.12.2026 14.12.2026 --arbeitsordner "$arbeit" >/dev/null 2>"$tmp/err"
    rc=$?
    [ $rc -eq 1 ] && grep -q 'X.txt" übersprungen: .*ist eine Pipe (FIFO)' "$tmp/err" \
        && grep -q 'Y.txt" übersprungen: .*ist ein Gerät' "$tmp/err" && ok "--$f: FIFO und Gerät übersprungen" \
        || fail "--$f: FIFO/Gerät exit $rc: $(cat "$tmp/err")"
done
rm -f "$arbeit/Wiegescheine/2026.12.14 13-07 (2) X.txt" "$arbeit/Wiegescheine/2026.12.14 13-08 (2) Y.txt"

"$prog" --help | grep -q "4  das Programm läuft in diesem Arbeitsordner schon" && ok "Hilfe nennt die Rückgabewerte" \
    || fail "Hilfe"
exit $fehler
