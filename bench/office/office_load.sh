#!/usr/bin/env bash
# 50 clients reloading the overview of a real waage-buero.
#   office_load.sh WAAGE_BUERO [POSTGRES_URL]
# Without a URL: a fresh SQLite store of 100,000 tickets. With one: that
# store as it is (office_bench fills the schema buero_bench with 1,000,000).
set -euo pipefail
buero=$1 url=${2:-}
tmp=$(mktemp -d)
server=""
aufraeumen() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$tmp"; }
trap aufraeumen EXIT
mkdir "$tmp/Daten"
if [ -n "$url" ]; then
    export WAAGE_ZENTRALE=$url
else
    export WAAGE_BUERO_ARBEITSORDNER=$tmp
fi
WAAGE_BUERO_PASSWORT=last-test-1 "$buero" --benutzer last >/dev/null
if [ -z "$url" ]; then
    /usr/bin/python3 - "$tmp/Daten/Zentrale.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
j = "((i + 1) / 2)"
db.execute("""INSERT INTO wiegescheine (station, datei, kennzeichen, halter, kunde, material, zusatz, erst_zeit,
  erst_gewicht, erst_waage, zweit_zeit, zweit_gewicht, zweit_waage, netto, bediener, betriebsart, inhalt)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
SELECT 'Tor ' || (J % 3 + 1), 'last ' || i || '.txt', 'HH-' || (J % 9000), 'Spedition', 'Kunde ' || (J % 200),
  CASE J % 4 WHEN 0 THEN 'Kies' ELSE 'Sand' END, '', datetime('now', 'localtime', '-' || (J * 20) || ' minutes'),
  31000, 'A', CASE WHEN i % 2 = 0 AND J > 5 THEN datetime('now', 'localtime', '-' || (J * 20 - 15) || ' minutes') END,
  11000, 'B', CASE WHEN i % 2 = 0 AND J > 5 THEN 20000 END, 'Last', 'simuliert', 'x' FROM n""".replace("J", j))
db.commit()
PY
fi
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$buero" --port "$port" > "$tmp/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/anmelden" && break; sleep 0.1; done
cookie=$(curl -s -D - -o /dev/null --data 'name=last&passwort=last-test-1' "http://127.0.0.1:$port/anmelden" \
    | sed -n 's/^Set-Cookie: \(sitzung=[0-9a-f]*\);.*/\1/p')
# The first overview reads the yard from the view.
curl -s -o /dev/null -w 'first overview: %{time_total} s\n' -H "Cookie: $cookie" "http://127.0.0.1:$port/"
/usr/bin/python3 "$(dirname "$0")/office_load.py" --basis "http://127.0.0.1:$port" --cookie "$cookie" --pid "$server" \
    --clients 50 --runden 40 --sekunden 120
