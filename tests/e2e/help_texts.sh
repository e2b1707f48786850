#!/usr/bin/env bash
# Each program's --help, byte for byte as documented in tests/e2e/hilfe/.
#   help_texts.sh FAHRZEUGWAAGE WAAGE-TERMINAL [WAAGE-BUERO]
set -u
hier=$(dirname "${BASH_SOURCE[0]}")
fehler=0
for prog in "$@"; do
    name=$(basename "$prog")
    if ! "$prog" --help | cmp -s - "$hier/hilfe/$name.txt"; then
        echo "FAIL $name --help:"
        "$prog" --help | diff "$hier/hilfe/$name.txt" - || true
        fehler=1
    else
        echo "ok   $name --help"
    fi
done
exit $fehler
