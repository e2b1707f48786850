# Installs the Debian packages the build needs. Sourced by start.sh and test.sh.
WAAGE_PAKETE="cmake make g++ pkg-config qt6-base-dev qt6-serialport-dev libsodium-dev libgtest-dev libbenchmark-dev fonts-liberation qt6-translations-l10n clang libclang-rt-14-dev dpkg-dev file poppler-utils libqt6sql6-sqlite libqt6sql6-psql postgresql"
# office server: HTTP library, and Chromium with Selenium for its browser test
WAAGE_PAKETE="$WAAGE_PAKETE libcpp-httplib-dev chromium chromium-driver python3-selenium"
# The package test checks the menu entry and the .deb with these.
WAAGE_PAKETE="$WAAGE_PAKETE desktop-file-utils lintian"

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
