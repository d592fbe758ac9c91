#!/bin/bash
# Nothing is kept from one encoding to the next: two identical encodings in
# one process cost the same instructions within 1 % (callgrind counts each
# call of encoding_cost's TavrikEncodeOnce apart). A table filled on first
# use, a buffer or an arena kept for the next call makes the second cheaper.
#   same_cost_test.sh ENCODING_COST
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

long=$(printf 'Tavrik %04d; ' $(seq 1 24))  # 288 characters, version 10
cases=(
  "micro 12345"
  "qr Tavrik 17 bytes!"
  "qr $long"
  "rmqr 123456789012"
)

failed=0
for entry in "${cases[@]}"; do
  family=${entry%% *}
  text=${entry#* }
  out="$work/$family-${#text}"
  # Bound at load time, so that the first call pays no lazy symbol lookups.
  if ! LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$out.%p" \
    --collect-atstart=no --toggle-collect=TavrikEncodeOnce --dump-after=TavrikEncodeOnce \
    "$program" "$family" "$text" >"$out.log" 2>&1; then
    echo "FAIL $family (${#text} characters): the program failed"
    cat "$out.log"
    failed=1
    continue
  fi
  # One dump per call, numbered in call order.
  counts=()
  for dump in $(ls "$out".*.[0-9]* 2>/dev/null | sort -t. -k3n); do
    counts+=("$(awk '/^(summary|totals):/ { print $2; exit }' "$dump")")
  done
  if [ "${#counts[@]}" -ne 2 ]; then
    echo "FAIL $family (${#text} characters): ${#counts[@]} dumps instead of 2"
    failed=1
    continue
  fi
  first=${counts[0]}
  second=${counts[1]}
  # |first - second| <= 1 % of the larger
  larger=$((first > second ? first : second))
  diff=$((first > second ? first - second : second - first))
  if [ "$first" -le 0 ] || [ $((diff * 100)) -gt "$larger" ]; then
    echo "FAIL $family (${#text} characters): first $first, second $second instructions"
    failed=1
  else
    echo "ok   $family (${#text} characters): first $first, second $second instructions"
  fi
done
exit $failed
