#!/usr/bin/env bash
# Installs the Debian 12 packages Tavrik needs. Without arguments: what
# building and running the window and tavrik-encode need (make run). With
# --tests: that and what the tests, benchmarks and robustness runs add
# (make test, make bench), and the npm packages the web tests and the
# benchmark use, as web/package-lock.json pins them, in web/node_modules.
# Idempotent: when everything is present it only checks.
#   install-deps.sh [--tests]
set -euo pipefail
web=$(cd "$(dirname "$0")/../web" && pwd)

# Build and run the library, the window and tavrik-encode.
RUNTIME_PACKAGES=(
  g++ cmake make pkg-config
  # the window; libxcb and libwayland to ask the display before Qt does,
  # and XFixes for the keeper to learn when a clipboard's owner has gone
  qt6-base-dev qt6-qpa-plugins fonts-noto-cjk libxcb1-dev libxcb-xfixes0-dev libwayland-dev
  # the window and --clipboard natively on Wayland sessions
  qt6-wayland wl-clipboard
  # tavrik-encode's PNG files (linked from the static archives, so zlib's too)
  libpng-dev zlib1g-dev
  # ISO 3166 and ISO 4217 codes, generated into the GS1 table at build time
  iso-codes
)

# Tests, benchmarks and robustness runs.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  # the same objects in several trees and runs compiled once (make test)
  ccache
  # an independent decoder for round trips
  libzbar-dev
  # peers for the benchmarks and cross-checks, also as whole processes
  # (segno through /usr/bin/python3)
  libqrencode-dev libqrcodegencpp-dev python3-segno qrencode
  # zint: a second independent encoder with everything pinnable (--dump),
  # the GS1 verifier the GS1 checker is held to, and the Micro QR and rMQR
  # reference beside segno's make_micro
  zint libzint-dev
  # the real window under a virtual display, clipboard read back by another process
  xvfb xauth xfonts-base xclip xdotool x11-utils imagemagick
  # a clipboard manager that takes the clipboard as its owner ends
  # (CLIPBOARD_MANAGER, SAVE_TARGETS): xfsettingsd, on a session bus of its own
  xfce4-settings dbus-daemon
  # and a fake one, which refuses SAVE_TARGETS or never answers
  python3-xlib
  # the same under a headless Wayland compositor, typed into by a virtual keyboard
  sway wtype grim
  # robustness: sanitizers, libFuzzer, memcheck
  clang-14 libclang-rt-14-dev valgrind
  # SVG rendering and the man page's check in tests; a stale Wayland socket
  # in the display test; tavrik-encode's completion run as bash runs it
  librsvg2-bin groff-base python3 bash-completion
  # getfacl and setfacl: a replaced file keeps its access ACL
  acl
  # formatting, checked in CI; the shared library's ABI against its baseline
  clang-format abigail-tools
  # Debian packages: building, checking, the desktop entry, man -w
  dpkg-dev lintian desktop-file-utils man-db
  # pgrep and ps in the system tests
  procps
  # the library as WebAssembly (emcmake), the page in a real browser driven
  # by Selenium, zbar reading the browser's and the npm package's pictures
  emscripten chromium chromium-driver python3-selenium zbar-tools
  # the Python package: pybind11 and setuptools to build it (no pip registry
  # is reachable), a venv to install its wheel into, and its tests' and
  # benchmark's company: NumPy, pyzbar, mypy, the peers segno and qrcode
  pybind11-dev python3-pybind11 python3-dev python3-setuptools python3-build python3-wheel
  python3-venv python3-numpy python3-pyzbar mypy python3-segno python3-qrcode
)

PACKAGES=("${RUNTIME_PACKAGES[@]}")
case "${1:-}" in
  "") ;;
  --tests)
    PACKAGES+=("${TEST_PACKAGES[@]}")
    # Node and npm from Debian where the machine has none of its own (an
    # installed Node, such as NodeSource's, already brings npm).
    command -v node >/dev/null || PACKAGES+=(nodejs)
    command -v npm >/dev/null || PACKAGES+=(npm)
    ;;
  *)
    echo "usage: install-deps.sh [--tests]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  # sudo resets the environment, so the setting goes through env.
  APT=(env DEBIAN_FRONTEND=noninteractive apt-get)
  if [ "$(id -u)" -ne 0 ]; then APT=(sudo "${APT[@]}"); fi
  "${APT[@]}" update -qq
  "${APT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm records what it installed in node_modules/.package-lock.json; a lock
# file newer than that record means the pins changed.
if [ "${1:-}" = --tests ]; then
  record="$web/node_modules/.package-lock.json"
  if [ ! -f "$record" ] || [ "$web/package-lock.json" -nt "$record" ]; then
    echo "install-deps: npm ci in web/"
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
