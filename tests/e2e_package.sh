#!/bin/bash
# The Debian package end to end, as the venue's IT person and the accounts of
# a real station meet it: an operator and a manager in the group garderobe, a
# guest outside it. A station of the first release (1.0.0) is upgraded; the
# honest accounts issue numbers (real key presses on an Xvfb screen) and
# change the PIN; then a table of attacks, each made by one throwaway account
# against another, states what must not happen and what the victim sees.
# Purge and reinstall count on; upgrades from 1.0.0 with a member's traps in
# place keep every file they say they keep.
#
# It is the package's DEP-8 test (debian/tests/control): autopkgtest runs it
# as root in a fresh Debian testbed where the package under test is
# installed and can be installed again with apt (scripts/autopkgtest.sh,
# the CTest e2e_package). Everything it does stays in that testbed: the
# package, the accounts, its print server, screens and builds.
#
# Nothing here can move the machine's clock: the clock helper is only ever
# run with the right to set the clock taken out of reach (--bounding-set),
# and no Kalvo opens its clock dialog. The marker plugins only read the
# rights they were loaded with.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ -z "${AUTOPKGTEST_TMP:-}" ]]; then
    echo "This is the package's test in an autopkgtest testbed: it installs, purges and upgrades the"
    echo "package and makes accounts. Run it with: bash scripts/autopkgtest.sh"
    exit 2
fi
if [[ "$(id -u)" != 0 ]]; then
    echo "the package's test runs as root (Restrictions: needs-root)"
    exit 1
fi

# The regional settings the rows run under.
for wanted in de_DE.UTF-8 en_US.UTF-8; do
    if ! locale -a 2>/dev/null | grep -qx "${wanted/.UTF-8/.utf8}"; then
        sed -i -E "s/^# *(${wanted//./\\.} UTF-8)\$/\\1/" /etc/locale.gen
        grep -qx "$wanted UTF-8" /etc/locale.gen || echo "$wanted UTF-8" >>/etc/locale.gen
        need_locales=1
    fi
done
[[ -n "${need_locales:-}" ]] && locale-gen >/dev/null

# The marker plugins, built here from the checkout's sources against the
# testbed's Qt.
MARKERS="$AUTOPKGTEST_TMP/markers-build/markers"
build_markers() {
    local build="$AUTOPKGTEST_TMP/markers-build"
    mkdir -p "$build/project"
    cat >"$build/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(garderobe-markers LANGUAGES CXX)
set(CMAKE_AUTOMOC ON)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
add_subdirectory("$ROOT/tests/markers" markers)
CMAKE
    cmake -S "$build/project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/log" 2>&1 &&
        cmake --build "$build" >>"$build/log" 2>&1 || {
        echo "The marker plugins could not be built:"
        cat "$build/log"
        return 1
    }
}
build_markers
for plugin in platformthemes/libmarkertheme.so styles/libmarkerstyle.so platforminputcontexts/libmarkerinput.so; do
    if [[ ! -f "$MARKERS/$plugin" ]]; then
        echo "missing marker plugin $MARKERS/$plugin (qt6-base-private-dev)"
        exit 1
    fi
done

# A print server of the test's own, as scripts/test.sh starts it.
# shellcheck source=../scripts/services.sh
source "$ROOT/scripts/services.sh"
trap stop_test_services EXIT
start_test_services
if [[ -z "${CUPS_SERVER:-}" || ! -S "$CUPS_SERVER" ]]; then
    echo "the test print server did not start"
    exit 1
fi

OPERATOR=garderobe-e2e-operator
MANAGER=garderobe-e2e-manager
GUEST=garderobe-e2e-guest
NEXT_GROUP=garderobe-e2e-next
MARKER=/tmp/garderobe-e2e-marker
STORE=/var/lib/garderobe
PROGRAMS=/opt/garderobe
ASIDE=/var/lib/garderobe-1.0.0 # where the upgrade keeps aside what a member left
ROOTS_FOLDER=/var/lib/garderobe-e2e-roots # a folder of root's, for a member's link to point at
work="$(mktemp -d)"
wayland_runtime="/tmp/garderobe-e2e-wayland-$$" # the Wayland session's runtime folder, the operator's
chmod 755 "$work"
# autopkgtest installed the release under test; the station starts bare, at
# 1.0.0, and is upgraded to it.
if dpkg-query -W -f='${Status}' garderobe 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq garderobe >/dev/null 2>&1
fi
rm -rf "$PROGRAMS" "$STORE" "$ASIDE"
getent group garderobe >/dev/null && groupdel garderobe

failed_rows="$work/failed-rows" # what each failed row said, repeated at the end

failures=0
check() { # check NAME COMMAND...: one row of the table
    local name="$1" said="$work/row.out"
    shift
    if "$@" >"$said" 2>&1; then
        echo "ok   $name"
        cat "$said"
    else
        echo "FAIL $name"
        cat "$said"
        { echo "FAIL $name" && cat "$said"; } >>"$failed_rows"
        failures=$((failures + 1))
    fi
}
install_deb() { # install_deb FILE: a package file, as an administrator installs it by hand
    DEBIAN_FRONTEND=noninteractive dpkg -i "$1" >"$work/install.log" 2>&1 ||
        { echo "dpkg -i $1 failed." >>"$work/install.log" && return 1; }
}
install_release() { # the release under test, from the testbed's archive, as apt installs or upgrades it
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq garderobe >"$work/install.log" 2>&1 ||
        { echo "apt-get install garderobe failed." >>"$work/install.log" && return 1; }
}
mode_of() { stat -c '%U:%G %a' "$1"; }
today="$(LC_ALL=de_DE.UTF-8 date +%x)"

# --- The first release as the venue's PCs run it: its layout and maintainer
# scripts, with stand-ins for its programs (only the upgrade is tried here).
old="$work/garderobe-1.0.0"
mkdir -p "$old/DEBIAN" "$old$PROGRAMS"
for program in kalvo ostrim; do
    printf '#!/bin/sh\nexit 0\n' >"$old$PROGRAMS/$program"
    chmod 755 "$old$PROGRAMS/$program"
done
cat >"$old/DEBIAN/control" <<CONTROL
Package: garderobe
Version: 1.0.0
Architecture: amd64
Maintainer: Eishalle Brammelsee Garderobe <technik@eishalle-brammelsee.example>
Depends: libcap2-bin, passwd
Description: cloakroom ticket station and evaluation console
 The layout and maintainer scripts of release 1.0.0.
CONTROL
cp "$ROOT/tests/fixtures/garderobe-1.0.0/postinst" "$ROOT/tests/fixtures/garderobe-1.0.0/postrm" "$old/DEBIAN/"
dpkg-deb --root-owner-group --build "$old" "$work/garderobe_1.0.0_amd64.deb" >/dev/null
install_deb "$work/garderobe_1.0.0_amd64.deb" || {
    cat "$work/install.log"
    exit 1
}
useradd --create-home --groups garderobe "$OPERATOR"
useradd --create-home --groups garderobe "$MANAGER"
useradd --create-home "$GUEST"
chmod 755 "/home/$OPERATOR" "/home/$MANAGER" "/home/$GUEST"

# Two numbers of today, as 1.0.0's Kalvo left them: the log beside the program.
printf '%s 10:00:00 1\r\n%s 10:00:05 2\r\n' "$today" "$today" >"$PROGRAMS/data.sys"
printf '[Ticket]\r\nTag=%s\r\nNr=2\r\n[%s]\r\nNr=2\r\n' "$today" "$today" >"$STORE/ticket.ini"
chown "$OPERATOR:garderobe" "$PROGRAMS/data.sys" "$STORE/ticket.ini"
chmod 664 "$PROGRAMS/data.sys" "$STORE/ticket.ini"
cp "$PROGRAMS/data.sys" "$work/log-1.0.0"

# The fault of 1.0.0: a member could put a plugin folder beside the programs.
plant_plugin_folder() { # as the operator: platformthemes/ with the marker theme in the program folder
    as_account "$OPERATOR" mkdir "$PROGRAMS/platformthemes" 2>/dev/null &&
        as_account "$OPERATOR" cp "$work/markers/platformthemes/libmarkertheme.so" "$PROGRAMS/platformthemes/" 2>/dev/null
}

# --- A screen, and the programs as each account.
exec {display_fd}<> <(:)
# -noreset: without it the server resets whenever its last client leaves,
# and a program that connects in that moment is dropped and aborts.
Xvfb -displayfd "$display_fd" -nolisten tcp -noreset -screen 0 800x600x24 >/dev/null 2>&1 &
read -r -t 60 -u "$display_fd" display
export DISPLAY=":$display"

# The marker plugins where every account can read them, in Qt's plugin folders.
cp -r "$MARKERS" "$work/markers"
chmod -R a+rX "$work/markers"
marker_folder() { # marker_folder KIND: a plugin path holding that one marker
    local folder="$work/only-$1"
    if [[ ! -d "$folder" ]]; then
        mkdir -p "$folder/$1"
        cp "$work/markers/$1"/*.so "$folder/$1/"
        chmod -R a+rX "$folder"
    fi
    echo "$folder"
}

as_account() { # as_account USER COMMAND...: the account's own session, nothing inherited
    local account="$1"
    shift
    setpriv --reuid="$account" --regid="$account" --init-groups \
        env -i HOME="/home/$account" USER="$account" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
        LANG=de_DE.UTF-8 CUPS_SERVER="$CUPS_SERVER" QT_QPA_PLATFORM=xcb "$@"
}
as_account_without_clock_right() { # the same, and the right to set the clock out of reach
    local account="$1"
    shift
    setpriv --reuid="$account" --regid="$account" --init-groups --bounding-set=-sys_time \
        env -i HOME="/home/$account" USER="$account" PATH=/usr/bin:/bin LANG=de_DE.UTF-8 "$@"
}
check "1.0.0 let a member plant a plugin folder beside the programs" plant_plugin_folder

log_lines() { [[ -f "$STORE/data.sys" ]] && grep -c $'\r$' "$STORE/data.sys" || echo 0; }
has_lines() { [[ "$(log_lines)" -ge "$1" ]]; }
wait_for() { # wait_for COMMAND...: until it succeeds (a file, a line, a window)
    local tries
    for tries in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
end_program() { # end_program USER NAME
    pkill -u "$1" -x "$2" || true
    while pgrep -u "$1" -x "$2" >/dev/null; do sleep 0.1; done
}
exact_window() { # exact_window NAME: a shown window of exactly that name (xdotool's search ignores case,
    # and a message box is titled "garderobe")
    local window
    for window in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == "$1" ]] && echo "$window" && return 0
    done
    return 1
}
window_of() { # window_of NAME: waits for that window
    wait_for exact_window "$1" >/dev/null && exact_window "$1"
}
stored_number() { # [Ticket] Nr of the store: the number of the last issue that ended
    awk -F= '/^\[/ { section = $0 } section == "[Ticket]\r" && $1 == "Nr" { sub(/\r$/, "", $2); print $2 }' \
        "$STORE/ticket.ini" 2>/dev/null
}
issue_ended() { # issue_ended LINES: the log holds LINES lines and the store the last of them
    has_lines "$1" && [[ "$(stored_number)" == "$(tail -n 1 "$STORE/data.sys" | cut -d' ' -f3 | tr -d '\r')" ]]
}
issue_as() { # issue_as USER PRESSES: starts Kalvo, presses Space, ends it
    local account="$1" presses="$2" before window
    before="$(log_lines)"
    as_account "$account" kalvo >"$work/kalvo-$account.log" 2>&1 &
    window="$(window_of Garderobe)"
    xdotool windowfocus --sync "$window"
    for ((i = 1; i <= presses; i++)); do
        xdotool key space
        # Kalvo logs first and stores then: it is closed once both are done,
        # as a person closes it when the number shows.
        if ! wait_for issue_ended $((before + i)); then
            explain_kalvo "$account" "$window" "no line $((before + i)) in the log and the store after the press"
            end_program "$account" kalvo
            return 1
        fi
    done
    end_program "$account" kalvo
}
explain_kalvo() { # explain_kalvo USER WINDOW WHAT: what a failed row saw, for the CI log
    echo "  $3 (window $2, focus $(xdotool getwindowfocus 2>/dev/null), windows named Garderobe:" \
        "$(xdotool search --name '^Garderobe$' 2>/dev/null | tr '\n' ' '))"
    echo "  running: $(pgrep -a -x kalvo | tr '\n' ';')"
    sed 's/^/  kalvo-'"$1"': /' "$work/kalvo-$1.log" | tail -n 20
}
logon_as() { # logon_as USER PIN: starts Ostrim and types the PIN; the window stays open
    local account="$1" pin="$2" window
    as_account "$account" ostrim >"$work/ostrim-$account.log" 2>&1 &
    window="$(window_of Logon-PIN)"
    xdotool windowfocus --sync "$window"
    xdotool type "$pin"
    xdotool key Return
}
change_pin_as() { # change_pin_as USER OLD NEW: logon, "P", the new PIN
    local account="$1" window before
    before="$(grep -a '^license=' "$STORE/ticket.ini" || true)"
    logon_as "$account" "$2"
    window="$(window_of Auswertung)"
    xdotool mousemove --window "$window" 248 20 click 1 # "P" in the group "Zeitraum"
    xdotool windowfocus --sync "$(window_of 'Neue Pinnummer:')"
    xdotool type "$3"
    xdotool key Return
    wait_for sh -c "grep -aq '^license=' '$STORE/ticket.ini' && [ \"\$(grep -a '^license=' '$STORE/ticket.ini')\" != '$before' ]"
    end_program "$account" ostrim
}
opens_with_pin() { # opens_with_pin USER PIN: the logon takes it and the window opens
    logon_as "$1" "$2"
    local opened=0
    timeout 30 xdotool search --sync --onlyvisible --name '^Auswertung$' >/dev/null || opened=1
    end_program "$1" ostrim
    return $opened
}
log_of() { cat "$work/kalvo-$1.log" 2>/dev/null; }
kalvo_says() { # kalvo_says USER TEXT: Kalvo (still running) has shown the text
    wait_for grep -qF "$2" "$work/kalvo-$1.log"
}
start_kalvo_as() { # start_kalvo_as USER [VAR=VALUE...]: in the background, its messages in its log
    local account="$1"
    shift
    as_account "$account" "$@" kalvo >"$work/kalvo-$account.log" 2>&1 &
}
capeff_of() { # capeff_of USER: the effective rights of that account's running Kalvo
    local pid
    pid="$(pgrep -u "$1" -x kalvo | head -n 1)"
    [[ -n "$pid" ]] && awk '/^CapEff:/ { print $2 }' "/proc/$pid/status"
}

# --- The upgrade to this release.
install_release || {
    cat "$work/install.log"
    exit 1
}
cp "$work/install.log" "$work/upgrade.log"
check "the upgrade keeps the 1.0.0 log, in the store folder" cmp -s "$work/log-1.0.0" "$STORE/data.sys"
check "the log is a new file of root's, the group's, with one name" \
    test "$(stat -c '%U:%G %a %h' "$STORE/data.sys")" == "root:garderobe 660 1"
check "the 1.0.0 file is kept aside, root's alone" \
    sh -c "test \"\$(stat -c '%U %a' '$ASIDE')\" = 'root 700' && cmp -s '$work/log-1.0.0' '$ASIDE'/opt-garderobe-data.sys.*"
check "data.sys beside the programs is root's link to it" \
    test -L "$PROGRAMS/data.sys" -a "$(readlink "$PROGRAMS/data.sys")" == "$STORE/data.sys" \
    -a "$(stat -c %U "$PROGRAMS/data.sys")" == root
check "$PROGRAMS is root:root 755" test "$(mode_of "$PROGRAMS")" == "root:root 755"
check "the plugin folder planted under 1.0.0 is gone" test ! -e "$PROGRAMS/platformthemes"
check "$STORE is root:garderobe 2770" test "$(mode_of "$STORE")" == "root:garderobe 2770"
check "the clock helper is root:garderobe 750" test "$(mode_of "$PROGRAMS/garderobe-setclock")" == "root:garderobe 750"
check "the clock helper alone holds the clock right" \
    sh -c "getcap $PROGRAMS/garderobe-setclock | grep -q 'cap_sys_time=ep'"
check "kalvo holds no right" test -z "$(getcap "$PROGRAMS/kalvo")"
check "ostrim holds no right" test -z "$(getcap "$PROGRAMS/ostrim")"

# --- Honest accounts, as before.
check "the operator counts on after 1.0.0's 2" issue_as "$OPERATOR" 1
check "data.sys holds 1, 2, 3 of today" \
    test "$(cut -d' ' -f1,3 "$STORE/data.sys" | tr -d '\r' | tr '\n' ' ')" == "$today 1 $today 2 $today 3 "
check "the manager changes the PIN" change_pin_as "$MANAGER" "${GARDEROBE_DEFAULT_PIN:-1234}" 5678
check "Ostrim opens for the new PIN" opens_with_pin "$OPERATOR" 5678
check "the operator issues again" issue_as "$OPERATOR" 1
check "ticket.ini counts 4 for today" grep -q $'^Nr=4\r$' "$STORE/ticket.ini"

# --- One calendar for the station: accounts with other regional settings
# start Kalvo as the menu does (its entry's Exec line) and count on the
# station's numbers in the station's format.
menu_command() { sed -n 's/^Exec=//p' /usr/share/applications/example.eishalle_brammelsee.kalvo.desktop; }
issue_under() { # issue_under USER LANG: one number, Kalvo started from its menu entry under that setting
    local account="$1" lang="$2" before window
    before="$(log_lines)"
    # shellcheck disable=SC2046
    as_account "$account" LANG="$lang" LC_TIME="$lang" $(menu_command) >"$work/kalvo-$account.log" 2>&1 &
    window="$(window_of Garderobe)"
    xdotool windowfocus --sync "$window"
    xdotool key space
    if ! wait_for issue_ended $((before + 1)); then
        explain_kalvo "$account" "$window" "no line $((before + 1)) in the log and the store after the press"
        end_program "$account" kalvo
        return 1
    fi
    end_program "$account" kalvo
}
check "the menu entry starts the launcher the package installs" test "$(menu_command)" == kalvo
check "the operator under en_US issues from the menu" issue_under "$OPERATOR" en_US.UTF-8
check "the manager under C issues from the menu" issue_under "$MANAGER" C
check "their numbers are 5 and 6 of today, in the station's format" \
    test "$(tail -n 2 "$STORE/data.sys" | cut -d' ' -f1,3 | tr -d '\r' | tr '\n' ' ')" == "$today 5 $today 6 "
check "ticket.ini holds one section for today" test "$(grep -c "^\[$today\]" "$STORE/ticket.ini")" -eq 1

# --- Wayland: a session without X (a compositor of its own, headless).
wayland_session() { # wayland_session USER COMMAND...: the account's session on Wayland alone
    local account="$1"
    shift
    setpriv --reuid="$account" --regid="$account" --init-groups \
        env -i HOME="/home/$account" USER="$account" PATH=/usr/bin:/bin LANG=de_DE.UTF-8 \
        XDG_RUNTIME_DIR="$wayland_runtime" WAYLAND_DISPLAY=garderobe-e2e CUPS_SERVER="$CUPS_SERVER" "$@"
}
kalvo_on_wayland() { # the window is made (the compositor is told its title) and Kalvo runs on
    mkdir -p "$wayland_runtime" && chown "$OPERATOR" "$wayland_runtime" && chmod 700 "$wayland_runtime"
    wayland_session "$OPERATOR" weston --backend=headless-backend.so --socket=garderobe-e2e \
        >"$work/weston.log" 2>&1 &
    wait_for test -S "$wayland_runtime/garderobe-e2e" || return 1
    wayland_session "$OPERATOR" WAYLAND_DEBUG=1 kalvo >"$work/kalvo-wayland.log" 2>&1 &
    local kalvo=$! failed=""
    wait_for grep -q 'set_title("Garderobe")' "$work/kalvo-wayland.log" || failed="no window titled Garderobe in 60 s"
    [[ -z "$failed" ]] && ! kill -0 "$kalvo" 2>/dev/null && failed="Kalvo ended"
    # Whatever happened: neither stays to hold the station for the next rows.
    end_program "$OPERATOR" kalvo
    end_program "$OPERATOR" weston
    grep -q "Could not find the Qt platform plugin" "$work/kalvo-wayland.log" && failed="no Wayland plugin"
    [[ -z "$failed" ]] && return 0
    echo "  $failed"
    grep -v -E 'damage|attach|commit|frame|release|delete_id|done\(' "$work/kalvo-wayland.log" |
        sed 's/^/  kalvo-wayland: /' | tail -n 30
    sed 's/^/  weston: /' "$work/weston.log" | tail -n 10
    return 1
}
kalvo_without_compositor() { # WAYLAND_DISPLAY names nothing: a German message, exit 1, no abort
    local code=0
    wayland_session "$OPERATOR" WAYLAND_DISPLAY=nothing-here kalvo >"$work/kalvo-nowhere.log" 2>&1 || code=$?
    [[ "$code" -eq 1 ]] && grep -q "Kalvo kann kein Fenster öffnen" "$work/kalvo-nowhere.log"
}
if command -v weston >/dev/null; then
    check "Kalvo runs on Wayland without X" kalvo_on_wayland
fi
check "Kalvo without a reachable display says so in German, no abort" kalvo_without_compositor

group_writable() { # group_writable FILE: of the station's group, writable for it
    [[ "$(stat -c %G "$1")" == garderobe && "$((0$(stat -c %a "$1") & 020))" -ne 0 ]]
}
for file in "$STORE/ticket.ini" "$STORE/ticket.ini.lock" "$STORE/data.sys"; do
    check "$file belongs to the group and is writable for it" group_writable "$file"
done

# --- Attacks. Each row: who, what, what must not happen, what the victim sees.

# A member adds a plugin folder beside the programs; the manager starts Kalvo.
rm -f "$MARKER"
cannot_plant() { ! plant_plugin_folder; }
check "a member cannot add a folder to $PROGRAMS" cannot_plant
check "nor a file" sh -c "! setpriv --reuid=$OPERATOR --regid=$OPERATOR --init-groups cp /bin/true $PROGRAMS/x 2>/dev/null"
check "nor replace a program" sh -c "! setpriv --reuid=$MANAGER --regid=$MANAGER --init-groups mv -f $PROGRAMS/data.sys $PROGRAMS/kalvo 2>/dev/null"
check "the manager's Kalvo loads nothing of theirs" issue_as "$MANAGER" 1
check "(marker absent)" test ! -e "$MARKER"

# Any account, in the group or not, makes Kalvo load its own code: it runs,
# but with no right at all.
plugin_row() { # plugin_row USER KIND VAR=VALUE...: the marker loaded, Kalvo and it without rights
    local account="$1" kind="$2"
    shift 2
    rm -f "$MARKER"
    start_kalvo_as "$account" "$@"
    wait_for test -s "$MARKER" || return 1
    local rights marker
    rights="$(capeff_of "$account")"
    marker="$(cat "$MARKER")"
    end_program "$account" kalvo
    [[ "$rights" == 0000000000000000 && "$marker" == "$kind uid=$(id -u "$account") CapEff=0000000000000000" ]] || {
        echo "     CapEff $rights; marker: $marker"
        return 1
    }
}
for account in "$OPERATOR" "$GUEST"; do
    check "$account: QT_PLUGIN_PATH loads a theme without the clock right" \
        plugin_row "$account" theme QT_PLUGIN_PATH="$(marker_folder platformthemes)"
    check "$account: QT_QPA_PLATFORM_PLUGIN_PATH, the same" \
        plugin_row "$account" theme QT_QPA_PLATFORM_PLUGIN_PATH="$(marker_folder platformthemes)/platformthemes"
    check "$account: QT_QPA_PLATFORMTHEME, the same" \
        plugin_row "$account" theme QT_QPA_PLATFORMTHEME=marker QT_PLUGIN_PATH="$(marker_folder platformthemes)"
    check "$account: QT_STYLE_OVERRIDE, the same" \
        plugin_row "$account" style QT_STYLE_OVERRIDE=marker QT_PLUGIN_PATH="$(marker_folder styles)"
    check "$account: QT_IM_MODULE, the same" \
        plugin_row "$account" input QT_IM_MODULE=marker QT_PLUGIN_PATH="$(marker_folder platforminputcontexts)"
done

# The clock helper: members only; it checks what it is given. With the right
# out of reach the kernel does not even start the installed helper (its file
# asks for the right), so its argument checks are tried on a copy without it.
helper_as() { as_account_without_clock_right "$1" "$PROGRAMS/garderobe-setclock" "${@:2}"; }
start_refused_with() { # start_refused_with USER TEXT: the helper did not start, for this reason
    local status=0
    helper_as "$1" 2024-03-08 10:15 >"$work/helper.log" 2>&1 || status=$?
    [[ $status == 126 ]] && grep -q "$2" "$work/helper.log"
}
check "the guest may not run the clock helper" start_refused_with "$GUEST" "Permission denied"
check "a member may (only the right is out of reach here)" start_refused_with "$MANAGER" "Operation not permitted"
cp "$PROGRAMS/garderobe-setclock" "$work/setclock-copy"
chmod 755 "$work/setclock-copy"
copy_as() { as_account_without_clock_right "$MANAGER" "$work/setclock-copy" "$@"; }
check "its copy holds no right" test -z "$(getcap "$work/setclock-copy")"
check "a well-formed date and time reach the call (refused: no right)" test "$(copy_as 2024-03-08 10:15)" == 1
check "a malformed date is refused before any call" test "$(copy_as 2024-02-30 10:15)" == 22
check "an hour out of range is refused before any call" test "$(copy_as 2024-03-08 24:00)" == 22

# A member puts links into the shared store folder, to the manager's files.
victim_untouched() { # victim_untouched FILE CONTENT: the file as it was, nothing beside it
    [[ "$(cat "$1")" == "$2" ]] && ! ls -a "$(dirname "$1")" | grep -q -e '\.lock$' -e '\.kalvo$' -e '\.tmp-'
}
link_row() { # link_row NAME TARGET: the operator links NAME to TARGET; the manager starts Kalvo
    local name="$1" target="$2" before said=0
    before="$(log_lines)"
    mv "$STORE/$name" "$work/$name.saved" # kept aside, to be put back after the row
    as_account "$OPERATOR" ln -s "$target" "$STORE/$name"
    start_kalvo_as "$MANAGER"
    kalvo_says "$MANAGER" "$STORE/$name ist ein Verweis, den ein anderes Benutzerkonto angelegt hat" || said=1
    end_program "$MANAGER" kalvo
    rm -f "$STORE/$name"
    mv "$work/$name.saved" "$STORE/$name"
    [[ $said == 0 && "$(log_lines)" == "$before" ]]
}
bashrc="/home/$MANAGER/.bashrc"
bashrc_before="$(cat "$bashrc")"
check "ticket.ini linked to the manager's .bashrc: refused, named" link_row ticket.ini "$bashrc"
check "(.bashrc unchanged, no .bashrc.lock or .bashrc.kalvo)" victim_untouched "$bashrc" "$bashrc_before"
profile="/home/$MANAGER/.profile"
profile_before="$(cat "$profile")"
check "data.sys linked to the manager's .profile: refused, named" link_row data.sys "$profile"
check "(.profile unchanged)" victim_untouched "$profile" "$profile_before"
check "data.sys linked to a missing file of the manager's: refused, named" \
    link_row data.sys "/home/$MANAGER/neu.txt"
check "(the file was not made)" test ! -e "/home/$MANAGER/neu.txt"
check "after the links, the day counts on" issue_as "$MANAGER" 1

# A FIFO at ticket.ini: Kalvo opens and says so at once.
fifo_row() {
    mv "$STORE/ticket.ini" "$work/ticket.ini.saved"
    as_account "$OPERATOR" mkfifo "$STORE/ticket.ini"
    start_kalvo_as "$MANAGER"
    local said=0
    kalvo_says "$MANAGER" "$STORE/ticket.ini ist keine gewöhnliche Datei" || said=1
    end_program "$MANAGER" kalvo
    rm -f "$STORE/ticket.ini"
    mv "$work/ticket.ini.saved" "$STORE/ticket.ini"
    return $said
}
check "a FIFO at ticket.ini is refused at once, named" fifo_row

# A member cuts the write lock file short, again and again (its first bytes
# count the writes): the manager's Kalvo starts every time, never killed by
# a mapped file that shrank under it.
starts_while_lock_shrinks() {
    local i crashed=0 shrinker kalvo
    as_account "$OPERATOR" sh -c "while :; do printf 12345678 >'$STORE/ticket.ini.lock'; : >'$STORE/ticket.ini.lock'; done" &
    shrinker=$!
    for i in $(seq 25); do
        start_kalvo_as "$MANAGER"
        kalvo=$!
        wait_for sh -c "xdotool search --onlyvisible --name '^Garderobe\$' >/dev/null 2>&1 || ! kill -0 $kalvo 2>/dev/null"
        if kill -0 "$kalvo" 2>/dev/null; then
            end_program "$MANAGER" kalvo
        else
            crashed=$((crashed + 1))
            tail -n 3 "$work/kalvo-$MANAGER.log"
        fi
    done
    pkill -u "$OPERATOR" -x sh || true
    wait "$shrinker" 2>/dev/null || true
    echo "     $crashed of 25 starts ended early"
    [[ $crashed == 0 ]]
}
check "25 starts while a member cuts ticket.ini.lock short: none dies" starts_while_lock_shrinks
check "(and the day counts on)" issue_as "$MANAGER" 1

# Modes: the station's files are the members' alone, whatever a member did to them.
foreign_mode_row() { # the operator leaves the store set-ID, executable for all, with a script line
    local copy="$work/ticket.ini.operator"
    as_account "$OPERATOR" sh -c "{ printf '#!/bin/sh\r\n'; cat '$STORE/ticket.ini'; } >'$STORE/ticket.ini.new' && mv '$STORE/ticket.ini.new' '$STORE/ticket.ini' && chmod 6777 '$STORE/ticket.ini'" || return 1
    [[ "$(stat -c %a "$STORE/ticket.ini")" == 6777 ]] || return 1
    issue_as "$MANAGER" 1 || return 1
    [[ "$(stat -c %a "$STORE/ticket.ini")" == 660 ]] || {
        echo "     mode $(stat -c %a "$STORE/ticket.ini")"
        return 1
    }
}
check "a store the operator left 6777: the manager's next store is 660" foreign_mode_row
new_lock_row() {
    rm -f "$STORE/ticket.ini.lock"
    issue_as "$MANAGER" 1 && [[ "$(mode_of "$STORE/ticket.ini.lock")" == "$MANAGER:garderobe 660" ]]
}
check "a lock file made anew is 660, the group's alone" new_lock_row
refusal_row() { # the manager keeps the store to itself; the operator is told why it cannot issue
    local before said=0
    before="$(log_lines)"
    issue_as "$MANAGER" 1 || return 1
    chmod 644 "$STORE/ticket.ini"
    before="$(log_lines)"
    start_kalvo_as "$OPERATOR"
    xdotool windowfocus --sync "$(window_of Garderobe)"
    xdotool key space
    kalvo_says "$OPERATOR" "gehört dem Konto $MANAGER und der Gruppe garderobe und hat die Rechte rw-r--r-- (0644); das Konto $OPERATOR darf sie nicht ändern" || said=1
    end_program "$OPERATOR" kalvo
    chmod 660 "$STORE/ticket.ini"
    [[ $said == 0 && "$(log_lines)" == "$before" ]]
}
check "a store left 644 by the manager: the operator is told owner and mode" refusal_row

# The store and the log are the members' alone.
check "the guest cannot read the counter store or the PIN" \
    sh -c "! setpriv --reuid=$GUEST --regid=$GUEST --init-groups cat $STORE/ticket.ini >/dev/null 2>&1"
check "the guest cannot read the log" \
    sh -c "! setpriv --reuid=$GUEST --regid=$GUEST --init-groups cat $PROGRAMS/data.sys >/dev/null 2>&1"

# --- The package as the desktops check it (lintian checks it where it is built: package_lint).
check "appstreamcli validates both components" \
    sh -c "appstreamcli validate --no-net /usr/share/metainfo/example.eishalle_brammelsee.*.metainfo.xml >'$work/appstream.log' 2>&1"
check "desktop-file-validate: both menu entries clean" \
    test -z "$(desktop-file-validate /usr/share/applications/example.eishalle_brammelsee.*.desktop 2>&1)"

# --- Purge: the store, the log and their group stay; a reinstall counts on.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq garderobe >"$work/purge.log" 2>&1
check "purge says where the files stay" grep -q "bleibt erhalten" "$work/purge.log"
check "the counter store stays" test -s "$STORE/ticket.ini"
check "the log stays" test -s "$STORE/data.sys"
check "the programs are gone" test ! -e "$PROGRAMS/kalvo"
check "the group stays" sh -c "getent group garderobe >/dev/null"
groupadd --system "$NEXT_GROUP"
check "the next system group gets another number" \
    test "$(getent group "$NEXT_GROUP" | cut -d: -f3)" != "$(getent group garderobe | cut -d: -f3)"
check "the kept files still belong to garderobe" test "$(stat -c %G "$STORE" "$STORE/ticket.ini" "$STORE/data.sys" | sort -u)" == garderobe
install_release
check "after a reinstall the operator counts on" issue_as "$OPERATOR" 1
counts_what_the_log_holds() { # today's count is the number of today's lines (1, 2, ... on)
    local lines
    lines="$(grep -ac "^$today " "$STORE/data.sys")"
    grep -q "^Nr=$lines"$'\r$' "$STORE/ticket.ini" || {
        echo "     $lines lines today; $(grep -a '^Nr=' "$STORE/ticket.ini" | tr -d '\r' | tr '\n' ' ')"
        return 1
    }
}
check "ticket.ini counts today what the log holds" counts_what_the_log_holds

# --- The upgrade from 1.0.0 once more, with a member's traps in place. The
# store folder keeps its log from the install before (purge keeps it).
upgrade_1_0_0_with() { # upgrade_1_0_0_with TRAP: 1.0.0 again, the operator's trap, then this release
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq garderobe >"$work/purge.log" 2>&1
    install_deb "$work/garderobe_1.0.0_amd64.deb" || return 1
    "$1" || return 1
    install_release || {
        cat "$work/install.log"
        return 1
    }
}
link_trap() { # a log of 1.0.0 beside the programs, and data.sys.1.0.0 a link into a folder of root's
    mkdir -p -m 700 "$ROOTS_FOLDER"
    as_account "$OPERATOR" sh -c "printf '$today 09:00:00 1\r\n' >'$PROGRAMS/data.sys'" &&
        as_account "$OPERATOR" ln -s "$ROOTS_FOLDER" "$STORE/data.sys.1.0.0"
}
log_before_trap="$(cat "$STORE/data.sys")"
check "upgrade with data.sys.1.0.0 a member's link to a folder of root's" upgrade_1_0_0_with link_trap
check "(nothing was moved into root's folder)" test -z "$(ls -A "$ROOTS_FOLDER")"
check "(the store's log is as it was)" test "$(cat "$STORE/data.sys")" == "$log_before_trap"
check "(the log of 1.0.0 is kept aside, root's alone)" \
    sh -c "test \"\$(stat -c '%U %a' '$ASIDE')\" = 'root 700' && grep -q '$today 09:00:00 1' '$ASIDE'/opt-garderobe-data.sys.*"
check "(the link is left as the member made it)" test -L "$STORE/data.sys.1.0.0"
as_account "$OPERATOR" rm -f "$STORE/data.sys.1.0.0"
folder_trap() { # the operator makes data.sys beside the programs a folder of its own
    rm -f "$PROGRAMS/data.sys"
    as_account "$OPERATOR" mkdir "$PROGRAMS/data.sys" &&
        as_account "$OPERATOR" sh -c "echo mine >'$PROGRAMS/data.sys/note'"
}
check "upgrade with data.sys beside the programs a member's folder" upgrade_1_0_0_with folder_trap
check "(data.sys beside the programs is root's link again)" \
    test -L "$PROGRAMS/data.sys" -a "$(stat -c %U "$PROGRAMS/data.sys")" == root
check "(the folder's content is kept aside for root)" sh -c "grep -qx mine '$ASIDE'/opt-garderobe-data.sys.*/note"
check "(the operator's Kalvo logs again)" issue_as "$OPERATOR" 1

# The manager made the 1.0.0 log a second name of a file in his home that
# anyone may write; a fresh store folder, so that the upgrade brings it over.
hardlink_trap() {
    rm -f "$PROGRAMS/data.sys" "$STORE/data.sys"
    as_account "$MANAGER" sh -c "printf '$today 09:00:00 1\r\n' >/home/$MANAGER/log && chmod 666 /home/$MANAGER/log" &&
        as_account "$MANAGER" ln "/home/$MANAGER/log" "$PROGRAMS/data.sys"
}
check "upgrade with the 1.0.0 log a hard link to the manager's own file" upgrade_1_0_0_with hardlink_trap
check "(the store's log is root's, with one name)" \
    test "$(stat -c '%U:%G %a %h' "$STORE/data.sys")" == "root:garderobe 660 1"
check "(it holds what the 1.0.0 log held)" grep -q "^$today 09:00:00 1"$'\r$' "$STORE/data.sys"
setpriv --reuid="$GUEST" --regid="$GUEST" --clear-groups sh -c "printf '$today 23:59:59 2147483647\r\n' >>/home/$MANAGER/log"
check "(the guest's line through the old name never reaches the log)" sh -c "! grep -q 2147483647 '$STORE/data.sys'"
check "(the station issues after it)" issue_as "$OPERATOR" 1

# A member's link at the store's log, made before the upgrade.
planted_link_trap() {
    as_account "$OPERATOR" sh -c "cp '$STORE/data.sys' /home/$OPERATOR/log && rm -f '$STORE/data.sys' && ln -s /home/$OPERATOR/log '$STORE/data.sys'"
}
check "upgrade with the store's log a member's link" upgrade_1_0_0_with planted_link_trap
check "(the link is moved aside, root's alone)" \
    sh -c "test ! -L '$STORE/data.sys' && find '$ASIDE' -maxdepth 1 -type l -name 'var-lib-garderobe-data.sys.*' | grep -q ."
check "(the station issues after it)" issue_as "$OPERATOR" 1

# Both at once, in one second: the 1.0.0 log beside the programs a second
# name of the operator's own file, a link of the operator's planted at the
# store's log, and the temporary store file that 1.0.0 wrote through left in
# the store's folder. Every place the upgrade says it keeps something at
# is a place of its own, and holds what it says.
both_traps() {
    rm -rf "$PROGRAMS/data.sys" "$STORE/data.sys" "$ASIDE"
    as_account "$OPERATOR" sh -c "printf '$today 09:00:00 1\r\n' >/home/$OPERATOR/own-log" &&
        as_account "$OPERATOR" ln "/home/$OPERATOR/own-log" "$PROGRAMS/data.sys" &&
        as_account "$OPERATOR" sh -c "printf 'planted\n' >/home/$OPERATOR/planted" &&
        as_account "$OPERATOR" ln -s "/home/$OPERATOR/planted" "$STORE/data.sys" &&
        as_account "$OPERATOR" sh -c "printf '[Ticket]\r\nNr=1\r\n' >'$STORE/ticket.ini.kalvo'"
}
check "upgrade with a hard-linked 1.0.0 log, a planted link and ticket.ini.kalvo" upgrade_1_0_0_with both_traps
said_places() { sed -n 's/.* liegt \(jetzt \)\{0,1\}in \(\/[^ ]*[^ .]\)[.( ].*/\2/p' "$work/install.log"; }
every_said_place_is_there() {
    local place count=0
    sed 's/^/     said: /' "$work/install.log" | grep 'Garderobe:' || true
    for place in $(said_places); do
        [[ -e "$place" || -L "$place" ]] || { echo "     $place is not there" && return 1; }
        count=$((count + 1))
    done
    [[ $count -eq 3 ]] || { echo "     $count places said, not 3" && return 1; }
    [[ -z "$(said_places | sort | uniq -d)" ]] || { echo "     a place is said twice" && return 1; }
}
check "(every place said holds something, three places, none said twice)" every_said_place_is_there
check "(the planted link is kept, to the operator's file)" \
    sh -c "test \"\$(readlink '$ASIDE'/var-lib-garderobe-data.sys.*)\" = '/home/$OPERATOR/planted'"
check "(the 1.0.0 log is kept, still a second name of the operator's file)" \
    sh -c "test \"\$(stat -c '%h %i' '$ASIDE'/opt-garderobe-data.sys.*)\" = \"\$(stat -c '%h %i' '/home/$OPERATOR/own-log')\""
check "(the log is root's new file with the 1.0.0 lines)" \
    sh -c "test \"\$(stat -c '%U:%G %a %h' '$STORE/data.sys')\" = 'root:garderobe 660 1' && grep -q '^$today 09:00:00 1' '$STORE/data.sys'"
check "(ticket.ini.kalvo is gone from the store folder, said and kept for root)" \
    sh -c "test ! -e '$STORE/ticket.ini.kalvo' && grep -q 'ticket.ini.kalvo.*von 1.0.0 übrig' '$work/install.log' && grep -q '^Nr=1' '$ASIDE'/var-lib-garderobe-ticket.ini.kalvo.*"
check "(the station issues after it)" issue_as "$OPERATOR" 1

if ((failures)); then
    tail -n 20 "$work"/kalvo-*.log "$work"/ostrim-*.log 2>/dev/null
    echo "--- the failed rows again, with what they said:"
    cat "$failed_rows"
fi
echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed"
[[ $failures -eq 0 ]]
