#!/bin/bash
# The package as Debian checks it where it is built: scripts/package.sh
# (dpkg-buildpackage), then lintian on what it made, with every tag shown
# (--pedantic, --info), and the files it installs, with owners and modes,
# against tests/fixtures/garderobe-files.txt (the README's table; Debian's
# tooling adds nothing else). Needs root (package.sh installs what building
# needs).
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${1:-$ROOT/build}")"
if [[ "$(id -u)" != 0 ]]; then
    echo "skipped: building the package installs its build dependencies (root)"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
check() { # check NAME COMMAND...
    if "${@:2}" >"$work/said" 2>&1; then
        echo "ok   $1"
        passed=$((passed + 1))
    else
        echo "FAIL $1"
        cat "$work/said"
        failed=$((failed + 1))
    fi
}

if ! GARDEROBE_BUILD_DIR="$BUILD" bash "$ROOT/scripts/package.sh" >"$work/package.log" 2>&1; then
    cat "$work/package.log"
    echo "0 passed, 1 failed"
    exit 1
fi
changes="$(ls "$BUILD"/garderobe_*.changes)"
deb="$(ls "$BUILD"/garderobe_*.deb)"
lintian --pedantic --info "$changes" >"$work/lintian.log" 2>&1
lintian_says() { ! grep -E '^[EWIPX]:' "$work/lintian.log"; }
check "lintian --pedantic --info on $(basename "$changes") reports nothing" lintian_says
no_hardening_tags() {
    ! grep -e hardening-no-bindnow -e hardening-no-fortify-functions -e hardening-no-relro -e hardening-no-pie \
        "$work/lintian.log"
}
check "lintian: read-only relocations bound at start, fortified functions, position-independent" no_hardening_tags
installs() {
    dpkg-deb -c "$deb" | awk '{ l = $6; if ($7 == "->") l = l " -> " $8; print $1, $2, l }' >"$work/files"
    diff -u "$ROOT/tests/fixtures/garderobe-files.txt" "$work/files"
}
check "the package installs the files of the README's table, with their owners and modes" installs
version_from_changelog() {
    [[ "$(dpkg-deb -f "$deb" Version)" == "$(cd "$ROOT" && dpkg-parsechangelog -S Version)" ]]
}
check "its version is debian/changelog's" version_from_changelog
echo "$passed passed, $failed failed"
((failed == 0))
