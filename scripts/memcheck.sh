#!/usr/bin/env bash
# The encoder's tests under valgrind's memcheck: any invalid access or
# definite/indirect leak fails the run. valgrind runs a program on one core,
# so the tests are split into JOBS shards (gtest's own sharding, every test
# in exactly one) that run side by side.
#
#   JOBS=N scripts/memcheck.sh PATH/TO/encoder_tests
set -euo pipefail

TESTS=${1:?path to encoder_tests}
SHARDS=${JOBS:-$(nproc)}
# Every test runs under memcheck but the few whose work is sheer volume
# (bit buffers of 2^31 bits, texts of 90 and 100 million characters, every
# character beyond the BMP through iconv); the sanitizer build runs those.
FILTER=${MEMCHECK_FILTER:--HostileBitArray.StopsAt*:HostileBitArray.AppendBitsKeeps*:HostileBitArray.Reserving*:HostileSegment.*:HostileText.*:HugeText.*:CodePageIconv.EveryCharacterBeyondTheBmp*}

logs=$(mktemp -d)
pids=()
# A run stopped early ends its shards too.
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$logs"' EXIT
for ((shard = 0; shard < SHARDS; shard++)); do
  GTEST_TOTAL_SHARDS=$SHARDS GTEST_SHARD_INDEX=$shard \
    valgrind --error-exitcode=1 --leak-check=full \
    --suppressions="$(dirname "$0")/memcheck.supp" \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
    --track-origins=yes --quiet \
    "$TESTS" --gtest_filter="$FILTER" --gtest_brief=1 >"$logs/$shard.log" 2>&1 &
  pids+=($!)
done
status=0
for ((shard = 0; shard < SHARDS; shard++)); do
  wait "${pids[$shard]}" || status=1
  echo "== memcheck shard $((shard + 1)) of $SHARDS"
  cat "$logs/$shard.log"
done
pids=()
exit $status
