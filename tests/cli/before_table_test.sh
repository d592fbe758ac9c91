#!/bin/bash
# The before-table of tavrik-encode: each line of the table is a SHA-256 and
# a command line (shell words, run in an empty directory with no input;
# a first word "stdin:TEXT" feeds TEXT and a newline instead). The hash covers
# the exit status, standard output, standard error and every file the run
# left in its directory, so a refactor that changes one picture, message or
# status fails here. A change meant to alter them rewrites the table from
# the program at hand (review the diff before committing it):
#   TAVRIK_BEFORE_TABLE_WRITE=1 bash before_table_test.sh tavrik-encode TABLE
# Usage: before_table_test.sh TAVRIK_ENCODE TABLE
set -u
encode=$1
table=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_row() {  # the row's words -> its hash on stdout
  local dir="$work/run" input=""
  rm -rf "$dir" && mkdir "$dir"
  if [[ $1 == stdin:* ]]; then
    input=${1#stdin:}
    shift
  fi
  local status
  if [[ -n $input ]]; then
    (cd "$dir" && printf '%s\n' "$input" | "$encode" "$@" >"$work/out" 2>"$work/err")
  else
    (cd "$dir" && "$encode" "$@" </dev/null >"$work/out" 2>"$work/err")
  fi
  status=$?
  {
    echo "status $status"
    echo "stdout $(sha256sum <"$work/out")"
    echo "stderr $(sha256sum <"$work/err")"
    (cd "$dir" && find . -type f | LC_ALL=C sort | while read -r f; do
      echo "file $f $(sha256sum <"$f")"
    done)
  } | sha256sum | cut -c1-64
}

failures=0
rows=0
new=()
while IFS= read -r line; do
  if [[ -z $line || $line == \#* ]]; then
    new+=("$line")
    continue
  fi
  expected=${line%% *}
  words=${line#* }
  eval "set -- $words"
  actual=$(run_row "$@")
  rows=$((rows + 1))
  new+=("$actual $words")
  if [[ $actual != "$expected" ]]; then
    echo "row differs: $words"
    echo "  expected $expected"
    echo "  got      $actual"
    failures=$((failures + 1))
  fi
done <"$table"

if [[ ${TAVRIK_BEFORE_TABLE_WRITE:-} == 1 ]]; then
  printf '%s\n' "${new[@]}" >"$table"
  echo "wrote $rows rows to $table"
  exit 0
fi
echo "$rows rows, $failures differing"
[[ $rows -gt 0 && $failures -eq 0 ]]
