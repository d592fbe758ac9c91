#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs tavrik-encode from there.
#   install_test.sh BUILD_DIR SCRATCH_DIR
set -euo pipefail
rm -rf "$2"
cmake --install "$1" --prefix "$2" >/dev/null
installed="$2/bin/tavrik-encode"
"$installed" --version
"$installed" -o "$2/out.png" "installed"
test -s "$2/out.png" || { echo "FAIL: the installed program wrote no picture"; exit 1; }
echo PASS
