#!/bin/bash
# The floors check on a program's core: a copy of the rooms with one file
# more, kalvo/KalvoCore.cpp or ostrim/OstrimCore.h, that includes a widget of
# Qt, a station-ui header other than the worker helper, or only what a core
# may. Each row says whether the check passes the copy.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
COPY="$(mktemp -d)"
trap 'rm -rf "$COPY"' EXIT
for folder in station-files station-data station-reports station-print station-ui kalvo ostrim setclock; do
    mkdir -p "$COPY/$folder"
    cp "$ROOT/$folder"/CMakeLists.txt "$ROOT/$folder"/*.h "$ROOT/$folder"/*.cpp "$COPY/$folder/" 2>/dev/null
done

passed=0
failed=0
row() { # row NAME FILE EXPECTED(pass|fail) INCLUDE-LINE...
    local name="$1" file="$2" expected="$3" output outcome
    shift 3
    printf '%s\n' "$@" "" "namespace {}" >"$COPY/$file"
    output="$(GARDEROBE_FLOORS_ROOT="$COPY" bash "$ROOT/scripts/check-floors.sh" 2>&1)"
    [[ $? == 0 ]] && outcome=pass || outcome=fail
    rm -f "$COPY/$file"
    if [[ "$outcome" == "$expected" && ("$expected" == pass || "$output" == *"$file includes"*) ]]; then
        passed=$((passed + 1))
        echo "PASS: $name"
    else
        failed=$((failed + 1))
        echo "FAIL: $name: the check said $outcome, not $expected:"
        echo "$output"
    fi
}

row "a core with the worker helper and Qt Core" kalvo/KalvoCore.cpp pass \
    '#include "Background.h"' '#include "TicketStore.h"' '#include <QObject>' '#include <QTimer>'
row "a core that draws with Qt Gui" ostrim/OstrimCore.h pass '#include <QPainter>' '#include "PeriodOverview.h"'
row "a label in a core" kalvo/KalvoCore.cpp fail '#include <QLabel>'
row "the application object in a core" ostrim/OstrimCore.h fail '#include <QApplication>'
row "a widget by its module's path" ostrim/OstrimCore.cpp fail '#include <QtWidgets/QWidget>'
row "the whole Widgets module" kalvo/KalvoCore.h fail '#include <QtWidgets>'
row "a dialog by its lower-case header" kalvo/KalvoCore.cpp fail '#include <qdialog.h>'
row "the message boxes of station-ui" kalvo/KalvoCore.cpp fail '#include "Messages.h"'
row "the date field of station-ui" ostrim/OstrimCore.cpp fail '#include "DatePicker.h"'
row "a dialog in a core" kalvo/KalvoCore.h fail '#include <QDialog>'
row "a window's file may show widgets" kalvo/StationWindow.h pass '#include <QLabel>' '#include "Messages.h"'

echo "$passed passed, $failed failed"
((failed == 0))
