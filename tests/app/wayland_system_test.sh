#!/usr/bin/env bash
# The real program natively on Wayland, under a headless sway of its own:
# another process reads the initial picture from the clipboard once the window
# has focus, without a keystroke; then a virtual keyboard (wtype) types a new
# text and both the clipboard and the screen follow; then tavrik-encode
# --clipboard puts the same picture there as its -o file. Closed by the
# compositor, the window leaves its last picture on the clipboard; and with a
# wl-copy that hangs the window still appears and follows typing.
#   wayland_system_test.sh TAVRIK TAVRIK_ENCODE CLIPBOARD_PICTURE
# sway refuses to run as root, so as root everything on the compositor runs as
# the user nobody, from copies of the programs in a folder it can read (the
# build folder may lie where nobody may enter, such as under /root).
set -uo pipefail

TAVRIK=$1
ENCODE=$2
PICTURE=$3

TYPED_TEXT="Hello Tavrik"
TYPED="116x116 pure 48 65 6C 6C 6F 20 54 61 76 72 69 6B"
CLI_TEXT="Tavrik on Wayland"
CLI="116x116 pure 54 61 76 72 69 6B 20 6F 6E 20 57 61 79 6C 61 6E 64"
# The output's size; sway tiles the one window over all of it, and the window
# centres its 400 x 400 image in what the 89-pixel panel leaves.
SCREEN_W=1024
SCREEN_H=768
IMAGE_AREA="400x400+$(((SCREEN_W - 400) / 2))+$((89 + (SCREEN_H - 89 - 400) / 2))"

source "$(dirname "$0")/window_test_lib.sh"

runtime=""
sway=""
programs=""
stop_all() {
  cleanup
  # The stand-ins for a hanging wl-copy ignore SIGTERM.
  [ -z "$runtime" ] || [ ! -f "$runtime/stuck/pids" ] || kill -KILL $(cat "$runtime/stuck/pids") 2>/dev/null
  if [ -n "$sway" ] && kill -0 "$sway" 2>/dev/null; then
    kill "$sway" 2>/dev/null
    wait "$sway" 2>/dev/null
  fi
  [ -z "$runtime" ] || rm -rf "$runtime"
  [ -z "$programs" ] || rm -rf "$programs"
}
trap stop_all EXIT
# A stop from outside (ctest's timeout, ^C) still ends sway and removes its folder.
trap 'exit 1' INT TERM HUP

for tool in sway swaymsg wtype wl-copy wl-paste grim convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Who runs the compositor and its clients, with a runtime folder of its own
# (mode 0700, as sway and Wayland clients require).
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  runtime=$(mktemp -d /tmp/tavrik-wayland.XXXXXX) || fail "no runtime folder"
  chown nobody:nogroup "$runtime" || fail "cannot give $runtime to nobody"
  # What nobody runs, copied where it may read it, whatever folder the build
  # lies in.
  programs=$(mktemp -d /tmp/tavrik-programs.XXXXXX) || fail "no folder for the programs"
  chmod 0755 "$programs"
  cp "$TAVRIK" "$programs/tavrik" && cp "$ENCODE" "$programs/tavrik-encode" ||
    fail "cannot copy the programs to $programs"
  TAVRIK=$programs/tavrik
  ENCODE=$programs/tavrik-encode
  for program in "$TAVRIK" "$ENCODE"; do
    "${as_user[@]}" test -x "$program" || fail "nobody cannot run $program"
  done
else
  runtime=$(mktemp -d /tmp/tavrik-wayland.XXXXXX) || fail "no runtime folder"
fi
chmod 0700 "$runtime"

# A clean environment pointing at our compositor alone: a desktop session the
# test may run inside must not be touched. The sanitizers' settings pass,
# with a leak suppression file copied where nobody can read it.
# Prefix a command with "${as_user_env[@]}"; set_user_env again once the
# display is known.
lsan_options=${LSAN_OPTIONS:-}
if [ -n "$programs" ] && [[ "$lsan_options" =~ suppressions=([^:]+) ]]; then
  cp "${BASH_REMATCH[1]}" "$programs/lsan.supp" || fail "cannot copy ${BASH_REMATCH[1]}"
  chmod 0644 "$programs/lsan.supp"
  lsan_options=${lsan_options/"${BASH_REMATCH[1]}"/$programs/lsan.supp}
fi
as_user_env=()
set_user_env() {
  as_user_env=(env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8
    ${1:+WAYLAND_DISPLAY=$1} ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS}
    ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} ${lsan_options:+LSAN_OPTIONS=$lsan_options}
    "${as_user[@]}")
}
# The window itself runs without leak checks at exit, under the sanitizers:
# Qt 6.4's Wayland plugin never frees the clipboard's data sources, so every
# picture handed to the clipboard would be reported when it ends. The same
# exit path runs with leak checks on X11 (keep_test.sh).
window_env=(env QT_QPA_PLATFORM=wayland ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
set_user_env ""

cat >"$runtime/sway.conf" <<EOF
output * resolution ${SCREEN_W}x${SCREEN_H} position 0 0 scale 1
default_border none
xwayland disable
EOF
"${as_user_env[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$runtime/sway.conf" >"$work/sway.log" 2>&1 &
sway=$!

# sway is ready once its display and its control socket are there.
socket=""
ipc=""
sway_ready() {
  local path
  for path in "$runtime"/wayland-*; do [ -S "$path" ] && socket=${path##*/}; done
  for path in "$runtime"/sway-ipc.*.sock; do [ -S "$path" ] && ipc=$path; done
  [ -n "$socket" ] && [ -n "$ipc" ]
}
deadline=$((SECONDS + STEP_TIMEOUT))
until sway_ready; do
  if ! kill -0 "$sway" 2>/dev/null; then
    tail -n 20 "$work/sway.log"
    fail "sway did not start"
  fi
  [ "$SECONDS" -lt "$deadline" ] || fail "sway opened no display within ${STEP_TIMEOUT}s"
  sleep 0.2
done
set_user_env "$socket"
echo "sway: $runtime/$socket"

# Readers of the clipboard and the screen, as separate processes would.
read_clipboard() {
  rm -f "$work/clip.png"
  "${as_user_env[@]}" timeout 5 wl-paste --no-newline --type image/png >"$work/clip.png" 2>/dev/null &&
    "$PICTURE" "$work/clip.png" 2>/dev/null
}
read_screen() {
  rm -f "$work/shot.png" "$work/area.png"
  "${as_user_env[@]}" timeout 5 grim - >"$work/shot.png" 2>/dev/null &&
    timeout 5 convert "$work/shot.png" -crop "$IMAGE_AREA" +repage "$work/area.png" 2>/dev/null &&
    "$PICTURE" "$work/area.png" 2>/dev/null
}
window_has_focus() {
  "${as_user_env[@]}" env SWAYSOCK="$ipc" timeout 5 \
    swaymsg '[con_id=__focused__ title="^Tavrik$"] nop' >/dev/null 2>&1 && echo focused
}

# A keyboard, as on any desktop, so that the window gets keyboard focus as it
# would there; it presses no key.
"${as_user_env[@]}" wtype -s 600000 >/dev/null 2>&1 &
extra_pids=$!

# No X server runs, so the window is a native Wayland one.
"${as_user_env[@]}" "${window_env[@]}" "$TAVRIK" >"$work/app.log" 2>&1 &
app=$!
wait_for window_has_focus focused "window focus"

wait_for read_clipboard "$INITIAL" "clipboard after start, no key pressed"
wait_for read_screen "400x400 pure ${INITIAL#132x132 pure }" "screen after start"

# Select all and type over it, on a second virtual keyboard.
"${as_user_env[@]}" timeout 10 wtype -M ctrl a -m ctrl "$TYPED_TEXT" || fail "wtype failed"
wait_for read_clipboard "$TYPED" "clipboard after typing '$TYPED_TEXT'"
wait_for read_screen "400x400 pure ${TYPED#116x116 pure }" "screen after typing"

# The command-line tool: its clipboard picture is its PNG file, byte for byte.
"${as_user_env[@]}" timeout 10 "$ENCODE" --clipboard "$CLI_TEXT" >"$work/encode.log" 2>&1 ||
  fail "tavrik-encode --clipboard failed: $(head -n 1 "$work/encode.log")"
"$ENCODE" -o "$work/cli.png" "$CLI_TEXT" || fail "tavrik-encode -o failed"
wait_for read_clipboard "$CLI" "clipboard after tavrik-encode --clipboard"
cmp -s "$work/clip.png" "$work/cli.png" || fail "the clipboard's PNG differs from the -o file"
echo "tavrik-encode: the clipboard holds the -o file's bytes"

# Closes the window through sway, as its close button would, and waits for
# the program to end with status 0.
close_through_compositor() {
  "${as_user_env[@]}" env SWAYSOCK="$ipc" timeout 5 swaymsg '[title="^Tavrik$"] kill' >/dev/null ||
    fail "swaymsg kill failed"
  local deadline=$((SECONDS + STEP_TIMEOUT)) status
  while kill -0 "$app" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "tavrik still runs ${STEP_TIMEOUT}s after swaymsg kill"
    sleep 0.1
  done
  wait "$app"
  status=$?
  [ "$status" -eq 0 ] || fail "tavrik exited with status $status when the compositor closed it"
  app=""
}

# Closed by the compositor, the window leaves its last picture: typed again,
# so that the window owns the clipboard, then killed through sway.
KEPT_TEXT="Kept on Wayland"
KEPT="116x116 pure 4B 65 70 74 20 6F 6E 20 57 61 79 6C 61 6E 64"
"${as_user_env[@]}" timeout 10 wtype -M ctrl a -m ctrl "$KEPT_TEXT" || fail "wtype failed"
wait_for read_clipboard "$KEPT" "clipboard after typing '$KEPT_TEXT'"
cp "$work/clip.png" "$work/before.png"
close_through_compositor
wait_for read_clipboard "$KEPT" "clipboard after the compositor closed the window"
diff=$(compare -metric AE "$work/before.png" "$work/clip.png" null: 2>&1)
[ "$diff" = "0" ] || fail "$diff pixels differ from the picture before the close"

# A wl-copy that never ends (and ignores SIGTERM) costs the window nothing:
# it appears with its picture on the screen, and follows typing, on the
# screen and, through Qt once a key was pressed, on the clipboard, while
# the stand-in still hangs.
mkdir -p "$runtime/stuck"
printf '#!/bin/sh\necho $$ >>%s/pids\ntrap "" TERM HUP INT\nexec sleep 600\n' "$runtime/stuck" \
  >"$runtime/stuck/wl-copy"
chmod 0755 "$runtime/stuck/wl-copy"
[ -z "${as_user[*]}" ] || chown -R nobody:nogroup "$runtime/stuck"
"${as_user_env[@]}" "${window_env[@]}" PATH="$runtime/stuck:$PATH" "$TAVRIK" \
  >"$work/app.log" 2>&1 &
app=$!
wait_for window_has_focus focused "window focus, with a hanging wl-copy"
wait_for read_screen "400x400 pure ${INITIAL#132x132 pure }" "screen after start, with a hanging wl-copy"
STUCK_TEXT="Not waiting"
STUCK="116x116 pure 4E 6F 74 20 77 61 69 74 69 6E 67"
"${as_user_env[@]}" timeout 10 wtype -M ctrl a -m ctrl "$STUCK_TEXT" || fail "wtype failed"
wait_for read_screen "400x400 pure ${STUCK#116x116 pure }" "screen after typing, with a hanging wl-copy"
wait_for read_clipboard "$STUCK" "clipboard after typing, with a hanging wl-copy"
[ -s "$runtime/stuck/pids" ] || fail "the window never started wl-copy"
kill -0 $(head -n 1 "$runtime/stuck/pids") 2>/dev/null || fail "the hanging wl-copy was ended"
echo "hanging wl-copy $(head -n 1 "$runtime/stuck/pids") still runs; the window did not wait for it"

# Another program takes the clipboard; closed then, the window hands nothing
# over (its stand-in wl-copy would log a second start) and the other
# program's text stays.
read_text() { "${as_user_env[@]}" timeout 5 wl-paste --no-newline 2>/dev/null; }
printf 'copied elsewhere' | "${as_user_env[@]}" timeout 10 wl-copy || fail "wl-copy failed"
wait_for read_text "copied elsewhere" "clipboard after another program copied"
close_through_compositor
[ "$(wc -l <"$runtime/stuck/pids")" -eq 1 ] ||
  fail "the window handed its picture over although another program held the clipboard"
[ "$(read_text)" = "copied elsewhere" ] || fail "the other program's text is gone"
echo "closed after another program copied: nothing handed over"

# No way to the clipboard: status 2 and one line saying why, never a hang.
# A wl-copy that never finishes stands for one stuck on a frozen compositor.
mkdir -p "$work/stuck"
printf '#!/bin/sh\nexec sleep 60\n' >"$work/stuck/wl-copy"
chmod +x "$work/stuck/wl-copy" || fail "cannot make the stuck wl-copy"
failure_cases=(
  "no wl-copy|/nonexistent|$socket|not installed"
  "no compositor|$PATH|no-such-display|Wayland"
  "stuck wl-copy|$work/stuck:$PATH|$socket|did not take the picture"
)
for case in "${failure_cases[@]}"; do
  IFS='|' read -r what path display expected <<<"$case"
  timeout 20 env -i PATH="$path" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$display" \
    "$ENCODE" --clipboard "$CLI_TEXT" >"$work/failed.out" 2>"$work/failed.err"
  status=$?
  said=$(cat "$work/failed.err" "$work/failed.out")
  [ "$status" -eq 2 ] || fail "$what: tavrik-encode exited $status, expected 2 ($said)"
  if [ "$(wc -l <"$work/failed.err")" -ne 1 ] || [ -s "$work/failed.out" ] ||
    [[ "$said" != *"$expected"* ]]; then
    fail "$what: tavrik-encode said '$said', expected one line with '$expected'"
  fi
  echo "$what: $said"
done
echo "PASS"
