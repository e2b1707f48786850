#!/usr/bin/env bash
# fahrzeugwaage --pdf: a stored ticket as a PDF page, without a display.
set -u
prog=$(realpath "$1")
. "$(dirname "${BASH_SOURCE[0]}")/pruefe.sh"
arbeit=$(mktemp -d)
trap 'chmod -R u+w "$arbeit"; rm -rf "$arbeit"' EXIT
cd "$arbeit"
fehler=0
printf 'AB-CD 123\r\nSpedition M\xfcller\r\nBau AG\r\nKies\r\nFahrt von A nach B\r\n14.12.2026 13:05       980 kg (A)\r\n14.12.2026 13:41       460 kg (B)\r\n' >schein.txt

ohne_anzeige() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
pruefe erzeugt 0 "" ohne_anzeige "$prog" --pdf schein.txt schein.pdf --bediener "Jörg"
if ! pdftotext schein.pdf - 2>/dev/null | grep -qF "(Jörg)"; then
    echo "FAIL text: operator name missing"; fehler=1
fi
if ! pdftotext schein.pdf - | grep -qF "   520 kg E" && ! pdftotext -layout schein.pdf - | grep -qF "520 kg E"; then
    echo "FAIL text: net weight missing"; fehler=1
fi
pruefe ohne_bediener 0 "" ohne_anzeige "$prog" --bediener X --pdf schein.txt zwei.pdf
pdftotext zwei.pdf - | grep -qF "(X)" || { echo "FAIL bediener vor --pdf"; fehler=1; }
pruefe fragezeichen 0 "" ohne_anzeige "$prog" --pdf schein.txt drei.pdf
pdftotext drei.pdf - | grep -qF "(?)" || { echo "FAIL bediener ?"; fehler=1; }
[ "$(pdfinfo schein.pdf | awk '/^Pages:/ {print $2}')" = 1 ] || { echo "FAIL pages"; fehler=1; }

pruefe fehlt 1 'Datei "fehlt.txt" kann nicht' ohne_anzeige "$prog" --pdf fehlt.txt x.pdf
pruefe ziel 1 'Datei "kein/ordner.pdf" kann nicht geschrieben werden' ohne_anzeige "$prog" --pdf schein.txt kein/ordner.pdf
printf 'nur\r\nzwei\r\n' >kurz.txt
pruefe kurz 1 "ist kein Wiegeschein" ohne_anzeige "$prog" --pdf kurz.txt x.pdf
pruefe aufruf 2 "Aufruf: fahrzeugwaage --pdf" ohne_anzeige "$prog" --pdf schein.txt
pruefe option 2 'unbekannte Option "xyz"' ohne_anzeige "$prog" --pdf schein.txt x.pdf --xyz
pruefe hilfe 0 "--pdf TICKETDATEI ZIELDATEI" "$prog" --help
[ -e x.pdf ] && { echo "FAIL a refused call wrote x.pdf"; fehler=1; }
[ -e Daten ] || [ -e Wiegescheine ] && { echo "FAIL the data folders were touched"; fehler=1; }
ls -A | grep -q teil && { echo "FAIL a part file was left"; fehler=1; }
exit $fehler
