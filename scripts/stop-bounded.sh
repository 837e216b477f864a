# Ends a process that this shell started in the background, within a bound.
# shellcheck shell=bash
#
# unshare --fork ignores SIGTERM and SIGINT while it waits for its child and
# forwards nothing (its manual says so): the child is asked to end, and
# where the tree has not ended after the bound, unshare gets SIGKILL. With
# --kill-child its child, process 1 of the namespace, then gets SIGKILL too,
# and with it every process in that namespace.

# alive PID: the process runs (a zombie waiting to be reaped does not).
alive() {
    local state
    state="$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" || return 1
    [[ -n "$state" && "$state" != Z ]]
}

# stop_bounded PID SECONDS: SIGTERM to PID and its children, SIGKILL to PID
# once SECONDS have passed; returns when PID has ended and has been reaped.
stop_bounded() {
    local pid="$1" limit=$(($(date +%s) + $2)) child
    if alive "$pid"; then
        for child in $(pgrep -P "$pid" 2>/dev/null); do
            kill -TERM "$child" 2>/dev/null
        done
        kill -TERM "$pid" 2>/dev/null
        while alive "$pid"; do
            if (($(date +%s) >= limit)); then
                kill -KILL "$pid" 2>/dev/null
                break
            fi
            sleep 0.1
        done
    fi
    wait "$pid" 2>/dev/null
    return 0
}

# stop_namespace_and_remove WORK: the end of a check that runs in namespaces
# of its own (fresh-machine.sh, autopkgtest.sh), whatever failed before: its
# processes (inner.pid, slirp.pid in WORK) get 15 s each to end, then WORK
# goes.
stop_namespace_and_remove() {
    local work="$1" file
    set +e
    for file in "$work/inner.pid" "$work/slirp.pid"; do
        [[ -f "$file" ]] && stop_bounded "$(cat "$file")" 15
    done
    rm -rf --one-file-system "$work"
}
