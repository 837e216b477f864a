#!/bin/bash
# The bounded stop of scripts/stop-bounded.sh on what the fresh-machine check
# runs: unshare --fork --kill-child in a process namespace of its own, which
# ignores SIGTERM while it waits. Each row starts such a tree, stops it with
# a bound of 2 s and checks that the stop returned and that nothing of the
# tree is left. A stop that waits without a bound hangs here (CTest's
# timeout fails it). Needs root (a process namespace).
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=../scripts/stop-bounded.sh
source "$ROOT/scripts/stop-bounded.sh"

if [[ "$(id -u)" != 0 ]]; then
    echo "skipped: a process namespace needs root"
    exit 77
fi

passed=0
failed=0
in_namespace() { # in_namespace NS: the processes that live in that process namespace
    local entry
    for entry in /proc/[0-9]*; do
        [[ "$(readlink "$entry/ns/pid" 2>/dev/null)" == "$1" ]] && alive "${entry#/proc/}" && echo "${entry#/proc/}"
    done
}
row() { # row NAME INNER-COMMAND: nothing of the tree is left after stop_bounded
    local name="$1" ready pid namespace begin left
    ready="$(mktemp -u)"
    # The inner command says when its processes run.
    unshare --pid --fork --kill-child -- bash -c "$2" inner "$ready" &
    pid=$!
    until [[ -e "$ready" ]]; do sleep 0.05; done
    rm -f "$ready"
    namespace="$(readlink "/proc/$(pgrep -P "$pid" | head -n 1)/ns/pid")"
    begin="$(date +%s)"
    stop_bounded "$pid" 2
    left="$(in_namespace "$namespace")"
    if [[ -z "$left" ]] && ! alive "$pid"; then
        echo "ok   $name (stopped after $(($(date +%s) - begin)) s)"
        passed=$((passed + 1))
    else
        echo "FAIL $name: left $left"
        [[ -n "$left" ]] && kill -KILL $left
        failed=$((failed + 1))
    fi
}

# The check inside ends on SIGTERM.
row "a tree whose process 1 ends on SIGTERM" 'trap "exit 0" TERM; sleep 1000 & : >"$1"; wait'
# The check inside does not end (it waits for a package manager, say).
row "a tree that ignores SIGTERM is killed after the bound" 'trap "" TERM; sleep 1000 & : >"$1"; wait; sleep 1000'
# A process the tree started in the background outlives nothing.
row "a grandchild that ignores SIGTERM goes with the namespace" \
    'trap "exit 0" TERM; (trap "" TERM; exec sleep 1000) & : >"$1"; wait'

echo "$passed passed, $failed failed"
((failed == 0))
