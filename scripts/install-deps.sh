#!/usr/bin/env bash
# Installs the Debian 12 packages Tavrik needs to build, run, test and
# benchmark. Idempotent: when everything is present it only checks.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake make pkg-config
  # library tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the window
  qt6-base-dev qt6-qpa-plugins fonts-noto-cjk
  # an independent decoder for round trips
  libzbar-dev
  # peers for the benchmarks and cross-checks; whole-process peers
  libqrencode-dev libqrcodegencpp-dev qrencode python3-segno
  # the real window under a virtual display, clipboard read back by another process
  xvfb xauth xfonts-base xclip xdotool x11-utils imagemagick
  # robustness: sanitizers, libFuzzer, memcheck
  clang-14 libclang-rt-14-dev valgrind
  # the command-line tool: PNG writing (linked from the static archives, so
  # zlib's too), SVG rendering and the man page's check in tests
  libpng-dev zlib1g-dev librsvg2-bin groff-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
