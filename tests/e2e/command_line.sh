#!/usr/bin/env bash
# The program's command line: help, version, and clear refusals.
set -u
prog="$1"
fehler=0
pruefe() { # name, expected exit code, expected text, command...
    local name="$1" code="$2" text="$3"
    shift 3
    local out rc
    out=$("$@" 2>&1)
    rc=$?
    if [ "$rc" -ne "$code" ] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL $name: exit $rc, output: $out"
        fehler=1
    else
        echo "ok   $name"
    fi
}
pruefe help 0 "--erstbediener NAME" "$prog" --help
pruefe version 0 "fahrzeugwaage " "$prog" --version
pruefe unbekannt 2 'unbekannte Option "gibtsnicht"' "$prog" --gibtsnicht
pruefe argument 2 'unerwartetes Argument "x"' "$prog" x
pruefe ohne_name 2 'braucht einen Namen' "$prog" --erstbediener
pruefe langer_name 2 "2 bis 40 Zeichen" "$prog" --erstbediener "$(printf 'N%.0s' {1..41})"
pruefe kurzes_passwort 2 "WAAGE_ERSTPASSWORT" env WAAGE_ERSTPASSWORT=" " QT_QPA_PLATFORM=offscreen "$prog"
pruefe live_hilfe 0 "--schnittstelle GERÄT" "$prog" --help
pruefe ohne_geraet 2 'braucht ein Gerät' "$prog" --schnittstelle
exit $fehler
