#!/usr/bin/env bash
# The office server under attack and load, each figure beside a calm server:
#   haerte.sh WAAGE_BUERO
# 1. a logged-in page with 200 idle and 50 slow-header connections open;
# 2. every page while the store hangs (a PostgreSQL of its own, stopped with
#    SIGSTOP; only as root with PostgreSQL 15 installed, else left out);
# 6. memory after the large pages and the journal of one day, on a SQLite
#    store of 100,000 tickets and 1,000,000 journal lines.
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
j = "((i + 1) / 2)"
db.execute("""INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, erst_zeit,
  erst_gewicht, erst_waage, zweit_zeit, zweit_gewicht, zweit_waage, netto, bediener, betriebsart, inhalt)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
SELECT 'Tor ' || (J % 3 + 1), 'last ' || i || '.txt', 'HH-' || (J % 9000), 'Spedition', 'Kunde ' || (J % 200),
  CASE J % 4 WHEN 0 THEN 'Kies' ELSE 'Sand' END, '', datetime('now', 'localtime', '-' || (J * 20) || ' minutes'),
  31000, 'A', CASE WHEN i % 2 = 0 AND J > 5 THEN datetime('now', 'localtime', '-' || (J * 20 - 15) || ' minutes') END,
  11000, 'B', CASE WHEN i % 2 = 0 AND J > 5 THEN 20000 END, 'Last', 'simuliert', 'x' FROM n""".replace("J", j))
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
