#!/usr/bin/env bash
# waage-buero's command line: help, version, wrong calls, users, the warning
# for an unencrypted address, TLS.
#   office_command_line.sh WAAGE_BUERO
set -uo pipefail
buero=$1
tmp=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
fehler=0
pruefe() { # erwarteter-rc muster befehl...
    local rc_soll=$1 muster=$2
    shift 2
    local aus rc
    aus=$("$@" 2>&1)
    rc=$?
    if [ "$rc" != "$rc_soll" ] || ! grep -q -- "$muster" <<<"$aus"; then
        echo "FEHLER: $* -> rc $rc (soll $rc_soll), Ausgabe:" >&2
        echo "$aus" >&2
        fehler=1
    fi
}
unset WAAGE_ZENTRALE WAAGE_BUERO_ARBEITSORDNER WAAGE_BUERO_ADRESSE WAAGE_BUERO_PORT WAAGE_BUERO_ZERTIFIKAT \
    WAAGE_BUERO_SCHLUESSEL WAAGE_BUERO_PASSWORT
pruefe 0 "--benutzer NAME" "$buero" --help
pruefe 0 "^waage-buero [0-9]" "$buero" --version
pruefe 2 'unbekannte Option "gibts"' "$buero" --gibts
pruefe 2 'unerwartetes Argument "x"' "$buero" x
pruefe 2 'Option "--port" braucht einen Wert' "$buero" --port
pruefe 2 'Port muss eine Zahl von 1 bis 65535' "$buero" --port 70000
pruefe 2 'Port muss eine Zahl von 1 bis 65535' env WAAGE_BUERO_PORT=8o80 "$buero"
pruefe 2 '--zertifikat und --schluessel' "$buero" --zertifikat a.pem
pruefe 2 'keine PostgreSQL-Adresse' "$buero" --zentrale mysql://host/db
pruefe 3 'kann nicht geöffnet werden' env WAAGE_BUERO_PASSWORT=geheim-123 "$buero" --arbeitsordner "$tmp/fehlt" --benutzer anna
mkdir -p "$tmp/Daten"
pruefe 2 '8 bis 256 Zeichen' env WAAGE_BUERO_PASSWORT=kurz "$buero" --arbeitsordner "$tmp" --benutzer anna
pruefe 2 'Name muss 1 bis 64 Zeichen' env WAAGE_BUERO_PASSWORT=geheim-123 "$buero" --arbeitsordner "$tmp" --benutzer " anna"
pruefe 0 'Büro-Benutzer "anna" gespeichert' env WAAGE_BUERO_PASSWORT=geheim-123 WAAGE_BUERO_ARBEITSORDNER="$tmp" "$buero" --benutzer anna
pruefe 4 'TLS-Datei' "$buero" --arbeitsordner "$tmp" --zertifikat "$tmp/fehlt.pem" --schluessel "$tmp/fehlt.key"
# Two passwords that differ, from a pipe instead of a terminal.
pruefe 2 'stimmen nicht überein' bash -c "printf 'geheim-123\ngeheim-456\n' | '$buero' --arbeitsordner '$tmp' --benutzer bert"

frei() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# Any address but the loopback without TLS: a warning, and the server runs.
port=$(frei)
"$buero" --arbeitsordner "$tmp" --adresse 0.0.0.0 --port "$port" >"$tmp/out" 2>"$tmp/err" &
server=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/anmelden" && break; sleep 0.1; done
grep -q "unverschlüsselt" "$tmp/err" || { echo "FEHLER: keine Warnung ohne TLS" >&2; fehler=1; }
pruefe 4 'kann nicht auf 0.0.0.0' timeout 10 "$buero" --arbeitsordner "$tmp" --adresse 0.0.0.0 --port "$port"
kill "$server"; wait "$server" 2>/dev/null; server=""
# TLS: the cookie gets Secure.
if command -v openssl >/dev/null; then
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tmp/k.pem" -out "$tmp/c.pem" -days 1 -subj /CN=localhost 2>/dev/null
    port=$(frei)
    "$buero" --arbeitsordner "$tmp" --adresse 0.0.0.0 --port "$port" --zertifikat "$tmp/c.pem" --schluessel "$tmp/k.pem" \
        >/dev/null 2>"$tmp/err" &
    server=$!
    for _ in $(seq 50); do curl -sk -o /dev/null "https://127.0.0.1:$port/anmelden" && break; sleep 0.1; done
    kopf=$(curl -sk -D - -o /dev/null --data 'name=anna&passwort=geheim-123' "https://127.0.0.1:$port/anmelden")
    grep -q "HttpOnly; SameSite=Strict; Secure" <<<"$kopf" || { echo "FEHLER: kein sicheres Cookie über TLS: $kopf" >&2; fehler=1; }
    if grep -q "unverschlüsselt" "$tmp/err"; then echo "FEHLER: Warnung trotz TLS" >&2; fehler=1; fi
fi
exit $fehler
