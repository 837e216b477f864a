#!/bin/bash
# Builds the Debian package of a station PC into build/ (garderobe_*.deb):
# the programs alone, in a folder of their own (build/package), with Debian's
# hardening flags.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${GARDEROBE_BUILD_DIR:-$ROOT/build}")"
PACKAGE_BUILD="$BUILD/package"

bash "$ROOT/scripts/setup.sh" --package

# Fortified functions, read-only relocations bound at start, stack protector,
# position-independent programs: what Debian builds its own packages with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! {
    cmake -S "$ROOT" -B "$PACKAGE_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGARDEROBE_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" ${GARDEROBE_CMAKE_ARGS:-} &&
        cmake --build "$PACKAGE_BUILD"
} >"$log" 2>&1; then
    cat "$log"
    exit 1
fi

cd "$PACKAGE_BUILD"
rm -f garderobe_*.deb "$BUILD"/garderobe_*.deb
cpack -G DEB >"$log" 2>&1 || {
    cat "$log"
    exit 1
}
mv garderobe_*.deb "$BUILD"/
ls "$BUILD"/garderobe_*.deb
