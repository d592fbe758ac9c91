#!/usr/bin/env bash
# The last picture outlives the window on X11 (run this under xvfb-run):
# closed by the window manager's close button (WM_DELETE_WINDOW) or ended by
# SIGTERM, SIGHUP or SIGINT, the window exits 0 and the picture stays to be
# pasted, pixel for pixel, served by one tavrik-clipboard-keeper, which
# goes when another program takes the clipboard. Two windows closed one
# after the other leave one keeper; a window that no longer owns the
# clipboard keeps nothing.
#   keep_test.sh TAVRIK CLIPBOARD_PICTURE X11_TOOL [--with-manager]
# With --with-manager (run it under dbus-run-session too) a clipboard
# manager, xfsettingsd, owns CLIPBOARD_MANAGER: it takes the picture as the
# window ends (SAVE_TARGETS) and no keeper stays.
# With --with-fake-manager refuse|silent a manager owns CLIPBOARD_MANAGER but
# answers SAVE_TARGETS with None, or never: a keeper serves the picture.
set -uo pipefail

TAVRIK=$1
PICTURE=$2
X11_TOOL=$3
MODE=${4:-}
BEHAVIOUR=${5:-}

source "$(dirname "$0")/window_test_lib.sh"
require xclip xdotool compare

# The picture of a short ASCII text (17 bytes at most: version 1) as the
# clipboard reader prints it.
picture_of() {
  echo "116x116 pure $(printf '%s' "$1" | od -An -tx1 | tr 'a-f\n' 'A-F ' | tr -s ' ' | sed 's/^ //; s/ $//')"
}

manager=""
end_all() {
  end_keepers
  [ -z "$manager" ] || kill "$manager" 2>/dev/null
  cleanup
}
trap end_all EXIT

# open_window X Y: starts another window, moved to X,Y so that windows do
# not overlap where the tests click; sets $app and $window.
open_window() {
  QT_QPA_PLATFORM=xcb "$TAVRIK" >>"$work/app.log" 2>&1 &
  app=$!
  local deadline=$((SECONDS + STEP_TIMEOUT))
  until window=$(xdotool search --all --onlyvisible --pid "$app" --name '^Tavrik$' 2>/dev/null | head -n 1) &&
    [ -n "$window" ]; do
    kill -0 "$app" 2>/dev/null || fail "tavrik exited before its window appeared"
    [ "$SECONDS" -lt "$deadline" ] || fail "no window named Tavrik within ${STEP_TIMEOUT}s"
    sleep 0.2
  done
  xdotool windowmove "$window" "$1" "$2" || fail "cannot move the window"
}

# type_text TEXT: types over the field's text and waits for its picture.
type_text() {
  focus_text_field
  xdotool key --clearmodifiers ctrl+a || fail "xdotool key failed"
  xdotool type --delay 30 "$1" || fail "xdotool type failed"
  wait_for read_clipboard "$(picture_of "$1")" "clipboard after typing '$1'"
}

# ended_cleanly WHAT: waits for the window's process to end, with status 0.
ended_cleanly() {
  local deadline=$((SECONDS + STEP_TIMEOUT)) status
  while kill -0 "$app" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "tavrik still runs ${STEP_TIMEOUT}s after $1"
    sleep 0.1
  done
  wait "$app"
  status=$?
  [ "$status" -eq 0 ] || fail "tavrik exited with status $status after $1"
  app=""
}

# kept_picture EXPECTED WHAT: the clipboard holds EXPECTED after the window
# has gone, and, when a copy of the picture from before is given in
# $work/before.png, the very same pixels.
kept_picture() {
  wait_for read_clipboard "$1" "$2"
  if [ -f "$work/before.png" ]; then
    diff=$(compare -metric AE "$work/before.png" "$work/clip.png" null: 2>&1)
    [ "$diff" = "0" ] || fail "$2: $diff pixels differ from the picture before the close"
    rm -f "$work/before.png"
  fi
}

# wait_manager WHAT: waits until $manager owns CLIPBOARD_MANAGER.
wait_manager() {
  local deadline=$((SECONDS + STEP_TIMEOUT))
  until [ "$("$X11_TOOL" owner CLIPBOARD_MANAGER)" != 0x0 ]; do
    kill -0 "$manager" 2>/dev/null || fail "$1 ended: $(tail -n 3 "$work/manager.log")"
    [ "$SECONDS" -lt "$deadline" ] || fail "nobody owns CLIPBOARD_MANAGER"
    sleep 0.2
  done
  echo "clipboard manager: $1 owns CLIPBOARD_MANAGER ($("$X11_TOOL" owner CLIPBOARD_MANAGER))"
}

if [ "$MODE" = "--with-manager" ]; then
  command -v xfsettingsd >/dev/null || fail "xfsettingsd (xfce4-settings) is not installed"
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no session bus; run this under dbus-run-session"
  HOME=$work XDG_RUNTIME_DIR=$work xfsettingsd --disable-wm-check >"$work/manager.log" 2>&1 &
  manager=$!
  wait_manager xfsettingsd

  open_window 0 0
  type_text "Kept by a manager"
  cp "$work/clip.png" "$work/before.png"
  "$X11_TOOL" close "$window" || fail "cannot close the window"
  ended_cleanly "WM_DELETE_WINDOW"
  # A keeper waits for the manager's answer; once the manager has taken the
  # picture none stays.
  wait_keepers 0 "after the manager took the picture"
  kept_picture "$(picture_of "Kept by a manager")" "clipboard after the close, from the manager"
  owner=$("$X11_TOOL" owner CLIPBOARD)
  manager_window=$("$X11_TOOL" owner CLIPBOARD_MANAGER)
  echo "clipboard owner $owner, manager $manager_window; no keeper"
  echo "PASS"
  exit 0
fi

if [ "$MODE" = "--with-fake-manager" ]; then
  case "$BEHAVIOUR" in
    refuse) answer=refused ;;
    silent) answer=ignored ;;
    *) fail "--with-fake-manager takes refuse or silent, not '$BEHAVIOUR'" ;;
  esac
  /usr/bin/python3 "$(dirname "$0")/fake_clipboard_manager.py" "$BEHAVIOUR" >"$work/manager.log" 2>&1 &
  manager=$!
  wait_manager "a fake manager ($BEHAVIOUR)"

  open_window 0 0
  type_text "Manager: $BEHAVIOUR"
  cp "$work/clip.png" "$work/before.png"
  "$X11_TOOL" close "$window" || fail "cannot close the window"
  ended_cleanly "WM_DELETE_WINDOW"
  grep -qx "SAVE_TARGETS $answer" "$work/manager.log" ||
    fail "the manager was not asked to save the clipboard: $(cat "$work/manager.log")"
  kept_picture "$(picture_of "Manager: $BEHAVIOUR")" "clipboard after the close, from the keeper"
  wait_keepers 1 "after the close, the manager asked in vain"
  [ "$BEHAVIOUR" = silent ] || { echo "PASS"; exit 0; }

  # Another program copies while the window still waits for the silent
  # manager: that text stays, and the keeper goes without taking over.
  open_window 0 0
  wait_keepers 0 "once a new window took the clipboard"
  "$X11_TOOL" close "$window" || fail "cannot close the window"
  deadline=$((SECONDS + STEP_TIMEOUT))
  until [ "$(grep -cx "SAVE_TARGETS $answer" "$work/manager.log")" -eq 2 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the manager was not asked again: $(cat "$work/manager.log")"
    sleep 0.1
  done
  kill -0 "$app" 2>/dev/null || fail "the window did not wait for the manager"
  printf 'copied meanwhile' | xclip -selection clipboard -i || fail "xclip cannot take the clipboard"
  ended_cleanly "WM_DELETE_WINDOW"
  wait_keepers 0 "after a text copied while the window waited for the manager"
  [ "$(timeout 5 xclip -selection clipboard -o)" = "copied meanwhile" ] || fail "the text copied meanwhile is gone"
  echo "PASS"
  exit 0
fi

[ "$("$X11_TOOL" owner CLIPBOARD_MANAGER)" = 0x0 ] || fail "a clipboard manager runs on $DISPLAY"

# -- closing the window keeps the picture ----------------------------------
open_window 0 0
type_text "Kept after close"
cp "$work/clip.png" "$work/before.png"
"$X11_TOOL" close "$window" || fail "cannot close the window"
ended_cleanly "WM_DELETE_WINDOW"
wait_keepers 1 "after the close"
kept_picture "$(picture_of "Kept after close")" "clipboard after the close"

# Another program takes the clipboard: the keeper goes.
printf 'something else' | xclip -selection clipboard -i || fail "xclip cannot take the clipboard"
wait_keepers 0 "after another program took the clipboard"
[ "$(timeout 5 xclip -selection clipboard -o)" = "something else" ] || fail "the new owner's text is gone"

# -- two windows closed one after the other leave one keeper ---------------
open_window 0 0
first_app=$app first_window=$window
open_window 380 250
second_app=$app second_window=$window
app=$first_app window=$first_window
type_text "First window"
"$X11_TOOL" close "$window" || fail "cannot close the first window"
ended_cleanly "closing the first window"
wait_keepers 1 "after closing the first window"
app=$second_app window=$second_window
type_text "Second window"
cp "$work/clip.png" "$work/before.png"
wait_keepers 0 "once the second window took the clipboard"
"$X11_TOOL" close "$window" || fail "cannot close the second window"
ended_cleanly "closing the second window"
wait_keepers 1 "after closing the second window"
kept_picture "$(picture_of "Second window")" "clipboard after both windows closed"

# -- a window that no longer owns the clipboard keeps nothing ---------------
open_window 0 0
wait_keepers 0 "once a new window took the clipboard"
printf 'copied elsewhere' | xclip -selection clipboard -i || fail "xclip cannot take the clipboard"
"$X11_TOOL" close "$window" || fail "cannot close the window"
ended_cleanly "closing a window that no longer owns the clipboard"
[ "$(keeper_count)" -eq 0 ] || fail "a keeper started for a clipboard the window no longer owned"
[ "$(timeout 5 xclip -selection clipboard -o)" = "copied elsewhere" ] || fail "the other program's text is gone"
echo "closing a window that no longer owns the clipboard: nothing kept"

# -- signals end the window the way closing it does -------------------------
# With job control on, a background window does not start with SIGINT
# ignored, as it would in a plain script.
set -m
for signal in TERM HUP INT; do
  open_window 0 0
  if [ "$signal" = TERM ]; then
    expected=$INITIAL  # the Japanese sample text, as Shift-JIS
    wait_for read_clipboard "$expected" "clipboard at start"
  else
    expected=$(picture_of "Ended by SIG$signal")
    type_text "Ended by SIG$signal"
  fi
  cp "$work/clip.png" "$work/before.png"
  kill -s "$signal" "$app"
  ended_cleanly "SIG$signal"
  wait_keepers 1 "after SIG$signal"
  kept_picture "$expected" "clipboard after SIG$signal"
done
set +m
echo "PASS"
