#!/usr/bin/env bash
# The encoder's tests under valgrind's memcheck: any invalid access or
# definite/indirect leak fails the run.
#
#   scripts/memcheck.sh PATH/TO/encoder_tests
set -euo pipefail

TESTS=${1:?path to encoder_tests}
# Every stage runs under memcheck; left out are only the cases whose work
# is sheer volume (gigabyte buffers, every version against the peer), which
# the sanitizer build runs in full.
FILTER=${MEMCHECK_FILTER:--HostileBitArray.StopsAt*:HostileBitArray.AppendBitsKeeps*:HostileBitArray.Reserving*:HostileText.*}

valgrind --error-exitcode=1 --leak-check=full \
  --suppressions="$(dirname "$0")/memcheck.supp" \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  --track-origins=yes --quiet \
  "$TESTS" --gtest_filter="$FILTER" --gtest_brief=1
