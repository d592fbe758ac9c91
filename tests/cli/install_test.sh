#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs tavrik-encode from there:
# the program, its man page, its bash completion and, when built with the
# window, the clipboard keeper under libexec, found from the installed
# program and not from the build tree.
#   install_test.sh BUILD_DIR SCRATCH_DIR WITH_KEEPER(0|1)
set -euo pipefail
build=$1
prefix=$2
with_keeper=${3:-1}
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
check() { if "$@"; then echo "ok: $*"; else echo "FAIL: $*"; status=1; fi; }

installed="$prefix/bin/tavrik-encode"
"$installed" --version
"$installed" -o "$prefix/out.png" "installed"
check test -s "$prefix/out.png"

man="$prefix/share/man/man1/tavrik-encode.1.gz"
check test -f "$man"
# The page renders without a warning from groff and names every option.
if command -v groff >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z <(zcat "$man") 2>&1)
  check test -z "$warnings"
  page=$(LC_ALL=C.UTF-8 groff -man -Tutf8 <(zcat "$man") 2>/dev/null | sed 's/.\x08//g')
  for option in --output --format --batch --clipboard --encoding --level --quiet-zone --scale \
                --foreground --background --dpi --invert --help --version; do
    grep -q -- "$option" <<<"$page" || { echo "FAIL: the man page lacks $option"; status=1; }
  done
fi

completion="$prefix/share/bash-completion/completions/tavrik-encode"
check test -f "$completion"
check bash -c "source '$completion' && complete -p tavrik-encode | grep -q _tavrik_encode"

keeper="$prefix/libexec/tavrik/tavrik-clipboard-keeper"
if [ "$with_keeper" = 1 ]; then
  check test -x "$keeper"
  # With no display server there, the installed keeper is started and
  # reports the display unreachable; a missing keeper would say so instead.
  message=$(DISPLAY=:59999 WAYLAND_DISPLAY= "$installed" --clipboard x 2>&1 || true)
  echo "installed --clipboard: $message"
  check grep -q "cannot reach the clipboard on the display ':59999'" <<<"$message"
else
  check test ! -e "$keeper"
fi
[ $status -eq 0 ] && echo PASS
exit $status
