#!/bin/bash
# Builds the Debian package of a station PC into build/ (garderobe_*.deb).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${GARDEROBE_BUILD_DIR:-$ROOT/build}")"

bash "$ROOT/scripts/setup.sh" --package
cd "$BUILD"
rm -f garderobe_*.deb
cpack -G DEB >/dev/null
ls "$BUILD"/garderobe_*.deb
