#!/usr/bin/env bash
# `fahrzeugwaage --pdf` of one ticket beside a bare QPdfWriter program that
# writes one page of text, and the same through QPrinter (the print system's
# way): time (hyperfine; compare User + System on a busy machine) and peak memory,
# then the three in turn with their ratios to the bare page (im_wechsel.py).
# Usage: bench/e2e/pdf_zeit.sh build/fahrzeugwaage build/bare_pdf
set -eu
prog=$(realpath "$1")
nackt=$(realpath "$2")
wechsel=$(realpath "$(dirname "$0")/im_wechsel.py")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
printf 'AB-CD 123\r\nSpedition M\xfcller\r\nBau AG\r\nKies\r\nFahrt von A nach B\r\n14.12.2026 13:05       980 kg (A)\r\n14.12.2026 13:41       460 kg (B)\r\n' >schein.txt
export -n DISPLAY WAYLAND_DISPLAY 2>/dev/null || true
for befehl in "$nackt seite.pdf" "$nackt --qprinter seite.pdf" "$prog --pdf schein.txt schein.pdf --bediener Meier"; do
    echo "$befehl: Spitze $(/usr/bin/time -f %M $befehl 2>&1 >/dev/null | tail -n 1) KiB"
done
hyperfine -N -w 3 -r "${RUNDEN:-30}" -n "QPdfWriter allein" "$nackt seite.pdf" \
    -n "QPrinter allein" "$nackt --qprinter seite.pdf" \
    -n "fahrzeugwaage --pdf" "$prog --pdf schein.txt schein.pdf --bediener Meier"
python3 "$wechsel" -r "${RUNDEN:-30}" "QPdfWriter allein=$nackt seite.pdf" "QPrinter allein=$nackt --qprinter seite.pdf" \
    "fahrzeugwaage --pdf=$prog --pdf schein.txt schein.pdf --bediener Meier"
