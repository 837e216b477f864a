#!/bin/bash
# Installs what is missing, builds, and starts Ostrim, the evaluation console.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${GARDEROBE_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/setup.sh" ostrim
# shellcheck source=desktop.sh
source "$ROOT/scripts/desktop.sh"

ensure_printing
ensure_display
exec "$BUILD/bin/ostrim"
