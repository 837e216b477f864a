#!/bin/bash
# Builds the Debian package of a station PC into build/ (garderobe_*.deb, with
# its .changes, .buildinfo and debug symbols): the source package in debian/,
# built with dpkg-buildpackage as Debian builds its own, from a copy of the
# checkout in build/package/source (the build's folders stay out of the
# checkout; the compiled objects stay there for the next run).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath -m "${GARDEROBE_BUILD_DIR:-$ROOT/build}")"
PACKAGE_BUILD="$BUILD/package"
SOURCE="$PACKAGE_BUILD/source"
OBJECTS="obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE 2>/dev/null || echo unknown)"

bash "$ROOT/scripts/setup.sh" --package

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
failed() { # failed WHAT: a sentence, then what the tools said
    echo "$1; what the tools said follows. Mend the cause and run the command again." >&2
    cat "$log" >&2
    exit 1
}

# A copy of the checkout as it is now; the compiled objects of the last run
# stay, so that only what changed is compiled again.
# shellcheck source=source-tree.sh
source "$ROOT/scripts/source-tree.sh"
mkdir -p "$PACKAGE_BUILD"
[[ -d "$SOURCE/$OBJECTS" ]] && mv "$SOURCE/$OBJECTS" "$PACKAGE_BUILD/$OBJECTS.kept"
rm -rf "$SOURCE"
export_source_tree "$ROOT" "$SOURCE"
[[ -d "$PACKAGE_BUILD/$OBJECTS.kept" ]] && mv "$PACKAGE_BUILD/$OBJECTS.kept" "$SOURCE/$OBJECTS"

rm -f "$PACKAGE_BUILD"/garderobe*_* "$BUILD"/garderobe*_*.deb "$BUILD"/garderobe_*.changes \
    "$BUILD"/garderobe_*.buildinfo
# Unsigned, binary only; -nc keeps the compiled objects of the last run.
(cd "$SOURCE" && dpkg-buildpackage -us -uc -b -nc) >"$log" 2>&1 || failed "The Debian package could not be built"
mv "$PACKAGE_BUILD"/garderobe*_*.deb "$PACKAGE_BUILD"/garderobe_*.changes "$PACKAGE_BUILD"/garderobe_*.buildinfo \
    "$BUILD"/
ls "$BUILD"/garderobe_*.deb
