#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the program, its
# desktop entry and its icon land where desktops look for them.
#   install_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
check() { if "$@"; then echo "ok: ${*: -1}"; else echo "FAIL: $*"; status=1; fi; }

check test -x "$prefix/bin/tavrik"
desktop="$prefix/share/applications/tavrik.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/tavrik.svg"
check test -f "$desktop"
check test -f "$icon"
check grep -qx 'Exec=tavrik' "$desktop"
check grep -qx 'Icon=tavrik' "$desktop"
check grep -qx 'Type=Application' "$desktop"
if command -v desktop-file-validate >/dev/null; then
  check desktop-file-validate "$desktop"
fi
# The icon must be a picture an SVG renderer accepts.
check rsvg-convert -w 64 -h 64 -o "$prefix/icon.png" "$icon"
exit $status
