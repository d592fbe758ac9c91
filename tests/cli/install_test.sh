#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed
# tavrik-encode from there.
#   install_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
check() { if "$@"; then echo "ok: $*"; else echo "FAIL: $*"; status=1; fi; }

bin="$prefix/bin/tavrik-encode"
check test -x "$bin"
check "$bin" --version
check "$bin" -o "$prefix/out.png" "installed"
check test -s "$prefix/out.png"
exit $status
