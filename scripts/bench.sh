#!/bin/bash
# Builds and runs the benchmarks; each prints its figures. Not part of the tests.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${GARDEROBE_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/setup.sh" --test
# shellcheck source=services.sh
source "$ROOT/scripts/services.sh"
trap stop_test_services EXIT
start_test_services
export QT_QPA_PLATFORM=offscreen LC_TIME=de_DE.UTF-8 XDG_RUNTIME_DIR="$BUILD/tests/home/run"

for bench in "$BUILD"/bench/bench_*; do
    [[ -f "$bench" && -x "$bench" ]] || continue
    echo "== $(basename "$bench")"
    if [[ "$(basename "$bench")" == bench_print ]]; then
        queue=garderobe-bench
        printf 'Out %s\nLabel 2\n' "$GARDEROBE_CUPS_OUT/$queue" >"/etc/cups/cups-pdf-$queue.conf"
        mkdir -p "$GARDEROBE_CUPS_OUT/$queue"
        lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
        lpadmin -d "$queue"
    fi
    "$bench"
done
rm -f /etc/cups/cups-pdf-garderobe-bench.conf
