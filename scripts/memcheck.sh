#!/usr/bin/env bash
# The encoder's tests under valgrind's memcheck: any invalid access or
# definite/indirect leak fails the run.
#
#   scripts/memcheck.sh PATH/TO/encoder_tests
set -euo pipefail

TESTS=${1:?path to encoder_tests}
# Every test runs under memcheck but the few whose work is sheer volume
# (bit buffers of 2^31 bits, texts of 90 and 100 million characters, every
# character beyond the BMP through iconv); the sanitizer build runs those.
FILTER=${MEMCHECK_FILTER:--HostileBitArray.StopsAt*:HostileBitArray.AppendBitsKeeps*:HostileBitArray.Reserving*:HostileSegment.*:HostileText.*:HugeText.*:CodePageIconv.EveryCharacterBeyondTheBmp*}

valgrind --error-exitcode=1 --leak-check=full \
  --suppressions="$(dirname "$0")/memcheck.supp" \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  --track-origins=yes --quiet \
  "$TESTS" --gtest_filter="$FILTER" --gtest_brief=1
