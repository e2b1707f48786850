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
# No print system: the print-support plugin is never loaded.
LD_DEBUG=files ohne_anzeige "$prog" --pdf schein.txt vier.pdf 2>ld.txt
if grep -q 'plugins/printsupport' ld.txt || ! grep -q 'plugins/platforms' ld.txt; then
    echo "FAIL print plugin loaded: $(grep -o '[^ ]*plugins/[^ ]*' ld.txt | sort -u)"; fehler=1
fi
rm -f ld.txt
# A FIFO or a device link named as the ticket: refused at once, exit code 1, German.
mkfifo fifo.txt
ln -s /dev/zero null.txt
pruefe fifo 1 'Datei "fifo.txt" wird nicht gelesen: ist eine Pipe (FIFO).' timeout 20 env -u DISPLAY "$prog" --pdf fifo.txt x.pdf
pruefe geraet 1 'Datei "null.txt" wird nicht gelesen: ist ein Gerät.' timeout 20 env -u DISPLAY "$prog" --pdf null.txt x.pdf
head -c 100000 /dev/zero | tr '\0' x >gross.txt
pruefe gross 1 'Datei "gross.txt" wird nicht gelesen: größer als 16 KiB.' ohne_anzeige "$prog" --pdf gross.txt x.pdf

pruefe fehlt 1 'Datei "fehlt.txt" kann nicht' ohne_anzeige "$prog" --pdf fehlt.txt x.pdf
pruefe ziel 1 'Datei "kein/ordner.pdf" kann nicht geschrieben werden' ohne_anzeige "$prog" --pdf schein.txt kein/ordner.pdf
printf 'nur\r\nzwei\r\n' >kurz.txt
pruefe kurz 1 "ist kein Wiegeschein" ohne_anzeige "$prog" --pdf kurz.txt x.pdf
# A weighing line the exports refuse: no made-up net weight on paper.
printf 'AB-CD 123\r\nH\r\nK\r\nM\r\nZ\r\n14.12.2026 13:05       980 kg (A)\r\n14.12.2026 13:41     12A40 kg (B)\r\n' >buchstabe.txt
pruefe buchstabe 1 'Datei "buchstabe.txt" ist kein Wiegeschein: Zeile 7 ist keine Wägezeile mit Datum, Zeit und Gewicht.' ohne_anzeige "$prog" --pdf buchstabe.txt x.pdf
pruefe aufruf 2 "Aufruf: fahrzeugwaage --pdf" ohne_anzeige "$prog" --pdf schein.txt
pruefe option 2 'unbekannte Option "xyz"' ohne_anzeige "$prog" --pdf schein.txt x.pdf --xyz
pruefe hilfe 0 "--pdf TICKETDATEI ZIELDATEI" "$prog" --help
[ -e x.pdf ] && { echo "FAIL a refused call wrote x.pdf"; fehler=1; }
[ -e Daten ] || [ -e Wiegescheine ] && { echo "FAIL the data folders were touched"; fehler=1; }
ls -A | grep -q teil && { echo "FAIL a part file was left"; fehler=1; }
# The settings of the station in the current folder: only the minimum loads count.
mkdir -p einst/Daten && cp schein.txt einst/ && cd einst
printf '[Tara]\r\nGueltigTage=0\r\n' >Daten/Einstellungen.ini
pruefe tara_nur_warnung 0 'Warnung: Einstellung "Tara/GueltigTage"' ohne_anzeige "$prog" --pdf schein.txt t.pdf
[ -s t.pdf ] || { echo "FAIL no PDF beside a bad tare setting"; fehler=1; }
printf '[Mindestlast]\r\nA=viel\r\n' >Daten/Einstellungen.ini
pruefe mindestlast 7 'Einstellung "Mindestlast/A"' ohne_anzeige "$prog" --pdf schein.txt m.pdf
[ -e m.pdf ] && { echo "FAIL a bad minimum load wrote m.pdf"; fehler=1; }
cd ..
exit $fehler
