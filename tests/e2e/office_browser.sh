#!/usr/bin/env bash
# The office pages in Chromium: on SQLite always, on PostgreSQL when
# WAAGE_TEST_PG names a test database.
#   office_browser.sh WAAGE_BUERO FAHRZEUGWAAGE SCREENSHOT_FOLDER
set -euo pipefail
buero=$1 waage=$2 bilder=$3
if ! /usr/bin/python3 -c 'import selenium' 2>/dev/null || [ ! -x /usr/bin/chromedriver ]; then
    echo "Chromium, chromium-driver or python3-selenium missing (tools/deps.sh installs them)" >&2
    exit 1
fi
/usr/bin/python3 "$(dirname "$0")/office_browser.py" --server "$buero" --waage "$waage" --bilder "$bilder"
if [ -n "${WAAGE_TEST_PG:-}" ]; then
    /usr/bin/python3 "$(dirname "$0")/office_browser.py" --server "$buero" --waage "$waage" --bilder "$bilder" --pg "$WAAGE_TEST_PG"
fi
