#include "Helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

extern char** environ;

namespace tavrik_clipboard {

namespace {

// The most an unprivileged process may grow a pipe to (Linux's default
// /proc/sys/fs/pipe-max-size); the picture of a window fits many times over.
constexpr int kLargestPipe = 1 << 20;

bool MakePipe(TFd& Read, TFd& Write) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  Read.Reset(ends[0]);
  Write.Reset(ends[1]);
  return true;
}

// The child's descriptor Target: From (made inheritable by dup2), or
// /dev/null when From is -1.
void Route(posix_spawn_file_actions_t& Actions, int From, int Target) {
  if (From >= 0)
    posix_spawn_file_actions_adddup2(&Actions, From, Target);
  else
    posix_spawn_file_actions_addopen(&Actions, Target, "/dev/null",
                                     Target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
}

// write() with SIGPIPE held off for this thread alone, so that a helper
// that stopped reading costs an EPIPE, not the process; no handler of the
// process changes, and other threads are untouched.
ssize_t WriteQuietly(int Fd, const uint8_t* Data, size_t Size) {
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  const ssize_t n = write(Fd, Data, Size);
  const int error = errno;
  if (n < 0 && error == EPIPE && !wasPending) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
}

}  // namespace

void TFd::Reset(int Fd) {
  if (FFd >= 0) close(FFd);
  FFd = Fd;
}

THelper::~THelper() {
  if (!Running()) return;
  Kill();
  while (waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

int THelper::Start(const TCommand& Command, std::vector<uint8_t> Input, bool WithOutput,
                   bool WithErrors) {
  if (Running()) return EBUSY;
  TFd inputRead, inputWrite, outputRead, outputWrite, errorsRead, errorsWrite;
  if (!MakePipe(inputRead, inputWrite) || (WithOutput && !MakePipe(outputRead, outputWrite)) ||
      (WithErrors && !MakePipe(errorsRead, errorsWrite)))
    return errno;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  Route(actions, inputRead.Get(), STDIN_FILENO);
  Route(actions, outputWrite.Get(), STDOUT_FILENO);
  Route(actions, errorsWrite.Get(), STDERR_FILENO);
  // Whatever else the caller has open (a terminal, a pipe its own caller
  // reads to the end) stays out of a process that may live for hours.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(Command.Program.c_str()));
  for (const std::string& argument : Command.Arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  const int failed = Command.SearchPath ? posix_spawnp(&child, Command.Program.c_str(), &actions,
                                                       &attributes, argv.data(), environ)
                                        : posix_spawn(&child, Command.Program.c_str(), &actions,
                                                      &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return failed;

  FPid = child;
  FInput = std::move(inputWrite);
  FOutput = std::move(outputRead);
  FErrors = std::move(errorsRead);
  // The child is ours and unreaped, so its number cannot have been reused.
  FEnd.Reset(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
  FBytes = std::move(Input);
  FSent = 0;
  FDelivered = false;
  fcntl(FInput.Get(), F_SETFL, O_NONBLOCK);
  if (FBytes.size() > 65536)
    fcntl(FInput.Get(), F_SETPIPE_SZ,
          static_cast<int>(std::min<size_t>(FBytes.size(), kLargestPipe)));
  Feed();
  return 0;
}

bool THelper::Feed() {
  while (!Fed()) {
    if (FSent == FBytes.size()) {
      FInput.Reset();
      FDelivered = true;
      FBytes = {};
      break;
    }
    const ssize_t n = WriteQuietly(FInput.Get(), FBytes.data() + FSent, FBytes.size() - FSent);
    if (n > 0) {
      FSent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return true;  // the pipe is full; the rest follows when it drains
    } else {
      FInput.Reset();
      FBytes = {};
      return false;
    }
  }
  return FDelivered;
}

bool THelper::Reap(int& Status) {
  if (!Running()) return false;
  pid_t done;
  while ((done = waitpid(FPid, &Status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done == 0) return false;
  FPid = -1;
  FEnd.Reset();
  // Whatever it did not read is dropped with it.
  FInput.Reset();
  FBytes = {};
  return true;
}

void THelper::Kill() {
  if (Running()) kill(FPid, SIGKILL);
}

void THelper::Release() {
  FPid = -1;
  FEnd.Reset();
  FOutput.Reset();
  FErrors.Reset();
}

THelperWait WaitForHelper(THelper& Helper, std::chrono::milliseconds Timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + Timeout;
  THelperWait result;
  bool outputOpen = Helper.OutputFd() >= 0;
  for (;;) {
    if (!outputOpen && Helper.Reap(result.Status)) {
      result.What = THelperWait::Ended;
      return result;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return result;  // TimedOut
    pollfd fds[3];
    nfds_t count = 0;
    if (outputOpen) fds[count++] = {Helper.OutputFd(), POLLIN, 0};
    if (Helper.EndFd() >= 0) fds[count++] = {Helper.EndFd(), POLLIN, 0};
    if (!Helper.Fed()) fds[count++] = {Helper.InputFd(), POLLOUT, 0};
    // Without a pidfd the end shows only through Reap: look again soon.
    const int wait = static_cast<int>(Helper.EndFd() >= 0 ? left : std::min<long>(left, 10));
    if (poll(fds, count, wait) <= 0) continue;
    if (outputOpen && fds[0].revents != 0) {
      // The helper's word comes before its end is looked at, so a word
      // written just before ending still counts.
      char word = 0;
      const ssize_t got = read(Helper.OutputFd(), &word, 1);
      if (got == 1) {
        result.What = THelperWait::Answered;
        result.Word = word;
        return result;
      }
      if (got == 0 || (errno != EINTR && errno != EAGAIN)) outputOpen = false;
    }
    if (!Helper.Fed()) Helper.Feed();
  }
}

}  // namespace tavrik_clipboard
