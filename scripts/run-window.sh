#!/usr/bin/env bash
# Starts the Tavrik window, after checking that there is a display to show it
# on; without one it says what is missing instead of letting Qt abort.
#   run-window.sh PATH/TO/tavrik
set -uo pipefail

program=${1:-build/app/tavrik}

if [ ! -x "$program" ]; then
  echo "run-window: $program is not built; run 'make build' first." >&2
  exit 1
fi

no_display() {
  cat >&2 <<MSG
run-window: cannot open the Tavrik window: $1
Tavrik needs a graphical session (X11, or Wayland with XWayland). Either run
'make run' from a terminal inside a desktop session, or start it on a virtual
X display:
    xvfb-run -a $program
(xvfb-run comes with the Debian package 'xvfb': 'bash scripts/install-deps.sh --tests'
installs it with the other test tools).
MSG
  exit 1
}

platform=${QT_QPA_PLATFORM:-}
if [ -z "$platform" ]; then
  if [ -n "${DISPLAY:-}" ]; then
    if command -v xdpyinfo >/dev/null && ! xdpyinfo >/dev/null 2>&1; then
      no_display "the X display '$DISPLAY' (from DISPLAY) does not answer."
    fi
  elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
    socket=$WAYLAND_DISPLAY
    case $socket in /*) ;; *) socket="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket" ;; esac
    [ -S "$socket" ] || no_display "the Wayland display '$WAYLAND_DISPLAY' has no socket at $socket."
  else
    no_display "neither DISPLAY nor WAYLAND_DISPLAY is set."
  fi
fi

"$program"
status=$?
# 134 is SIGABRT: how Qt ends when no platform plugin can start.
if [ $status -eq 134 ]; then
  no_display "Qt could not start a platform plugin (see its message above)."
fi
exit $status
