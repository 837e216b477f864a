#!/bin/bash
# The README's first command in this checkout, as a newcomer runs it before
# the second: bash scripts/kalvo.sh, as root on a console without a screen,
# until Kalvo's window is up. It runs in a throwaway copy of this machine
# (scripts/throwaway-root.sh) that shares only this checkout: the packages,
# print server and screen it sets up go with the copy, and what it leaves in
# the checkout stays, as it stays for the newcomer: the build folder, and the
# clock helper in it with the right to set the clock. .ci/run then runs the
# second command, scripts/test.sh, on the same checkout.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${GARDEROBE_BUILD_DIR:-$ROOT/build}")"
SCREEN=:77 # the display scripts/desktop.sh starts where there is none
LIMIT=1800 # seconds for the whole set-up, as the fresh-machine check allows

kalvo_window() { DISPLAY="$SCREEN" xdotool search --onlyvisible --name '^Garderobe$' >/dev/null 2>&1; }

inside() { # in the copy: the command, its window, then everything ends with the copy
    local log begin kalvo
    log="$(mktemp)"
    begin="$(date +%s)"
    env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        ${GARDEROBE_BUILD_DIR:+GARDEROBE_BUILD_DIR="$BUILD"} bash -c "cd '$ROOT' && bash scripts/kalvo.sh" >"$log" 2>&1 &
    kalvo=$!
    until kalvo_window; do
        if ! kill -0 "$kalvo" 2>/dev/null || (($(date +%s) - begin > LIMIT)); then
            echo "FAIL: 'bash scripts/kalvo.sh' in this checkout did not bring up Kalvo's window"
            tail -n 40 "$log"
            return 1
        fi
        sleep 0.5
    done
    echo "PASS: 'bash scripts/kalvo.sh' in this checkout: Kalvo's window after $(($(date +%s) - begin)) s"
}

if [[ "${1:-}" == --inside ]]; then
    inside
else
    [[ "$(id -u)" -eq 0 ]] || { echo "first-command.sh runs as root, as the README's commands do" >&2 && exit 2; }
    # shellcheck source=packages.sh
    source "$ROOT/scripts/packages.sh"
    install_missing slirp4netns iproute2 xdotool
    mkdir -p "$BUILD"
    exec bash "$ROOT/scripts/throwaway-root.sh" --network --share "$ROOT" --share "$BUILD" -- \
        bash "$ROOT/scripts/first-command.sh" --inside
fi
