#!/usr/bin/env bash
# tavrik-clipboard-keeper fed what no sender hands it (run this under
# xvfb-run): nothing, text, PNG headers of no size or of a size past the
# largest picture, endless input. Each is refused with the keeper's answer
# B, the clipboard stays with its owner, and the keeper ends; endless input
# is refused without reading it all, within an address space limit. A real
# picture is still kept.
#   keeper_test.sh KEEPER TAVRIK_ENCODE SANITIZED
set -uo pipefail

KEEPER=$(readlink -f "$1")
ENCODE=$2
SANITIZED=$3
STEP_TIMEOUT=${STEP_TIMEOUT:-20}

work=$(mktemp -d)
held="held by xclip $$"

# The keepers serving this display: by their executable, as this script's
# own command line names the keeper too.
keeper_pids() {
  local pid
  for pid in $(pgrep -f -- tavrik-clipboard-keeper); do
    [ "$(readlink "/proc/$pid/exe")" = "$KEEPER" ] || continue
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "DISPLAY=$DISPLAY" && echo "$pid"
  done
}
wait_no_keeper() {
  local deadline=$((SECONDS + STEP_TIMEOUT))
  while [ -n "$(keeper_pids)" ]; do
    [ $SECONDS -lt $deadline ] || fail "$1: the keeper still runs"
    sleep 0.1
  done
}
cleanup() {
  local pids
  pids=$(keeper_pids)
  [ -z "$pids" ] || kill $pids 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run this under xvfb-run"
command -v xclip >/dev/null || fail "xclip is not installed"

# png_head WIDTH HEIGHT [CRC]: a PNG's signature and IHDR (1-bit grey), its
# CRC computed unless given.
png_head() {
  /usr/bin/python3 -c '
import struct, sys, zlib
w, h = int(sys.argv[1]), int(sys.argv[2])
body = b"IHDR" + struct.pack(">IIBBBBB", w, h, 1, 0, 0, 0, 0)
crc = int(sys.argv[3], 16) if len(sys.argv) > 3 else zlib.crc32(body)
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + body + struct.pack(">I", crc))
' "$@"
}

# keeper_answer INPUT [PREFIX...]: starts the keeper (after PREFIX, such as
# prlimit) on INPUT, in the background, so that one that takes the
# clipboard and serves on does not hold the test, and prints its answer:
# its standard output ends right after it.
keeper_answer() {
  rm -f "$work/answer"
  mkfifo "$work/answer" || fail "mkfifo failed"
  "${@:2}" "$KEEPER" <"$1" >"$work/answer" 2>/dev/null &
  od -An -c <"$work/answer" | tr -d ' '
}

# refused WHAT: the keeper refuses $work/input, ends, and leaves the
# clipboard to its owner.
refused() {
  local answer
  answer=$(keeper_answer "$work/input")
  [ "$answer" = B ] || fail "$1: the keeper answered '$answer', not B"
  wait_no_keeper "$1"
  [ "$(timeout 5 xclip -selection clipboard -o)" = "$held" ] || fail "$1: the clipboard was taken"
  echo "refused: $1"
}

printf '%s' "$held" | xclip -selection clipboard -i || fail "xclip cannot take the clipboard"

: >"$work/input"
refused "0 bytes"
printf 'this is not a png' >"$work/input"
refused "this is not a png"
# What a real picture's PNG starts with, cut short.
"$ENCODE" -o "$work/real.png" "keeper check" || fail "tavrik-encode -o failed"
head -c 20 "$work/real.png" >"$work/input"
refused "a PNG cut inside its IHDR"
while read -r width height crc what; do
  [ "$crc" != - ] || crc=""
  png_head "$width" "$height" ${crc:+"$crc"} >"$work/input"
  refused "$what"
done <<'EOF'
100000 100000 - 100000 x 100000 pixels
0 740 - no width
740 0 - no height
8193 8 - 8193 pixels wide
8 8193 - 8193 pixels high
740 740 badc0de an IHDR whose CRC is wrong
EOF

# 1 GiB behind a header, and 1 GiB of zeros: refused after a bounded read,
# so that the writer meets a closed pipe (status 141, SIGPIPE) before it
# has written it all. Without a sanitizer (whose shadow memory does not
# start under such a limit) the keeper has 512 MiB of address space.
limit=()
[ "$SANITIZED" = 1 ] || limit=(prlimit --as=$((512 << 20)))
png_head 740 740 >"$work/head"
: >"$work/empty"
for prefix in head empty; do
  rm -f "$work/writer"
  answer=$(keeper_answer <({
    cat "$work/$prefix"
    head -c $((1 << 30)) /dev/zero
    echo $? >"$work/writer.tmp"
    mv "$work/writer.tmp" "$work/writer"
  }) "${limit[@]}")
  [ "$answer" = B ] || fail "1 GiB after '$prefix': the keeper answered '$answer', not B"
  wait_no_keeper "1 GiB after '$prefix'"
  deadline=$((SECONDS + STEP_TIMEOUT))
  until [ -f "$work/writer" ]; do
    [ $SECONDS -lt $deadline ] || fail "1 GiB after '$prefix': the writer still writes"
    sleep 0.1
  done
  [ "$(cat "$work/writer")" = 141 ] || fail "1 GiB after '$prefix': all of it was read"
  [ "$(timeout 5 xclip -selection clipboard -o)" = "$held" ] || fail "1 GiB after '$prefix': the clipboard was taken"
  echo "refused without reading it all: 1 GiB after '$prefix'"
done

# A real picture is kept and served as it came.
answer=$(keeper_answer "$work/real.png")
[ "$answer" = R ] || fail "a real picture: the keeper answered '$answer', not R"
timeout 5 xclip -selection clipboard -t image/png -o >"$work/clip.png" || fail "xclip cannot paste image/png"
cmp -s "$work/clip.png" "$work/real.png" || fail "the kept picture is not the one handed over"
echo "PASS"
