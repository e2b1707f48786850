#!/usr/bin/env bash
# --journal-pruefen and --abgleich as a user calls them.
#   zentrale_command_line.sh FAHRZEUGWAAGE DRIVER
set -u
waage="$1"
fahrer="$2"
arbeit="$(mktemp -d "${TMPDIR:-/tmp}/waage-zcl-XXXXXX")"
trap 'rm -rf "$arbeit"' EXIT
unset WAAGE_ZENTRALE
export WAAGE_STATION="Tor 1"
fehler=0
pruefe() { # description, expected exit, actual exit, output file, expected text, forbidden text
    local text
    text="$(cat "$4")"
    if [ "$2" != "$3" ]; then
        echo "FAIL $1: Rückgabe $3 statt $2"; echo "$text"; fehler=1; return
    fi
    if [ -n "$5" ] && ! grep -qF -- "$5" "$4"; then
        echo "FAIL $1: \"$5\" fehlt in:"; echo "$text"; fehler=1; return
    fi
    if [ -n "${6:-}" ] && grep -qF -- "$6" "$4"; then
        echo "FAIL $1: \"$6\" darf nicht erscheinen:"; echo "$text"; fehler=1; return
    fi
    echo "ok   $1"
}
tor="$arbeit/tor"
"$fahrer" wiegen "$tor" 5 || exit 1

"$waage" --journal-pruefen --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "unberührtes Journal" 0 $? "$arbeit/aus" "Journal in Ordnung: 5 Einträge"

"$waage" --abgleich --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "erster Abgleich" 0 $? "$arbeit/aus" "5 Journaleinträge geliefert."
[ -f "$tor/Daten/Zentrale.sqlite" ] || { echo "FAIL: keine Daten/Zentrale.sqlite"; fehler=1; }
"$waage" --abgleich --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "zweiter Abgleich liefert nichts doppelt" 0 $? "$arbeit/aus" "0 Journaleinträge geliefert."
"$fahrer" zaehlen "$tor" >"$arbeit/aus" 2>&1
pruefe "Zentrale vollständig" 0 $? "$arbeit/aus" "ereignisse=5 verschieden=5"

# History from before the journal comes in with the next --abgleich.
cp "$tor/Wiegescheine/"*.txt "$arbeit/"
erster="$(ls "$tor/Wiegescheine" | head -1)"
cp "$tor/Wiegescheine/$erster" "$tor/Wiegescheine/2020.01.01 07-00 (1) ALT 1.txt"
"$waage" --abgleich --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "alte Wiegescheine" 0 $? "$arbeit/aus" "1 Wiegescheine geliefert."

# A line changed by hand.
sed -i '3s/Fahrer/Fahrex/' "$tor/Daten/Journal.txt"
"$waage" --journal-pruefen --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "geänderte Zeile" 1 $? "$arbeit/aus" "Journal gebrochen in Zeile 3"
# A line removed by hand.
sed -i '3d' "$tor/Daten/Journal.txt"
"$waage" --journal-pruefen --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "entfernte Zeile" 1 $? "$arbeit/aus" "Journal gebrochen in Zeile 3"

"$waage" --abgleich --zentrale "mysql://tor:geheim@h/db" --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "fremde Datenbank" 2 $? "$arbeit/aus" "keine PostgreSQL-Adresse" "geheim"
"$waage" --abgleich --zentrale "postgresql://tor:geheim@127.0.0.1:1/waage" --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "Zentrale nicht erreichbar" 5 $? "$arbeit/aus" "Zentrale nicht erreichbar" "geheim"
WAAGE_ZENTRALE="postgresql://tor:geheim@127.0.0.1:1/waage" "$waage" --abgleich --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "Zentrale aus der Umgebung" 5 $? "$arbeit/aus" "postgresql://tor:***@127.0.0.1:1/waage" "geheim"
"$waage" --abgleich --station >"$arbeit/aus" 2>&1
pruefe "Station ohne Namen" 2 $? "$arbeit/aus" "braucht einen Wert"
"$waage" --abgleich --arbeitsordner "$arbeit/gibtsnicht" >"$arbeit/aus" 2>&1
pruefe "fehlender Arbeitsordner" 3 $? "$arbeit/aus" "gibt es nicht"
"$waage" --help >"$arbeit/aus" 2>&1
pruefe "Hilfe" 0 $? "$arbeit/aus" "--abgleich [--zentrale URL]"
exit $fehler
