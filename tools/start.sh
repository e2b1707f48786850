#!/usr/bin/env bash
# Builds the program and starts it with simulated scales; the data lives in
# the folder "arbeit" of the checkout.
set -euo pipefail
oben="$(cd "$(dirname "$0")/.." && pwd)"
. "$oben/tools/deps.sh"
waage_pakete_installieren
waage_bauen "$oben" "$oben/build"
mkdir -p "$oben/arbeit"
cd "$oben/arbeit"
exec "$oben/build/fahrzeugwaage" "$@"
