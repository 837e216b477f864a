#!/bin/bash
# Checks the floors of the house: each folder includes only headers of the
# folders below it that its library links, and links only those. The table is
# the one the README's map shows.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Another tree to check (the test of this check gives one).
ROOT="${GARDEROBE_FLOORS_ROOT:-$ROOT}"

# folder: the library it builds, and the folders it may build on.
declare -A LIBRARY=(
    [station-files]=station-files [station-data]=station-data [station-reports]=station-reports
    [station-print]=station-print [station-ui]=station-ui
    [kalvo]=kalvo-lib [ostrim]=ostrim-lib [setclock]=garderobe-setclock
)
declare -A MAY_USE=(
    [station-files]=""
    [station-data]="station-files"
    [station-reports]="station-data station-files"
    [station-print]="station-files"
    [station-ui]="station-data station-files"
    [kalvo]="station-ui station-print station-data station-files"
    [ostrim]="station-ui station-print station-reports station-data station-files"
    [setclock]=""
)
FOLDERS=(station-files station-data station-reports station-print station-ui kalvo ostrim setclock)

folder_of_header() { # the folder of ours that holds the header, if any
    local folder
    for folder in "${FOLDERS[@]}"; do
        if [[ -f "$ROOT/$folder/$1" ]]; then
            echo "$folder"
            return
        fi
    done
}

# The project libraries a library links (PUBLIC, PRIVATE or INTERFACE), as
# its folder's CMakeLists.txt names them.
linked_folders() {
    local folder="$1" lib other
    lib="${LIBRARY[$folder]}"
    tr '\n' ' ' <"$ROOT/$folder/CMakeLists.txt" |
        grep -o "target_link_libraries( *$lib [^)]*)" |
        tr ' ()' '\n\n\n' | while read -r word; do
            for other in "${FOLDERS[@]}"; do
                if [[ "$word" == "${LIBRARY[$other]}" && "$other" != "$folder" ]]; then
                    echo "$other"
                fi
            done
        done | sort -u
}

faults=0
for folder in "${FOLDERS[@]}"; do
    allowed=" ${MAY_USE[$folder]} "
    linked=" $(linked_folders "$folder" | tr '\n' ' ') "
    for used in $linked; do
        if [[ "$allowed" != *" $used "* ]]; then
            echo "$folder links $used, which is not below it"
            faults=$((faults + 1))
        fi
    done
    # What a library reaches through the ones it links.
    reach="$linked"
    for used in $linked; do
        reach+=" ${MAY_USE[$used]} "
    done
    while IFS= read -r line; do
        file="${line%%:*}"
        header="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")"
        owner="$(folder_of_header "$header")"
        [[ -z "$owner" || "$owner" == "$folder" ]] && continue
        if [[ "$allowed" != *" $owner "* ]]; then
            echo "${file#"$ROOT"/} includes $header of $owner, which is not below $folder"
            faults=$((faults + 1))
        elif [[ "$reach" != *" $owner "* ]]; then
            echo "${file#"$ROOT"/} includes $header of $owner, which ${LIBRARY[$folder]} does not link"
            faults=$((faults + 1))
        fi
    done < <(grep -H '^#include "' "$ROOT/$folder"/*.cpp "$ROOT/$folder"/*.h 2>/dev/null || true)
done
# A program's core (kalvo/KalvoCore.cpp, ostrim/OstrimCore.h, any file whose
# name ends in Core) owns the files and runs on workers: no widget of Qt's
# Widgets module, and of station-ui only the worker helper.
widgets_headers() { # the headers of Qt's Widgets module, one a line
    local dir
    for dir in "$(qtpaths6 --query QT_INSTALL_HEADERS 2>/dev/null)" /usr/include/*/qt6 /usr/include/qt6; do
        if [[ -n "$dir" && -d "$dir/QtWidgets" ]]; then
            ls "$dir/QtWidgets"
            return
        fi
    done
    # Without Qt's headers at hand: the widgets a core would be tempted by.
    printf '%s\n' QtWidgets QWidget QLabel QDialog QApplication QMainWindow QPushButton QMessageBox \
        QLineEdit QAbstractButton QLayout QBoxLayout qwidget.h qapplication.h
}
declare -A WIDGETS_HEADER=()
while IFS= read -r name; do
    WIDGETS_HEADER[$name]=1
done < <(widgets_headers)
WIDGETS_HEADER[QtWidgets]=1
for folder in kalvo ostrim; do
    for file in "$ROOT/$folder"/*Core.h "$ROOT/$folder"/*Core.cpp; do
        [[ -f "$file" ]] || continue
        while IFS= read -r line; do
            header="$(sed -E 's/^#include *[<"]([^>"]+)[>"].*/\1/' <<<"$line")"
            if [[ "$line" == *'<'* ]]; then
                name="${header#QtWidgets/}"
                if [[ "$header" == QtWidgets/* || -n "${WIDGETS_HEADER[$name]:-}" ]]; then
                    echo "${file#"$ROOT"/} includes <$header> of Qt Widgets: a core has no widgets"
                    faults=$((faults + 1))
                fi
            elif [[ "$(folder_of_header "$header")" == station-ui && "$header" != Background.h ]]; then
                echo "${file#"$ROOT"/} includes $header of station-ui: a core uses only Background.h there"
                faults=$((faults + 1))
            fi
        done < <(grep -E '^#include *[<"]' "$file" || true)
    done
done

if ((faults)); then
    echo "$faults faults against the floors"
    exit 1
fi
echo "the floors hold: ${FOLDERS[*]}; the cores have no widgets"
