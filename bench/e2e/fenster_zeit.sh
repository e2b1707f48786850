#!/usr/bin/env bash
# The window's start: `fahrzeugwaage` in a set-up working folder beside a bare
# Qt window (bare_fenster). Both are ended by the generic plugin fensterstart
# once their first window has been shown and painted, so neither needs a hook
# of its own: time (hyperfine; compare User + System on a busy machine) and
# peak memory (median of five runs), then both in turn with their ratios
# (im_wechsel.py). Offscreen unless QT_QPA_PLATFORM names another platform.
# Usage: bench/e2e/fenster_zeit.sh build/fahrzeugwaage build/bare_fenster build/bench-plugins
set -eu
prog=$(realpath "$1")
nackt=$(realpath "$2")
plugins=$(realpath "$3")
wechsel=$(realpath "$(dirname "$0")/im_wechsel.py")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_PLUGIN_PATH=$plugins QT_QPA_GENERIC_PLUGINS=fensterstart
export XDG_RUNTIME_DIR=$tmp/laufzeit
mkdir -m 700 "$XDG_RUNTIME_DIR"
[ -e "$plugins/generic/libfensterstart.so" ] || { echo "fensterstart fehlt in $plugins/generic" >&2; exit 1; }
# The first start sets the folder up; what is timed is an everyday start.
arbeit=$tmp/arbeit
WAAGE_ERSTPASSWORT=Start-123 timeout 60 "$prog" --arbeitsordner "$arbeit" >/dev/null 2>&1
[ -e "$arbeit/Daten/Passworte.BDX" ] || { echo "der erste Start hat den Arbeitsordner nicht eingerichtet" >&2; exit 1; }
spitze() {
    for _ in 1 2 3 4 5; do
        /usr/bin/time -f %M timeout 60 "$@" 2>&1 >/dev/null | tail -n 1
    done | sort -n | sed -n 3p
}
echo "bare_fenster: Spitze $(spitze "$nackt") KiB"
echo "fahrzeugwaage: Spitze $(spitze "$prog" --arbeitsordner "$arbeit") KiB"
hyperfine -N -w 3 -r "${RUNDEN:-30}" -n "Fenster allein" "$nackt" \
    -n "fahrzeugwaage" "$prog --arbeitsordner $arbeit"
python3 "$wechsel" -r "${RUNDEN:-30}" "Fenster allein=$nackt" "fahrzeugwaage=$prog --arbeitsordner $arbeit"
