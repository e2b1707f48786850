# Installs the Debian packages the build needs. Sourced by start.sh and test.sh.
WAAGE_PAKETE="cmake make g++ pkg-config qt6-base-dev qt6-serialport-dev libsodium-dev libgtest-dev libbenchmark-dev fonts-liberation qt6-translations-l10n clang libclang-rt-14-dev dpkg-dev file poppler-utils libqt6sql6-sqlite libqt6sql6-psql"
# office server: TLS; the store: SQLite's header (the office's case folding)
WAAGE_PAKETE="$WAAGE_PAKETE libssl-dev libsqlite3-dev"
# The gate's I/O module speaks Modbus TCP.
WAAGE_PAKETE="$WAAGE_PAKETE libmodbus-dev"
# Only the tests need these (test.sh passes them): the real PostgreSQL of the
# store tests, Chromium with Selenium for the office's browser test, the
# package checks, and LibreOffice Calc to open the exports.
WAAGE_TESTPAKETE="postgresql chromium chromium-driver python3-selenium desktop-file-utils lintian libreoffice-calc-nogui python3-pymodbus"

waage_pakete_installieren() {
    local fehlend=""
    for p in $WAAGE_PAKETE "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fehlend="$fehlend $p"
    done
    [ -z "$fehlend" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Es fehlen Debian-Pakete. Bitte installieren:" >&2
        echo "  sudo apt-get install -y$fehlend" >&2
        exit 1
    fi
    echo "Installiere:$fehlend"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q $fehlend
}

waage_bauen() {
    local oben="$1" build="$2"
    cmake -S "$oben" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" -j2
}
