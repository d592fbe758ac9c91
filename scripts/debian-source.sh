#!/usr/bin/env bash
# Fetches and unpacks Debian source packages, as this machine's release
# ships them, for building them with another compiler (libpng and zlib for
# WebAssembly: emscripten's own ports download from elsewhere at build
# time, which CI's network does not allow).
#
#   debian-source.sh DEST PACKAGE...
#
# Each PACKAGE ends up unpacked, Debian's patches applied, in DEST/PACKAGE.
# apt works from a configuration of its own under DEST/apt (the machine's
# Debian archives as deb-src), so the system's sources and package lists
# stay as they are, and no root is needed. The version is the one in the
# release's own suite (bookworm, say), which the main archive always
# carries. Idempotent: a package already unpacked is not fetched again.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: debian-source.sh DEST PACKAGE..." >&2
  exit 2
fi
dest=$(mkdir -p "$1" && cd "$1" && pwd)
shift

wanted=()
for p in "$@"; do
  [ -f "$dest/$p/.unpacked" ] || wanted+=("$p")
done
[ ${#wanted[@]} -eq 0 ] && exit 0

command -v dpkg-source >/dev/null || {
  echo "debian-source.sh: dpkg-source is missing (Debian package dpkg-dev)" >&2
  exit 1
}
. /etc/os-release
suite=${VERSION_CODENAME:?/etc/os-release names no release}

# The machine's Debian archives, as deb-src: deb822 files (what Debian 12
# installs) and one-line entries alike. Other vendors' archives (Node,
# cloud tools) have no sources and are left out.
apt_dir="$dest/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
: > "$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  # Stanzas are separated by blank lines; keep those whose URIs are Debian's.
  awk -v RS= -v ORS='\n\n' '/URIs:[^\n]*debian/ { gsub(/Types:[^\n]*/, "Types: deb-src"); print }' \
    "$f" >> "$apt_dir/sources.list.d/debian-src.sources"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's|^deb\(\( \[[^]]*\]\)\? [a-z+]*://[^ ]*debian[^ ]* .*\)$|deb-src\1|p' "$f" >> "$apt_dir/sources.list"
done
if ! grep -q . "$apt_dir/sources.list" "$apt_dir/sources.list.d/debian-src.sources" 2>/dev/null; then
  echo "debian-source.sh: no Debian archive in /etc/apt to fetch sources from" >&2
  exit 1
fi

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o Debug::NoLocking=1
  -o APT::Sandbox::User="$(id -un)"
)
apt-get "${apt_options[@]}" -qq update

work="$dest/download"
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only "${wanted[@]/%//$suite}")
for p in "${wanted[@]}"; do
  dsc=$(ls "$work/${p}_"*.dsc)
  rm -rf "${dest:?}/$p"
  dpkg-source -q -x "$dsc" "$dest/$p" > /dev/null 2>&1
  touch "$dest/$p/.unpacked"
done
# dpkg-source leaves a copy of each upstream tarball beside what it unpacked.
rm -f "$dest"/*.orig.tar.*
rm -rf "$work" "$apt_dir"
