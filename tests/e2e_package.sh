#!/bin/bash
# The Debian package end to end, as the venue's IT person and two station
# accounts would meet it: build it, install it with apt-get, let an operator
# issue two numbers with the installed Kalvo (real key presses on an Xvfb
# screen) and the manager's account a third, check the shared files, then
# purge the package: the counter store and the log stay. Cleans up after
# itself. Needs root and the test print server (scripts/test.sh).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath "${1:-$ROOT/build}")"
SKIP=77

if [[ "$(id -u)" != 0 ]]; then
    echo "skipped: installing a package needs root"
    exit $SKIP
fi
if dpkg-query -W -f='${Status}' garderobe 2>/dev/null | grep -q "install ok installed"; then
    echo "skipped: garderobe is installed on this machine; this test would remove it"
    exit $SKIP
fi
if [[ -z "${CUPS_SERVER:-}" || ! -S "$CUPS_SERVER" ]]; then
    echo "skipped: no test print server (run through scripts/test.sh)"
    exit $SKIP
fi

OPERATOR=garderobe-e2e-operator
MANAGER=garderobe-e2e-manager
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    set +e
    pkill -u "$OPERATOR" 2>/dev/null
    pkill -u "$MANAGER" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    if dpkg-query -W garderobe >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq garderobe >/dev/null 2>&1
    fi
    for account in "$OPERATOR" "$MANAGER"; do
        getent passwd "$account" >/dev/null && userdel -r "$account" 2>/dev/null
    done
    getent group garderobe >/dev/null && groupdel garderobe
    rm -rf /opt/garderobe /var/lib/garderobe "$work"
}
trap cleanup EXIT

failures=0
check() { # check NAME COMMAND...: one row of the table
    local name="$1"
    shift
    if "$@"; then
        echo "ok   $name"
    else
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}

# --- Build and install, as the README says.
GARDEROBE_BUILD_DIR="$BUILD" bash "$ROOT/scripts/package.sh" >"$work/package.log" 2>&1 || {
    cat "$work/package.log"
    exit 1
}
deb="$(ls "$BUILD"/garderobe_*.deb)"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    exit 1
}
useradd --create-home --groups garderobe "$OPERATOR"
useradd --create-home --groups garderobe "$MANAGER"

# --- A screen, and the installed Kalvo as each account.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -nolisten tcp -screen 0 800x600x24 >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 60 -u "$display_fd" display
export DISPLAY=":$display"

as_account() { # as_account USER COMMAND...
    local account="$1"
    shift
    setpriv --reuid="$account" --regid="$account" --init-groups \
        env -i HOME="/home/$account" USER="$account" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
        LANG=de_DE.UTF-8 CUPS_SERVER="$CUPS_SERVER" QT_QPA_PLATFORM=xcb "$@"
}
log_lines() { [[ -f /opt/garderobe/data.sys ]] && grep -c $'\r$' /opt/garderobe/data.sys || echo 0; }
wait_for_lines() { # until data.sys holds N lines (each issue ends with its line)
    local wanted="$1" tries
    for tries in $(seq 600); do
        [[ "$(log_lines)" -ge "$wanted" ]] && return 0
        sleep 0.1
    done
    return 1
}
issue_as() { # issue_as USER PRESSES: starts Kalvo, presses Space, ends it
    local account="$1" presses="$2" before window
    before="$(log_lines)"
    as_account "$account" kalvo >"$work/kalvo-$account.log" 2>&1 &
    window="$(xdotool search --sync --onlyvisible --name '^Garderobe$' | head -n 1)"
    xdotool windowfocus --sync "$window"
    for ((i = 1; i <= presses; i++)); do
        xdotool key space
        wait_for_lines $((before + i)) || return 1
    done
    pkill -u "$account" -x kalvo
    while pgrep -u "$account" -x kalvo >/dev/null; do sleep 0.1; done
}

today="$(LC_ALL=de_DE.UTF-8 date +%x)"
check "the operator issues two numbers" issue_as "$OPERATOR" 2
check "the manager's account issues the third" issue_as "$MANAGER" 1

group_writable() { # group_writable FILE: of the station's group, writable for it
    [[ "$(stat -c %G "$1")" == garderobe && "$(( 0$(stat -c %a "$1") & 020 ))" -ne 0 ]]
}
check "data.sys holds 1, 2, 3 of today" \
    test "$(cut -d' ' -f1,3 /opt/garderobe/data.sys | tr -d '\r' | tr '\n' ' ')" == "$today 1 $today 2 $today 3 "
check "ticket.ini counts 3 for today" \
    grep -q "^Tag=$today"$'\r'"\$" /var/lib/garderobe/ticket.ini
check "ticket.ini holds the day's count" grep -q $'^Nr=3\r$' /var/lib/garderobe/ticket.ini
for file in /var/lib/garderobe/ticket.ini /var/lib/garderobe/ticket.ini.lock \
    /var/lib/garderobe/ticket.ini.kalvo /opt/garderobe/data.sys; do
    check "$file belongs to the group and is writable for it" group_writable "$file"
done
check "/opt/garderobe is root:garderobe 3775" test "$(stat -c '%U:%G %a' /opt/garderobe)" == "root:garderobe 3775"
check "/var/lib/garderobe is root:garderobe 2775" \
    test "$(stat -c '%U:%G %a' /var/lib/garderobe)" == "root:garderobe 2775"
check "kalvo holds the clock right" sh -c "getcap /opt/garderobe/kalvo | grep -q cap_sys_time"
check "the programs belong to root" test "$(stat -c %U /opt/garderobe/kalvo /opt/garderobe/ostrim | sort -u)" == root
check "an account cannot remove a program" sh -c "! setpriv --reuid=$OPERATOR --regid=$OPERATOR --init-groups rm -f /opt/garderobe/ostrim 2>/dev/null"
check "an account cannot replace a program" sh -c "! setpriv --reuid=$MANAGER --regid=$MANAGER --init-groups mv -f /opt/garderobe/data.sys /opt/garderobe/kalvo 2>/dev/null"
check "the menu lists both programs" test -f /usr/share/applications/garderobe-kalvo.desktop -a \
    -f /usr/share/applications/garderobe-ostrim.desktop
check "lintian reports no error" lintian --fail-on error "$deb"

# --- Purge: the group goes, the counter store and the log stay.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq garderobe >"$work/purge.log" 2>&1
check "purge says where the files stay" grep -q "bleibt erhalten" "$work/purge.log"
check "the counter store stays" test -s /var/lib/garderobe/ticket.ini
check "the log stays" test -s /opt/garderobe/data.sys
check "the programs are gone" test ! -e /opt/garderobe/kalvo
check "the group is gone" sh -c "! getent group garderobe"

if ((failures)); then
    tail -n 20 "$work"/kalvo-*.log
fi
echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed"
[[ $failures -eq 0 ]]
