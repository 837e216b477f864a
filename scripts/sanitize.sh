#!/bin/bash
# Builds the programs with AddressSanitizer into build/asan and runs on them
# the test that closes their windows while a print request is in flight
# (tst_close_during_print): a use after free or a crash at the program's end
# fails it. Not part of every run: bash scripts/sanitize.sh.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${GARDEROBE_BUILD_DIR:-$ROOT/build}"
ASAN_BUILD="$BUILD/asan"

bash "$ROOT/scripts/setup.sh" --test
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
flags="-fsanitize=address -fno-omit-frame-pointer"
if ! {
    cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGARDEROBE_TESTS=ON \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" ${GARDEROBE_CMAKE_ARGS:-} &&
        cmake --build "$ASAN_BUILD" --target kalvo ostrim wmclose tst_close_during_print
} >"$log" 2>&1; then
    cat "$log"
    exit 1
fi
# Qt keeps some memory to the end on purpose: leaks are not what this looks for.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export GARDEROBE_CLOSE_ROUNDS="${GARDEROBE_CLOSE_ROUNDS:-3}"
cd "$ASAN_BUILD"
ctest --output-on-failure -R '^tst_close_during_print$'
