#!/bin/bash
# A build that fails in scripts/setup.sh is said in a sentence of the
# script's own before the compiler's output: a build folder of its own where
# every compile fails (the compiler launcher is "false").
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

code=0
GARDEROBE_BUILD_DIR="$work/build" GARDEROBE_CMAKE_ARGS="-DCMAKE_CXX_COMPILER_LAUNCHER=false" \
    bash "$ROOT/scripts/setup.sh" garderobe-setclock >"$work/out" 2>"$work/err" || code=$?
passed=0
failed=0
expect() { # expect NAME COMMAND...
    if "${@:2}"; then
        echo "ok   $1"
        passed=$((passed + 1))
    else
        echo "FAIL $1"
        failed=$((failed + 1))
    fi
}
expect "the set-up fails (exit code $code)" test "$code" -eq 1
expect "its first line on standard error says that the build failed" \
    test "$(head -n 1 "$work/err")" == "The build failed; the compiler's output follows. Mend the cause and run the command again."
expect "the compiler's output follows it" grep -q "FAILED:" "$work/out" "$work/err"
((failed)) && { echo "--- standard output:" && cat "$work/out" && echo "--- standard error:" && cat "$work/err"; }
echo "$passed passed, $failed failed"
((failed == 0))
