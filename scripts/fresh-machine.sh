#!/bin/bash
# Runs the README's commands on a fresh Debian 12 machine: a minimal root made
# with mmdebstrap, a clean clone of this checkout in it, and the command run
# there exactly as the README writes it, as root, with no screen.
#
#   fresh-machine.sh          bash scripts/kalvo.sh: passes when Kalvo's window
#                             appears, a click on "Nächste Nr" lands two
#                             80 x 80 mm tickets with number 1, and
#                             bash scripts/ostrim.sh reaches "Logon-PIN"
#   fresh-machine.sh --test   bash scripts/test.sh: the whole suite
#   fresh-machine.sh --both   the README's order in one root: the first
#                             command's checks, Kalvo and Ostrim closed, then
#                             the whole suite
#   fresh-machine.sh --tarball  only makes the bare root's tarball where it is
#                             missing and prints its path (autopkgtest's
#                             testbed, scripts/autopkgtest.sh)
#
# The root runs in namespaces of its own (processes, mounts, network), so it
# neither uses nor disturbs this machine's print server, screens or mounts; its
# only way out is a user-mode network (slirp4netns) for the package server.
# Everything it started ends with it, and its folder is removed, also when it
# fails. The bare root is kept as a tarball (and the downloaded packages in a
# cache beside it) and made anew only when missing: GARDEROBE_FRESH_CACHE
# names that folder (default /var/cache/garderobe-fresh).
#
# Only what is committed is checked: the root gets a clone of HEAD.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SELF="$ROOT/scripts/fresh-machine.sh"
CACHE="${GARDEROBE_FRESH_CACHE:-/var/cache/garderobe-fresh}"
MIRROR="${GARDEROBE_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
SECURITY_MIRROR="${GARDEROBE_DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}"
TARBALL="$CACHE/bookworm-minbase.tar"
CLONE=/root/garderobe
SCREEN=:77 # the display scripts/desktop.sh starts where there is none

# The checks, run on this machine's tools inside the root's namespaces.
seconds_since() { echo "$(($(date +%s) - $1))"; }

wait_for() { # wait_for SECONDS PID COMMAND...: until COMMAND succeeds; fails when PID ended or time ran out
    local limit=$(($(date +%s) + $1)) pid="$2"
    shift 2
    until "$@" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || return 1
        (($(date +%s) < limit)) || return 1
        sleep 0.2
    done
}

# shellcheck source=usernet.sh
source "$ROOT/scripts/usernet.sh"
# shellcheck source=stop-bounded.sh
source "$ROOT/scripts/stop-bounded.sh"

window_shown() { DISPLAY="$SCREEN" xdotool search --onlyvisible --name "^$1\$"; }

ticket_files() { find "$1/root/PDF" "$1/var/spool/cups-pdf" -name '*.pdf' -size +0 2>/dev/null | sort; }

two_tickets() {
    local files
    mapfile -t files < <(ticket_files "$1")
    ((${#files[@]} >= 2)) || return 1
    pdfinfo "${files[0]}" && pdfinfo "${files[1]}"
}

check_ticket() { # check_ticket PDF: one 80 x 80 mm page with the venue and number 1
    local pdf="$1" size text
    size="$(pdfinfo "$pdf" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p')"
    text="$(pdftotext -layout "$pdf" - | tr -s ' \n' ' ')"
    echo "  $(basename "$pdf"): ${size/ / x } pt, text: $text"
    # 80 mm = 226.77 pt
    awk -v s="$size" 'BEGIN { split(s, d, " "); exit !(d[1] >= 226 && d[1] < 227.6 && d[2] >= 226 && d[2] < 227.6) }' ||
        { echo "FAIL: $pdf is not 80 x 80 mm" && return 1; }
    [[ "$text" == *"Eishalle Brammelsee"* && " $text " == *" 1 "* ]] ||
        { echo "FAIL: $pdf does not show the venue and number 1" && return 1; }
}

in_root() { # in_root R LOG COMMAND: runs a shell command in the clone, as on a fresh machine's console
    chroot "$1" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "cd $CLONE && $3" >"$2" 2>&1
}

show_log() {
    echo "--- last lines of $(basename "$1"):"
    tail -n 40 "$1"
}

check_start() { # the README's first command; then Ostrim's
    local r="$1/root" begin kalvo ostrim window seconds pdf
    begin="$(date +%s)"
    in_root "$r" "$1/kalvo.log" "bash scripts/kalvo.sh" &
    kalvo=$!
    if ! wait_for 1800 "$kalvo" window_shown Garderobe; then
        echo "FAIL: Kalvo's window did not appear"
        show_log "$1/kalvo.log"
        return 1
    fi
    seconds="$(seconds_since "$begin")"
    echo "Kalvo's first window: ${seconds} s after 'bash scripts/kalvo.sh' started in a fresh root (goal: 180 s)"
    # A first run makes the locales it needs before anything uses them.
    if grep -q -e "setlocale" -e "cannot change locale" "$1/kalvo.log"; then
        echo "FAIL: the first run warns about a locale"
        grep -e "setlocale" -e "cannot change locale" "$1/kalvo.log"
        return 1
    fi

    window="$(window_shown Garderobe | head -n 1)"
    DISPLAY="$SCREEN" xdotool mousemove --window "$window" 187 83 click 1 # "Nächste Nr"
    if ! wait_for 120 "$kalvo" two_tickets "$r"; then
        echo "FAIL: a click on 'Nächste Nr' did not land two tickets"
        show_log "$1/kalvo.log"
        return 1
    fi
    echo "Two tickets:"
    for pdf in $(ticket_files "$r"); do
        check_ticket "$pdf" || return 1
    done
    [[ "$(ticket_files "$r" | wc -l)" -eq 2 ]] || { echo "FAIL: more than two tickets" && return 1; }

    begin="$(date +%s)"
    in_root "$r" "$1/ostrim.log" "bash scripts/ostrim.sh" &
    ostrim=$!
    if ! wait_for 1800 "$ostrim" window_shown Logon-PIN; then
        echo "FAIL: Ostrim's logon did not appear"
        show_log "$1/ostrim.log"
        return 1
    fi
    echo "Ostrim's logon: $(seconds_since "$begin") s after 'bash scripts/ostrim.sh' started"
}

check_test() { # the README's second command
    local begin rc=0
    begin="$(date +%s)"
    in_root "$1/root" "$1/test.log" "bash scripts/test.sh" || rc=$?
    if ((rc != 0)); then
        # What each failed test said (CTest prints it after its result line).
        echo "--- the failed tests' output:"
        awk '/\*\*\*(Failed|Timeout|Exception)/ { left = 400 } left > 0 { print; left-- }' "$1/test.log"
        echo "--- the end of the log:"
    fi
    tail -n 60 "$1/test.log"
    echo "The whole suite in a fresh root: $(seconds_since "$begin") s, exit code $rc"
    return "$rc"
}

# Inside the namespaces: process 1 of its own process namespace, so that every
# process the command starts ends with it; mounts made here exist here alone.
inside() {
    local mode="$1" work="$2" r="$2/root" node
    ip link set lo up
    wait_for 30 $$ user_network_up ||
        { echo "FAIL: the root's network did not come up" && cat "$work/slirp.log" && return 1; }

    mount -t proc proc "$r/proc"
    mount -t sysfs sysfs "$r/sys"
    mount -t tmpfs -o mode=755 tmpfs "$r/dev"
    for node in null zero full random urandom tty fuse; do
        touch "$r/dev/$node"
        mount --bind "/dev/$node" "$r/dev/$node"
    done
    mkdir "$r/dev/pts" "$r/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$r/dev/pts"
    ln -s pts/ptmx "$r/dev/ptmx"
    ln -s /proc/self/fd "$r/dev/fd"
    ln -s /proc/self/fd/0 "$r/dev/stdin"
    ln -s /proc/self/fd/1 "$r/dev/stdout"
    ln -s /proc/self/fd/2 "$r/dev/stderr"
    mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
    mount -t tmpfs -o mode=755 tmpfs "$r/run"
    mount --bind "$CACHE/archives" "$r/var/cache/apt/archives"
    # This machine's own screens stay out of reach of the checks: the root's
    # screen is found through its socket in this network namespace alone.
    [[ -d /tmp/.X11-unix ]] && mount -t tmpfs tmpfs /tmp/.X11-unix

    case "$mode" in
        start) check_start "$work" ;;
        test) check_test "$work" ;;
        both)
            check_start "$work" || return 1
            # The newcomer closes both windows before the second command.
            pkill -x kalvo || true
            pkill -x ostrim || true
            check_test "$work"
            ;;
    esac
}

make_bare_root() {
    [[ -s "$TARBALL" ]] && return
    mkdir -p "$CACHE"
    echo "Making the bare Debian 12 root (kept in $TARBALL) ..." >&2
    mmdebstrap --quiet --variant=minbase --format=tar bookworm "$TARBALL.part" \
        "deb $MIRROR bookworm main" "deb $MIRROR bookworm-updates main" \
        "deb $SECURITY_MIRROR bookworm-security main"
    mv "$TARBALL.part" "$TARBALL"
}

main() {
    local mode=start limit=1800
    case "${1:-}" in
        "") ;;
        --test) mode=test limit=10800 ;;
        --both) mode=both limit=10800 ;;
        --tarball) mode=tarball ;;
        *) echo "usage: $0 [--test | --both | --tarball]" >&2 && exit 2 ;;
    esac
    [[ "$(id -u)" -eq 0 ]] || { echo "fresh-machine.sh runs as root" >&2 && exit 2; }
    # shellcheck source=packages.sh
    source "$ROOT/scripts/packages.sh"
    if [[ "$mode" == tarball ]]; then
        # Only the bare root, for autopkgtest's testbed (scripts/autopkgtest.sh).
        install_missing mmdebstrap
        make_bare_root
        echo "$TARBALL"
        return 0
    fi
    install_missing mmdebstrap slirp4netns iproute2 git xdotool poppler-utils
    [[ -z "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]] ||
        echo "note: uncommitted changes are not part of the check (the root gets a clone of HEAD)"

    make_bare_root
    mkdir -p "$CACHE/archives/partial"

    local work rc=0
    work="$(mktemp -d /var/tmp/garderobe-fresh.XXXXXX)"
    # shellcheck disable=SC2064 # the names are fixed now
    trap "stop_namespace_and_remove '$work'" EXIT
    trap 'exit 130' INT TERM # Ctrl-C: the cleanup above, bounded
    mkdir "$work/root"
    tar -C "$work/root" --numeric-owner -xf "$TARBALL"
    git clone --quiet "$ROOT" "$work/root$CLONE"
    echo "nameserver 10.0.2.3" >"$work/root/etc/resolv.conf" # the user-mode network's resolver

    run_with_user_network "$work" unshare --net --mount --pid --fork --kill-child --propagation private -- \
        timeout --kill-after=10 "$limit" bash "$SELF" --inside "$mode" "$work" || rc=$?
    if ((rc == 0)); then
        case "$mode" in
            start) echo "PASS: the README's first command on a fresh machine" ;;
            test) echo "PASS: the README's second command on a fresh machine" ;;
            both) echo "PASS: the README's two commands, in its order, on one fresh machine" ;;
        esac
    else
        echo "FAIL: the README's command on a fresh machine (exit code $rc)"
    fi
    return "$rc"
}

if [[ "${1:-}" == --inside ]]; then
    inside "$2" "$3"
else
    main "$@"
fi
