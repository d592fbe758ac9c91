#!/usr/bin/env bash
# A batch that meets a cause every later line would meet too (a full disk,
# a folder that stops taking files) stops at once: one line for the first
# failure, one saying how many lines were written and which were not, status
# 1, no temporary file left, and every picture already written kept whole. A
# cause that belongs to one file (its own folder among many, a link leading
# elsewhere) fails that line only. A --parts sequence that does not fit
# leaves the older one whole. Needs root, for a small tmpfs and for a
# second user; skipped (77) otherwise.
#   full_disk_test.sh PATH/TO/tavrik-encode
set -uo pipefail

program=$(realpath "$1")
[ -x "$program" ] || { echo "full disk test: $1 is not a program" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  echo "full disk test: skipped: mounting a small file system and acting as another user need root"
  exit 77
fi
work=$(mktemp -d)
disk=$work/disk
mkdir "$disk"
if ! mount -t tmpfs -o size=2m,mode=0755 tmpfs "$disk" 2>"$work/mount.err"; then
  echo "full disk test: skipped: cannot mount a tmpfs here: $(cat "$work/mount.err")"
  rm -rf "$work"
  exit 77
fi
trap 'umount "$disk"; rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Another user runs a copy of the program, which it can reach.
chmod 711 "$work"
mkdir -m 755 bin
cp "$program" bin/tavrik-encode
nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

seq -f 'ticket-%05g' 1 50000 >ids.txt

verify_summary=$(cat <<'EOF'
import os, re, sys
folder = sys.argv[1]
last = sys.stdin.read().splitlines()[-1]
m = re.fullmatch(r"tavrik-encode: stopped, as every later line would fail alike: (\d+) lines? "
                 r"written; not written: (.*?)(; the folder no longer lets .* be removed)?", last)
if not m:
    sys.exit("unexpected summary: " + last)
written, listed = int(m.group(1)), m.group(2)
missing, rest = set(), None
for part in re.split(r", | and ", listed):
    if (r := re.fullmatch(r"line (\d+)", part)):
        missing.add(int(r.group(1)))
    elif (r := re.fullmatch(r"lines (\d+)-(\d+)", part)):
        missing.update(range(int(r.group(1)), int(r.group(2)) + 1))
    elif (r := re.fullmatch(r"every line from (\d+) on", part)):
        rest = int(r.group(1))
    else:
        sys.exit("unexpected part: " + part)
files = {int(n[:-4]) for n in os.listdir(folder) if n.endswith(".png")}
end = b"IEND\xaeB`\x82"
for n in files:
    with open(os.path.join(folder, f"{n}.png"), "rb") as f:
        if not f.read().endswith(end):
            sys.exit(f"{n}.png is not whole")
if len(files) != written:
    sys.exit(f"{written} written, {len(files)} pictures there")
if rest is None or rest > 45000:
    sys.exit(f"did not stop early: {listed}")
expected = set(range(1, rest)) - missing
if files != expected:
    sys.exit(f"pictures {sorted(files ^ expected)[:10]} contradict the summary: {listed}")
print(f"{written} written, stopped before line {rest}")
EOF
)

# Checks a stopped batch: its status, its two lines, no temporary file left
# (or, when the folder has stopped taking changes, only those the messages
# name), that the pictures there are exactly the lines not listed as
# unwritten, each whole, and that it stopped early. Arguments: the folder,
# what the first line must say, and whether the folder still allows removal.
check_stopped() {
  local folder=$1 cause=$2 removable=$3 temporary
  [ "$status" -eq 1 ] || fail "$case: status $status, not 1"
  [ "$(wc -l <err)" -eq 2 ] || fail "$case: $(wc -l <err) lines on stderr: $(head -c 600 err)"
  grep -Eq "^tavrik-encode: line [0-9]+: cannot write '.*': $cause(; its folder no longer lets '.*' be removed)?\$" \
    <(head -n 1 err) || fail "$case: the first line does not say '$cause': $(head -n 1 err)"
  for temporary in $(ls -A "$folder" | grep '^\.tavrik-encode-'); do
    [ "$removable" = no ] && grep -qF "$folder/$temporary" err ||
      fail "$case: left $temporary, unnamed"
  done
  /usr/bin/python3 -c "$verify_summary" "$folder" <err ||
    fail "$case: the summary does not match the folder"
}

# 1. The disk fills up (2 MB, about 1500 pictures).
case="full disk"
mkdir "$disk/o"
bin/tavrik-encode --batch ids.txt -o "$disk/o/{n}.png" 2>err
status=$?
check_stopped "$disk/o" "No space left on device" yes
rm -rf "$disk/o"

# 2. Full from the start: nothing is written.
case="full from the start"
mkdir "$disk/o"
head -c 4m /dev/zero >"$disk/filler" 2>/dev/null
bin/tavrik-encode --batch ids.txt -o "$disk/o/{n}.png" 2>err
status=$?
check_stopped "$disk/o" "No space left on device" yes
grep -q ": 0 lines written; not written: every line from 1 on$" err || fail "$case: $(tail -n 1 err)"
rm -rf "$disk/o" "$disk/filler"

# 3. Read-only from the start: said once, before any line (status 2).
case="read-only"
mkdir "$disk/o"
mount -o remount,ro "$disk"
bin/tavrik-encode --batch ids.txt -o "$disk/o/{n}.png" 2>err
status=$?
mount -o remount,rw "$disk"
[ "$status" -eq 2 ] || fail "$case: status $status, not 2"
[ "$(cat err)" = "tavrik-encode: cannot write into '$disk/o/': Read-only file system" ] ||
  fail "$case: $(cat err)"
[ -z "$(ls -A "$disk/o")" ] || fail "$case: wrote $(ls -A "$disk/o" | head -n 3)"
rm -rf "$disk/o"

# 4. The folder stops taking files midway (chmod 555 by its owner).
case="folder made read-only midway"
mkdir -m 755 p
chown 65534:65534 p
nobody bin/tavrik-encode --batch ids.txt -o "p/{n}.png" 2>err &
pid=$!
for _ in $(seq 1 2000); do
  [ "$(find p -name '*.png' | head -n 200 | wc -l)" -ge 200 ] && break
  sleep 0.005
done
chmod 555 p
wait "$pid"
status=$?
check_stopped p "Permission denied" no
chmod 755 p

# 5. Causes that belong to one file do not stop the batch: one folder of
# many refuses, and one name is a link into a folder that refuses.
case="one folder of many"
printf 'a\nb\nc\n' >abc.txt
mkdir -m 755 q q/d1 q/d2 q/d3 q/o
mkdir -m 700 q/closed
chown -R 65534:65534 q
chown 0:0 q/closed
chmod 555 q/d2
ln -s ../closed/x.png q/o/2.png
chown -h 65534:65534 q/o/2.png
nobody bin/tavrik-encode --batch abc.txt -o 'q/d{n}/x.png' 2>err
status=$?
[ "$status" -eq 1 ] || fail "$case: status $status, not 1"
[ "$(cat err)" = "tavrik-encode: line 2: cannot write 'q/d2/x.png': Permission denied" ] ||
  fail "$case: $(cat err)"
[ -f q/d1/x.png ] && [ -f q/d3/x.png ] && [ ! -e q/d2/x.png ] || fail "$case: $(find q -name x.png)"
case="a link into a closed folder"
nobody bin/tavrik-encode --batch abc.txt -o 'q/o/{n}.png' 2>err
status=$?
[ "$status" -eq 1 ] || fail "$case: status $status, not 1"
[ "$(cat err)" = "tavrik-encode: line 2: cannot write 'q/o/2.png': Permission denied" ] ||
  fail "$case: $(cat err)"
[ -f q/o/1.png ] && [ -f q/o/3.png ] || fail "$case: $(ls q/o)"

# 6. A --parts sequence on a full disk that holds an older, shorter one:
# every part is written out before the first rename, so the new sequence
# fails whole and the old one stays as it was. One page is left free: the
# renames free a page each only while there are old parts to replace.
case="full disk under an older sequence"
mkdir "$disk/s" old
bin/tavrik-encode --parts 2 -o "$disk/s/n-{n}.png" 'the old sequence, in two parts'
cp "$disk"/s/n-*.png old/
head -c 4m /dev/zero >"$disk/filler" 2>/dev/null
truncate -s "-$(getconf PAGESIZE)" "$disk/filler"
bin/tavrik-encode --parts 4 -o "$disk/s/n-{n}.png" 'the new sequence, in four parts this time' 2>err
status=$?
[ "$status" -eq 2 ] || fail "$case: status $status, not 2"
grep -Eqx "tavrik-encode: cannot write '$disk/s/n-[1-4].png': No space left on device" err ||
  fail "$case: $(cat err)"
left=$(ls -A "$disk/s" | tr '\n' ' ')
[ "$left" = "n-1.png n-2.png " ] || fail "$case: left $left"
cmp -s old/n-1.png "$disk/s/n-1.png" && cmp -s old/n-2.png "$disk/s/n-2.png" ||
  fail "$case: the old sequence was replaced"
rm -rf "$disk/s" "$disk/filler"

[ $failures -eq 0 ] && echo "full disk test: all passed"
exit $((failures > 0))
