#!/bin/bash
# Installs everything the tests need, builds, starts the services the tests
# use, runs the whole suite through CTest and stops the services again.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${GARDEROBE_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/setup.sh" --test

# shellcheck source=services.sh
source "$ROOT/scripts/services.sh"
trap stop_test_services EXIT
start_test_services

cd "$BUILD"
ctest --output-on-failure --parallel 2
