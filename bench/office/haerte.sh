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
#    without the trigram index, beside the search of a month;
# 8. that PostgreSQL with 1,200,000 journal lines as well: memory during and
#    after 100-year CSVs, one and eight at once, page 1 beside page 9,999 by
#    its key, a login flood with the real user's typo, overview pages from
#    another address all the while; and the plan of the export's batches.
# HAERTE_TEILE picks parts: any of "last flut speicher haengt suche gross"
# (all by default; suche and gross need haengt's PostgreSQL and fill it).
set -euo pipefail
teile=" ${HAERTE_TEILE:-last flut speicher haengt suche gross} "
teil() { [[ $teile == *" $1 "* ]]; }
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
if teil last || teil flut || teil speicher; then
echo "Fülle SQLite: 100.000 Wiegescheine, 1.000.000 Journalzeilen an drei Stationen ..."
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
# Three stations' journals, chained as the gate chains them: about 1,400
# lines a day each, from 1.1.2025 to the middle of August 2025.
zeilen = []
t0 = datetime.datetime(2025, 1, 1)
for st in (1, 2, 3):
    vorher = "0" * 64
    for nr in range(1, 333335):
        zeit = (t0 + datetime.timedelta(seconds=nr * 60 + st)).strftime("%Y-%m-%d %H:%M:%S")
        ohne = f"{nr}\t{zeit}\tTor {st}\tOtto\tAnmeldung\tLast {nr}"
        vorher = hashlib.sha256((vorher + "\t" + ohne).encode()).hexdigest()
        zeilen.append((f"Tor {st}", nr, zeit, "Otto", "Anmeldung", f"Last {nr}", vorher))
db.executemany("INSERT INTO ereignisse (station, nr, zeit, bediener, art, text, pruefwert) VALUES (?, ?, ?, ?, ?, ?, ?)",
               zeilen)
db.commit()
PY
fi

if teil last; then
    echo
    echo "== Langsame und ruhende Verbindungen (SQLite, 100.000 Wiegescheine)"
    starten
    /usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil last
    anhalten
fi

if teil flut; then
    echo
    echo "== Anmeldeflut: 40 Clients raten Namen"
    starten
    /usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --teil flut
    anhalten
fi

if teil speicher; then
    echo
    echo "== Speicher und Journal (SQLite, 100.000 Wiegescheine, 1.000.000 Journalzeilen)"
    starten
    /usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --pid "$server" --teil speicher
    anhalten
fi
teil haengt || teil suche || teil gross || exit 0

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
if teil haengt; then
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
fi

psql_pg() { runuser -u postgres -- psql -h "$pg_daten" -p "$pg_port" -d postgres -v ON_ERROR_STOP=1 -q -X "$@"; }
echo
echo "Fülle PostgreSQL: 1.000.000 Wiegescheine (ein SQL-Befehl) ..."
t0=$SECONDS
# Vehicle visits two minutes apart back from now, named and written as the
# gate names and writes them: a first-weighing ticket, then one of the
# second weighing ten minutes later. 1 % of the visits carry the plate
# "HH-EINS ...", 5 % the customer "Fünf ...".
psql_pg <<'SQL'
INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, erst_zeit, erst_gewicht,
  erst_waage, zweit_zeit, zweit_gewicht, zweit_waage, netto, bediener, betriebsart, inhalt)
SELECT 'Tor ' || (j % 3 + 1),
  to_char(CASE WHEN zweit THEN z2 ELSE z1 END, 'YYYY.MM.DD HH24-MI') || CASE WHEN zweit THEN ' (2) ' ELSE ' (1) ' END
    || kz || '.txt',
  kz, halter, kunde, material, '', z1, 31000, 'A', CASE WHEN zweit THEN z2 END, CASE WHEN zweit THEN 11000 END,
  CASE WHEN zweit THEN 'B' END, CASE WHEN zweit THEN 20000 END, 'Last', 'simuliert',
  kz || E'\r\n' || halter || E'\r\n' || kunde || E'\r\n' || material || E'\r\n\r\n'
    || to_char(z1, 'DD.MM.YYYY HH24:MI') || E'     31000 kg (A)\r\n'
    || CASE WHEN zweit THEN to_char(z2, 'DD.MM.YYYY HH24:MI') || E'     11000 kg (B)\r\n' ELSE '' END
FROM (SELECT j, zweit, z1, z1 + interval '10 minutes' AS z2,
        CASE WHEN j % 100 = 7 THEN 'HH-EINS ' || j ELSE 'HH-' || left(md5(j::text), 8) END AS kz,
        'Spedition ' || (j % 50) AS halter,
        CASE WHEN j % 20 = 3 THEN 'Fünf ' || (j % 7) ELSE 'Kunde ' || (j % 500) END AS kunde,
        CASE j % 4 WHEN 0 THEN 'Kies' ELSE 'Sand' END AS material
      FROM (SELECT (i + 1) / 2 AS j, i % 2 = 0 AS zweit,
              date_trunc('minute', LOCALTIMESTAMP) - ((i + 1) / 2 * 2) * interval '1 minute' AS z1
            FROM generate_series(1, 1000000) i) n) v;
ANALYZE wiegescheine;
SQL
echo "  $((SECONDS - t0)) s"
if teil gross; then
    echo "Fülle PostgreSQL: 1.200.000 Journalzeilen an zwei Stationen (COPY) ..."
    t0=$SECONDS
    # The chain needs each line's hash of the one before: made here, loaded by COPY.
    /usr/bin/python3 - <<'PY' | psql_pg -c "COPY ereignisse (station, nr, zeit, bediener, art, text, pruefwert) FROM STDIN"
import datetime, hashlib, sys
t0 = datetime.datetime(2024, 1, 1)
aus = sys.stdout
for st in (1, 2):
    vorher = "0" * 64
    for nr in range(1, 600001):
        zeit = (t0 + datetime.timedelta(seconds=nr * 60 + st)).strftime("%Y-%m-%d %H:%M:%S")
        ohne = f"{nr}\t{zeit}\tTor {st}\tOtto\tAnmeldung\tLast {nr}"
        vorher = hashlib.sha256((vorher + "\t" + ohne).encode()).hexdigest()
        aus.write(f"Tor {st}\t{nr}\t{zeit}\tOtto\tAnmeldung\tLast {nr}\t{vorher}\n")
PY
    psql_pg -c "ANALYZE ereignisse"
    echo "  $((SECONDS - t0)) s"
fi

if teil suche; then
echo
echo "== Suche über alle Jahre (PostgreSQL, 1.000.000 Wiegescheine)"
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
anhalten
fi

teil gross || exit 0
echo
echo "== Die ganze Geschichte (PostgreSQL, 1.000.000 Wiegescheine, 1.200.000 Journalzeilen)"
# The plan of one batch of the 100-year export, as the server asks it
# (bound values, so also the generic plan a prepared statement may settle on).
psql_pg <<'SQL'
PREPARE stapel(text, text, text, text, timestamp, timestamp) AS
  SELECT id, station, datei FROM wiegescheine
  WHERE datei COLLATE "C" >= $1 AND datei COLLATE "C" < $2 AND (datei COLLATE "C", station COLLATE "C") > ($3, $4)
    AND ((erst_zeit >= $5 AND erst_zeit < $6) OR (zweit_zeit >= $5 AND zweit_zeit < $6))
  ORDER BY datei COLLATE "C", station COLLATE "C" LIMIT 500;
\echo Plan eines Stapels der 100-Jahre-CSV (eigener Plan):
EXPLAIN (COSTS OFF) EXECUTE stapel('1927.01.01', '2027.01.01', '2025.06.01', 'Tor 1', '1927-01-01', '2027-01-01');
SET plan_cache_mode = force_generic_plan;
\echo allgemeiner Plan:
EXPLAIN (COSTS OFF) EXECUTE stapel('1927.01.01', '2027.01.01', '2025.06.01', 'Tor 1', '1927-01-01', '2027-01-01');
SQL
# Three more users for eight exports over four users.
for n in 2 3 4; do WAAGE_BUERO_PASSWORT=last-test-$n "$buero" --benutzer last$n >/dev/null; done
# The key of page 9,999: the last row of page 9,998, newest first.
read -r tief_zeit tief_id < <(psql_pg -tA -F ' ' -c "SELECT replace(CAST(COALESCE(zweit_zeit, erst_zeit) AS TEXT), ' ', 'T'), id
  FROM wiegescheine ORDER BY COALESCE(zweit_zeit, erst_zeit) DESC, id DESC OFFSET 999799 LIMIT 1")
tief_zeit=${tief_zeit/T/ }
t0=$SECONDS
starten
echo "Start mit Prüfung der Journalketten: $((SECONDS - t0)) s"
weitere=()
for n in 2 3 4; do
    weitere+=("$(curl -s -D - -o /dev/null --data "name=last$n&passwort=last-test-$n" "http://127.0.0.1:$port/anmelden" \
        | sed -n 's/^Set-Cookie: \(sitzung=[0-9a-f]*\);.*/\1/p')")
done
weitere+=("$cookie")
/usr/bin/python3 "$hier/haerte.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --pid "$server" --teil gross \
    --tief-zeit "$tief_zeit" --tief-id "$tief_id" --weitere "${weitere[@]}"
anhalten
