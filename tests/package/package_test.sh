#!/usr/bin/env bash
# The Debian packages as a user gets them: checked by lintian, installed with
# apt-get, used from outside the repository, then purged without a trace.
#   package_test.sh DEB_DIR TEST_BUILD_DIR
# DEB_DIR holds tavrik_*.deb and libvelmarqrcode*.deb (make package);
# TEST_BUILD_DIR the tests' build, for the decoders (clipboard_picture,
# pbm_decode). Installing needs root (or sudo without a password): CI runs it
# as root on a throwaway machine; elsewhere the install steps are skipped
# with exit 77.
set -uo pipefail
debs=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
picture=$build/tests/app/clipboard_picture
pbm_decode=$build/tests/library/pbm_decode
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }
# The library's package is named after its SONAME: libvelmarqrcodeN.
library=$(find "$debs" -maxdepth 1 -name 'libvelmarqrcode[0-9]*_*.deb' | head -n 1)
[ -n "$library" ] || fail "no libvelmarqrcodeN package (run make package)"
libpackage=$(dpkg-deb -f "$library" Package)
soname=libvelmarqrcode.so.${libpackage#libvelmarqrcode}
packages=(tavrik "$libpackage" libvelmarqrcode-dev)
files=("$debs"/tavrik_*.deb "$library" "$debs"/libvelmarqrcode-dev_*.deb)
for f in "${files[@]}"; do test -f "$f" || fail "no package $f (run make package)"; done

# -- static checks -----------------------------------------------------------
lintian_out=$(lintian "${files[@]}" 2>&1 | grep -v 'running with root privileges')
echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; fi
dpkg-deb -x "$debs"/tavrik_*.deb "$work/tavrik"
desktop-file-validate "$work/tavrik/usr/share/applications/tavrik.desktop" || fail "desktop entry"
dpkg-deb -f "$debs"/libvelmarqrcode-dev_*.deb Depends | grep -q "$libpackage (= " ||
  fail "libvelmarqrcode-dev does not depend on its library's version"
echo "static checks: PASS"

# -- install -------------------------------------------------------------------
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif sudo -n true 2>/dev/null; then
  as_root=(sudo -n env DEBIAN_FRONTEND=noninteractive)
else
  echo "SKIP: installing packages needs root or sudo without a password"
  exit 77
fi
export DEBIAN_FRONTEND=noninteractive
apt_get() { "${as_root[@]}" apt-get -y -q -o Dpkg::Use-Pty=0 "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; return 1; }; }
# A copy left from an earlier run would hide what this build installs.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '$NF == "installed" { print $1 }')
[ -z "$installed" ] || apt_get purge $installed || fail "apt-get purge of an earlier copy"
apt_get install "${files[@]}" || fail "apt-get install"
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p")" = "install ok installed" ] || fail "$p is not installed"
done
echo "installed: $(dpkg-query -W -f='${Package} ${Version}\n' "${packages[@]}" | tr '\n' ' ')"

# -- the command-line tool -----------------------------------------------------
cd "$work" || exit 1
test "$(command -v tavrik-encode)" = /usr/bin/tavrik-encode || fail "tavrik-encode is not on PATH"
tavrik-encode -o "$work/cli.png" 'QRコードにしたい文字列' || fail "tavrik-encode"
expected="132x132 pure 51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1"
got=$(QT_QPA_PLATFORM=offscreen "$picture" "$work/cli.png")
[ "$got" = "$expected" ] || fail "installed tavrik-encode: $got"
echo "tavrik-encode: $got"

for f in /usr/libexec/tavrik/tavrik-clipboard-keeper /usr/share/man/man1/tavrik.1.gz \
         /usr/share/man/man1/tavrik-encode.1.gz /usr/share/bash-completion/completions/tavrik-encode \
         /usr/share/applications/tavrik.desktop /usr/share/icons/hicolor/scalable/apps/tavrik.svg; do
  test -e "$f" || fail "not installed: $f"
done
[ "$(man -w tavrik-encode 2>/dev/null)" = /usr/share/man/man1/tavrik-encode.1.gz ] ||
  fail "man does not find tavrik-encode(1)"

# --clipboard through the installed keeper under /usr/libexec.
xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp -noreset" \
  bash "$here/../cli/clipboard_test.sh" /usr/bin/tavrik-encode "$picture" 2>&1 |
  sed 's/^/  clipboard: /' | tee "$work/clipboard.log"
grep -q '^  clipboard: PASS$' "$work/clipboard.log" || fail "the installed tavrik-encode --clipboard"

# -- the window, its picture on the clipboard ----------------------------------
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" \
  bash "$here/../app/window_system_test.sh" /usr/bin/tavrik "$picture" 2>&1 |
  sed 's/^/  window: /' | tee "$work/window.log"
grep -q '^  window: PASS$' "$work/window.log" || fail "the installed window"

# -- an outside program against libvelmarqrcode-dev ----------------------------
check_consumer() {  # PROGRAM HOW
  local linked
  linked=$(ldd "$1")
  grep -Eq "${soname//./\\.} => (/usr)?/lib/[^ ]*/${soname//./\\.}( |\$)" <<<"$linked" ||
    fail "$2: not linked against the installed library: $(grep velmar <<<"$linked")"
  "$1" 'QRコードにしたい文字列' >"$work/$2.pbm" || fail "$2: the program failed"
  got=$("$pbm_decode" "$work/$2.pbm") || fail "$2: zbar read nothing"
  [ "$got" = "${expected#132x132 pure }" ] || fail "$2: zbar read $got"
  echo "$2: $got"
}
cmake -S "$here/../library/consumer" -B "$work/consumer" >/dev/null &&
  cmake --build "$work/consumer" >/dev/null || fail "find_package build"
check_consumer "$work/consumer/consumer" find_package
g++ -std=c++17 -o "$work/pc-consumer" "$here/../library/consumer/consumer.cpp" \
  $(pkg-config --cflags --libs velmarqrcode) || fail "pkg-config build"
check_consumer "$work/pc-consumer" pkg-config

# -- purge ---------------------------------------------------------------------
apt_get purge "${packages[@]}" || fail "apt-get purge"
left=$(find /usr /etc -xdev \( -iname '*velmar*' -o -iname 'tavrik*' \) 2>/dev/null)
[ -z "$left" ] || fail "left after purge: $left"
echo PASS
