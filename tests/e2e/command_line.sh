#!/usr/bin/env bash
# The program's command line: help, version, and clear refusals.
set -u
prog=$(realpath "$1")
fehler=0
. "$(dirname "${BASH_SOURCE[0]}")/pruefe.sh"
pruefe help 0 "--erstbediener NAME" "$prog" --help
pruefe version 0 "fahrzeugwaage " "$prog" --version
pruefe unbekannt 2 'unbekannte Option "gibtsnicht"' "$prog" --gibtsnicht
pruefe argument 2 'unerwartetes Argument "x"' "$prog" x
pruefe ohne_name 2 'braucht einen Namen' "$prog" --erstbediener
pruefe live_hilfe 0 "--schnittstelle GERÄT" "$prog" --help
pruefe ohne_geraet 2 'braucht ein Gerät' "$prog" --schnittstelle
# The first operator's settings count only when the password file is written.
leer=$(mktemp -d)
vorhanden=$(mktemp -d)
trap 'rm -rf "$leer" "$vorhanden"' EXIT
mkdir -p "$vorhanden/Daten" "$vorhanden/Wiegescheine"
: >"$vorhanden/Daten/Passworte.BDX"
pruefe kurzes_passwort 2 "WAAGE_ERSTPASSWORT" env -C "$leer" WAAGE_ERSTPASSWORT=" " QT_QPA_PLATFORM=offscreen "$prog"
pruefe langer_name 2 "2 bis 40 Zeichen" env -C "$leer" "$prog" --erstbediener "$(printf 'N%.0s' {1..41})"
pruefe kurzer_name 2 "2 bis 40 Zeichen" env -C "$leer" QT_QPA_PLATFORM=offscreen "$prog" --erstbediener X
[ -z "$(ls -A "$leer")" ] || { echo "FAIL refused start wrote files"; fehler=1; }
# Not used: the program starts and runs until the timeout ends it.
pruefe passwort_ungenutzt 124 "" env -C "$vorhanden" WAAGE_ERSTPASSWORT=" " QT_QPA_PLATFORM=offscreen \
    timeout 3 "$prog" --erstbediener X
exit $fehler
