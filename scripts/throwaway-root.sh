#!/bin/bash
# Runs a command as root in a throwaway copy of this machine: every file it
# changes, every package it installs or removes and every account it makes
# lives in a layer over this machine's file systems (overlayfs, the layer in
# memory) that is gone when the command ends. Its processes, mounts and
# network are its own (loopback only), so it neither sees nor disturbs this
# machine's programs, screens or print server, and everything it started
# ends with it.
#
#   throwaway-root.sh [--network] [--share DIR]... -- COMMAND...
#
# --share DIR   DIR is this machine's own folder in the copy: what the command
#               writes there stays (a build folder, a test print server's
#               socket).
# --network     a way out besides loopback, for a package server: a user-mode
#               network (slirp4netns) that cannot reach this machine's own
#               services.
#
# The command starts in the current folder, with GARDEROBE_THROWAWAY_ROOT=1
# set, so that a script can tell where it runs. Its exit code is returned.
set -euo pipefail

SELF="$(realpath "${BASH_SOURCE[0]}")"
# shellcheck source=usernet.sh
source "$(dirname "$SELF")/usernet.sh"

usage() {
    echo "usage: $0 [--network] [--share DIR]... -- COMMAND..." >&2
    exit 2
}

# Inside the namespaces: the copy of each file system of this machine, then
# the command in it.
inside() {
    local layers="$1" cwd="$2" network="$3" root="$1/root" count=0 target type share tries
    shift 3
    local shares=()
    while [[ "$1" != -- ]]; do
        shares+=("$1")
        shift
    done
    shift

    # Nothing mounted here shows outside. unshare cannot make "/" private
    # where it is no mount point of its own (in a chroot, which then lies in
    # a private namespace already, as the fresh-machine check makes it).
    mount --make-rprivate / 2>/dev/null || true
    ip link set lo up 2>/dev/null || true
    if [[ "$network" == yes ]]; then
        for tries in $(seq 300); do
            user_network_up && break
            ((tries < 300)) || { echo "$0: the user-mode network did not come up" >&2 && return 1; }
            sleep 0.1
        done
    fi
    mount -t tmpfs -o mode=700 tmpfs "$layers"
    mkdir "$root"
    overlay() { # overlay LOWER TARGET: LOWER as it is, with a layer of its own for changes
        count=$((count + 1))
        mkdir -p "$layers/upper$count" "$layers/work$count"
        mount -t overlay overlay -o "lowerdir=$1,upperdir=$layers/upper$count,workdir=$layers/work$count" "$2"
    }
    overlay / "$root"
    # The machine's other file systems, each copied the same way; one held in
    # memory starts empty, as after a reboot.
    while read -r target type; do
        case "$target" in
            / | /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | /tmp | /run | "$layers" | "$layers"/*) continue ;;
        esac
        [[ -d "$root$target" ]] || continue
        case "$type" in
            tmpfs | ramfs) mount -t tmpfs -o mode="$(stat -c %a "$target")" tmpfs "$root$target" ;;
            ext2 | ext3 | ext4 | xfs | btrfs | overlay | f2fs | jfs | reiserfs | zfs)
                overlay "$target" "$root$target" ||
                    echo "note: $target is not copied into the throwaway root" >&2
                ;;
        esac
    done < <(findmnt -rn -o TARGET,FSTYPE)
    # /tmp and /run start empty wherever they live: the machine's sockets
    # there (its print server, its screens) are not reached from the copy.
    for target in /tmp /run; do
        [[ -d "$root$target" ]] && mount -t tmpfs -o mode="$(stat -c %a "$target")" tmpfs "$root$target"
    done

    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    # The user-mode network's resolver.
    [[ "$network" == yes ]] && rm -f "$root/etc/resolv.conf" && echo "nameserver 10.0.2.3" >"$root/etc/resolv.conf"
    for share in "${shares[@]}"; do
        mkdir -p "$root$share"
        mount --rbind "$share" "$root$share"
    done

    chroot "$root" /usr/bin/env GARDEROBE_THROWAWAY_ROOT=1 \
        bash -c 'cd "$1" && shift && exec "$@"' throwaway-root "$cwd" "$@"
}

main() {
    local shares=() share network=no
    while (($#)); do
        case "$1" in
            --network)
                network=yes
                shift
                ;;
            --share)
                (($# >= 2)) || usage
                share="$(realpath "$2")"
                [[ -d "$share" ]] || { echo "$0: $2 is not a folder" >&2 && exit 2; }
                shares+=("$share")
                shift 2
                ;;
            --)
                shift
                break
                ;;
            *) usage ;;
        esac
    done
    (($#)) || usage
    [[ "$(id -u)" -eq 0 ]] || { echo "$0: a throwaway root needs root" >&2 && exit 2; }

    # The mount point of the layers; the layers themselves are mounted only
    # inside, and this empty folder goes when the command has ended.
    local layers rc=0
    layers="$(mktemp -d "${TMPDIR:-/tmp}/garderobe-throwaway.XXXXXX")"
    # shellcheck disable=SC2064 # the name is fixed now
    trap "rmdir '$layers' 2>/dev/null || true" EXIT
    unshare --mount --pid --net --uts --ipc --fork --kill-child --propagation unchanged -- \
        bash "$SELF" --inside "$layers" "$PWD" "$network" "${shares[@]}" -- "$@" &
    local inner=$! slirp=""
    if [[ "$network" == yes ]]; then
        command -v slirp4netns >/dev/null || { echo "$0: --network needs slirp4netns" >&2 && exit 2; }
        start_user_network "$inner" /dev/null
        slirp=$!
    fi
    wait "$inner" || rc=$?
    [[ -n "$slirp" ]] && kill "$slirp" 2>/dev/null
    return "$rc"
}

if [[ "${1:-}" == --inside ]]; then
    shift
    inside "$@"
else
    main "$@"
fi
