#!/bin/bash
# Builds the programs and the tests with AddressSanitizer and UBSan into
# build/asan and runs the suite on them (all but the package's test): a read
# past a buffer, a use after free, undefined behaviour or a crash at a
# program's end fails it. Not part of every run: bash scripts/sanitize.sh.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${GARDEROBE_BUILD_DIR:-$ROOT/build}"
ASAN_BUILD="$BUILD/asan"

bash "$ROOT/scripts/setup.sh" --test
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
if ! {
    cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGARDEROBE_TESTS=ON \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" ${GARDEROBE_CMAKE_ARGS:-} &&
        cmake --build "$ASAN_BUILD"
} >"$log" 2>&1; then
    cat "$log"
    exit 1
fi
# Qt keeps some memory to the end on purpose: leaks are not what this looks for.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export GARDEROBE_CLOSE_ROUNDS="${GARDEROBE_CLOSE_ROUNDS:-3}"
cd "$ASAN_BUILD"
# The whole suite but the package (its programs are built without the
# sanitizers), with the test services of scripts/test.sh.
# shellcheck source=scripts/services.sh
source "$ROOT/scripts/services.sh"
start_test_services
trap 'stop_test_services; rm -f "$log"' EXIT
ctest --output-on-failure -j2 -LE package
