// A test-only LD_PRELOAD library: the program's first rename first sends the
// program the signal numbered in TAVRIK_TEST_SIGNAL_AT_RENAME, as kill(1)
// would, so that a test meets the renames at a known point rather than by
// timing. Every rename then goes on to the C library's.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> gSent{false};

void SignalOnce() {
  const char* number = std::getenv("TAVRIK_TEST_SIGNAL_AT_RENAME");
  if (number != nullptr && !gSent.exchange(true)) kill(getpid(), std::atoi(number));
}

template <typename F>
F Next(const char* Name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, Name));
}

}  // namespace

extern "C" {

int rename(const char* From, const char* To) noexcept {
  SignalOnce();
  return Next<int (*)(const char*, const char*)>("rename")(From, To);
}

int renameat(int FromFolder, const char* From, int ToFolder, const char* To) noexcept {
  SignalOnce();
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(FromFolder, From, ToFolder,
                                                                       To);
}

int renameat2(int FromFolder, const char* From, int ToFolder, const char* To,
              unsigned Flags) noexcept {
  SignalOnce();
  return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
      FromFolder, From, ToFolder, To, Flags);
}

}  // extern "C"
