#!/usr/bin/env bash
# tavrik-encode --clipboard on an X display (run it under xvfb-run): the
# command returns at once, other processes paste the very picture that -o
# writes, and the keeper it leaves behind ends when another program takes
# the clipboard. The keeper tried as an attacker would: it holds none of
# its caller's descriptors and leaves its session, twenty runs at once
# leave one keeper, and every type it offers for a large picture answers
# with data.
#   clipboard_test.sh TAVRIK_ENCODE CLIPBOARD_PICTURE
set -uo pipefail

ENCODE=$1
PICTURE=$2
text="clipboard check $$ $RANDOM"

source "$(dirname "$0")/../app/window_test_lib.sh"
keeper_running() { [ -n "$(keeper_pids)" ]; }
trap 'end_keepers; cleanup' EXIT
require xclip

# Command substitution waits for every holder of the output pipe: the keeper
# must not hold it.
start=$SECONDS
out=$(timeout 10 "$ENCODE" --clipboard "$text" 2>&1)
status=$?
[ $status -eq 0 ] || fail "--clipboard exited $status: $out"
[ -z "$out" ] || fail "--clipboard printed: $out"
[ $((SECONDS - start)) -le 5 ] || fail "--clipboard took $((SECONDS - start)) s to return"
keeper_running || fail "no process keeps the clipboard"

targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o) || fail "xclip cannot read the targets"
grep -qx 'image/png' <<<"$targets" || fail "no image/png among the targets: $targets"
timeout 5 xclip -selection clipboard -t image/png -o >"$work/clip.png" || fail "xclip cannot paste image/png"

"$ENCODE" -o "$work/file.png" "$text" || fail "-o failed"
clip=$("$PICTURE" "$work/clip.png")
file=$("$PICTURE" "$work/file.png")
echo "clipboard: $clip"
echo "file:      $file"
[ "$clip" = "$file" ] || fail "the clipboard's picture differs from the file's"
case "$clip" in
  *" pure "*) ;;
  *) fail "the clipboard's picture is not black and white or not read: $clip" ;;
esac
# Pixel for pixel, not only the same size and text.
if command -v compare >/dev/null; then
  diff=$(compare -metric AE "$work/clip.png" "$work/file.png" null: 2>&1)
  [ "$diff" = "0" ] || fail "$diff pixels differ between the clipboard and the file"
fi

# Another program takes the clipboard: the keeper goes.
printf 'something else' | xclip -selection clipboard -i || fail "xclip cannot take the clipboard"
deadline=$((SECONDS + STEP_TIMEOUT))
while keeper_running; do
  [ $SECONDS -lt $deadline ] || fail "the keeper still runs after losing the clipboard"
  sleep 0.2
done
[ "$(timeout 5 xclip -selection clipboard -o)" = "something else" ] || fail "the new owner's text is not on the clipboard"

# The largest picture: the keeper holds it once, as PNG, not as pixels
# (8142 x 8142 pixels would be 265 MB in each uncompressed copy).
big=$(head -c 2900 /dev/zero | tr '\0' 'a')
out=$(timeout 20 "$ENCODE" --clipboard --scale 46 --quiet-zone 0 "$big" 2>&1) || fail "--clipboard of a large picture: $out"
pid=$(keeper_pids)
[ -n "$pid" ] || fail "no keeper for the large picture"
rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
echo "keeper of an 8142-pixel picture: $rss kB resident"
[ "$rss" -lt 100000 ] || fail "the keeper holds $rss kB for an 8142-pixel picture"
timeout 10 xclip -selection clipboard -t image/png -o >"$work/big.png" || fail "xclip cannot paste the large picture"
cmp -s "$work/big.png" <("$ENCODE" -o - --scale 46 --quiet-zone 0 "$big") || fail "the large picture on the clipboard is not the -o picture"
printf 'something else' | xclip -selection clipboard -i || fail "xclip cannot take the clipboard"
wait_keepers 0 "after another program took the large picture"

# A script reading tavrik-encode's output through a pipe that is also open
# on another descriptor (shells, make and CI runners leave such ones) ends
# when tavrik-encode does: the keeper holds none of them, and leaves the
# caller's session.
timeout 20 bash -c '"$0" --clipboard "descriptor check" 3>&1 | cat' "$ENCODE" >/dev/null 2>&1
status=$?
[ $status -ne 124 ] || fail "a pipe on descriptor 3 was held open after tavrik-encode ended"
[ $status -eq 0 ] || fail "--clipboard with descriptor 3 open exited $status"
pid=$(keeper_pids)
[ -n "$pid" ] || fail "no keeper after --clipboard"
fds=$(cd "/proc/$pid/fd" && for fd in 0 1 2; do readlink "$fd"; done | sort -u)
[ "$fds" = /dev/null ] || fail "the keeper's standard descriptors are not /dev/null: $fds"
sid=$(ps -o sid= -p "$pid" | tr -d ' ')
[ "$sid" = "$pid" ] || fail "the keeper did not leave its caller's session (session $sid)"
echo "keeper $pid: standard descriptors on /dev/null, a session of its own"

# Twenty runs at once: each returns 0, and once they have settled one keeper
# is left, serving one of the twenty pictures; the others lost the
# clipboard, or never got it, and ended.
pids=()
for i in $(seq 20); do
  "$ENCODE" --clipboard "par $i" >"$work/par$i.out" 2>&1 &
  pids+=($!)
done
for i in $(seq 20); do
  wait "${pids[$((i - 1))]}" || fail "run $i of 20 exited $?: $(head -n 1 "$work/par$i.out")"
done
wait_keepers 1 "after twenty runs at once"
timeout 5 xclip -selection clipboard -t image/png -o >"$work/par.png" || fail "xclip cannot paste after twenty runs"
par=$("$PICTURE" "$work/par.png")
[[ "$par" == "116x116 pure 70 61 72 20 3"* ]] || fail "after twenty runs the clipboard holds $par"
echo "twenty runs at once: one keeper, serving $par"

# Every type offered for a large picture (2953 bytes at 33 pixels a module:
# 6105 x 6105 pixels) answers with data, the converted ones included; the
# pictures among them have the picture's size. TARGETS, MULTIPLE, TIMESTAMP
# and SAVE_TARGETS are the selection protocol's own, not types to paste.
large=$(head -c 2953 /dev/zero | tr '\0' 'b')
out=$(timeout 20 "$ENCODE" --clipboard --scale 33 "$large" 2>&1) || fail "--clipboard of a 6105-pixel picture: $out"
wait_keepers 1 "after the 6105-pixel picture"
targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o) || fail "xclip cannot read the targets"
for target in $targets; do
  case "$target" in TARGETS | MULTIPLE | TIMESTAMP | SAVE_TARGETS) continue ;; esac
  # Converting 37 million pixels to XPM text takes a while, the more so
  # under the sanitizers.
  timeout 300 xclip -selection clipboard -t "$target" -o >"$work/target" 2>/dev/null
  size=$(stat -c %s "$work/target")
  [ "$size" -gt 0 ] || fail "the large picture's $target answered empty"
  case "$target" in
    image/png | image/bmp | image/jpeg | image/ppm | PIXMAP)
      dims=$(identify -ping -format '%wx%h' "$work/target" 2>/dev/null)
      [ "$dims" = "6105x6105" ] || fail "the large picture's $target is $dims"
      ;;
  esac
  echo "  $target: $size bytes"
done
printf 'something else' | xclip -selection clipboard -i || fail "xclip cannot take the clipboard"
echo "PASS"
