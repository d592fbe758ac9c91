#!/usr/bin/env bash
# tavrik-encode --clipboard on an X display (run it under xvfb-run): the
# command returns at once, other processes paste the very picture that -o
# writes, and the keeper it leaves behind ends when another program takes
# the clipboard.
#   clipboard_test.sh TAVRIK_ENCODE CLIPBOARD_PICTURE
set -uo pipefail

ENCODE=$1
PICTURE=$2
STEP_TIMEOUT=${STEP_TIMEOUT:-20}

work=$(mktemp -d)
text="clipboard check $$ $RANDOM"
# The keepers serving this display (xvfb-run gives every run its own).
keeper_pids() {
  local pid
  for pid in $(pgrep -f -- '/tavrik-clipboard-keeper$'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "DISPLAY=$DISPLAY" && echo "$pid"
  done
}
keeper_running() { [ -n "$(keeper_pids)" ]; }
cleanup() {
  local pids
  pids=$(keeper_pids)
  [ -z "$pids" ] || kill $pids 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run this under xvfb-run"
command -v xclip >/dev/null || fail "xclip is not installed"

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
echo "PASS"
