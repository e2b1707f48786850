#!/usr/bin/env bash
# The gate's backup of a folder of many tickets beside tar of the same
# folders: time and size of --sicherung, of --sicherung-pruefen, and of
# --wiederherstellen beside tar -x. Warm cache, wall time of the best of
# `runden` runs. Usage: bench/e2e/sicherung_zeit.sh build/fahrzeugwaage [anzahl [runden]]
set -eu
prog=$(realpath "$1")
anzahl=${2:-100000}
runden=${3:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ordner=$tmp/tor

# Tickets as the recording writes them, a picture every hundredth, and a
# journal whose chain holds (one line a ticket, one a picture).
python3 - "$ordner" "$anzahl" <<'PY'
import hashlib, os, sys
ordner, n = sys.argv[1], int(sys.argv[2])
os.makedirs(ordner + "/Daten"); os.makedirs(ordner + "/Wiegescheine")
vor = "0" * 64
zeilen = []
def journal(art, text, nr):
    global vor
    ohne = "%d\t2026-03-01 %02d:%02d:%02d\tTor 1\tFahrer\t%s\t%s" % (nr, nr // 3600 % 24, nr // 60 % 60, nr % 60, art, text)
    vor = hashlib.sha256((vor + "\t" + ohne).encode("cp1252")).hexdigest()
    zeilen.append(ohne + "\t" + vor + "\r\n")
nr = 0
for i in range(n):
    tag = 1 + i // 400 % 28
    name = "%02d.03.2026 %02d-%02d 1 HH-%05d.txt" % (tag, i // 60 % 24, i % 60, i)
    erst = "%02d.03.2026 %02d:%02d      %5d kg A" % (tag, i // 60 % 24, i % 60, 10000 + i % 20000)
    inhalt = ["HH-%05d" % i, "Spedition Nord", "M\xfcller Bau", "Kies 0/16", "", erst]
    if i % 2:
        inhalt.append("%02d.03.2026 %02d:%02d      %5d kg A" % (tag, i // 60 % 24, i % 60, 30000 + i % 9000))
    with open(os.path.join(ordner, "Wiegescheine", name), "wb") as f:
        f.write("".join(z + "\r\n" for z in inhalt).encode("cp1252"))
    nr += 1
    journal("Erstwiegung", 'Wiegeschein "%s", Kennzeichen "HH-%05d", Waage A, 12340 kg, simuliert' % (name, i), nr)
    if i % 100 == 0:
        bild = name[:-4] + ".jpg"
        daten = os.urandom(60000)
        with open(os.path.join(ordner, "Wiegescheine", bild), "wb") as f:
            f.write(daten)
        nr += 1
        journal("Bild", "%s: SHA-256 %s" % (bild, hashlib.sha256(daten).hexdigest()), nr)
with open(ordner + "/Daten/Journal.txt", "wb") as f:
    f.write("".join(zeilen).encode("cp1252"))
for name in ("Hofliste.txt", "Kennzeichen.txt", "Kunden.txt"):
    with open(ordner + "/Daten/" + name, "wb") as f:
        f.write(b"x\r\n" * 100)
PY

beste() { # command...: prints the best wall time of $runden runs in seconds
    local best=""
    for _ in $(seq "$runden"); do
        "$@" # prepares and runs; prints its seconds
    done | sort -n | head -1
}
sekunden() { local a b; a=$(date +%s.%N); "$@" > /dev/null; b=$(date +%s.%N); echo "$b - $a" | bc; }

sicherung() { rm -f "$tmp/a.tar"; sekunden "$prog" --sicherung "$tmp/a.tar" --arbeitsordner "$ordner" --station "Tor 1"; }
tar_c() { rm -f "$tmp/t.tar"; sekunden tar -C "$ordner" -cf "$tmp/t.tar" Daten Wiegescheine; }
pruefen() { sekunden "$prog" --sicherung-pruefen "$tmp/a.tar"; }
tar_t() { sekunden tar -tf "$tmp/t.tar"; }
wieder() { rm -rf "$tmp/w"; sekunden "$prog" --wiederherstellen "$tmp/a.tar" "$tmp/w" --station "Tor 1"; }
tar_x() { rm -rf "$tmp/x"; mkdir "$tmp/x"; sekunden tar -C "$tmp/x" -xf "$tmp/t.tar"; }

echo "Ordner: $anzahl Wiegescheine, $(ls "$ordner/Wiegescheine" | grep -c jpg) Bilder, $(du -sb "$ordner" | cut -f1) Bytes"
printf "%-28s %10s %14s\n" "" "Sekunden" "Bytes"
printf "%-28s %10s %14s\n" "--sicherung" "$(beste sicherung)" "$(stat -c %s "$tmp/a.tar")"
printf "%-28s %10s %14s\n" "tar -cf" "$(beste tar_c)" "$(stat -c %s "$tmp/t.tar")"
printf "%-28s %10s\n" "--sicherung-pruefen" "$(beste pruefen)"
printf "%-28s %10s\n" "tar -tf" "$(beste tar_t)"
printf "%-28s %10s\n" "--wiederherstellen" "$(beste wieder)"
printf "%-28s %10s\n" "tar -xf" "$(beste tar_x)"
diff -r "$ordner" "$tmp/w" > /dev/null && echo "wiederhergestellt: gleich dem Ordner"
