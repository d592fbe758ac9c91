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

TYPED_TEXT="Hello Tavrik"
TYPED="116x116 pure 48 65 6C 6C 6F 20 54 61 76 72 69 6B"

source "$(dirname "$0")/window_test_lib.sh"
require xclip xdotool

echo "display $DISPLAY"
start_tavrik
echo "window $window: $(xdotool getwindowgeometry "$window" | tail -n +2 | tr -s ' \n' ' ')"

wait_for read_clipboard "$INITIAL" "clipboard after start"

# Select all in the text field and type over it.
focus_text_field
xdotool key --clearmodifiers ctrl+a || fail "xdotool key failed"
xdotool type --delay 30 "$TYPED_TEXT" || fail "xdotool type failed"

wait_for read_clipboard "$TYPED" "clipboard after typing '$TYPED_TEXT'"
if [ -n "${TAVRIK_SCREENSHOT:-}" ]; then
  import -window root "$TAVRIK_SCREENSHOT" && echo "screenshot: $TAVRIK_SCREENSHOT"
fi
echo "PASS"
