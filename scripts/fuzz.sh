#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 and runs each for a bounded
# time, all side by side (one job each): every target still gets its
# SECONDS, and the run takes SECONDS rather than five times that.
#
#   scripts/fuzz.sh BUILD_DIR SECONDS [scratch|keep]
#
# scratch (the default, used by CI): every target starts from a copy of its
# committed seed corpus in a temporary directory, so the committed corpus is
# never modified. keep: the working corpus lives in BUILD_DIR/corpus/<target>
# and grows from one run to the next.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${1:?build directory}
SECONDS_PER_TARGET=${2:?seconds per target}
MODE=${3:-scratch}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTAVRIK_BUILD_APP=OFF -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_FUZZ=ON >/dev/null
# Only the fuzz targets: the library here is instrumented for libFuzzer, which
# the other programs of the tree are not linked with.
cmake --build "$BUILD_DIR" -j"$JOBS" --target fuzz_symbol fuzz_request fuzz_codepage fuzz_bitarray fuzz_polynomial

scratch=$(mktemp -d)
pids=()
# A run stopped early ends its fuzzers too.
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$scratch"' EXIT

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
targets=(fuzz_symbol fuzz_request fuzz_codepage fuzz_bitarray fuzz_polynomial)
for target in "${targets[@]}"; do
  case $target in
    fuzz_codepage) max_len=8192 ;;  # long texts, byte for byte
    *) max_len=4096 ;;
  esac
  if [ "$MODE" = keep ]; then
    corpus="$BUILD_DIR/corpus/$target"
  else
    corpus="$scratch/corpus/$target"
  fi
  mkdir -p "$corpus" "$scratch/artifacts/$target"
  cp -n fuzz/corpus/$target/* "$corpus/" 2>/dev/null || true

  "$BUILD_DIR/fuzz/$target" "$corpus" \
    -max_total_time="$SECONDS_PER_TARGET" -max_len=$max_len \
    -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$scratch/artifacts/$target/" 2>"$scratch/$target.log" &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  echo "== $target: ${SECONDS_PER_TARGET}s"
  if ! wait "${pids[$i]}"; then
    failed+=("$target")
    tail -n 60 "$scratch/$target.log"
    for f in "$scratch/artifacts/$target"/*; do
      [ -e "$f" ] || continue
      echo "-- $target finding $(basename "$f") (base64):"
      base64 -w 0 "$f" | head -c 4000
      echo
    done
  else
    # libFuzzer's own summary: executions, coverage, corpus.
    grep 'cov:' "$scratch/$target.log" | tail -n 1
    grep -E '^(Done|stat::)' "$scratch/$target.log"
  fi
done
pids=()

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: no findings"
