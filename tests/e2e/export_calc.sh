#!/usr/bin/env bash
# --export and --tagessummen opened as an office clerk opens them: LibreOffice
# Calc (headless) imports the CSV with German settings and stores it as a
# spreadsheet; the cells must be numbers where the tables hold numbers, texts
# where they hold texts ("A00017" keeps its zeros), and the sums must add up.
# Skipped (exit 77) when LibreOffice is not installed.
set -u
prog=$(realpath "$1")
command -v soffice >/dev/null || { echo "skip: soffice fehlt (apt-get install libreoffice-calc-nogui)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
arbeit="$tmp/arbeit"
mkdir -p "$arbeit/Wiegescheine"
schein() { # name, then the lines
    local name="$1"
    shift
    printf '%s\r\n' "$@" >"$arbeit/Wiegescheine/$name"
}
ew1="14.12.2026 07:05     20980 kg (A00017)"
schein "2026.12.14 07-05 (1) HH-AB 1.txt" "HH-AB 1" "Nord" "Kunde A" "Kies" "" "$ew1"
schein "2026.12.14 09-40 (2) HH-AB 1.txt" "HH-AB 1" "Nord" "Kunde A" "Kies" "" "$ew1" \
    "14.12.2026 09:40      8460 kg (B00018)"
schein "2026.12.14 10-00 (2) HH-AB 2.txt" "HH-AB 2" "Nord" "Kunde A" "Kies" " =1+1" \
    "14.12.2026 08:00     12.50 t  (A00019)" "14.12.2026 10:00      4000 kg (B00020)"
schein "2026.12.15 06-00 (2) M-X 9.txt" "M-X 9" "" "Kunde B" "Sand" "" \
    "15.12.2026 05:00     30000 kg (A00021)" "15.12.2026 06:00     10000 kg (B00022)"
schein "2026.12.15 07-00 (1) K-L 5.txt" "K-L 5" "" "Kunde B" "Sand" "" "15.12.2026 07:00     11000 kg (A00023)"
env -u DISPLAY "$prog" --export 14.12.2026 15.12.2026 --arbeitsordner "$arbeit" --ausgabe "$tmp/export.csv" || exit 1
env -u DISPLAY "$prog" --tagessummen 14.12.2026 15.12.2026 --arbeitsordner "$arbeit" --ausgabe "$tmp/summen.csv" || exit 1

# ";" separated, '"' quoted, UTF-8 (76), from line 1, German (1031).
for t in export summen; do
    HOME="$tmp" soffice --headless --infilter="CSV:59,34,76,1,,1031" --convert-to ods --outdir "$tmp" \
        "$tmp/$t.csv" >/dev/null 2>&1 || { echo "FAIL soffice $t"; exit 1; }
    (cd "$tmp" && unzip -p "$t.ods" content.xml >"$t.xml") || { echo "FAIL $t.ods"; exit 1; }
done

python3 - "$tmp/export.xml" "$tmp/summen.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
      "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
      "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
O = "{%s}" % ns["office"]
T = "{%s}" % ns["table"]

def zeilen(datei):
    rows = []
    for r in ET.parse(datei).getroot().iter(T + "table-row"):
        zellen = []
        for c in r.findall("table:table-cell", ns):
            n = int(c.get(T + "number-columns-repeated", "1"))
            art = c.get(O + "value-type")
            text = "".join(c.itertext())
            wert = float(c.get(O + "value")) if art == "float" else text
            zellen += [(art, wert, text)] * min(n, 50)
        rows.append(zellen)
    return rows

fehler = 0
def pruefe(ok, was):
    global fehler
    print(("ok   " if ok else "FAIL ") + was)
    fehler |= not ok

ex = zeilen(sys.argv[1])
kopf = [z[2] for z in ex[0]]
daten = [r for r in ex[1:] if r and r[0][2]]
sp = {name: i for i, name in enumerate(kopf)}
pruefe(len(daten) == 4, "vier Besuche, jeder einmal: %d" % len(daten))
for r in daten:
    for name in ("Erstgewicht kg",):
        pruefe(r[sp[name]][0] == "float", "%s ist eine Zahl: %s" % (name, r[sp[name]]))
    if r[0][2] == "Zweitwägung":
        pruefe(all(r[sp[n]][0] == "float" for n in ("Zweitgewicht kg", "Netto kg")), "Gewichte sind Zahlen")
    pruefe(r[sp["Waage/Nummer Erstwägung"]][0] == "string" and r[sp["Waage/Nummer Erstwägung"]][2].startswith("A000"),
           "Waage und Nummer als Text mit Nullen: %s" % r[sp["Waage/Nummer Erstwägung"]][2])
netto = sum(r[sp["Netto kg"]][1] for r in daten if r[0][2] == "Zweitwägung")
erst = sum(r[sp["Erstgewicht kg"]][1] for r in daten)
pruefe(netto == 12520 + 8500 + 20000, "Summe Netto in Calc: %g" % netto)
pruefe(erst == 20980 + 12500 + 30000 + 11000, "Summe Erstgewicht ohne doppelte Besuche: %g" % erst)
formel = [r[sp["Zusatz"]][2] for r in daten if r[sp["Zusatz"]][2]]
pruefe(formel == ["'=1+1"], "Formel bleibt Text: %s" % formel)

su = zeilen(sys.argv[2])
zeilen_su = [r for r in su[1:] if r and r[0][2]]
tage = [r for r in zeilen_su if r[1][2] == "Summe des Tages"]
gesamt = [r for r in zeilen_su if r[0][2] == "Gesamtsumme"]
posten = [r for r in zeilen_su if r not in tage and r not in gesamt]
pruefe(all(r[3][0] == "float" and r[4][0] == "float" for r in zeilen_su), "Anzahl und Netto sind Zahlen")
pruefe([r[4][1] for r in tage] == [12520 + 8500, 20000], "Tagessummen: %s" % [r[4][1] for r in tage])
pruefe(len(gesamt) == 1 and gesamt[0][4][1] == sum(r[4][1] for r in posten) == netto and gesamt[0][3][1] == 3,
       "Gesamtsumme gleich der Summe der Posten und dem Netto der Ausfuhr")
pruefe(tage[0][0][0] == "date", "Datum als Datum erkannt: %s" % (tage[0][0],))
sys.exit(fehler)
PY
