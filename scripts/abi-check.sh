#!/usr/bin/env bash
# The exported ABI of libvelmarqrcode against the baseline checked in for its
# SONAME (packaging/abi/libvelmarqrcode.so.N.abi). Additions pass (the same
# SONAME keeps working for every program built against it); a removed or
# changed exported function, or a changed layout of an exported class, fails
# unless the SONAME was bumped with a baseline of its own, as the README's
# ABI policy says.
#   abi-check.sh BUILD_DIR            check (BUILD_DIR: a tree with -g)
#   abi-check.sh BUILD_DIR --update   write the baseline for the SONAME
set -euo pipefail

build=$1
mode=${2:-check}
top=$(cd "$(dirname "$0")/.." && pwd)
lib=$(find "$build/qrcode" -maxdepth 1 -name 'libvelmarqrcode.so.*.*' -type f | head -n 1)
[ -n "$lib" ] || { echo "abi-check: no libvelmarqrcode.so.* in $build/qrcode" >&2; exit 2; }
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
baseline=$top/packaging/abi/$soname.abi

# The library exports only the installed API (hidden visibility), so the
# types its symbols reach are the installed classes and what they hold.
if [ "$mode" = --update ]; then
  mkdir -p "$(dirname "$baseline")"
  abidw --no-corpus-path --no-show-locs --out-file "$baseline" "$lib"
  echo "abi-check: wrote $baseline"
  exit 0
fi

if [ ! -f "$baseline" ]; then
  echo "abi-check: $soname has no baseline ($baseline); a new SONAME needs one (--update)" >&2
  exit 1
fi
status=0
report=$(abidiff "$baseline" "$lib") || status=$?
# abidiff's status is a bit set: 1 error, 2 usage, 4 a change, 8 an
# incompatible change. A change to a type that exported functions reach
# (a class that grew, a member that moved) is only "a change" to abidiff,
# but breaks every program that holds such an object, so anything but
# added functions and variables fails.
if ((status & 3)); then
  printf '%s\n' "$report" >&2
  echo "abi-check: abidiff failed ($status)" >&2
  exit 2
fi
broken=$(printf '%s\n' "$report" |
  grep -E '^(Functions|Variables) changes summary:' |
  grep -vE 'summary: 0 Removed, 0 Changed' || true)
if ((status & 8)) || [ -n "$broken" ]; then
  printf '%s\n' "$report" >&2
  echo "abi-check: $soname changed incompatibly; bump the SONAME (README, ABI policy)" >&2
  exit 1
fi
if ((status & 4)); then
  printf '%s\n' "$report"
  echo "abi-check: $soname gained additions only; compatible"
else
  echo "abi-check: $soname matches its baseline"
fi
