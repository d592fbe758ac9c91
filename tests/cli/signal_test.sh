#!/usr/bin/env bash
# Ctrl-C, kill and a closed terminal while tavrik-encode writes a picture: it
# dies by that very signal (status 128 + the signal, as the shell sees it),
# leaves no temporary file and does not touch the old picture.
#   signal_test.sh PATH/TO/tavrik-encode
set -uo pipefail
# Job control: background jobs would otherwise start with SIGINT ignored, and
# tavrik-encode rightly leaves an ignored signal ignored.
set -m

program=$(realpath "$1")
[ -x "$program" ] || { echo "signal test: $1 is not a program" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The largest picture there is (version 40, 64 pixels a module, a wide quiet
# zone): long enough to be caught in the middle of the write.
text=$(head -c 2953 /dev/zero | tr '\0' a)

for signal in INT TERM HUP; do
  number=$(kill -l "$signal")
  caught=0
  # A fast machine may finish between seeing the temporary file and the
  # signal; then try again.
  for attempt in 1 2 3 4 5; do
    rm -f ./.tavrik-encode-* big.png
    echo old > big.png
    "$program" --scale 64 --quiet-zone 100 -o big.png "$text" &
    pid=$!
    for _ in $(seq 1 500); do
      compgen -G '.tavrik-encode-*' >/dev/null && break
      sleep 0.01
    done
    # Hold it still, check that it is mid-write, then signal it.
    kill -STOP "$pid" 2>/dev/null
    if compgen -G '.tavrik-encode-*' >/dev/null && kill -0 "$pid" 2>/dev/null; then
      kill -s "$signal" "$pid"
      kill -CONT "$pid"
      # With job control, wait also returns when the job stops.
      while wait "$pid"; status=$?; [ "$status" -eq $((128 + $(kill -l STOP))) ]; do :; done
      caught=1
      break
    fi
    kill -CONT "$pid" 2>/dev/null
    wait "$pid"
  done
  if [ $caught -eq 0 ]; then
    fail "SIG$signal: never caught tavrik-encode in the middle of a write"
    continue
  fi
  [ "$status" -eq $((128 + number)) ] || fail "SIG$signal: status $status, not $((128 + number))"
  left=$(compgen -G '.tavrik-encode-*')
  [ -z "$left" ] || fail "SIG$signal: left $left behind"
  [ "$(cat big.png)" = old ] || fail "SIG$signal: the old picture was replaced"
done

[ $failures -eq 0 ] && echo "signal test: all passed"
exit $((failures > 0))
