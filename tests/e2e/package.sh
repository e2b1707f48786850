#!/usr/bin/env bash
# The Debian package: its file list, its dependencies and the menu entry.
set -u
build="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fehler=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; fehler=1; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    exit 1
fi
deb=$(ls "$tmp"/fahrzeugwaage_*_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] && ok "Paket $(basename "$deb")" || { fail "kein .deb"; exit 1; }

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$tmp/liste"
for f in /usr/bin/fahrzeugwaage /usr/share/applications/fahrzeugwaage.desktop \
    /usr/share/icons/hicolor/scalable/apps/fahrzeugwaage.svg /usr/share/icons/hicolor/48x48/apps/fahrzeugwaage.png \
    /usr/share/doc/fahrzeugwaage/README.md; do
    grep -qx "$f" "$tmp/liste" && ok "enthält $f" || fail "fehlt: $f"
done
if [ -x "$build/waage-terminal" ]; then
    grep -qx /usr/bin/waage-terminal "$tmp/liste" && ok "enthält waage-terminal" || fail "fehlt: waage-terminal"
fi
grep -v -e '^/usr/bin/' -e '^/usr/share/' -e '^/usr/$' -e '^/$' "$tmp/liste" | grep . && fail "Dateien außerhalb von /usr"

abh=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libsodium23 qt6-qpa-plugins fonts-liberation; do
    grep -q "$p" <<<"$abh" && ok "hängt ab von $p" || fail "Depends ohne $p: $abh"
done

dpkg-deb -x "$deb" "$tmp/inhalt"
grep -qx 'Exec=fahrzeugwaage --arbeitsordner ~/Fahrzeugwaage' "$tmp/inhalt/usr/share/applications/fahrzeugwaage.desktop" \
    && grep -qx 'Icon=fahrzeugwaage' "$tmp/inhalt/usr/share/applications/fahrzeugwaage.desktop" \
    && ok "Menüeintrag startet im eigenen Arbeitsordner" || fail "Menüeintrag"
"$tmp/inhalt/usr/bin/fahrzeugwaage" --version | grep -q "^fahrzeugwaage " && ok "Programm aus dem Paket läuft" \
    || fail "Programm aus dem Paket"
exit $fehler
