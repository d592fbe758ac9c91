#!/usr/bin/env bash
# A megabyte of text pasted into the running window (run this under
# xvfb-run): the window stays responsive, shows and copies the white
# picture of the quiet zone alone (32 x 32: the text fits no symbol), and a
# short text typed afterwards gives a readable symbol again, both on the
# clipboard and on the screen.
#   hostile_paste_test.sh TAVRIK CLIPBOARD_PICTURE
set -uo pipefail

TAVRIK=$1
PICTURE=$2
STEP_TIMEOUT=${STEP_TIMEOUT:-30}

WHITE="32x32 pure no-symbol"
TYPED_TEXT="after the flood"
TYPED="116x116 pure 61 66 74 65 72 20 74 68 65 20 66 6C 6F 6F 64"
# Where the window shows its picture: the 400 x 400 image below the 89-pixel
# panel, centred in the 640 x 427 rest of the client area.
IMAGE_AREA="400x400+120+102"

source "$(dirname "$0")/window_test_lib.sh"
require xclip xdotool import

# The picture as the window shows it, cut out of a screenshot.
read_screen() {
  rm -f "$work/shot.png" "$work/area.png"
  timeout 5 import -window "$window" "$work/shot.png" 2>/dev/null &&
    timeout 5 convert "$work/shot.png" -crop "$IMAGE_AREA" +repage "$work/area.png" 2>/dev/null &&
    "$PICTURE" "$work/area.png" 2>/dev/null
}

start_tavrik
wait_for read_clipboard "$INITIAL" "clipboard at start"
wait_for read_screen "400x400 pure ${INITIAL#132x132 pure }" "screen at start"

# One megabyte of UTF-8 on one line: kana, kanji, Latin-1, an emoji (a
# surrogate pair in the field) and ASCII.
unit='QRコード漢字 ¥100〜 Grüße 😀 0123456789 '
for ((i = 0; i < 24000; i++)); do printf '%s' "$unit"; done |
  head -c 1048576 | iconv -c -f UTF-8 -t UTF-8 2>/dev/null >"$work/flood.txt"
[ "$(stat -c %s "$work/flood.txt")" -ge 1048570 ] || fail "could not make the megabyte of text"

# xclip keeps serving the text until the window takes the clipboard back.
xclip -selection clipboard -t UTF8_STRING -i -quiet "$work/flood.txt" >/dev/null 2>&1 &
holder=$!
extra_pids=$holder
sleep 0.5
kill -0 "$holder" 2>/dev/null || fail "xclip could not take the clipboard"

focus_text_field
xdotool key --clearmodifiers ctrl+a ctrl+v || fail "xdotool key failed"
wait_for read_clipboard "$WHITE" "clipboard after pasting 1 MB"
wait_for read_screen "400x400 pure no-symbol" "screen after pasting 1 MB"

# Still responsive: the window answers at once and takes a new text.
timeout 5 xdotool getwindowname "$window" >/dev/null || fail "the window no longer answers"
xdotool key --clearmodifiers ctrl+a BackSpace || fail "xdotool key failed"
xdotool type --delay 30 "$TYPED_TEXT" || fail "xdotool type failed"
wait_for read_clipboard "$TYPED" "clipboard after typing '$TYPED_TEXT'"
wait_for read_screen "400x400 pure 61 66 74 65 72 20 74 68 65 20 66 6C 6F 6F 64" "screen after typing"
echo "PASS"
