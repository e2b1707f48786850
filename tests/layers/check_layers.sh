#!/usr/bin/env bash
# The layer check against small trees: each case is one file with one include,
# and whether the check must pass or fail on it.
set -euo pipefail
pruefer="$1" qt="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fehler=0

fall() { # expectation, file, include line
    local erwartet="$1" datei="$2" zeile="$3"
    rm -rf "$tmp/t" && mkdir -p "$tmp/t/$(dirname "$datei")"
    printf '%s\nint x;\n' "$zeile" > "$tmp/t/$datei"
    if cmake -DTOP="$tmp/t" -DQT_KOEPFE="$qt" -P "$pruefer" > "$tmp/aus" 2>&1; then ergebnis=ok; else ergebnis=bricht; fi
    if [ "$ergebnis" != "$erwartet" ]; then
        echo "FALSCH: $datei with '$zeile': expected $erwartet, got $ergebnis"; cat "$tmp/aus"; fehler=1
    fi
}

fall ok     src/scale/a.cpp      '#include "base/cp1252.h"'
fall bricht src/scale/a.cpp      '#include <QString>'
fall bricht src/scale/a.cpp      '#include "platform/serial_line.h"'
fall bricht src/tickets/a.cpp    '#include "weighing/recording.h"'
fall ok     src/weighing/a.cpp   '#include "tickets/ticket_file.h"'
fall ok     src/station/a.cpp    '#include <QObject>'
fall bricht src/station/a.cpp    '#include <QWidget>'
fall bricht src/station/a.cpp    '#include <QtWidgets/QLabel>'
fall bricht src/station/a.cpp    '#include "gui/Unit_Haupt.h"'
fall ok     src/store/a.cpp      '#include <QSqlQuery>'
fall bricht src/gui/a.cpp        '#include <QSqlQuery>'
fall bricht src/office/http/a.cpp '#include <QSqlDatabase>'
fall bricht src/gui/a.cpp        '#include "app/exit_codes.h"'
fall ok     src/gui/a.cpp        '#include "ui_Unit_Haupt.h"'
fall bricht src/station/a.cpp    '#include "ui_Unit_Haupt.h"'
fall bricht src/office/a.cpp     '#include "store/office_store.h"'
fall ok     src/office/a.cpp     '#include "store/buero_abfragen.h"'
fall ok     tests/app/a.cpp      '#include "app/exit_codes.h"'
fall bricht src/office/a.cpp     '#include "office/http/server.h"'
fall bricht src/neu/a.cpp        '#include "base/cp1252.h"'
fall bricht tools/a.cpp          '#include <cstdio>'
fall ok     tests/x/a.cpp        '#include "../temp_dir.h"'
fall bricht src/base/a.cpp       '#include "../files/text_file.h"'
exit $fehler
