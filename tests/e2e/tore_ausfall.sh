#!/usr/bin/env bash
# Two gates, one yard: the store goes down while one gate weighs out another's
# vehicle (refused, nothing written) and the other weighs out its own (allowed);
# it comes back: the own close is claimed late, the other vehicle is weighed
# out and its first gate learns it. Plays the outage on a PostgreSQL cluster of
# its own ("15/toreausfall"), so no other test loses its server.
# Needs root (the cluster runs as the user postgres); skips otherwise.
#   tore_ausfall.sh DRIVER
set -u
fahrer="$1"
if [ "$(id -u)" -ne 0 ] || ! command -v pg_ctlcluster >/dev/null 2>&1; then
    echo "übersprungen: braucht root und PostgreSQL"
    exit 77
fi
cluster=toreausfall
port=5447
if ! pg_lsclusters -h | awk '{print $1"/"$2}' | grep -qx "15/$cluster"; then
    pg_createcluster 15 "$cluster" --port "$port" >/dev/null || exit 1
fi
pg_ctlcluster 15 "$cluster" status >/dev/null 2>&1 || pg_ctlcluster 15 "$cluster" start || exit 1
psql="runuser -u postgres -- psql -p $port -q -X -v ON_ERROR_STOP=1"
$psql -c "DROP DATABASE IF EXISTS toreausfall" || exit 1
# The password through stdin, never on a command line.
$psql <<'SQL' || exit 1
DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ausfall') THEN
    CREATE ROLE ausfall LOGIN PASSWORD 'ausfall'; END IF; END$$;
SQL
$psql -c "CREATE DATABASE toreausfall OWNER ausfall" || exit 1

arbeit="$(mktemp -d "${TMPDIR:-/tmp}/waage-toreausfall-XXXXXX")"
trap 'pg_ctlcluster 15 "$cluster" stop >/dev/null 2>&1; rm -rf "$arbeit"' EXIT
export WAAGE_ZENTRALE="postgresql://ausfall:ausfall@127.0.0.1:$port/toreausfall"
mkdir -p "$arbeit/nord" "$arbeit/sued"
"$fahrer" ausfall "$arbeit/nord" "$arbeit/sued" "$cluster"
