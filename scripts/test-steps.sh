#!/usr/bin/env bash
# make test: everything CI runs, one step at a time in this order, each
# timed; then the table of the steps' seconds. What an earlier step made
# counts as made (make -o), so no step configures or builds a tree again.
# The first failed step ends the run, as a make with prerequisites would.
#   test-steps.sh [MAKE]
set -uo pipefail
cd "$(dirname "$0")/.."
make=${1:-make}

times=$(mktemp)
trap 'rm -f "$times"' EXIT
made=()
failed=""
step() {
  local name=$1 start=$SECONDS
  shift
  [ -z "$failed" ] || return 0
  echo "== test: $name (make $*)"
  "$make" "${made[@]/#/-o}" "$@" || failed=$name
  printf '%s %d\n' "$name" $((SECONDS - start)) >>"$times"
  made+=("$@")
}

step deps deps-tests
step format format-check
step build configure build
step unit-test unit-test
step abi-check abi-build abi-check
step asan-build asan-configure asan-build
step sanitize sanitize
step wasm wasm
step web-test web-test
step python-test python-test
step memcheck memcheck
step fuzz fuzz-smoke
step package package
step package-test package-test

echo
echo "test: seconds per step"
awk '{ printf "  %-12s %5d\n", $1, $2; total += $2 }
     END { printf "  %-12s %5d  (%d min %d s)\n", "total", total, total / 60, total % 60 }' "$times"
[ -z "$failed" ] || echo "test: the step '$failed' failed; the steps after it did not run"
[ -z "$failed" ]
