#!/usr/bin/env bash
# The sources configured without the window, as on a machine without Qt:
# tavrik-encode (and the tests' configuration) still builds and installs,
# maps no Qt library, and --clipboard says in one line it is not there.
#   without_window_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source=$1
scratch=$2
mkdir -p "$scratch"
cmake -S "$source" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_APP=OFF \
  -DTAVRIK_BUILD_TESTS=ON >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log"; exit 1; }
# What installs: the program, its man page and completion, the library.
cmake --build "$scratch/build" -j2 --target tavrik-encode man_tavrik-encode.1 \
  tavrik_encode_completion_file velmarqrcode velmarqrcode_static >"$scratch/build.log" 2>&1 ||
  { tail -30 "$scratch/build.log"; exit 1; }

status=0
check() { if "$@"; then echo "ok: $*"; else echo "FAIL: $*"; status=1; fi; }
encode="$scratch/build/cli/tavrik-encode"
check test ! -e "$scratch/build/app"
if ldd "$encode" | grep -q Qt; then echo "FAIL: maps Qt"; status=1; fi

"$encode" -o "$scratch/out.png" "no window" || { echo "FAIL: -o"; status=1; }
check test -s "$scratch/out.png"

set +e
message=$(DISPLAY=:0 WAYLAND_DISPLAY= "$encode" --clipboard x 2>&1)
code=$?
set -e
echo "--clipboard: $message"
check test "$code" -eq 2
check test "$(printf '%s\n' "$message" | wc -l)" -eq 1
check grep -q "built without clipboard support" <<<"$message"

bash "$(dirname "$0")/install_test.sh" "$scratch/build" "$scratch/prefix" 0 || status=1
[ $status -eq 0 ] && echo PASS
exit $status
