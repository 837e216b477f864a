# A user-mode network (slirp4netns) for a process that runs in a network
# namespace of its own: a way to the package server that cannot reach this
# machine's own services. Used by the fresh-machine check, the package's
# autopkgtest testbed and the throwaway copy of the machine.
# shellcheck shell=bash

# start_user_network PID LOG: once PID has its own network namespace, gives
# it the device tap0 and starts slirp4netns in the background ($! is its pid).
start_user_network() {
    while [[ "$(readlink "/proc/$1/ns/net" 2>/dev/null)" == "$(readlink /proc/self/ns/net)" ]]; do
        sleep 0.05
    done
    slirp4netns --configure --mtu=65520 --disable-host-loopback "$1" tap0 >"$2" 2>&1 &
}

# run_with_user_network WORK COMMAND...: COMMAND (an unshare into a network
# namespace of its own) with the user-mode network as its way out; its
# process and the network's are in WORK/inner.pid and WORK/slirp.pid for
# stop_namespace_and_remove. Returns COMMAND's exit code.
run_with_user_network() {
    local work="$1" inner rc=0
    shift
    "$@" &
    inner=$!
    echo "$inner" >"$work/inner.pid"
    start_user_network "$inner" "$work/slirp.log"
    echo "$!" >"$work/slirp.pid"
    wait "$inner" || rc=$?
    return "$rc"
}

# Inside the namespace: true once tap0 has its address.
user_network_up() { ip -4 -o addr show dev tap0 2>/dev/null | grep -q ' inet '; }
