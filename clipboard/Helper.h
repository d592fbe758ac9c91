// The clipboard's helper processes (the keeper, wl-copy): started with fixed
// arguments, never through a shell, and handed the picture through a pipe on
// their standard input. No toolkit in here; a caller that must not wait
// (the window) watches the descriptors below in its own event loop, one that
// may (tavrik-encode) calls WaitForHelper.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrik_clipboard {

// A descriptor, closed once on every path.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int Fd) : FFd(Fd) {}
  TFd(TFd&& Other) noexcept : FFd(Other.Release()) {}
  TFd& operator=(TFd&& Other) noexcept {
    Reset(Other.Release());
    return *this;
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Reset(); }

  int Get() const { return FFd; }
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }
  void Reset(int Fd = -1);

 private:
  int FFd = -1;
};

// A program and its fixed arguments.
struct TCommand {
  // A path. A bare name is looked up on PATH only with SearchPath: our own
  // keeper is always named by its full path.
  std::string Program;
  std::vector<std::string> Arguments;  // after the program's own name
  bool SearchPath = false;
};

// One helper process fed with bytes on its standard input.
class THelper {
 public:
  THelper() = default;
  THelper(const THelper&) = delete;
  THelper& operator=(const THelper&) = delete;
  // A helper still running, and not released, is killed and reaped.
  ~THelper();

  // Starts Command detached from the caller: a session of its own (no
  // terminal to hang up on, no process group to be signalled with), default
  // signal handling with nothing blocked, and no descriptor of the caller's
  // but three: standard input, a pipe carrying Input; standard output, a
  // pipe to OutputFd() when WithOutput, else /dev/null; standard error, a
  // pipe to ErrorsFd() when WithErrors, else /dev/null. So a helper that
  // outlives the caller holds nothing the caller's own caller waits on. The
  // input pipe is grown to hold all of Input where the system allows, and
  // as much as it takes goes in at once. Returns 0, or the errno of the
  // failure (ENOENT: no such program); nothing runs then.
  int Start(const TCommand& Command, std::vector<uint8_t> Input, bool WithOutput = false,
            bool WithErrors = false);

  // Writes as much of the rest of the input as the pipe takes, without
  // waiting, and closes the pipe once all is in (the helper then reads its
  // end). False when the helper no longer reads: the rest is dropped. Never
  // raises SIGPIPE.
  bool Feed();
  bool Fed() const { return FInput.Get() < 0; }
  // Whether the whole input went in (false after a helper stopped reading).
  bool Delivered() const { return FDelivered; }

  // Poll InputFd() for writing while !Fed(); the reply pipe and the error
  // pipe for reading; EndFd() becomes readable once the helper has ended
  // (a pidfd; -1 on kernels without them, when only Reap tells).
  int InputFd() const { return FInput.Get(); }
  int OutputFd() const { return FOutput.Get(); }
  int ErrorsFd() const { return FErrors.Get(); }
  int EndFd() const { return FEnd.Get(); }

  bool Running() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }

  // When the helper has ended, reaps it and gives its wait status (what it
  // did not read of its input is dropped); false, without waiting, while it
  // runs.
  bool Reap(int& Status);
  // Ends the helper at once (SIGKILL); it is reaped by Reap or at
  // destruction.
  void Kill();
  // Lets the helper run on beyond this object and this process, unreaped.
  void Release();

 private:
  pid_t FPid = -1;
  TFd FInput, FOutput, FErrors, FEnd;
  std::vector<uint8_t> FBytes;
  size_t FSent = 0;
  bool FDelivered = false;
};

// What WaitForHelper saw first.
struct THelperWait {
  enum { Answered, Ended, TimedOut } What = TimedOut;
  char Word = 0;   // with Answered: the first byte of the helper's standard output
  int Status = 0;  // with Ended: the wait status (the helper is reaped)
};

// Feeds Helper and waits, at most Timeout, for the first byte of its
// standard output (when started WithOutput) or its end, whichever comes
// first. On TimedOut the helper still runs; the caller decides.
THelperWait WaitForHelper(THelper& Helper, std::chrono::milliseconds Timeout);

}  // namespace tavrik_clipboard
