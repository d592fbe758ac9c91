// A failed invariant aborts with the condition and two numbers that locate
// it, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFail(const char* what, long a = 0, long b = 0) {
  std::fprintf(stderr, "invariant broken: %s (%ld, %ld)\n", what, a, b);
  std::abort();
}

#define CHECK(cond, ...)                                     \
  do {                                                       \
    if (!(cond)) FuzzFail(#cond __VA_OPT__(, ) __VA_ARGS__); \
  } while (0)
