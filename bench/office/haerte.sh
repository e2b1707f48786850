#!/usr/bin/env bash
# The office server under attack and load, each figure beside a calm server:
#   haerte.sh WAAGE_BUERO
# 1. a logged-in page with 200 idle and 50 slow-header connections open;
# 3. the same page while 40 clients try login names;
# 2. every page while the store hangs (a PostgreSQL of its own, stopped with
#    SIGSTOP; only as root with PostgreSQL 15 installed, else left out);
# 6. memory after the large pages and the journal of one day, on a SQLite
#    store of 100,000 tickets and 1,000,000 journal lines;
# 7. a search over all years at 1,000,000 tickets in that PostgreSQL, with and
#    without the trigram index, beside the search of a month.
set -euo pipefail
buero=$(realpath "$1")
hier=$(dirname "$(realpath "$0")")
tmp=$(mktemp -d)
server="" pg_daten=""
aufraeumen() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    if [ -n "$pg_daten" ]; then
        pm=$(head -1 "$pg_daten/postmaster.pid" 2>/dev/null || true)
        [ -n "$pm" ] && kill -CONT "$pm" $(pgrep -P "$pm") 2>/dev/null
        runuser -u postgres -- /usr/lib/postgresql/15/bin/pg_ctl -D "$pg_daten" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp"
}
trap aufraeumen EXIT
frei() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
starten() { # starts the server on the store given by the environment
    port=$(frei)
    "$buero" --port "$port" > "$tmp/server.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/anmelden" && break; sleep 0.1; done
    cookie=$(curl -s -D - -o /dev/null --data 'name=last&passwort=last-test-1' "http://127.0.0.1:$port/anmelden" \
        | sed -n 's/^Set-Cookie: \(sitzung=[0-9a-f]*\);.*/\1/p')
}
anhalten() { kill "$server"; wait "$server" 2>/dev/null || true; server=""; }

mkdir "$tmp/Daten"
export WAAGE_BUERO_ARBEITSORDNER=$tmp
WAAGE_BUERO_PASSWORT=last-test-1 "$buero" --benutzer last >/dev/null
echo "Fülle SQLite: 100.000 Wiegescheine, 1.000.000 Journalzeilen ..."
/usr/bin/python3 - "$tmp/Daten/Zentrale.sqlite" <<'PY'
import hashlib, sqlite3, sys, datetime
db = sqlite3.connect(sys.argv[1])
# Real tickets (the exports read them): visits 20 minutes apart, every other
# one weighed out a quarter of an hour later.
jetzt = datetime.datetime.now().replace(second=0, microsecond=0)
zeilen = []
for i in range(1, 100001):
    j = (i + 1) // 2
    erst = jetzt - datetime.timedelta(minutes=j * 20)
    zweit = erst + datetime.timedelta(minutes=15) if i % 2 == 0 and j > 5 else None
    if i % 2 == 0 and not zweit:
        continue  # the newest visits are still inside: their first ticket only
    stempel = lambda t: t.strftime("%d.%m.%Y %H:%M")
    kennzeichen, kunde, material = f"HH-{j % 9000}", f"Kunde {j % 200}", "Kies" if j % 4 == 0 else "Sand"
    inhalt = f"{kennzeichen}\r\nSpedition\r\n{kunde}\r\n{material}\r\n\r\n{stempel(erst)}     31000 kg (A)\r\n"
    if zweit:
        inhalt += f"{stempel(zweit)}     11000 kg (B)\r\n"
    art = "2" if zweit else "1"
    t = zweit or erst
    datei = t.strftime("%Y.%m.%d %H-%M") + f" ({art}) {kennzeichen}.txt"
    zeilen.append((f"Tor {j % 3 + 1}", datei, kennzeichen, "Spedition", kunde, material, "",
                   erst.strftime("%Y-%m-%d %H:%M:%S"), 31000, "A",
                   zweit.strftime("%Y-%m-%d %H:%M:%S") if zweit else None, 11000 if zweit else None,
                   "B" if zweit else None, 20000 if zweit else None, "Last", "simuliert", inhalt))
db.executemany("""INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, erst_zeit,
  erst_gewicht, erst_waage, zweit_zeit, zweit_gewicht, zweit_waage, netto, bediener, betriebsart, inhalt)
  VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)""", zeilen)
# One station's journal, chained as the gate chains it: about 1,400 lines a day.
vorher, zeilen = "0" * 64, []
t0 = datetime.datetime(2025, 1, 1)
for nr in range(1, 1000001):
    zeit = (t0 + datetime.timedelta(seconds=nr * 60)).strftime("%Y-%m-%d %H:%M:%S")
    ohne = f"{nr}\t{zeit}\tTor 1\tOtto\tAnmeldung\tLast {nr}"
    vorher = hashlib.sha256((vorher + "\t" + ohne).encode()).hexdigest()
    zeilen.append(("Tor 1", nr, zeit, "Otto", "Anmeldung", f"Last {nr}", vorher))
db.executemany("INSERT INTO ereignisse (station, nr, zeit, bediener, art, text, pruefwert) VALUES (?, ?, ?, ?, ?, ?, ?)",
               zeilen)
db.commit()
PY

echo
echo "== Langsame und ruhende Verbindungen (SQLite, 100.000 Wiegescheine)"
starten
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil last
anhalten

echo
echo "== Anmeldeflut: 40 Clients raten Namen"
starten
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil flut
anhalten

echo
echo "== Speicher und Journal (SQLite, 100.000 Wiegescheine, 1.000.000 Journalzeilen)"
starten
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --pid "$server" --teil speicher
anhalten

echo
echo "== Hängende Datenbank (PostgreSQL mit SIGSTOP angehalten)"
pg_bin=/usr/lib/postgresql/15/bin
if [ "$(id -u)" -ne 0 ] || [ ! -x "$pg_bin/initdb" ]; then
    echo "übersprungen: braucht root und PostgreSQL 15"
    exit 0
fi
pg_daten=$tmp/pg
mkdir "$pg_daten" && chown postgres "$pg_daten" && chmod 755 "$tmp"
runuser -u postgres -- "$pg_bin/initdb" -D "$pg_daten" --auth=trust -U postgres >/dev/null
pg_port=$(frei)
runuser -u postgres -- "$pg_bin/pg_ctl" -D "$pg_daten" -o "-p $pg_port -k $pg_daten -c listen_addresses=127.0.0.1" \
    -l "$pg_daten/log" -w start >/dev/null
export WAAGE_ZENTRALE="postgresql://postgres@127.0.0.1:$pg_port/postgres"
WAAGE_BUERO_PASSWORT=last-test-1 "$buero" --benutzer last >/dev/null
starten
echo "ruhig:"
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil haengt
pm=$(head -1 "$pg_daten/postmaster.pid")
# shellcheck disable=SC2046
kill -STOP "$pm" $(pgrep -P "$pm")
echo "angehalten:"
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil haengt
# shellcheck disable=SC2046
kill -CONT "$pm" $(pgrep -P "$pm")
echo "fortgesetzt:"
sleep 1
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil haengt
anhalten

echo
echo "== Suche über alle Jahre (PostgreSQL, 1.000.000 Wiegescheine)"
psql_pg() { runuser -u postgres -- psql -h "$pg_daten" -p "$pg_port" -d postgres -v ON_ERROR_STOP=1 -q -X "$@"; }
# 1 % of the tickets carry the plate "HH-EINS ...", 5 % the customer "Fünf ...".
psql_pg <<'SQL'
INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, erst_zeit, erst_gewicht,
  erst_waage, zweit_zeit, zweit_gewicht, zweit_waage, netto, bediener, betriebsart, inhalt)
SELECT 'Tor ' || (i % 3 + 1), 'pg ' || i || '.txt',
  CASE WHEN i % 100 = 7 THEN 'HH-EINS ' || i ELSE 'HH-' || md5(i::text) END, 'Spedition ' || (i % 50),
  CASE WHEN i % 20 = 3 THEN 'Fünf ' || (i % 7) ELSE 'Kunde ' || (i % 500) END,
  CASE i % 4 WHEN 0 THEN 'Kies' ELSE 'Sand' END, '',
  now() - (i || ' minutes')::interval, 31000, 'A', now() - (i || ' minutes')::interval + interval '10 minutes',
  11000, 'B', 20000, 'Last', 'simuliert', 'x'
FROM generate_series(1, 1000000) i;
ANALYZE wiegescheine;
SQL
starten
echo "ohne Trigramm-Index:"
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil suche
psql_pg <<'SQL'
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX wiegescheine_suchtext ON wiegescheine USING gin
  ((COALESCE(kennzeichen, '') || E'\n' || COALESCE(halter, '') || E'\n' || COALESCE(kunde, '')
    || E'\n' || COALESCE(material, '')) gin_trgm_ops);
ANALYZE wiegescheine;
SQL
echo "mit Trigramm-Index (docs/EINRICHTUNG.md):"
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil suche
