#!/usr/bin/env bash
# The real program on an X display (run it under xvfb-run): another process
# reads the picture from the clipboard, then the text is changed by typing
# into the running window and the new picture is read back the same way.
#   window_system_test.sh TAVRIK CLIPBOARD_PICTURE
# With TAVRIK_SCREENSHOT=FILE.png it also saves a picture of the screen at the
# end (imagemagick's import), to look at the window as a user would.
set -uo pipefail

TAVRIK=$1
PICTURE=$2
STEP_TIMEOUT=${STEP_TIMEOUT:-20}

INITIAL="132x132 pure 51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1"
TYPED_TEXT="Hello Tavrik"
TYPED="116x116 pure 48 65 6C 6C 6F 20 54 61 76 72 69 6B"

work=$(mktemp -d)
app=""
cleanup() {
  if [ -n "$app" ] && kill -0 "$app" 2>/dev/null; then
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [ -s "$work/app.log" ]; then
    echo "--- tavrik's output:"
    cat "$work/app.log"
  fi
  exit 1
}

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run this under xvfb-run"
for tool in xclip xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Reads the clipboard's image/png as a separate process would.
read_clipboard() {
  rm -f "$work/clip.png"
  timeout 5 xclip -selection clipboard -t image/png -o >"$work/clip.png" 2>/dev/null &&
    "$PICTURE" "$work/clip.png" 2>/dev/null
}

# Polls until the clipboard's picture reads as expected.
wait_for_picture() {
  local expected=$1 what=$2 got="" deadline=$((SECONDS + STEP_TIMEOUT))
  while :; do
    kill -0 "$app" 2>/dev/null || fail "tavrik exited while waiting for $what"
    got=$(read_clipboard) || got="(no image/png on the clipboard)"
    if [ "$got" = "$expected" ]; then
      echo "clipboard after $what: $got"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "after $what the clipboard read '$got', expected '$expected'"
    sleep 0.2
  done
}

echo "display $DISPLAY"
QT_QPA_PLATFORM=xcb "$TAVRIK" >"$work/app.log" 2>&1 &
app=$!

window=""
deadline=$((SECONDS + STEP_TIMEOUT))
until window=$(xdotool search --onlyvisible --name '^Tavrik$' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
  kill -0 "$app" 2>/dev/null || fail "tavrik exited before its window appeared"
  [ "$SECONDS" -lt "$deadline" ] || fail "no window named Tavrik within ${STEP_TIMEOUT}s"
  sleep 0.2
done
echo "window $window: $(xdotool getwindowgeometry "$window" | tail -n +2 | tr -s ' \n' ' ')"

wait_for_picture "$INITIAL" "start"

# Click into the text field (at y 56..85 of the client area), select all and
# type over it.
xdotool mousemove --window "$window" 320 70 click 1 || fail "could not click into the window"
sleep 0.2
xdotool key --clearmodifiers ctrl+a || fail "xdotool key failed"
xdotool type --delay 30 "$TYPED_TEXT" || fail "xdotool type failed"

wait_for_picture "$TYPED" "typing '$TYPED_TEXT'"
if [ -n "${TAVRIK_SCREENSHOT:-}" ]; then
  import -window root "$TAVRIK_SCREENSHOT" && echo "screenshot: $TAVRIK_SCREENSHOT"
fi
echo "PASS"
