#!/bin/bash
# Runs the package's DEP-8 tests (debian/tests/control) with autopkgtest in
# a fresh Debian 12 testbed: autopkgtest-virt-unshare on the bare root that
# scripts/fresh-machine.sh makes with mmdebstrap (its tarball, made where
# missing), the package built by scripts/package.sh, the tests taken from a
# copy of the checkout. The testbed downloads what the tests depend on from
# Debian's server (its packages kept beside the tarball for the next run).
#
#   autopkgtest.sh [DEB]     DEB: the package to test (default: build it)
#
# autopkgtest-virt-unshare shares the network of whoever starts it: this
# runs it in a network namespace of its own whose only way out is the
# user-mode network of scripts/usernet.sh, so that the testbed reaches the
# package server and none of this machine's services (its print server, its
# screens). Root's ranges of subordinate IDs, which the testbed's user
# namespace needs, are given in that namespace alone: this machine's
# /etc/subuid and /etc/subgid stay as they are. What autopkgtest says is
# kept in build/autopkgtest (its log, each test's output).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SELF="$ROOT/scripts/autopkgtest.sh"
BUILD="$(realpath -m "${GARDEROBE_BUILD_DIR:-$ROOT/build}")"
CACHE="${GARDEROBE_FRESH_CACHE:-/var/cache/garderobe-fresh}"
TARBALL="$CACHE/bookworm-minbase.tar"
LIMIT=3600 # seconds for the whole run

# shellcheck source=usernet.sh
source "$ROOT/scripts/usernet.sh"
# shellcheck source=stop-bounded.sh
source "$ROOT/scripts/stop-bounded.sh"

inside() { # in the namespaces: autopkgtest
    local work="$1" deb="$2" tries
    ip link set lo up
    for tries in $(seq 300); do
        user_network_up && break
        ((tries < 300)) || { echo "the user-mode network did not come up" && return 1; }
        sleep 0.1
    done
    # Subordinate IDs for root, in this mount namespace alone (newuidmap reads
    # them for unshare --map-auto): /etc gets a layer of its own here.
    mkdir -p "$work/etc/upper" "$work/etc/work"
    mount -t overlay overlay -o "lowerdir=/etc,upperdir=$work/etc/upper,workdir=$work/etc/work" /etc
    echo "root:100000:65536" >/etc/subuid
    echo "root:100000:65536" >/etc/subgid
    mkdir -p "$CACHE/archives/partial"
    # The testbed's resolver is the user-mode network's; its package lists
    # are fetched anew (the bare root keeps none).
    autopkgtest --no-built-binaries --output-dir "$work/output" \
        --setup-commands "echo nameserver 10.0.2.3 >/etc/resolv.conf; apt-get update -qq" \
        "$deb" "$work/source" -- \
        unshare --tarball "$TARBALL" --bind "$CACHE/archives" /var/cache/apt/archives
}

main() {
    [[ "$(id -u)" -eq 0 ]] || { echo "autopkgtest.sh runs as root" >&2 && exit 2; }
    # The testbed is a user namespace, which the kernel refuses in a chroot
    # (the fresh-machine check's --test runs the suite in one).
    if ! unshare --user --map-root-user true 2>/dev/null; then
        echo "skipped: no user namespace can be made here (a chroot?); autopkgtest's unshare testbed needs one"
        exit 77
    fi
    # shellcheck source=packages.sh
    source "$ROOT/scripts/packages.sh"
    install_missing autopkgtest mmdebstrap uidmap slirp4netns iproute2
    bash "$ROOT/scripts/fresh-machine.sh" --tarball >/dev/null

    local deb="${1:-}"
    if [[ -z "$deb" ]]; then
        GARDEROBE_BUILD_DIR="$BUILD" bash "$ROOT/scripts/package.sh" >/dev/null
        deb="$(ls "$BUILD"/garderobe_*.deb)"
    fi
    deb="$(realpath "$deb")"

    local work begin rc=0
    work="$(mktemp -d /var/tmp/garderobe-autopkgtest.XXXXXX)"
    # shellcheck disable=SC2064 # the name is fixed now
    trap "stop_namespace_and_remove '$work'" EXIT
    trap 'exit 130' INT TERM
    # shellcheck source=source-tree.sh
    source "$ROOT/scripts/source-tree.sh"
    export_source_tree "$ROOT" "$work/source"

    begin="$(date +%s)"
    run_with_user_network "$work" unshare --net --mount --fork --kill-child --propagation private -- \
        timeout --kill-after=10 "$LIMIT" bash "$SELF" --inside "$work" "$deb" || rc=$?
    rm -rf "$BUILD/autopkgtest"
    mkdir -p "$BUILD"
    [[ -d "$work/output" ]] && cp -r "$work/output" "$BUILD/autopkgtest"
    echo "autopkgtest in the unshare testbed: $(($(date +%s) - begin)) s, exit code $rc (its output: $BUILD/autopkgtest)"
    return "$rc"
}

if [[ "${1:-}" == --inside ]]; then
    inside "$2" "$3"
else
    main "$@"
fi
