#include "Clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "QuoteName.h"
#include "WaylandClipboard.h"

extern char** environ;

namespace tavrik_cli {

namespace {

// What the keeper writes on its standard output once it has settled.
constexpr char kReady = 'R';
constexpr char kNoClipboard = 'N';

// Closes a descriptor once, on every path.
class TFd {
 public:
  TFd() = default;
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() { Close(); }
  void Reset(int Fd) {
    Close();
    FFd = Fd;
  }
  int Value() const { return FFd; }
  void Close() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
  }

 private:
  int FFd = -1;
};

#if TAVRIK_HAVE_KEEPER

// The keeper beside this very executable, as installed (or as laid out in
// the build tree), never whatever PATH finds.
bool KeeperPath(std::string& Path, std::string& Error) {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) {
    Error =
        std::string("cannot find the clipboard keeper: /proc/self/exe: ") + std::strerror(errno);
    return false;
  }
  const std::string self(exe, static_cast<size_t>(n));
  Path = self.substr(0, self.rfind('/') + 1) + TAVRIK_KEEPER_FROM_BIN;
  return true;
}

bool MakePipe(TFd (&Ends)[2]) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  Ends[0].Reset(fds[0]);
  Ends[1].Reset(fds[1]);
  return true;
}

bool StartKeeper(const std::string& Path, int Input, int Output, pid_t& Child, std::string& Error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, Input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, Output, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Detached: no terminal to hang up on, and default signal handling.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  char* argv[] = {const_cast<char*>(Path.c_str()), nullptr};
  const int failed = posix_spawn(&Child, Path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    Error = "cannot start the clipboard keeper " + QuoteName(Path) + ": " + std::strerror(failed);
    return false;
  }
  return true;
}

// Hands the PNG to the keeper and waits for its word, at most the timeout.
// Returns the word, 0 when the keeper ended without one, or -1 on timeout.
int TalkToKeeper(const std::vector<uint8_t>& Png, TFd& ToKeeper, TFd& FromKeeper) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(kClipboardTimeoutSeconds);
  fcntl(ToKeeper.Value(), F_SETFL, O_NONBLOCK);
  size_t sent = 0;
  for (;;) {
    if (sent == Png.size()) ToKeeper.Close();
    pollfd fds[2] = {{FromKeeper.Value(), POLLIN, 0}, {ToKeeper.Value(), POLLOUT, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return -1;
    const int ready = poll(fds, ToKeeper.Value() >= 0 ? 2 : 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return 0;
    if (ready <= 0) continue;
    if (fds[0].revents != 0) {
      char word = 0;
      const ssize_t got = read(FromKeeper.Value(), &word, 1);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return got == 1 ? word : 0;
    }
    if (fds[1].revents & (POLLERR | POLLHUP)) {
      ToKeeper.Close();  // the keeper is gone; its word (or silence) follows
      sent = Png.size();
    } else if (fds[1].revents & POLLOUT) {
      const ssize_t wrote = write(ToKeeper.Value(), Png.data() + sent, Png.size() - sent);
      if (wrote > 0) sent += static_cast<size_t>(wrote);
      if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
        ToKeeper.Close();
        sent = Png.size();
      }
    }
  }
}

bool OfferWithKeeper(const std::vector<uint8_t>& Png, const std::string& Where,
                     std::string& Error) {
  std::string path;
  if (!KeeperPath(path, Error)) return false;
  TFd toKeeper[2], fromKeeper[2];
  if (!MakePipe(toKeeper) || !MakePipe(fromKeeper)) {
    Error = std::string("cannot start the clipboard keeper: ") + std::strerror(errno);
    return false;
  }
  pid_t child = 0;
  if (!StartKeeper(path, toKeeper[0].Value(), fromKeeper[1].Value(), child, Error)) return false;
  toKeeper[0].Close();
  fromKeeper[1].Close();

  // A keeper that dies early must not take this process with it.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const int word = TalkToKeeper(Png, toKeeper[1], fromKeeper[0]);
  sigaction(SIGPIPE, &previous, nullptr);
  if (word == kReady) return true;  // the keeper serves on

  if (word < 0) kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  if (word < 0)
    Error = "the " + Where + " did not answer within " + std::to_string(kClipboardTimeoutSeconds) +
            " seconds; nothing was put on the clipboard";
  else if (word == kNoClipboard)
    Error = "no system clipboard on the Qt platform in use";
  else
    Error = "cannot reach the clipboard on the " + Where;
  return false;
}

#endif

// Where a Wayland session's picture goes.
// A background process has no input serial, so a Wayland selection comes
// from wl-copy (through the compositor's data-control protocol, or a surface
// of its own); Qt's keeper could not set it.
bool OfferOnWayland(const std::vector<uint8_t>& Png, const std::string& Where, std::string& Error) {
  if (tavrik::OfferPngWithWlCopy(Png, Error)) return true;
  Error = "cannot put the picture on the clipboard of the " + Where + ": " + Error;
  return false;
}

bool OfferOnX11(const std::vector<uint8_t>& Png, const std::string& Where, std::string& Error) {
#if TAVRIK_HAVE_KEEPER
  return OfferWithKeeper(Png, Where, Error);
#else
  (void)Png;
  (void)Where;
  Error = "built without clipboard support (no Qt): --clipboard is not available";
  return false;
#endif
}

}  // namespace

bool PutOnClipboard(const std::vector<uint8_t>& Png, std::string& Error) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 != nullptr && *x11 != '\0';
  const bool hasWayland = wayland != nullptr && *wayland != '\0';
  if (hasWayland) return OfferOnWayland(Png, "Wayland display " + QuoteName(wayland), Error);
  if (hasX11) return OfferOnX11(Png, "display " + QuoteName(x11), Error);
  Error = "no display for --clipboard (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return false;
}

}  // namespace tavrik_cli
