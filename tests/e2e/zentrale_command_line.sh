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
pruefe "Zentrale nicht erreichbar" 5 $? "$arbeit/aus" "Zentrale nicht erreichbar (Verbindung abgelehnt)" "geheim"
WAAGE_ZENTRALE="postgresql://tor:geheim@127.0.0.1:1/waage" "$waage" --abgleich --arbeitsordner "$tor" >"$arbeit/aus" 2>&1
pruefe "Zentrale aus der Umgebung" 5 $? "$arbeit/aus" "postgresql://tor:***@127.0.0.1:1/waage" "geheim"
# A store that answers but refuses is no store out of reach.
kaputt="$arbeit/kaputt"
cp -r "$tor" "$kaputt"
echo "keine Datenbank, nur Text, lang genug für einen Kopf von SQLite; keine Datenbank" >"$kaputt/Daten/Zentrale.sqlite"
"$waage" --abgleich --arbeitsordner "$kaputt" >"$arbeit/aus" 2>&1
pruefe "Zentrale lehnt ab" 6 $? "$arbeit/aus" "Die Zentrale lehnt ab" "nicht erreichbar"
"$waage" --abgleich --station >"$arbeit/aus" 2>&1
pruefe "Station ohne Namen" 2 $? "$arbeit/aus" "braucht einen Wert"
"$waage" --abgleich --arbeitsordner "$arbeit/gibtsnicht" >"$arbeit/aus" 2>&1
pruefe "fehlender Arbeitsordner" 3 $? "$arbeit/aus" "gibt es nicht"
"$waage" --help >"$arbeit/aus" 2>&1
pruefe "Hilfe" 0 $? "$arbeit/aus" "--abgleich [--zentrale URL]"

# Two gates starting at once on an empty PostgreSQL store, and two --abgleich
# at once (of two gates, and twice of the same folder): every one delivers.
if [ -n "${WAAGE_TEST_PG:-}" ]; then
    for runde in 1 2 3 4 5; do
        schema="zcl_$$_$runde"
        "$fahrer" schema anlegen "$schema" || { echo "FAIL: Schema $schema"; fehler=1; break; }
        export WAAGE_ZENTRALE="$WAAGE_TEST_PG?options=-c%20search_path%3D$schema"
        for t in a b c d; do
            rm -rf "$arbeit/$t"
            WAAGE_STATION="Tor $t" "$fahrer" wiegen "$arbeit/$t" 3 || exit 1
        done
        WAAGE_STATION="Tor a" "$fahrer" erststart "$arbeit/a" >"$arbeit/a.aus" 2>&1 &
        pa=$!
        WAAGE_STATION="Tor b" "$fahrer" erststart "$arbeit/b" >"$arbeit/b.aus" 2>&1 &
        pb=$!
        wait $pa; pruefe "erster Start A, Runde $runde" 0 $? "$arbeit/a.aus" "" "nicht erreichbar"
        wait $pb; pruefe "erster Start B, Runde $runde" 0 $? "$arbeit/b.aus" "" "nicht erreichbar"
        "$fahrer" schema entfernen "$schema" >/dev/null 2>&1
        "$fahrer" schema anlegen "$schema" || exit 1
        WAAGE_STATION="Tor c" "$waage" --abgleich --arbeitsordner "$arbeit/c" >"$arbeit/c.aus" 2>&1 &
        pc=$!
        WAAGE_STATION="Tor d" "$waage" --abgleich --arbeitsordner "$arbeit/d" >"$arbeit/d.aus" 2>&1 &
        pd=$!
        WAAGE_STATION="Tor d" "$waage" --abgleich --arbeitsordner "$arbeit/d" >"$arbeit/d2.aus" 2>&1 &
        pd2=$!
        wait $pc; pruefe "Abgleich C, Runde $runde" 0 $? "$arbeit/c.aus" "Alles geliefert."
        wait $pd; pruefe "Abgleich D, Runde $runde" 0 $? "$arbeit/d.aus" "Alles geliefert."
        wait $pd2; pruefe "Abgleich D zugleich, Runde $runde" 0 $? "$arbeit/d2.aus" "Alles geliefert."
        for t in c d; do
            WAAGE_STATION="Tor $t" "$fahrer" zaehlen "$arbeit/$t" >"$arbeit/aus" 2>&1
            pruefe "Zentrale vollständig $t, Runde $runde" 0 $? "$arbeit/aus" "ereignisse=3 verschieden=3"
        done
        "$fahrer" schema entfernen "$schema" >/dev/null 2>&1
        unset WAAGE_ZENTRALE
    done
fi
exit $fehler
