#!/usr/bin/env bash
# Ctrl-C, kill and a closed terminal in the middle of a batch, whose threads
# create, write and rename temporary files all the time: the program dies by
# that signal, says nothing, and leaves no temporary file and no partial
# picture. Each signal is sent many times, at different points of the batch,
# alone and twice over as timeout(1) sends it (to the process, then to its
# group), since the faults this guards against are races that show in some
# runs only. Every file left behind is counted.
#   batch_signal_test.sh PATH/TO/tavrik-encode [RUNS PER SIGNAL]
set -uo pipefail
# Job control: each run is its own process group, as under timeout(1), and
# background jobs keep SIGINT (tavrik-encode leaves an ignored signal ignored).
set -m

program=$(realpath "$1")
runs=${2:-12}
[ -x "$program" ] || { echo "batch signal test: $1 is not a program" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# More lines than any run gets through before its signal.
seq -f 'id-%g' 1 200000 >ids.txt

leftovers=0
partial=0
for signal in INT TERM HUP; do
  number=$(kill -l "$signal")
  for run in $(seq 1 "$runs"); do
    rm -rf out
    mkdir out
    "$program" --batch ids.txt -o 'out/{n}.png' 2>err &
    pid=$!
    # Signal once some pictures are out, a different number each run, so
    # that the signal meets the threads at different steps.
    wanted=$((1 + (run * 37) % 300))
    for _ in $(seq 1 2000); do
      [ "$(find out -name '*.png' | head -n "$wanted" | wc -l)" -ge "$wanted" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.005
    done
    kill -s "$signal" "$pid"
    [ $((run % 2)) -eq 0 ] && kill -s "$signal" -- "-$pid" 2>/dev/null
    # With job control, wait also returns when the job stops.
    while wait "$pid" 2>/dev/null; status=$?; [ "$status" -eq $((128 + $(kill -l STOP))) ]; do :; done
    [ "$status" -eq $((128 + number)) ] ||
      fail "SIG$signal run $run: status $status, not $((128 + number))"
    [ ! -s err ] || fail "SIG$signal run $run: said $(head -c 300 err)"
    left=$(find out -name '.tavrik-encode-*' | wc -l)
    leftovers=$((leftovers + left))
    [ "$left" -eq 0 ] || fail "SIG$signal run $run: left $left temporary files"
    # Every picture that is there is whole: it ends with PNG's IEND chunk.
    bad=$(/usr/bin/python3 - out <<'EOF'
import os, sys
folder = sys.argv[1]
end = b"IEND\xaeB`\x82"
bad = 0
for name in os.listdir(folder):
    if name.endswith(".png"):
        with open(os.path.join(folder, name), "rb") as f:
            f.seek(0, 2)
            f.seek(max(0, f.tell() - len(end)))
            bad += f.read() != end
print(bad)
EOF
)
    partial=$((partial + bad))
    [ "$bad" -eq 0 ] || fail "SIG$signal run $run: $bad pictures are not whole"
  done
done

echo "batch signal test: $((3 * runs)) runs, $leftovers temporary files left, $partial partial pictures"
[ $failures -eq 0 ] && echo "batch signal test: all passed"
exit $((failures > 0))
