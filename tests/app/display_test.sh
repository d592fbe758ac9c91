#!/usr/bin/env bash
# The window with no display to reach, a display that takes the connection
# and never answers, or a platform Qt does not have: one line naming the
# display or the platform, status 2, no abort (134), no core file and no
# endless wait; on the offscreen platform, or on the real X display this
# test runs under (xvfb-run), it starts and keeps running, also when the
# platform is named in another case, with options, or after one that fails.
#   display_test.sh PATH/TO/tavrik
set -uo pipefail

program=$(realpath "$1")
[ -x "$program" ] || { echo "display test: $1 is not a program" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill "$mute" 2>/dev/null; rm -rf "$work" "$mute_x"' EXIT
cd "$work" || exit 1
ulimit -c unlimited 2>/dev/null
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# An X display number nobody serves.
n=149
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
# A Wayland socket whose compositor is gone.
/usr/bin/python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.close()' \
  "$work/wayland-gone"
# An X display and a Wayland display that take the connection and never say
# a word.
m=$((n + 1))
while [ -e /tmp/.X11-unix/X$m ] || [ -e /tmp/.X$m-lock ]; do m=$((m + 1)); done
mute_x=/tmp/.X11-unix/X$m
mkdir -p /tmp/.X11-unix
/usr/bin/python3 -c '
import signal, socket, sys
held = []
for path in sys.argv[1:]:
    s = socket.socket(socket.AF_UNIX)
    s.bind(path)
    s.listen(16)
    held.append(s)
signal.pause()' "$mute_x" "$work/wayland-mute" &
mute=$!
for _ in $(seq 1 500); do [ -S "$work/wayland-mute" ] && break; sleep 0.01; done

# Every variable the platform choice reads, cleared, then set per case.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
    XDG_RUNTIME_DIR="$work" "$@"
}

# variables and arguments | what the message must name
unreachable=(
  "DISPLAY=:$n|':$n'"
  "DISPLAY=:$n QT_QPA_PLATFORM=xcb|':$n'"
  "DISPLAY=:$n WAYLAND_DISPLAY=wayland-gone|'wayland-gone'"
  "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-gone|$work/wayland-gone"
  "QT_QPA_PLATFORM=wayland;xcb DISPLAY=:$n WAYLAND_DISPLAY=wayland-gone|':$n'"
  "QT_QPA_PLATFORM=xcb|DISPLAY is not set"
  "|neither DISPLAY nor WAYLAND_DISPLAY is set"
  # -platform on the command line wins over the environment, as in Qt.
  "QT_QPA_PLATFORM=offscreen DISPLAY=:$n $program -platform xcb|':$n'"
  "DISPLAY=:0 $program -display :$n|':$n'"
  # Displays that never answer: given up on after a while.
  "DISPLAY=:$m|the X display ':$m' did not answer within 5 seconds"
  "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-mute|'wayland-mute' did not answer within 5"
  # Platforms Qt does not have, also in a list, also in another case.
  "QT_QPA_PLATFORM=xbc DISPLAY=:$n|QT_QPA_PLATFORM names 'xbc', a platform this Qt does not have"
  "DISPLAY=:$n $program -platform nonsense|-platform names 'nonsense'"
  "QT_QPA_PLATFORM=XBC;wayland WAYLAND_DISPLAY=wayland-gone|names 'xbc'"
)
for case in "${unreachable[@]}"; do
  settings=${case%%|*}
  named=${case#*|}
  words=()
  read -r -a words <<<"$settings"
  # The program goes last unless the case gives it with its arguments.
  [[ " $settings " == *" $program "* ]] || words+=("$program")
  # The variables first, then the program under timeout: an endless wait
  # fails here rather than at the test's own time limit.
  variables=()
  while [[ "${words[0]}" == *=* ]]; do variables+=("${words[0]}"); words=("${words[@]:1}"); done
  run "${variables[@]}" timeout 60 "${words[@]}" >out 2>err
  status=$?
  [ "$status" -eq 2 ] || fail "$settings: status $status, not 2 ($(cat err))"
  [ "$(wc -l <err)" -eq 1 ] || fail "$settings: not one line: $(cat err)"
  grep -q "^tavrik: " err || fail "$settings: $(cat err)"
  grep -qF -- "$named" err || fail "$settings: the message does not name $named: $(cat err)"
  [ ! -s out ] || fail "$settings: wrote to standard output"
  ls core* >/dev/null 2>&1 && fail "$settings: left a core file"
  rm -f core*
done

# Displays that work: the window is still up after a while (timeout ends it
# with 124), and said nothing about a display.
reachable=("QT_QPA_PLATFORM=offscreen DISPLAY=:$n" "QT_QPA_PLATFORM=OFFSCREEN"
  "QT_QPA_PLATFORM=xbc;offscreen:fontengine=freetype")
if [ -n "${DISPLAY:-}" ]; then
  reachable+=("DISPLAY=$DISPLAY" "QT_QPA_PLATFORM=xcb:nograb DISPLAY=$DISPLAY"
    "QT_QPA_PLATFORM=wayland;xcb WAYLAND_DISPLAY=wayland-gone DISPLAY=$DISPLAY")
fi
for settings in "${reachable[@]}"; do
  words=()
  read -r -a words <<<"$settings"
  run "${words[@]}" timeout 5 "$program" >out 2>err
  status=$?
  [ "$status" -eq 124 ] || fail "$settings: the window ended with status $status: $(cat err)"
  grep -q "^tavrik: " err && fail "$settings: $(cat err)"
done

[ $failures -eq 0 ] && echo "display test: all passed"
exit $((failures > 0))
