#!/bin/bash
# The set-up's apt waits for another package manager and says so in a line:
# a process holds dpkg's frontend lock, as apt does while it installs; the
# set-up's apt-get (a check, which takes the same lock and changes nothing)
# says whom it waits for, and goes on once the lock is free. Needs root.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=../scripts/packages.sh
source "$ROOT/scripts/packages.sh"

if [[ "$(id -u)" != 0 ]] || ! command -v python3 >/dev/null; then
    echo "skipped: holding dpkg's lock needs root and python3"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The holder: a lock as apt takes it (fcntl), until its release file appears.
python3 -c '
import fcntl, os, sys, time
lock = open("/var/lib/dpkg/lock-frontend", "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(sys.argv[1], "w").close()
while not os.path.exists(sys.argv[2]):
    time.sleep(0.05)
' "$work/held" "$work/release" &
holder=$!
until [[ -e "$work/held" ]]; do
    kill -0 "$holder" 2>/dev/null || { echo "FAIL: the lock could not be taken" && exit 1; }
    sleep 0.05
done

apt_get check >"$work/said" 2>&1 &
waiter=$!
failed=0
passed=0
# The line, while the lock is still held.
until grep -q "Waiting for the package manager" "$work/said"; do
    if ! kill -0 "$waiter" 2>/dev/null; then
        echo "FAIL: apt_get ended without saying that it waits:" && cat "$work/said"
        failed=1
        break
    fi
    sleep 0.05
done
: >"$work/release"
wait "$holder"
if ((!failed)); then
    if grep -q "(process $holder, python3)" "$work/said"; then
        echo "ok   the wait is said, with the holder: $(cat "$work/said")"
        passed=$((passed + 1))
    else
        echo "FAIL: the line does not name process $holder: $(cat "$work/said")"
        failed=$((failed + 1))
    fi
    if wait "$waiter"; then
        echo "ok   it goes on once the lock is free"
        passed=$((passed + 1))
    else
        echo "FAIL: apt_get failed after the lock was free: $(cat "$work/said")"
        failed=$((failed + 1))
    fi
fi
echo "$passed passed, $failed failed"
((failed == 0))
