#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
oben="$(cd "$(dirname "$0")/.." && pwd)"
. "$oben/tools/deps.sh"
waage_pakete_installieren $WAAGE_TESTPAKETE
waage_bauen "$oben" "$oben/build"
# The store tests use a real PostgreSQL when it can be started (as root).
. "$oben/tools/pg_test.sh"
waage_pg_starten
cd "$oben/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
