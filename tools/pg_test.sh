# Starts the local PostgreSQL 15 cluster for the store tests and exports
# WAAGE_TEST_PG (and WAAGE_TEST_PG_NUR_LESEN, a role whose transactions are
# read-only). Sourced by test.sh; needs root, since the cluster runs as the
# user postgres. Without root or without the cluster the tests that need the
# server skip themselves.
waage_pg_starten() {
    if [ "$(id -u)" -ne 0 ] || ! command -v pg_ctlcluster >/dev/null 2>&1; then
        echo "PostgreSQL-Tests werden übersprungen (nicht root oder kein pg_ctlcluster)." >&2
        return 0
    fi
    pg_ctlcluster 15 main status >/dev/null 2>&1 || pg_ctlcluster 15 main start || return 0
    local psql="runuser -u postgres -- psql -v ON_ERROR_STOP=1 -q -X"
    # Passwords go through stdin, never onto a command line.
    $psql <<'SQL' || return 0
DO $$BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'waage_test') THEN
        CREATE ROLE waage_test LOGIN PASSWORD 'waage_test';
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'waage_test_lesen') THEN
        CREATE ROLE waage_test_lesen LOGIN PASSWORD 'waage_test_lesen';
    END IF;
END$$;
SQL
    $psql -tAc "SELECT 1 FROM pg_database WHERE datname = 'waage_test'" | grep -q 1 \
        || $psql -c "CREATE DATABASE waage_test OWNER waage_test" || return 0
    # The read-only role may write by its rights, but every transaction it
    # starts is read-only: the store that refuses writes.
    $psql -d waage_test -c "GRANT ALL ON SCHEMA public TO waage_test_lesen;
        ALTER ROLE waage_test_lesen SET default_transaction_read_only = on;" || return 0
    export WAAGE_TEST_PG="postgresql://waage_test:waage_test@127.0.0.1:5432/waage_test"
    export WAAGE_TEST_PG_NUR_LESEN="postgresql://waage_test_lesen:waage_test_lesen@127.0.0.1:5432/waage_test"
}
