#!/usr/bin/env bash
# The installer's guide, followed as written: the three roles of the central
# store, the tables made as the owner, the grants copied from the guide, then
# a gate's --abgleich as the gate's role and waage-buero --benutzer as the
# office's role.
#   rollen.sh FAHRZEUGWAAGE WAAGE-BUERO DRIVER
set -u
waage="$1"
buero="$2"
fahrer="$3"
anleitung="$(dirname "${BASH_SOURCE[0]}")/../../docs/EINRICHTUNG.md"
if [ "$(id -u)" -ne 0 ] || ! command -v pg_ctlcluster >/dev/null 2>&1 || [ -z "${WAAGE_TEST_PG:-}" ]; then
    echo "übersprungen: braucht root und die Test-PostgreSQL (tools/pg_test.sh)"
    exit 77
fi
db="waage_rollen_$$"
psql="runuser -u postgres -- psql -q -X -v ON_ERROR_STOP=1"
arbeit="$(mktemp -d "${TMPDIR:-/tmp}/waage-rollen-XXXXXX")"
trap '$psql -c "DROP DATABASE IF EXISTS $db" >/dev/null 2>&1; rm -rf "$arbeit"' EXIT
fehler=0

# The roles as the guide creates them (a password of the test's own).
$psql <<'SQL' || exit 1
DO $$BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'waage_admin') THEN CREATE ROLE waage_admin LOGIN; END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'waage_tor') THEN CREATE ROLE waage_tor LOGIN; END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'waage_buero') THEN CREATE ROLE waage_buero LOGIN; END IF;
END$$;
ALTER ROLE waage_admin PASSWORD 'rollen-test';
ALTER ROLE waage_tor PASSWORD 'rollen-test';
ALTER ROLE waage_buero PASSWORD 'rollen-test';
SQL
$psql -c "CREATE DATABASE $db OWNER waage_admin" || exit 1
url() { echo "postgresql://$1:rollen-test@127.0.0.1:5432/$db"; }

# The tables, made as the owner by --abgleich of a gate's working folder.
WAAGE_STATION="Tor Nord" "$fahrer" wiegen "$arbeit/nord" 2 || exit 1
if ! WAAGE_STATION="Tor Nord" WAAGE_ZENTRALE="$(url waage_admin)" "$waage" --abgleich \
    --arbeitsordner "$arbeit/nord" >"$arbeit/aus" 2>&1; then
    echo "FAIL Tabellen als Eigentümerin:"; cat "$arbeit/aus"; exit 1
fi

# The grants, exactly as the guide lists them after "Then grant:".
awk '/Then grant:$/ {an = 1; next} an && /^    GRANT/ {zeile = 1} an && zeile && /^    / {print; next}
     an && zeile {exit}' "$anleitung" | sed "s/DATABASE waage /DATABASE $db /" >"$arbeit/rechte.sql"
grep -q "TO waage_buero" "$arbeit/rechte.sql" || { echo "FAIL: keine Rechte in der Anleitung gefunden"; exit 1; }
$psql -d "$db" <"$arbeit/rechte.sql" >/dev/null || { echo "FAIL Rechte:"; cat "$arbeit/rechte.sql"; exit 1; }

# A gate with the gate's role.
WAAGE_STATION="Tor Süd" "$fahrer" wiegen "$arbeit/sued" 3 || exit 1
WAAGE_STATION="Tor Süd" WAAGE_ZENTRALE="$(url waage_tor)" "$waage" --abgleich --arbeitsordner "$arbeit/sued" \
    >"$arbeit/aus" 2>&1
rc=$?
if [ $rc -ne 0 ] || ! grep -q "Alles geliefert." "$arbeit/aus"; then
    echo "FAIL --abgleich als waage_tor: Rückgabe $rc"; cat "$arbeit/aus"; fehler=1
else
    echo "ok   --abgleich als waage_tor"
fi

# The office's user with the office's role.
WAAGE_BUERO_PASSWORT="Buero-Passwort-1" "$buero" --benutzer chefin --zentrale "$(url waage_buero)" \
    --arbeitsordner "$arbeit" >"$arbeit/aus" 2>&1
rc=$?
if [ $rc -ne 0 ] || ! grep -q 'Büro-Benutzer "chefin" gespeichert.' "$arbeit/aus"; then
    echo "FAIL waage-buero --benutzer als waage_buero: Rückgabe $rc"; cat "$arbeit/aus"; fehler=1
else
    echo "ok   waage-buero --benutzer als waage_buero"
fi
# Again: the same user gets a new password.
WAAGE_BUERO_PASSWORT="Buero-Passwort-2" "$buero" --benutzer chefin --zentrale "$(url waage_buero)" \
    --arbeitsordner "$arbeit" >"$arbeit/aus" 2>&1 || { echo "FAIL zweites --benutzer"; cat "$arbeit/aus"; fehler=1; }
exit $fehler
