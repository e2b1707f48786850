#!/usr/bin/env bash
# --export and --tagessummen over 10,000 and 100,000 tickets: peak memory
# (must not grow with the number of tickets) and time beside a plain cat of
# the same files. Usage: bench/e2e/export_speicher.sh build/fahrzeugwaage [anzahl...]
# (NUR_SPEICHER=1: peak memory only.)
set -eu
prog=$(realpath "$1")
shift
anzahlen=("$@")
[ ${#anzahlen[@]} -gt 0 ] || anzahlen=(10000 100000)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A year of tickets as the recording writes them: every second vehicle has
# left (its first and its second ticket), the others are still inside; plates
# come back every 500 vehicles, as a haulier's trucks do.
erzeugen() { # folder, number of files
    python3 - "$1" "$2" <<'PY'
import os, sys
ordner, n = sys.argv[1], int(sys.argv[2])
os.makedirs(ordner, exist_ok=True)

def schreiben(name, zeilen):
    p = os.path.join(ordner, name + ".txt")
    k = 2
    while os.path.exists(p):  # same plate in the same minute
        p = os.path.join(ordner, "%s_%d.txt" % (name, k))
        k += 1
    with open(p, "wb") as f:
        f.write("".join(z + "\r\n" for z in zeilen).encode("cp1252"))

dateien, i = 0, 0
while dateien < n:
    tag, monat, h, m = 1 + i % 28, 1 + (i // 28) % 12, 6 + i % 12, i % 60
    kz = "HH-AB %d" % (i % 500)
    erst = "%02d.%02d.2026 %02d:%02d     14980 kg (A%05d)" % (tag, monat, h, m, i % 100000)
    kopf = [kz, "Spedition Nord GmbH", "Baustoffhandel S\xfcd", "Kies 0/32", "Fahrt %d" % i, erst]
    schreiben("2026.%02d.%02d %02d-%02d (1) %s" % (monat, tag, h, m, kz), kopf)
    dateien += 1
    if i % 2 == 1 and dateien < n:  # the vehicle has left
        h2 = 18 + i % 5
        zweit = "%02d.%02d.2026 %02d:%02d      9460 kg (B%05d)" % (tag, monat, h2, m, i % 100000)
        schreiben("2026.%02d.%02d %02d-%02d (2) %s" % (monat, tag, h2, m, kz), kopf + [zweit])
        dateien += 1
    i += 1
PY
}

spitze_kib() { # command... ; prints the peak resident memory in KiB
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

for n in "${anzahlen[@]}"; do
    arbeit="$tmp/a$n"
    erzeugen "$arbeit/Wiegescheine" "$n"
    find "$arbeit/Wiegescheine" -type f -exec cat {} + >/dev/null  # warm the page cache
    for f in export tagessummen; do
        kib=$(spitze_kib "$prog" --$f 1.1.2026 31.12.2026 --arbeitsordner "$arbeit" --ausgabe /dev/null)
        echo "$n Scheine --$f: Spitze $kib KiB"
    done
    if [ "${NUR_SPEICHER:-0}" != 1 ] && command -v hyperfine >/dev/null; then
        hyperfine -N -w 1 -r 5 \
            -n "cat $n" "find $arbeit/Wiegescheine -type f -exec cat {} +" \
            -n "export $n" "$prog --export 1.1.2026 31.12.2026 --arbeitsordner $arbeit --ausgabe /dev/null" \
            -n "tagessummen $n" "$prog --tagessummen 1.1.2026 31.12.2026 --arbeitsordner $arbeit --ausgabe /dev/null"
    fi
    rm -rf "$arbeit"
done
