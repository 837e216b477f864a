#!/bin/bash
# Installs what is missing, builds, and starts Kalvo, the ticket station.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${GARDEROBE_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/setup.sh" kalvo garderobe-setclock
# shellcheck source=desktop.sh
source "$ROOT/scripts/desktop.sh"

# The clock button sets the system clock through the clock helper beside
# Kalvo: the helper alone holds that right, Kalvo none.
setcap cap_sys_time+ep "$BUILD/bin/garderobe-setclock"
setcap -r "$BUILD/bin/kalvo" 2>/dev/null || true

ensure_printing
ensure_display
exec "$BUILD/bin/kalvo"
