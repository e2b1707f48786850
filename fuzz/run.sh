#!/usr/bin/env bash
# Runs a fuzz target briefly on its seed corpus; new inputs go to a scratch folder.
set -euo pipefail
ziel="$1" korpus="$2" sekunden="${3:-10}"
arbeit="$(mktemp -d)"
trap 'rm -rf "$arbeit"' EXIT
"$ziel" -max_total_time="$sekunden" -rss_limit_mb=512 -max_len=16384 -print_final_stats=1 "$arbeit" "$korpus"
