#!/bin/bash
# Installs what Garderobe needs on Debian 12 (run as root) and builds it into
# build/.
#
#   setup.sh [--test | --package] [TARGET...]
#
# With --test it adds the packages that only the tests use and builds
# everything, tests and benchmarks included; with --package it adds those that
# building the Debian package needs (the Build-Depends of debian/control)
# and builds nothing (scripts/package.sh builds the package with
# dpkg-buildpackage in a folder of its own). Without either it builds the
# given targets alone (a program and what it needs), or everything where none
# is given. Idempotent: prints nothing when everything is already in place.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${GARDEROBE_BUILD_DIR:-$ROOT/build}"
# shellcheck source=packages.sh
source "$ROOT/scripts/packages.sh"

mode="${1:-}"
if [[ "$mode" == --test || "$mode" == --package ]]; then
    shift
else
    mode=""
fi
targets=("$@")

RUNTIME_PACKAGES=(
    cmake g++ ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland qt6-translations-l10n libc-l10n
    locales fonts-liberation
    cups cups-client printer-driver-cups-pdf libcups2-dev poppler-utils
    libcap2-bin xvfb xauth x11-utils libxcb-xkb-dev
)
# The tests also build marker plugins (Qt's platform plugin interfaces),
# type into the date fields with a German keyboard layout (setxkbmap), drive
# the windows under a window manager (openbox) as well as under none, and
# check the package as Debian and the desktops would (lintian, appstream,
# desktop-file-utils).
TEST_PACKAGES=(
    util-linux xdotool x11-xkb-utils dpkg-dev file lintian binutils qt6-base-private-dev
    appstream desktop-file-utils sshfs openssh-server weston gnumeric xwayland openbox
)
# The package's test runs it through autopkgtest in a fresh Debian root
# (mmdebstrap's tarball, autopkgtest-virt-unshare, whose user namespace maps
# IDs with newuidmap; a user-mode network), and the print tests send
# a ticket through LPrint, Debian's printer application for label printers.
TEST_PACKAGES+=(autopkgtest mmdebstrap uidmap slirp4netns iproute2 lprint)

packages=("${RUNTIME_PACKAGES[@]}")
[[ "$mode" == --test ]] && packages+=("${TEST_PACKAGES[@]}")
install_missing "${packages[@]}"
# Building the Debian package: what its debian/control names (the tests
# build it too).
if [[ "$mode" == --test || "$mode" == --package ]]; then
    install_build_dependencies "$ROOT"
fi

# The regional settings the programs and the tests use; the tests also run
# under a few whose short dates are written in other ways (a blank-padded
# day, unpadded day and month, other digits).
wanted_locales=("de_DE.UTF-8 UTF-8" "en_US.UTF-8 UTF-8")
if [[ "$mode" == --test ]]; then
    wanted_locales+=("en_GB.UTF-8 UTF-8" "bg_BG.UTF-8 UTF-8" "cs_CZ.UTF-8 UTF-8" "fa_IR UTF-8")
fi
need_locales=0
for entry in "${wanted_locales[@]}"; do
    name="${entry%% *}"
    name="${name/.UTF-8/.utf8}"
    locale -a 2>/dev/null | grep -qx "$name" || need_locales=1
done
if ((need_locales)); then
    echo "Generating locales: ${wanted_locales[*]%% *}"
    for entry in "${wanted_locales[@]}"; do
        sed -i -E "s/^# *(${entry//./\\.})\$/\\1/" /etc/locale.gen
        grep -qx "$entry" /etc/locale.gen || echo "$entry" >>/etc/locale.gen
    done
    locale-gen >/dev/null
fi

if [[ "$mode" == --package ]]; then
    exit 0
fi

# Build quietly; show the compiler's output only when the build fails.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# The tests and benchmarks need packages of their own (Qt's private headers
# among them): they are configured only where the test set-up installed those.
# A program's build leaves a build folder that the tests' set-up takes over.
tests=OFF
[[ "$mode" == --test ]] && tests=ON
configure=0
if [[ ! -f "$BUILD/build.ninja" ]]; then
    # A cache without build.ninja is what a failed configure leaves: start over.
    rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
    configure=1
elif [[ "$tests" == ON ]] && ! grep -qx 'GARDEROBE_TESTS:BOOL=ON' "$BUILD/CMakeCache.txt"; then
    configure=1
fi
if ((configure)); then
    # shellcheck disable=SC2086 # GARDEROBE_CMAKE_ARGS holds several arguments
    if ! cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGARDEROBE_TESTS="$tests" \
            ${GARDEROBE_CMAKE_ARGS:-} >"$log" 2>&1; then
        cat "$log"
        # Nothing half made stays behind: the next run configures anew.
        rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles" "$BUILD/build.ninja"
        echo "The build could not be configured (above). Mend the cause and run the command again." >&2
        exit 1
    fi
fi
target_arguments=()
if [[ "$mode" != --test && ${#targets[@]} -gt 0 ]]; then
    target_arguments=(--target "${targets[@]}")
fi
if ! cmake --build "$BUILD" "${target_arguments[@]}" >"$log" 2>&1; then
    echo "The build failed; the compiler's output follows. Mend the cause and run the command again." >&2
    cat "$log"
    exit 1
fi
