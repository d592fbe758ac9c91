# Shared steps of the tests that drive the real window or the clipboard
# keeper on a display. Source it after setting TAVRIK and PICTURE (and
# STEP_TIMEOUT, 20 seconds unless set); it provides $INITIAL, $work (a
# scratch folder removed at exit), fail, require, read_clipboard, wait_for,
# start_tavrik (which sets $app and $window), focus_text_field and the
# keepers' keeper_pids, keeper_count, end_keepers and wait_keepers. Add
# process ids to $extra_pids to have them ended at exit too.

STEP_TIMEOUT=${STEP_TIMEOUT:-20}
# The window's first picture, of its Japanese sample text as Shift-JIS, as
# the clipboard reader prints it.
INITIAL="132x132 pure 51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1"

work=$(mktemp -d)
app=""
window=""
extra_pids=""
cleanup() {
  for pid in $extra_pids $app; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [ -s "$work/app.log" ]; then
    echo "--- tavrik's output:"
    tail -n 40 "$work/app.log"
  fi
  exit 1
}

# require TOOL...: fails unless there is a display and every tool is there.
require() {
  [ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run this under xvfb-run"
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
  done
}

# Reads the clipboard's image/png as a separate process would.
read_clipboard() {
  rm -f "$work/clip.png"
  timeout 5 xclip -selection clipboard -t image/png -o >"$work/clip.png" 2>/dev/null &&
    "$PICTURE" "$work/clip.png" 2>/dev/null
}

# wait_for READER EXPECTED WHAT: polls until READER's answer is EXPECTED;
# fails early when tavrik ($app, unless empty) exits meanwhile.
wait_for() {
  local reader=$1 expected=$2 what=$3 got="" deadline=$((SECONDS + STEP_TIMEOUT))
  while :; do
    [ -z "$app" ] || kill -0 "$app" 2>/dev/null || fail "tavrik exited while waiting for $what"
    got=$($reader) || got="(nothing readable)"
    if [ "$got" = "$expected" ]; then
      echo "$what: $got"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] || fail "$what read '$got', expected '$expected'"
    sleep 0.2
  done
}

# Starts the program and waits for its window.
start_tavrik() {
  QT_QPA_PLATFORM=xcb "$TAVRIK" >"$work/app.log" 2>&1 &
  app=$!
  local deadline=$((SECONDS + STEP_TIMEOUT))
  until window=$(xdotool search --onlyvisible --name '^Tavrik$' 2>/dev/null | head -n 1) &&
    [ -n "$window" ]; do
    kill -0 "$app" 2>/dev/null || fail "tavrik exited before its window appeared"
    [ "$SECONDS" -lt "$deadline" ] || fail "no window named Tavrik within ${STEP_TIMEOUT}s"
    sleep 0.2
  done
}

# Clicks into the text field (y 56..85 of the client area).
focus_text_field() {
  xdotool mousemove --window "$window" 320 70 click 1 || fail "could not click into the window"
  sleep 0.2
}

# The keepers serving this display (xvfb-run gives every run its own).
keeper_pids() {
  local pid
  for pid in $(pgrep -f -- '/tavrik-clipboard-keeper( |$)'); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "DISPLAY=$DISPLAY" && echo "$pid"
  done
}
keeper_count() { keeper_pids | wc -l; }
end_keepers() {
  local pids
  pids=$(keeper_pids)
  [ -z "$pids" ] || kill $pids 2>/dev/null
}

# wait_keepers N WHAT: polls until N keepers serve this display.
wait_keepers() {
  local deadline=$((SECONDS + STEP_TIMEOUT))
  until [ "$(keeper_count)" -eq "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$(keeper_count) keepers, expected $1, $2"
    sleep 0.1
  done
  echo "$2: $1 keeper(s)"
}
