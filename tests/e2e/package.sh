#!/usr/bin/env bash
# The Debian package: its file list, its dependencies, the menu entry, the
# office service, and what desktop-file-validate and lintian say about it.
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
    /usr/share/doc/fahrzeugwaage/README.md /usr/share/doc/fahrzeugwaage/EINRICHTUNG.md /usr/share/doc/fahrzeugwaage/copyright \
    /usr/share/doc/fahrzeugwaage/changelog.Debian.gz /usr/lib/fahrzeugwaage/waage-geraete.so; do
    grep -qx "$f" "$tmp/liste" && ok "enthält $f" || fail "fehlt: $f"
done
if [ -x "$build/waage-terminal" ]; then
    grep -qx /usr/bin/waage-terminal "$tmp/liste" && ok "enthält waage-terminal" || fail "fehlt: waage-terminal"
fi
# Whether this configuration packs the office server (a file left from an
# earlier configuration does not count).
buero=0
grep -q 'waage-buero' "$build/cmake_install.cmake" && buero=1
if [ $buero = 1 ]; then
    for f in /usr/bin/waage-buero /usr/lib/systemd/system/waage-buero.service /etc/waage-buero.conf; do
        grep -qx "$f" "$tmp/liste" && ok "enthält $f" || fail "fehlt: $f"
    done
fi
grep -v -e '^/usr/bin/' -e '^/usr/share/' -e '^/usr/lib/systemd/system/' -e '^/usr/lib/systemd/$' -e '^/usr/lib/$' \
    -e '^/usr/lib/fahrzeugwaage/' \
    -e '^/usr/$' -e '^/$' -e '^/etc/$' -e '^/etc/waage-buero\.conf$' "$tmp/liste" | grep . \
    && fail "Dateien außerhalb von /usr"

abh=$(dpkg-deb -f "$deb" Depends)
# libmodbus and QtNetwork only through the device module.
for p in libqt6widgets6 libsodium23 qt6-qpa-plugins fonts-liberation libmodbus5 libqt6network6; do
    grep -q "$p" <<<"$abh" && ok "hängt ab von $p" || fail "Depends ohne $p: $abh"
done
betreuer=$(dpkg-deb -f "$deb" Maintainer)
grep -qE '^[^<]+ <[^@ ]+@[^@ ]+\.[a-z]+>$' <<<"$betreuer" && ! grep -qi localhost <<<"$betreuer" \
    && ok "Betreuer $betreuer" || fail "Betreuer: $betreuer"

dpkg-deb -x "$deb" "$tmp/inhalt"
dpkg-deb -e "$deb" "$tmp/steuer"
doc="$tmp/inhalt/usr/share/doc/fahrzeugwaage"
version=$(dpkg-deb -f "$deb" Version)
gzip -dc "$doc/changelog.Debian.gz" | head -n 1 | grep -q "^fahrzeugwaage ($version) " \
    && ok "changelog nennt Version $version" || fail "changelog passt nicht zu Version $version"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    && ok "copyright maschinenlesbar" || fail "copyright-Format"

menue="$tmp/inhalt/usr/share/applications/fahrzeugwaage.desktop"
# The program turns "~/" into the home folder itself; the quotes keep the
# launcher from having to.
grep -qx 'Exec=fahrzeugwaage --arbeitsordner "~/Fahrzeugwaage"' "$menue" \
    && grep -qx 'Icon=fahrzeugwaage' "$menue" \
    && ok "Menüeintrag startet im eigenen Arbeitsordner" || fail "Menüeintrag"
if command -v desktop-file-validate >/dev/null; then
    if desktop-file-validate "$menue" >"$tmp/dfv.log" 2>&1 && ! grep -q . "$tmp/dfv.log"; then
        ok "desktop-file-validate"
    else
        cat "$tmp/dfv.log"
        fail "desktop-file-validate"
    fi
else
    fail "desktop-file-validate fehlt (Paket desktop-file-utils, tools/deps.sh)"
fi

if [ $buero = 1 ]; then
    unit="$tmp/inhalt/usr/lib/systemd/system/waage-buero.service"
    conf="$tmp/inhalt/etc/waage-buero.conf"
    grep -qx 'ExecStart=/usr/bin/waage-buero' "$unit" && grep -qx 'EnvironmentFile=/etc/waage-buero.conf' "$unit" \
        && ok "Dienst startet /usr/bin/waage-buero mit /etc/waage-buero.conf" || fail "Dienst: ExecStart/EnvironmentFile"
    grep -qx 'DynamicUser=yes' "$unit" && grep -qx 'NoNewPrivileges=yes' "$unit" \
        && grep -qx 'ProtectSystem=strict' "$unit" && ok "Dienst ohne Rechte" || fail "Dienst läuft mit Rechten"
    grep -qx /etc/waage-buero.conf "$tmp/steuer/conffiles" && ok "waage-buero.conf ist conffile" \
        || fail "waage-buero.conf ist kein conffile"
    [ "$(dpkg-deb -c "$deb" | awk '$NF == "./etc/waage-buero.conf" {print $1}')" = "-rw-------" ] \
        && ok "waage-buero.conf nur für root lesbar" || fail "waage-buero.conf lesbar für alle"
    for v in WAAGE_ZENTRALE WAAGE_BUERO_ARBEITSORDNER WAAGE_BUERO_ZERTIFIKAT WAAGE_BUERO_SCHLUESSEL; do
        grep -q "^#$v=" "$conf" && ok "waage-buero.conf beschreibt $v" || fail "waage-buero.conf ohne $v"
    done
    grep -qx 'WAAGE_BUERO_ADRESSE=127.0.0.1' "$conf" && grep -qx 'WAAGE_BUERO_PORT=8080' "$conf" \
        && ok "waage-buero.conf: 127.0.0.1:8080" || fail "waage-buero.conf: Adresse/Port"
    # Disabled by default: no script of the package enables or starts it.
    if grep -nE '(systemctl|deb-systemd-helper|deb-systemd-invoke)[^#]*\b(enable|start|restart)\b' \
        "$tmp/steuer"/postinst "$tmp/steuer"/preinst 2>/dev/null | grep -v try-restart; then
        fail "Paket schaltet den Dienst ein"
    else
        ok "Dienst bleibt aus"
    fi
    if command -v systemd-analyze >/dev/null; then
        # Checked on this system with the paths pointing into the unpacked package.
        mkdir -p "$tmp/unit"
        sed -e "s|=/usr/bin/waage-buero|=$tmp/inhalt/usr/bin/waage-buero|" \
            -e "s|=/etc/waage-buero.conf|=$tmp/inhalt/etc/waage-buero.conf|" "$unit" >"$tmp/unit/waage-buero.service"
        if systemd-analyze verify --man=no "$tmp/unit/waage-buero.service" >"$tmp/sa.log" 2>&1; then
            ok "systemd-analyze verify"
        else
            cat "$tmp/sa.log"
            fail "systemd-analyze verify"
        fi
    fi
fi

"$tmp/inhalt/usr/bin/fahrzeugwaage" --version | grep -q "^fahrzeugwaage " && ok "Programm aus dem Paket läuft" \
    || fail "Programm aus dem Paket"
# The gate's devices come from their module, loaded only for a station that has them.
if readelf -d "$tmp/inhalt/usr/bin/fahrzeugwaage" | grep -E 'NEEDED.*(libQt6Network|libmodbus)'; then
    fail "fahrzeugwaage lädt QtNetwork oder libmodbus bei jedem Start"
else
    ok "fahrzeugwaage ohne QtNetwork und libmodbus"
fi
readelf --dyn-syms -W "$tmp/inhalt/usr/lib/fahrzeugwaage/waage-geraete.so" 2>/dev/null | grep -qE ' FUNC +GLOBAL +DEFAULT +[0-9]+ waage_geraete$' \
    && ok "Gerätemodul mit Einstieg waage_geraete" || fail "Gerätemodul ohne Einstieg waage_geraete"

if command -v lintian >/dev/null; then
    # Errors fail; warnings are shown for the reader.
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
    rc=$?
    grep -v '^running with root privileges' "$tmp/lintian.log"
    if [ $rc -eq 0 ] && ! grep -q '^E: ' "$tmp/lintian.log"; then
        ok "lintian ohne Fehler"
    else
        fail "lintian meldet Fehler"
    fi
else
    fail "lintian fehlt (tools/deps.sh)"
fi
exit $fehler
