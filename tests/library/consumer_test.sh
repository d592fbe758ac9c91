#!/usr/bin/env bash
# The library as another program uses it: installed into a scratch prefix,
# an outside program built once through find_package and once through
# pkg-config, linked against the shared library, its symbol read by zbar.
#   consumer_test.sh BUILD_DIR SCRATCH_DIR PBM_DECODE [CXXFLAGS]
# CXXFLAGS: what the library was built with that a program linking it needs
# too (the sanitizers' runtime must come first).
set -euo pipefail
build=$1 scratch=$2 decode=$3 flags=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }

# The program is the README's example, so what a newcomer copies works.
readme_example=$(sed -n '/^```cpp$/,/^```$/p' "$here/../../README.md" | sed '1d;$d' |
  sed -n '/^#include <VelmarQRCode.h>/,$p')
[ "$readme_example" = "$(sed -n '/^#include <VelmarQRCode.h>/,$p' "$here/consumer/consumer.cpp")" ] ||
  fail "the README's example differs from tests/library/consumer/consumer.cpp"
# The version the installed header announces; its major is the SONAME.
version=$(sed -n 's/^#define VELMAR_QRCODE_VERSION_STRING "\(.*\)"$/\1/p' \
  "$prefix/include/velmarqrcode/VelmarQRCodeVersion.h")
major=${version%%.*}
[ -n "$major" ] || fail "no version in the installed version header"
libdir=$(dirname "$(find "$prefix" -name "libvelmarqrcode.so.$major" | head -n 1)")
[ -n "$libdir" ] || fail "no libvelmarqrcode.so.$major installed"
test -f "$libdir/libvelmarqrcode.so.$version" || fail "no versioned shared library"
test -f "$libdir/libvelmarqrcode.a" || fail "no static archive"
test -f "$prefix/include/velmarqrcode/VelmarQRCodeVersion.h" || fail "no version header"
[ "$(ls "$prefix/include/velmarqrcode")" = "$(printf '%s\n' VelmarQRCode.h VelmarQRCodeExport.h VelmarQRCodeVersion.h VelmarQREncoder.h)" ] ||
  fail "installed headers: $(ls "$prefix/include/velmarqrcode" | tr '\n' ' ')"

# "QRコードにしたい文字列" in Shift-JIS.
expected="51 52 83 52 81 5B 83 68 82 C9 82 B5 82 BD 82 A2 95 B6 8E 9A 97 F1"

check() {  # PROGRAM HOW
  # Read ldd whole: grep -q closing the pipe early would fail it under pipefail.
  local linked
  linked=$(ldd "$1")
  grep -q "libvelmarqrcode.so.$major => $libdir/" <<<"$linked" ||
    fail "$2: not linked against the installed shared library: $(grep velmar <<<"$linked" || echo none)"
  LD_LIBRARY_PATH=$libdir "$1" "QRコードにしたい文字列" >"$scratch/$2.pbm" || fail "$2: the program failed"
  got=$("$decode" "$scratch/$2.pbm") || fail "$2: zbar read nothing"
  [ "$got" = "$expected" ] || fail "$2: zbar read '$got'"
  echo "$2: $got"
}

cmake -S "$here/consumer" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_BUILD_RPATH="$libdir" -DCMAKE_CXX_FLAGS="$flags" >/dev/null || fail "find_package: configure"
cmake --build "$scratch/cmake-build" >/dev/null || fail "find_package: build"
check "$scratch/cmake-build/consumer" find_package

export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion velmarqrcode)" = "$version" ] || fail "pkg-config: version"
# shellcheck disable=SC2046,SC2086
g++ -std=c++17 $flags -o "$scratch/pc-consumer" "$here/consumer/consumer.cpp" \
  $(pkg-config --cflags --libs velmarqrcode) -Wl,-rpath,"$libdir" || fail "pkg-config: build"
check "$scratch/pc-consumer" pkg-config
echo PASS
